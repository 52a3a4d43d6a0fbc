/*
 * Puts one section at a time in an active window, over settings backed by the test database, and
 * offers helpers that act like a user and then let the consequences finish. The typing and click
 * helpers end in settle, so stored values can be read right after them. Background saves are
 * waited for before a section is replaced and before the database is taken down.
 */
#pragma once

// Test support: a settings section shown in a window over the settings of
// a real database file. Included by the sections' tests only.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_section.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {

class SettingsSectionTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base comes first because the options below take its service.
        DatabaseServiceTest::SetUp();
        settings = std::make_unique<ParametresService>(
            ParametresService::Options{.database = service.get(), .connection = &connection});
        settings->chargerParametres();
    }
    void TearDown() override {
        // The window closes first, so the section can start nothing more; pending work then ends
        // while the database is still there.
        window.reset();
        ParametresSection::waitForBackgroundForTests();
        DatabaseServiceTest::TearDown();
    }
    template <class S>
    S& show(S* section) {
        window.reset();
        ParametresSection::waitForBackgroundForTests();
        // Takes ownership of the section, so the reference returned is valid until the next show
        // or the end of the test.
        window = std::unique_ptr<QWidget>(section);
        section->resize(900, 700);
        section->show();
        section->activateWindow();
        // Typing and commits depend on keyboard focus, which needs an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(section));
        return *section;
    }
    static void settle() {
        ParametresSection::waitForBackgroundForTests();
        // Widgets dropped with deleteLater are deleted here, so a later findChild or click works
        // on the rebuilt ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types into a one-line field, then leaves it.
    static void typeInto(ParamTextInput* input, const QString& text) {
        ASSERT_TRUE(input);
        // Valid only for one-line inputs; a multi-line editor is not a QLineEdit.
        auto* edit = static_cast<QLineEdit*>(input->editor());
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        // The whole text goes in as one key press over the selection, so the field changes once,
        // not once per character. An empty text has nothing to insert, hence the Backspace above.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        if (!text.isEmpty()) QApplication::sendEvent(edit, &key);
        edit->clearFocus();
        settle();
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    static void flip(QWidget* section, const char* name) {
        auto* s = section->findChild<ParamSwitch*>(name);
        ASSERT_TRUE(s) << name;
        click(s->toggle());
    }
    static QString shown(QWidget* context) { return MessageBar::of(context)->text(); }
    // The stored module entry with this id.
    std::optional<ParametreModule> storedModule(const std::string& id) {
        // Asks the database service instead of the settings object, so the test sees what was
        // written.
        const auto m = service->getParametresModules();
        if (!m) return std::nullopt;
        for (const auto& x : m->modules)
            if (x.id == id) return x;
        return std::nullopt;
    }
    // Changes the module settings through the service before a section opens.
    void editModules(const std::function<void(ParametresModules&)>& edit) {
        auto m = *settings->parametresModules();
        edit(m);
        settings->sauvegarderParametresModules(m);
    }
    static ParametreModule* find(ParametresModules& m, const std::string& id) {
        for (auto& x : m.modules)
            if (x.id == id) return &x;
        return nullptr;
    }

    // Order matters: connection takes the address of secrets, and destruction runs in reverse, so
    // the window goes before the settings it uses, and those before the connection.
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<ParametresService> settings;
    std::unique_ptr<QWidget> window;
};

}  // namespace tavrin::parametres
