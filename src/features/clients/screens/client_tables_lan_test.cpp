// The tables list of a client machine, writing through the site's real LAN
// server on loopback behind a proxy that loses answers on demand.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/services/lan_operations.h"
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
// the save failed. Pressed again as it was, it is the same action (its id,
// stamp and key), answered by the server's first result: one table. Pressed
// again with its name corrected, the user hears that the first values were
// kept and the list shows them; the next table is a new one.
TEST_F(ClientTablesLanTest, ATableCreatedAgainAfterALostAnswerIsStoredOnce) {
    service->addTableSalle(TableSalle{.id = "t0", .nom = "Comptoir", .posX = 40});
    const auto screen = openPosteScreen();
    ClientScreen& s = *screen;

    for (const bool corrige : {false, true}) {
        SCOPED_TRACE(corrige ? "corrected" : "as it was");
        const auto avant = service->getTablesSalle().size();
        proxy->loseAnswers({1, 2, 3}, "_operation");
        createTable(s, corrige ? "Terasse 1" : "Salon");
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_TRUE(toastOf(&s).startsWith("Erreur")) << toastOf(&s).toStdString();
        ASSERT_EQ(service->getTablesSalle().size(), avant + 1) << "the server stored the first try";
        const TableSalle premier = service->getTablesSalle().back();

        proxy->loseAnswers({});
        createTable(s, corrige ? "Terrasse 1" : "Salon");
        const auto tables = service->getTablesSalle();
        ASSERT_EQ(tables.size(), avant + 1) << "one table, not two";
        EXPECT_EQ(tables.back().id, premier.id);
        EXPECT_EQ(tables.back().nom, premier.nom) << "the first press's values stay";
        if (corrige) {
            EXPECT_EQ(toastOf(&s), QString("Erreur: ") + LanOperationAppliedOtherwise::kReason);
        }
        EXPECT_EQ(tables[0].nom, "Comptoir");
        EXPECT_EQ(tables[0].posX, 40);
        ASSERT_EQ(s.tables().size(), avant + 1) << "the list shows what the server holds";
    }
    for (const auto& line : proxy->requestLines())
        EXPECT_TRUE(line.starts_with("GET") || line.find("tables_salle") == std::string::npos)
            << "no write of the whole list: " << line;

    // The next table is a new one.
    createTable(s, "Bar");
    EXPECT_EQ(service->getTablesSalle().size(), 4u);
    EXPECT_EQ(service->getTablesSalle().back().nom, "Bar");
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
