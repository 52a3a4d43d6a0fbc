#include <gtest/gtest.h>

#include <functional>

#include "core/repository/data_repository_ventes_lan.h"
#include "database_service_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_whole_writes_refused.h"

namespace tavrin {
namespace {

// A client machine: a local database service that holds no database, a
// connection to the stand-in server and the sales operations over them.
class VentesLanTest : public ::testing::Test {
protected:
    // A failed connection stops the test here; otherwise reads that come back empty could be
    // mistaken for a result of the operations.
    void SetUp() override { ASSERT_TRUE(connection.connect(server.url(), "caisse", "s3cret")); }

    std::vector<std::string> idsOn(const std::string& file, const std::string& key) {
        std::vector<std::string> ids;
        for (const auto& r : server.document(file).value_or(Json::object()).value(key, Json::array()))
            ids.push_back(r.at("id"));
        return ids;
    }

    // The order of these members matters: later ones hold pointers or references to earlier ones,
    // and destruction runs in reverse, so ops and core go before the services they use.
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

// Sales, orders, cash sessions and terminal payments are the server's
// operations: a whole copy written from a client machine is refused before
// any request, with the road it takes instead.
TEST_F(VentesLanTest, WholeWritesOfTheServersRecordsAreRefused) {
    // One stored order gives the update and the delete a real target, so an unchanged document
    // proves that they were refused rather than that they found nothing.
    server.setDocument("commandes.json", Json{{"commandes", Json::array({ventes::Commande{.id = "c1"}.toJson()})}});
    server.clearRequests();
    // Each write is wrapped in a lambda so that it runs inside the shared check, which needs to
    // catch its exception, and not while this list is built.
    const tavrin::testing::LanWholeWrites ecritures{
        {"addVente", [&] { ops.addVente({.id = "v1"}); }},
        {"updateVente", [&] { ops.updateVente({.id = "v1"}); }},
        {"deleteVente", [&] { ops.deleteVente("v1"); }},
        {"addCommande", [&] { ops.addCommande({.id = "c2"}); }},
        {"updateCommande", [&] { ops.updateCommande({.id = "c1", .notes = "copie"}); }},
        {"deleteCommande", [&] { ops.deleteCommande("c1"); }},
        {"addSessionCaisse", [&] { ops.addSessionCaisse({.id = "s1"}); }},
        {"updateSessionCaisse", [&] { ops.updateSessionCaisse({.id = "s1"}); }},
        {"deleteSessionCaisse", [&] { ops.deleteSessionCaisse("s1"); }},
        {"updateTpeTransaction", [&] { ops.updateTpeTransaction({.id = "t1"}); }},
    };
    tavrin::testing::expectWholeWritesRefused(ecritures);
    // Must stay ahead of getCommandeById below, which reads from the server and would add a
    // request of its own.
    EXPECT_TRUE(server.requests().empty());
    // Only c1 remains: c2 was not added and c1 was not deleted.
    EXPECT_EQ(idsOn("commandes.json", "commandes"), (std::vector<std::string>{"c1"}));
    // The notes are still unset, so the "copie" sent by updateCommande did not reach the stored
    // order.
    EXPECT_FALSE(ops.getCommandeById("c1")->notes);
}

TEST_F(VentesLanTest, TheTerminalsTransactionsAreReadFromTheServersDocument) {
    server.setDocument("tpe_transactions.json",
                       Json{{"tpe_transactions", Json::array({tpe::TpeTransaction{.id = "t1"}.toJson()})}});
    EXPECT_EQ(ops.getTpeTransactions().size(), 1u);
}

TEST_F(VentesLanTest, CashSessionLookups) {
    // This instant serves as s1's opening time and as both range bounds, which tests the inclusive
    // limits exactly.
    const DateTime at = DateTime::utc(2024, 3, 1, 9, 0);
    Json sessions = Json::array();
    // s0 is closed and opened a day earlier, s1 opens on the bound and s2 one minute after it. s1
    // and s2 leave statut at its default, and the lookups below rely on that default being
    // ouverte.
    for (const auto& s : {ventes::SessionCaisse{.id = "s0", .dateOuverture = DateTime::utc(2024, 2, 29, 9, 0),
                                                .caissierId = "u1", .statut = ventes::StatutCaisse::fermee},
                          ventes::SessionCaisse{.id = "s1", .dateOuverture = at, .caissierId = "u1"},
                          ventes::SessionCaisse{.id = "s2", .dateOuverture = DateTime::utc(2024, 3, 1, 9, 1),
                                                .caissierId = "u2"}})
        sessions.push_back(s.toJson());
    server.setDocument("sessions_caisse.json", Json{{"sessions_caisse", sessions}});
    const auto exact = ops.getSessionsCaisseByDateRange(at, at);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].id, "s1");
    // s2 is open too; s1 is expected because it comes first in the document.
    EXPECT_EQ(ops.getSessionCaisseOuverte()->id, "s1");
    EXPECT_EQ(ops.getSessionCaisseOuverteParCaissier("u2")->id, "s2");
    EXPECT_FALSE(ops.getSessionCaisseOuverteParCaissier("u3"));
}

TEST_F(VentesLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    server.clearRequests();
    // Without a connection a read yields an empty result instead of throwing, so callers cannot
    // tell "no records" from "not connected" by the result alone.
    EXPECT_FALSE(ops.getSessionCaisseOuverte());
    EXPECT_TRUE(ops.getVentes().empty());
    // The same exception type as on a connected client.
    EXPECT_THROW(ops.addSessionCaisse({.id = "s1"}), LanWriteError);
    EXPECT_THROW(ops.addVente({.id = "v1"}), LanWriteError);
    EXPECT_TRUE(server.requests().empty());
}

// The server machine: the local database is open, so sales stay local.
class VentesOnServerMachineTest : public testing::DatabaseServiceTest {
protected:
    testing::LanStandInServer server;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(VentesOnServerMachineTest, SalesGoToTheLocalDatabaseWithoutARequest) {
    // Connected on purpose: the empty request log must come from the open database taking
    // precedence, not from the lack of a server to call.
    ASSERT_TRUE(connection.connect(server.url(), "poste", ""));
    server.clearRequests();
    DataRepositoryCore core{{.connection = &connection, .database = service.get()}};
    LanVentesOperations ops{core};
    ops.addVente({.id = "v1", .reference = "V-1"});
    // Checked through the service and then through ops, showing that the write and the read use
    // the same local database.
    EXPECT_EQ(service->getVentes().size(), 1u);
    EXPECT_EQ(ops.getVentes().size(), 1u);
    EXPECT_TRUE(server.requests().empty());
    ops.addCommande({.id = "c1"});
    ops.addSessionCaisse({.id = "s1"});
    // Orders and sessions are checked on the service itself, because the matching reads in ops do
    // not ask for the open database first.
    EXPECT_TRUE(service->getCommandeById("c1"));
    EXPECT_EQ(service->getSessionsCaisse().size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tavrin
