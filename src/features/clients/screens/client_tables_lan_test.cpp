// The tables list of a client machine, writing through the site's real LAN
// server on loopback behind a proxy that loses answers on demand.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "features/clients/screens/client_screen_test_fixture.h"
#include "features/clients/screens/client_tables_view.h"
#include "lan_served_database_fixture.h"
#include "lan_site_machines.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

class ClientTablesLanTest : public ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        tavrin::testing::serveOnLoopback(*service, prefs, server, proxy);
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(
            proxy->url(), server->localCredential(), tavrin::testing::lanClientShortTimeouts());
        ASSERT_TRUE(poste->connected);
    }
    // The test's screen went with its body; its workers end before the machine goes.
    void TearDown() override {
        settle();
        poste.reset();
        proxy.reset();
        server.reset();
        ClientScreenTest::TearDown();
    }
    std::unique_ptr<ClientScreen> openPosteScreen() {
        ClientScreenServices services = screenServices();
        services.database = &poste->db;
        services.lanConnected = [] { return true; };
        auto s = std::make_unique<ClientScreen>(std::move(services));
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // The new table's form filled in and saved.
    void createTable(ClientScreen& s, const QString& nom) {
        s.showTableDialog();
        auto* form = dialog("tableFormDialog");
        ASSERT_NE(form, nullptr);
        form->findChild<QLineEdit*>("tableNom")->setText(nom);
        press(form, "tableFormSave");
        settle();
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
};

// A new table whose answers are lost: the server stored it, the screen says
// the save failed. The user makes it again, correcting its name: it is the
// same action (its id and key), answered by the server's first result, never
// a second table; the other tables stay as they are.
TEST_F(ClientTablesLanTest, ATableCreatedAgainAfterALostAnswerIsStoredOnce) {
    service->addTableSalle(TableSalle{.id = "t0", .nom = "Comptoir", .posX = 40});
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;

    proxy->loseAnswers({1, 2, 3}, "_operation");
    createTable(s, "Terasse 1");
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(toastOf(&s).startsWith("Erreur")) << toastOf(&s).toStdString();
    ASSERT_EQ(service->getTablesSalle().size(), 2u) << "the server stored the first try";
    const std::string premier = service->getTablesSalle()[1].id;

    proxy->loseAnswers({});
    createTable(s, "Terrasse 1");
    const auto tables = service->getTablesSalle();
    ASSERT_EQ(tables.size(), 2u) << "one table, not two";
    EXPECT_EQ(tables[1].id, premier);
    EXPECT_EQ(tables[1].nom, "Terasse 1") << "the same action's key meets the first result";
    EXPECT_EQ(tables[0].nom, "Comptoir");
    EXPECT_EQ(tables[0].posX, 40);
    ASSERT_EQ(s.tables().size(), 2u) << "the list shows what the server holds";
    for (const auto& line : proxy->requestLines())
        EXPECT_TRUE(line.starts_with("GET") || line.find("tables_salle") == std::string::npos)
            << "no write of the whole list: " << line;

    // The next table is a new one.
    createTable(s, "Bar");
    EXPECT_EQ(service->getTablesSalle().size(), 3u);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
