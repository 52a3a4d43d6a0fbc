/*
 * Runs a ClientScreen in a test against the base fixture's database. SetUp puts a manual
 * dispatcher in place and loads the settings, and screenServices() then hands the screen raw
 * pointers to the members below. What the screen starts or posts shows only after settle(), which
 * openScreen() calls once itself. The other helpers write rows and settings straight through the
 * services, or reach shown widgets by their object names.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_channels.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/clients/screens/client_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::clients::clientscreen_testing {

// The client directory over a real SQLite file, with its own settings,
// deletion journal, change channels and refresh counter.
class ClientScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base comes first because `service`, which the settings are built on, belongs to it.
        // The dispatcher is in place before the settings load.
        DatabaseServiceTest::SetUp();
        Dispatcher::setMain(dispatcher);
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        settings->chargerParametres();
        user.id = "u1";
        user.firstName = "Ama";
        user.lastName = "Mensah";
        user.isAdmin = true;
    }
    void TearDown() override {
        // Pending loads end while their windows still exist, then the windows go. The second
        // settle() runs what their deletion queued, and only after that are the settings and the
        // dispatcher taken away.
        settle();
        deleteWindows();
        ClientScreen::openers() = {};
        settle();
        settings.reset();
        Dispatcher::setMain(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Every window still open; one may own another (a page stack its pages).
    static void deleteWindows() {
        // Deleting one window can delete others in this list. QPointer turns null when its widget
        // dies, so the check below skips those instead of deleting them twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const auto& w : windows)
            if (w) delete w.data();
    }
    // `currentUser` reads `user` at each call, so an edit to `user` after the screen is opened is
    // seen by later calls.
    ClientScreenServices screenServices() {
        return {.database = service.get(),
                .parametres = settings.get(),
                .currentUser = [this] { return std::optional<users::User>(user); },
                .refreshCounter = &refresh,
                .channels = &channels,
                .journal = &journal,
                .lanConnected = [] { return false; }};
    }
    // A screen shown at the given size, its first load ended.
    std::unique_ptr<ClientScreen> openScreen(int width = 1280, int height = 800) {
        auto s = std::make_unique<ClientScreen>(screenServices());
        s->resize(width, height);
        s->show();
        settle();
        return s;
    }
    void settle() {
        // One round may feed the next: an event starts a load, the load's end posts to the
        // dispatcher, and draining that can queue new events. It is a fixed count of rounds, not a
        // wait until idle.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
        }
    }
    Client client(const std::string& id, const std::string& nom, std::optional<std::string> groupe = std::nullopt) {
        // An id of "7" gives the code "CLI_7". The returned client is this local value, not one
        // read back from the database.
        Client c{.id = id, .code = "CLI_" + id, .nom = nom, .groupeId = std::move(groupe),
                 .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
        service->addClientModel(c);
        service->addContact(c.toContact());
        return c;
    }
    void groupe(const std::string& id, const std::string& nom) {
        service->addGroupe(Groupe{.id = id, .nom = nom, .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    }
    // Writes a value of the "clients" module settings.
    void clientsSetting(const std::string& key, const Json& value) {
        // `auto` makes a copy, so the change reaches the settings only through
        // mettreAJourModule(). Without a "clients" module nothing is written.
        auto modules = *settings->parametresModules();
        for (auto& m : modules.modules)
            if (m.id == "clients") {
                m.parametresSpecifiques[key] = value;
                settings->mettreAJourModule("clients", m);
            }
    }
    Json clientsSettingValue(const std::string& key) {
        const auto modules = settings->parametresModules();
        for (const auto& m : modules->modules)
            if (m.id == "clients" && m.parametresSpecifiques.contains(key)) return m.parametresSpecifiques[key];
        // A missing module or key gives JSON null, the same as a stored null.
        return nullptr;
    }
    Json journalEntries() {
        // The file is read anew at each call. No file counts as an empty journal; text that does
        // not parse gives a discarded value, not an exception.
        std::ifstream in(journal.file());
        if (!in) return Json::array();
        return Json::parse(in, nullptr, false);
    }
    // The open dialog of that name, or null.
    static QDialog* dialog(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
        // The second pass finds a dialog embedded as a child widget, which is not a top-level
        // window.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
        return nullptr;
    }
    static void press(QWidget* root, const char* button) {
        auto* b = root->findChild<QAbstractButton*>(button);
        // ASSERT_NE returns from press() only; the calling test goes on after the failure is
        // recorded.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static QString toastOf(QWidget* w) { return MessageBar::of(w)->text(); }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    InMemorySecureKeyStore secrets;
    // Takes the addresses of `prefs` and `secrets`. `secrets` is declared above it and so is
    // destroyed after it.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
    JournalOperationService journal{dir.file("journal_operations.json")};
    PostedValueNotifier<int> refresh{0};
    DataRepositoryChannels channels;
    users::User user;
};

}  // namespace tavrin::clients::clientscreen_testing
