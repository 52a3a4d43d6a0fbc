/*
 * Gives each test a loaded settings service, a window slot for the section on show, and helpers
 * that act as a user would and check the result. A test usually shows a section, types or flips a
 * switch, waits for the workers, then compares stored() or the message bar. The services hold bare
 * pointers to one another, so the order of setup, teardown and member declarations matters.
 */
#pragma once

// Test support: settings sections shown in a window over the settings of a
// real database file.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_section.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::testing {

class SectionWindowTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base goes first because the settings service takes service.get() just below.
        DatabaseServiceTest::SetUp();
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        settings->chargerParametres();
    }
    void TearDown() override {
        // The section closes first, so outcomes still on their way are dropped. Workers are then
        // waited for, because they may still use the settings and the database that the base is
        // about to take down.
        window.reset();
        parametres::ParametresSection::waitForBackgroundForTests();
        DatabaseServiceTest::TearDown();
    }
    template <class S>
    S& show(S* section, QSize size = {900, 700}) {
        // Takes ownership and deletes any section shown before, so the returned reference lasts
        // until the next show or the teardown.
        window = std::unique_ptr<QWidget>(section);
        section->resize(size);
        section->show();
        section->activateWindow();
        // EXPECT rather than ASSERT, as ASSERT can only be used in a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(section));
        return *section;
    }
    // A settings service whose load failed: server mode off, no database
    // and no LAN connection. Its saves fail and store nothing.
    parametres::ParametresService& offline() {
        service->switchToClientMode();
        noDatabase_ = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir.path() / "none", .preferences = &prefs, .repository = &repo});
        offline_ = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = noDatabase_.get(), .connection = &connection});
        offline_->chargerParametres();
        return *offline_;
    }
    static void typeInto(parametres::ParamTextInput* input, const char* text, bool leave = true) {
        ASSERT_TRUE(input);
        auto* edit = static_cast<QLineEdit*>(input->editor());
        edit->setFocus();
        // The typed text replaces the old value instead of being added to it. The cast above
        // limits this helper to single-line fields.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Losing the focus commits; pass leave as false to keep the text in the middle of an edit.
        if (leave) edit->clearFocus();
    }
    static void flip(QWidget* section, const char* name) {
        auto* s = section->findChild<parametres::ParamSwitch*>(name);
        // A failed ASSERT ends only this helper; the calling test goes on.
        ASSERT_TRUE(s) << name;
        QTest::mouseClick(s->toggle(), Qt::LeftButton);
        // The save runs on a worker, so its result and any message bar are there only after this
        // wait.
        parametres::ParametresSection::waitForBackgroundForTests();
    }
    static void expectSaveError(QWidget* section, const char* text = parametres::ParametresService::kNotLoaded,
                                const char* prefix = parametres::ParametresSection::kSaveErrorPrefix) {
        EXPECT_EQ(MessageBar::of(section)->text(), QString::fromUtf8(prefix) + QString::fromUtf8(text));
        EXPECT_EQ(MessageBar::of(section)->kind(), MessageKind::failure);
    }
    // A picture for a look by eye, written only when TAVRIN_SCREENSHOT_DIR names a folder.
    static void shoot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        const QSize before = w->size();
        qApp->setStyleSheet(AppTheme::styleSheet());
        w->resize(1280, 800);
        QTest::qWait(700);  // past the opening animations
        w->grab().save(QStringLiteral("%1/%2.png").arg(dir, QString::fromUtf8(name)));
        // Restores the size so that checks after the picture see the layout from before it.
        w->resize(before);
    }
    // Reads through the database service, not the settings service, whose current record changes
    // before the store has finished. A record must exist.
    parametres::ParametresGeneraux stored() { return *service->getParametres(); }

    InMemorySecureKeyStore secrets;
    // Declared after secrets and before settings, since each is handed pointers to what stands
    // above it and is destroyed before it.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<QWidget> window;

private:
    // Declared before offline_, which points to it and so has to be destroyed first.
    std::unique_ptr<IsarDatabaseService> noDatabase_;
    std::unique_ptr<parametres::ParametresService> offline_;
};

}  // namespace tavrin::testing
