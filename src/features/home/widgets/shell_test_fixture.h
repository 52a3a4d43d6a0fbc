#pragma once

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/repository/dadud_service.h"
#include "core/screens/module_screen_registry.h"
#include "core/widgets/screen_load.h"
#include "core/services/mongo_sync_service.h"
#include "features/home/widgets/erp_shell_common.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/parametres_section.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::home::testing {

// Both shells over a real database file of a server machine, the real user
// and settings services, and a registry of their own holding only the test
// module screens a case registers. Workers are real threads the fixture
// waits for; their results come back through a dispatcher it drains.
class ShellTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        Dispatcher::setMain(mainLoop);
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
    }
    void TearDown() override {
        for (auto& w : windows) w.reset();
        settle();
        parametres::ParametresSection::waitForBackgroundForTests();
        settle();
        Dispatcher::setMain(nullptr);
        settings.reset();
        UsersServiceTest::TearDown();
    }

    // A module screen of the registry: a plain page named after its screen.
    void registerScreen(const std::string& id, const std::string& settingsCode = {}, bool handlesEscape = false) {
        registry.add({.screenId = id,
                      .factory =
                          [this, id](const OpenModuleAction& open) -> QWidget* {
                              auto* page = new QWidget;
                              page->setObjectName(QString::fromStdString(id));
                              page->setFocusPolicy(Qt::StrongFocus);
                              lastOpenModule = open;
                              return page;
                          },
                      .settingsModuleCode = settingsCode,
                      .handlesEscape = handlesEscape});
    }
    // Every screen of the side bar's table.
    void registerAllModuleScreens();

    ShellOptions options() {
        return ShellOptions{
            .users = users.get(),
            .parametres = settings.get(),
            .database = database ? database : service.get(),
            .connection = &connection,
            .preferences = &prefs,
            .registry = &registry,
            .status = {.connection = &connection, .status = &syncStatus, .syncNow = [this] { ++syncs; },
                       .connectedClients = [this] { return postesConnectes; }},
            .worker =
                [](std::function<void()> work, std::function<void()> done) {
                    std::thread(std::move(work)).join();
                    Dispatcher::main().post(std::move(done));
                },
            .backToLogin = [this] { ++backToLogin; },
        };
    }
    // Runs what the workers and timers posted, and Qt's own events.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            ScreenLoad::waitForTests();
            mainLoop->drain();
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        mainLoop->drain();
    }
    template <class W>
    W* show(W* w, int width = 1280, int height = 800) {
        windows.emplace_back(w);
        w->resize(width, height);
        w->show();
        settle();
        return w;
    }

    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ValueNotifier<MongoSyncStatus> syncStatus{MongoSyncStatus::disconnected};
    std::unique_ptr<parametres::ParametresService> settings;
    ModuleScreenRegistry registry;
    IsarDatabaseService* database = nullptr;  // another database service (a client machine's)
    OpenModuleAction lastOpenModule;
    std::vector<std::unique_ptr<QWidget>> windows;
    int syncs = 0;
    std::size_t postesConnectes = 0;  // the client machines the badge is told of
    int backToLogin = 0;
};

inline void ShellTest::registerAllModuleScreens() {
    for (const char* id :
         {"ClientScreen", "TiersPayantListScreen", "ProspectScreen", "CalendrierScreen", "LeadScreen", "MessagerieScreen",
          "TicketsScreen", "DashboardScreen", "PosScreen", "VueSalleScreen", "FacturationScreen", "JournauxCaisseScreen",
          "ComptabiliteHomeScreen", "AchatScreen", "ExpressionBesoinListScreen", "TresorerieScreen", "CatalogueScreen",
          "StockScreen", "FournisseursScreen", "EntrepotsScreen", "ConversationScreen", "ProjetsScreen",
          "PersonnelHubScreen", "PointageScreen", "TpeScreen"})
        registerScreen(id, std::string(id) == "ClientScreen" ? "clients" : "", std::string(id) == "PosScreen");
}

}  // namespace tavrin::home::testing
