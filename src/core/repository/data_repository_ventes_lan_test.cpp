#include <gtest/gtest.h>

#include "core/repository/data_repository_ventes_lan.h"
#include "database_service_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

// A client machine: a local database service that holds no database, a
// connection to the stand-in server and the sales operations over them.
class VentesLanTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(connection.connect(server.url(), "caisse", "s3cret")); }

    std::vector<std::string> idsOn(const std::string& file, const std::string& key) {
        std::vector<std::string> ids;
        for (const auto& r : server.document(file).value_or(Json::object()).value(key, Json::array()))
            ids.push_back(r.at("id"));
        return ids;
    }

    testing::LanStandInServer server;
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    testing::RecordingDataRepository forwarded;
    IsarDatabaseService localService{{.directory = dir.path(), .preferences = &prefs, .repository = &forwarded}};
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    DataRepositoryCore core{{.connection = &connection, .database = &localService}};
    LanVentesOperations ops{core};
};

TEST_F(VentesLanTest, GuardedAddKeepsOneRecordPerIdAndAppendAddDoesNot) {
    ops.addCommande({.id = "c1"});
    ops.addCommande({.id = "c1", .notes = "doublon"});
    EXPECT_EQ(idsOn("commandes.json", "commandes"), (std::vector<std::string>{"c1"}));
    EXPECT_FALSE(ops.getCommandeById("c1")->notes);
    EXPECT_FALSE(ops.getCommandeById("absente"));

    ops.addVente({.id = "v1", .reference = "V-1"});
    ops.addVente({.id = "v1", .reference = "V-1"});
    ops.updateVente({.id = "v1", .reference = "V-1 corrigée"});
    const auto ventes = ops.getVentes();
    ASSERT_EQ(ventes.size(), 2u);
    EXPECT_EQ(ventes[0].reference, "V-1 corrigée");
    EXPECT_EQ(ventes[1].reference, "V-1");
}

TEST_F(VentesLanTest, UpsertAndDeleteWorkOnTheServersDocument) {
    ops.updateCommande({.id = "c1"});  // creates the missing one
    ops.updateCommande({.id = "c2"});
    ops.deleteCommande("inconnu");
    EXPECT_EQ(idsOn("commandes.json", "commandes"), (std::vector<std::string>{"c1", "c2"}));
    ops.deleteCommande("c1");
    EXPECT_EQ(idsOn("commandes.json", "commandes"), (std::vector<std::string>{"c2"}));
    ops.updateTpeTransaction({.id = "t1"});
    EXPECT_EQ(ops.getTpeTransactions().size(), 1u);
}

TEST_F(VentesLanTest, CashSessionLookups) {
    const DateTime at = DateTime::utc(2024, 3, 1, 9, 0);
    ops.addSessionCaisse({.id = "s0", .dateOuverture = DateTime::utc(2024, 2, 29, 9, 0), .caissierId = "u1",
                          .statut = ventes::StatutCaisse::fermee});
    ops.addSessionCaisse({.id = "s1", .dateOuverture = at, .caissierId = "u1"});
    ops.addSessionCaisse({.id = "s2", .dateOuverture = DateTime::utc(2024, 3, 1, 9, 1), .caissierId = "u2"});
    const auto exact = ops.getSessionsCaisseByDateRange(at, at);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].id, "s1");
    EXPECT_EQ(ops.getSessionCaisseOuverte()->id, "s1");
    EXPECT_EQ(ops.getSessionCaisseOuverteParCaissier("u2")->id, "s2");
    EXPECT_FALSE(ops.getSessionCaisseOuverteParCaissier("u3"));
}

TEST_F(VentesLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    server.clearRequests();
    EXPECT_FALSE(ops.getSessionCaisseOuverte());
    EXPECT_TRUE(ops.getVentes().empty());
    EXPECT_THROW(ops.addSessionCaisse({.id = "s1"}), LanWriteError);
    EXPECT_THROW(ops.addVente({.id = "v1"}), LanWriteError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(VentesLanTest, AnOrderIsNotAddedOverAFailedRead) {
    server.setDocument("commandes.json", Json{{"commandes", Json::array({ventes::Commande{.id = "c0"}.toJson()})}});
    server.failGet("commandes.json", 500);
    EXPECT_THROW(ops.addCommande({.id = "c1"}), LanWriteError);
    EXPECT_TRUE(server.requests("PUT").empty());
    EXPECT_EQ(idsOn("commandes.json", "commandes"), (std::vector<std::string>{"c0"}));
}

// The server machine: the local database is open, so sales stay local.
class VentesOnServerMachineTest : public testing::DatabaseServiceTest {
protected:
    testing::LanStandInServer server;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(VentesOnServerMachineTest, SalesGoToTheLocalDatabaseWithoutARequest) {
    ASSERT_TRUE(connection.connect(server.url(), "poste", ""));
    server.clearRequests();
    DataRepositoryCore core{{.connection = &connection, .database = service.get()}};
    LanVentesOperations ops{core};
    ops.addVente({.id = "v1", .reference = "V-1"});
    EXPECT_EQ(service->getVentes().size(), 1u);
    EXPECT_EQ(ops.getVentes().size(), 1u);
    EXPECT_TRUE(server.requests().empty());
    // Orders have no database branch: they go through the machine's own server.
    ops.addCommande({.id = "c1"});
    EXPECT_EQ(server.requests("PUT").size(), 1u);
}

}  // namespace
}  // namespace tavrin
