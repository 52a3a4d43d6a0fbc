/*
 * Checks installQtTranslations through the text of a standard Cancel button, read before and after
 * the call. Translators belong to the whole application, so a test that installs one must take it
 * out again for the next to start in English.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include <fstream>

#include "app_main.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// Builds a new box on each call, so the text reflects the translators installed at that moment.
QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslations, TheToolkitsStandardButtonsSpeakFrenchOnceTheCatalogueIsInstalled) {
    ASSERT_EQ(cancelText(), "Cancel") << "no translator before the entry installs one";
    QTranslator* translator = installQtTranslations({});
    ASSERT_NE(translator, nullptr) << "qtbase_fr missing: install qt6-translations-l10n";
    EXPECT_EQ(cancelText(), "Annuler");
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(cancelText(), "Cancel");
}

TEST(QtTranslations, AMissingOrUnreadableCatalogueLeavesTheEnglishTextsAndNoTranslator) {
    testing::TempDir empty;
    testing::TempDir broken;
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(broken.file("qtbase_fr.qm")) << "not a catalogue";
    for (const testing::TempDir* dir : {&empty, &broken}) {
        EXPECT_EQ(installQtTranslations(QString::fromStdString(dir->path().string())), nullptr);
        EXPECT_EQ(cancelText(), "Cancel");
    }
}

}  // namespace
}  // namespace tavrin
