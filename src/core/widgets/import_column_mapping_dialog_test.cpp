/*
 * Drives the column mapping dialog through its real widgets, found by object name, and compares
 * what they show with the mapping handed back. Two tests open it with the non-blocking show() and
 * change the combos directly; the third runs the modal static show(), where a click has to be
 * queued beforehand. They share the field and header tables, so a change there can shift expected
 * counts and combo indexes.
 */
#include "core/widgets/import_column_mapping_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tavrin {
namespace {

const std::vector<ImportFieldDef> importDialogFields = {
    {.key = "nom", .label = "Nom", .required = true},
    {.key = "telephone", .label = "Téléphone", .required = true, .aliases = {"tel"}},
    {.key = "ville", .label = "Ville"},
    {.key = "email", .label = "E-mail"},
};
// The third header is blank, so its combo entry is "(vide)" at index 3, after the placeholder, Nom
// and Tél. No header matches the e-mail field, which leaves three detected fields out of four.
const std::vector<std::string> importDialogHeaders = {"Nom", "Tél.", "", "Ville"};
const std::vector<std::vector<std::string>> importDialogRows = {
    {"Ngo", "690123456", "x", "Douala"},
    {"Abena", "", "y"},
};

struct ImportDialogParts {
    QLabel* banner;
    QLabel* footer;
    QPushButton* importButton;
    QTableWidget* preview;
    QComboBox* combo(ImportColumnMappingDialog& d, const char* key) {
        return d.findChild<QComboBox*>(QString("importCombo_") + key);
    }
};

ImportDialogParts importDialogParts(ImportColumnMappingDialog& d) {
    return {d.findChild<QLabel*>("importBanner"), d.findChild<QLabel*>("importFooterText"),
            d.findChild<QPushButton*>("importButton"), d.findChild<QTableWidget*>("importPreviewTable")};
}

TEST(ImportColumnMappingDialogTest, RequiredFieldHoldsImportBack) {
    ImportColumnMappingDialog d(nullptr, importDialogFields, importDialogHeaders, "clients.csv", importDialogRows,
                                "Correspondance des colonnes — Clients");
    d.show();
    auto p = importDialogParts(d);
    ASSERT_TRUE(p.banner && p.footer && p.importButton && p.preview);
    EXPECT_TRUE(p.banner->text().contains("3 champ(s) auto-détecté(s)"));
    EXPECT_EQ(p.footer->text(), "3 champ(s) associé(s)");
    EXPECT_TRUE(p.importButton->isEnabled());

    QComboBox* tel = p.combo(d, "telephone");
    ASSERT_NE(tel, nullptr);
    EXPECT_EQ(tel->currentText(), "Tél.");
    EXPECT_EQ(tel->itemText(0), "— Ignorer —");
    EXPECT_EQ(tel->count(), 5);  // the placeholder and the four columns
    EXPECT_EQ(tel->itemText(3), "(vide)");
    // Index 0 is the placeholder, so this unties a required field: the button goes off and the
    // footer turns from the count to the missing label.
    tel->setCurrentIndex(0);
    EXPECT_FALSE(p.importButton->isEnabled());
    EXPECT_EQ(p.footer->text(), "Champs obligatoires non associés : Téléphone");
    EXPECT_TRUE(p.banner->text().contains("2 champ(s) auto-détecté(s)"));
    QTest::mouseClick(p.importButton, Qt::LeftButton);
    EXPECT_FALSE(d.result().has_value());
    EXPECT_TRUE(d.isVisible());

    // Picked by hand, the renamed blank header comes back under its new name.
    tel->setCurrentIndex(3);
    ASSERT_TRUE(p.importButton->isEnabled());
    QTest::mouseClick(p.importButton, Qt::LeftButton);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. An unmapped field is present with no column rather than left out.
    EXPECT_EQ(d.result(), (ImportColumnMapping{
                              {"nom", "Nom"}, {"telephone", "(vide)"}, {"ville", "Ville"}, {"email", std::nullopt}}));
    // The dialog's own result() hides the base one, so the qualified call is needed to reach Qt's
    // accept code.
    EXPECT_EQ(d.QDialog::result(), QDialog::Accepted);
}

TEST(ImportColumnMappingDialogTest, PreviewShowsMappedFieldsInFieldOrder) {
    ImportColumnMappingDialog d(nullptr, importDialogFields, importDialogHeaders, "clients.csv", importDialogRows,
                                "Correspondance des colonnes — Clients");
    // A child's isVisible() is false while its window has never been shown, so without this call
    // the last check would pass whatever the dialog did.
    d.show();
    auto p = importDialogParts(d);
    ASSERT_EQ(p.preview->columnCount(), 3);
    EXPECT_EQ(p.preview->horizontalHeaderItem(0)->text(), "Nom");
    EXPECT_EQ(p.preview->horizontalHeaderItem(2)->text(), "Ville");
    ASSERT_EQ(p.preview->rowCount(), 2);
    EXPECT_EQ(p.preview->item(0, 1)->text(), "690123456");
    EXPECT_EQ(p.preview->item(1, 1)->text(), "—");  // empty value
    EXPECT_EQ(p.preview->item(1, 2)->text(), "—");  // row too short
    EXPECT_TRUE(d.findChild<QLabel*>("importPreviewHeading")->text() == "Aperçu (2 première(s) ligne(s))");

    // Nothing mapped: no preview.
    for (const char* key : {"nom", "telephone", "ville"}) p.combo(d, key)->setCurrentIndex(0);
    EXPECT_FALSE(p.preview->isVisible());
}

TEST(ImportColumnMappingDialogTest, ShowGivesTheMappingOrNothing) {
    const auto clickLater = [](const char* name) {
        // A zero timer fires only once an event loop runs, here the one inside the modal show(),
        // so the click must be queued before that call. The name is captured as a bare pointer,
        // which holds because the callers pass string literals.
        QTimer::singleShot(0, [name] {
            auto* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(name), Qt::LeftButton);
        });
    };
    clickLater("importButton");
    const auto mapping = ImportColumnMappingDialog::show(nullptr, importDialogFields, importDialogHeaders,
                                                         "clients.xlsx", {}, "Titre");
    ASSERT_TRUE(mapping.has_value());
    EXPECT_EQ(mapping->at("telephone"), "Tél.");
    EXPECT_EQ(mapping->size(), 4u);

    clickLater("importCloseButton");
    EXPECT_EQ(ImportColumnMappingDialog::show(nullptr, importDialogFields, importDialogHeaders, "clients.xlsx", {},
                                              "Titre"),
              std::nullopt);

    // Opened on an empty file, every field offers only the placeholder.
    ImportColumnMappingDialog empty(nullptr, importDialogFields, {}, "vide.csv", {}, "Titre");
    EXPECT_EQ(empty.findChild<QComboBox*>("importCombo_nom")->count(), 1);
    // With no headers nothing can be tied to the required nom and telephone, so import is off from
    // the start.
    EXPECT_FALSE(empty.findChild<QPushButton*>("importButton")->isEnabled());
}

}  // namespace
}  // namespace tavrin
