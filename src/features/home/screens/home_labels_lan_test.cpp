// The modules' names renamed from the home page of a client machine and of
// the server machine, over the site's real LAN server on loopback and a
// proxy that loses the answers it is told to: each rename changes its own
// module on the labels as stored, once per press.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/app_terminology_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_work.h"
#include "features/home/screens/home_screen.h"
#include "features/home/screens/home_test_fixture.h"
#include "features/home/services/module_labels_service.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"

namespace tavrin::home {
namespace {

using tavrin::testing::LanClientMachineInTempDir;
using tavrin::testing::LanLossyProxy;

class HomeLabelsLanTest : public testing::HomePagesTest {
protected:
    static void SetUpTestSuite() { registerModuleLabelsLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        HomePagesTest::SetUp();
        admin = addAccount(users::User{.id = "u_awa", .username = "awa", .passwordHash = hashPassword("secret-1"),
                                       .firstName = "Awa", .isAdmin = true});
        signInAs(admin);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<LanLossyProxy>(server->port());
        poste = std::make_unique<LanClientMachineInTempDir<>>(proxy->url(),
                                                              std::pair<std::string, std::string>{"awa", "secret-1"});
        ASSERT_TRUE(poste->connected);
        posteUsers = std::make_unique<users::UserService>(users::UserService::Options{.database = &poste->db});
        posteUsers->setCurrentUser(admin);
        posteSettings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = &poste->db, .connection = &poste->connection});
    }
    void TearDown() override {
        posteScreen.reset();
        serverScreen.reset();
        settle();
        posteSettings.reset();
        posteUsers.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        HomePagesTest::TearDown();
    }
    // The client machine's page: its loads and presses run on the screens' workers.
    HomeContext posteContext() {
        HomeContext c = context();
        c.database = &poste->db;
        c.users = posteUsers.get();
        c.parametres = posteSettings.get();
        c.preferences = &poste->prefs;
        c.refreshCounter = nullptr;
        c.worker = [](std::function<void()> work) { runOnScreenWorkers(std::move(work), [] {}); };
        return c;
    }
    std::unique_ptr<HomeScreen> openScreen(HomeContext c) {
        auto s = std::make_unique<HomeScreen>(HomeScreenInputs{}, std::move(c));
        s->resize(1280, 800);
        s->show();
        settle();
        EXPECT_TRUE(s->isReady());
        return s;
    }

    users::User admin;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    std::unique_ptr<users::UserService> posteUsers;
    std::unique_ptr<parametres::ParametresService> posteSettings;
    std::unique_ptr<HomeScreen> serverScreen;
    std::unique_ptr<HomeScreen> posteScreen;
};

TEST_F(HomeLabelsLanTest, TwoMachinesRenamingTwoModulesKeepBothNamesAndALostAnswerRenamesOnce) {
    serverScreen = openScreen(context());
    posteScreen = openScreen(posteContext());

    proxy->loseAnswers({1, 2, 3}, "_operation");
    posteScreen->onRenameModule("stocks", "Magasin", "", "Magasin");
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    ASSERT_TRUE(MessageBar::of(posteScreen.get()));
    EXPECT_TRUE(MessageBar::of(posteScreen.get())->text().startsWith(QString::fromUtf8("Nom du module non enregistré : ")))
        << MessageBar::of(posteScreen.get())->text().toStdString();
    ASSERT_EQ(service->getModuleLabels().count("stocks"), 1u) << "the server applied it";

    // Corrected, then pressed again: applied once as first sent, and the
    // page says the correction was not.
    proxy->loseAnswers({});
    posteScreen->onRenameModule("stocks", "Magasins", "", "Magasin");
    settle();
    EXPECT_EQ(service->getModuleLabels().at("stocks"),
              (std::map<std::string, std::string>{{"title", "Magasin"}, {"singular", "Magasin"}}));
    EXPECT_EQ(posteScreen->labels().title("stocks"), "Magasin") << "the page shows what the server keeps";
    EXPECT_EQ(MessageBar::of(posteScreen.get())->text(),
              QString::fromUtf8("Nom du module non enregistré : ") +
                  QString::fromUtf8(LanOperationAppliedOtherwise::kReason));

    // The server machine's page opened before that rename: its own keeps the client's.
    ASSERT_FALSE(serverScreen->labels().title("stocks"));
    serverScreen->onRenameModule("pos", "Comptoirs", "", "");
    settle();
    const auto stored = service->getModuleLabels();
    EXPECT_EQ(stored.at("pos").at("title"), "Comptoirs");
    EXPECT_EQ(stored.at("stocks").at("title"), "Magasin");
    EXPECT_EQ(serverScreen->labels().title("stocks"), "Magasin");

    // The next rename of the module is a new action; the client reads both on reload.
    posteScreen->onRenameModule("stocks", "Entrepôts", "", "");
    settle();
    posteScreen->reload();
    settle();
    EXPECT_EQ(service->getModuleLabels().at("stocks"), (std::map<std::string, std::string>{{"title", "Entrepôts"}}));
    EXPECT_EQ(posteScreen->labels().title("pos"), "Comptoirs");
    EXPECT_EQ(posteScreen->labels().title("stocks"), "Entrepôts");
}

// A rename made at a client machine: the names the whole application uses
// are the server's answer, every other module keeping its own custom name.
TEST_F(HomeLabelsLanTest, ARenameAtAClientMachineKeepsEveryOtherCustomName) {
    renommerModule(*service, "pos", "Comptoirs", "", "Comptoir");
    renommerModule(*service, "crm_clients", "Patients", "", "Patient");
    auto& terms = AppTerminologyService::instance();
    terms.apply(tavrin::testing::offGuiThread([&] { return lireLibellesModules(poste->db); }));
    posteScreen = openScreen(posteContext());
    posteScreen->onRenameModule("stocks", "Magasins", "", "Magasin");
    settle();
    EXPECT_EQ(service->getModuleLabels().at("stocks").at("title"), "Magasins");
    EXPECT_EQ(terms.singular("stocks", "Stock"), "Magasin");
    EXPECT_EQ(terms.singular("pos", "Point de vente"), "Comptoir");
    EXPECT_EQ(terms.plural("crm_clients", "Clients"), "Patients");
    EXPECT_EQ(posteScreen->labels().title("pos"), "Comptoirs");
    EXPECT_EQ(posteScreen->labels().title("crm_clients"), "Patients");
    terms.apply({});
}

}  // namespace
}  // namespace tavrin::home
