#include <gtest/gtest.h>

#include <functional>

#include "core/repository/data_repository_clients_lan.h"
#include "database_service_fixture.h"
#include "lan_operations_fixture.h"

namespace tavrin {
namespace {

using clients::Client;

using ClientsLanTest = testing::LanOperationsTest<LanClientsOperations>;

TEST(ClientCodeTest, OneAboveTheHighestNumberAfterCli) {
    // Only the code matters to nextClientCode; the id is filled with the same text just to make a
    // record.
    const auto codeOf = [](std::vector<std::string> codes) {
        std::vector<Client> list;
        for (auto& c : codes) list.push_back(Client{.id = c, .code = c});
        return LanClientsOperations::nextClientCode(list);
    };
    // With no clients the highest number stays 0, so the first code carries 1.
    EXPECT_EQ(codeOf({}), "CLI000001");
    // Numbers are compared as integers, so 12 beats 000009 and the result is 12 + 1, padded again
    // to six digits.
    EXPECT_EQ(codeOf({"CLI000009", "CLI12", "X-CLI7"}), "CLI000013");
    EXPECT_EQ(codeOf({"CLI1234567"}), "CLI1234568") << "never cut to six digits";
    // None of these yields a number: the prefix is case-sensitive, and an underscore or a letter
    // straight after it leaves no digits to read. The highest stays 0.
    EXPECT_EQ(codeOf({"cli5", "CLI_0042", "CLIENT"}), "CLI000001");
    EXPECT_EQ(codeOf({"CLI3-CLI90"}), "CLI000004") << "only the first occurrence counts";
    EXPECT_EQ(codeOf({"CLIX-CLI8"}), "CLI000009") << "the first CLI followed by digits";
    // Twenty nines do not fit in a 64-bit integer. Counting them as 0 leaves 2 as the highest,
    // hence 3.
    EXPECT_EQ(codeOf({"CLI99999999999999999999", "CLI000002"}), "CLI000003") << "too long counts as 0";
}

TEST_F(ClientsLanTest, ANewClientsCodeIsTheServerCountersAndTheListKeepsTheLatestCopy) {
    EXPECT_EQ(ops.generateClientCode(std::nullopt), "CLI000001");
    // No client was stored between the two calls, so a number computed from the list would have
    // come out as 1 again.
    EXPECT_EQ(ops.generateClientCode(std::nullopt), "CLI000002") << "the server's counter, not a list read here";
    // Two copies share the id c1, and only the second has an updatedAt set by the test; the read
    // must return that one alone.
    server.setDocument("clients.json",
                       Json{{"clients",
                             {Client{.id = "c1", .code = "CLI000001"}.toJson(),
                              Client{.id = "c1", .code = "CLI000001", .updatedAt = DateTime::utc(2030, 1, 1)}.toJson()}}});
    const auto list = ops.getClients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].updatedAt, DateTime::utc(2030, 1, 1));
}

TEST_F(ClientsLanTest, DocumentsAreReadUnderTheirOwnKeys) {
    server.setDocument("groupes_clients.json", Json{{"groupes", {clients::Groupe{.id = "g1", .nom = "VIP"}.toJson()}}});
    server.setDocument("champs_personnalises.json",
                       Json{{"champs", {clients::ChampPersonnalise{.id = "champ_000001"}.toJson()}}});
    server.setDocument("tables_salle.json", Json{{"tables", {clients::TableSalle{.id = "t1", .nom = "Terrasse"}.toJson()}}});
    // The size is asserted before indexing because operator[] on an empty vector is undefined,
    // while at(0) below would throw and fail the test.
    ASSERT_EQ(ops.getGroupes().size(), 1u);
    EXPECT_EQ(ops.getGroupes()[0].nom, "VIP");
    ASSERT_EQ(ops.getChampsPersonnalises().size(), 1u);
    EXPECT_EQ(ops.getTablesSalle().at(0).nom, "Terrasse");
}

TEST_F(ClientsLanTest, AccountMovementsNewestFirstAndCoverageRulesByPayer) {
    using clients::MouvementCompteClient;
    // The dates run against both the ids and the document order: mv1 comes first but is older than
    // mv0. The newest, mv2, belongs to c2 and must be filtered out.
    server.setDocument("mouvements_compte_client.json",
                       Json{{"mouvements_compte_client",
                             {MouvementCompteClient{.id = "mv1", .clientId = "c1", .createdAt = DateTime::utc(2025, 1, 1)}.toJson(),
                              MouvementCompteClient{.id = "mv2", .clientId = "c2", .createdAt = DateTime::utc(2025, 1, 3)}.toJson(),
                              MouvementCompteClient{.id = "mv0", .clientId = "c1", .createdAt = DateTime::utc(2025, 1, 2)}.toJson()}}});
    std::vector<std::string> ids;
    for (const auto& r : ops.getMouvementsCompteClient("c1")) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"mv0", "mv1"}));

    server.setDocument("regles_couverture.json",
                       Json{{"regles_couverture",
                             {clients::RegleCouverture{.id = "r1", .tiersPayantId = "t1"}.toJson(),
                              clients::RegleCouverture{.id = "r2", .tiersPayantId = "t2"}.toJson()}}});
    // Without a payer the filter is skipped and both rules come back; an unknown payer such as t9
    // removes them all and gives an empty list, not an error.
    EXPECT_EQ(ops.getReglesCouverture(std::nullopt).size(), 2u);
    EXPECT_EQ(ops.getReglesCouverture("t2").at(0).id, "r2");
    EXPECT_TRUE(ops.getReglesCouverture("t9").empty());
}

// A client machine's records go through the server's operations and
// patches: a whole-record write of a copy read here is refused before
// anything reaches the server, connected or not.
TEST_F(ClientsLanTest, AClientMachinesWholeRecordWritesAreRefusedAndSendNothing) {
    // Each call is paired with its name so that a failure inside the loop tells which method
    // wrote. The client and contact methods refuse only while no local database is open; the
    // others refuse in either case.
    const std::vector<std::pair<const char*, std::function<void()>>> ecritures = {
        {"addClient", [&] { ops.addClient({.id = "c1"}); }},
        {"updateClient", [&] { ops.updateClient({.id = "c1"}); }},
        {"deleteClient", [&] { ops.deleteClient("c1"); }},
        {"addContact", [&] { ops.addContact({.id = "k1"}); }},
        {"updateContact", [&] { ops.updateContact({.id = "k1"}); }},
        {"deleteContact", [&] { ops.deleteContact("k1"); }},
        {"addGroupe", [&] { ops.addGroupe({.id = "g1"}); }},
        {"updateGroupe", [&] { ops.updateGroupe({.id = "g1"}); }},
        {"deleteGroupe", [&] { ops.deleteGroupe("g1"); }},
        {"addChampPersonnalise", [&] { ops.addChampPersonnalise({.id = "champ_1"}); }},
        {"deleteChampPersonnalise", [&] { ops.deleteChampPersonnalise("champ_1"); }},
        {"addTiersPayant", [&] { ops.addTiersPayant({.id = "t1"}); }},
        {"updateTiersPayant", [&] { ops.updateTiersPayant({.id = "t1"}); }},
        {"deleteTiersPayant", [&] { ops.deleteTiersPayant("t1"); }},
        {"addRegleCouverture", [&] { ops.addRegleCouverture({.id = "r1"}); }},
        {"updateRegleCouverture", [&] { ops.updateRegleCouverture({.id = "r1"}); }},
        {"deleteRegleCouverture", [&] { ops.deleteRegleCouverture("r1"); }},
        {"addFournisseur", [&] { ops.addFournisseur({.id = "f1"}); }},
        {"updateFournisseur", [&] { ops.updateFournisseur({.id = "f1"}); }},
        {"deleteFournisseur", [&] { ops.deleteFournisseur("f1"); }},
        {"saveCategorieFournisseur", [&] { ops.saveCategorieFournisseur({.id = "cat1"}); }},
        {"deleteCategorieFournisseur", [&] { ops.deleteCategorieFournisseur("cat1"); }},
        {"enregistrerMouvement", [&] { ops.enregistrerMouvement({.id = "mv1", .clientId = "c1"}); }},
        {"deleteMouvementCompteClient", [&] { ops.deleteMouvementCompteClient("mv1"); }},
        {"saveTablesSalle", [&] { ops.saveTablesSalle({{.id = "t1"}}); }},
    };
    // The connected pass has to come first, since nothing reconnects after disconnect().
    for (bool connecte : {true, false}) {
        if (!connecte) connection.disconnect();
        for (const auto& [nom, ecrire] : ecritures) {
            try {
                ecrire();
                ADD_FAILURE() << nom << " wrote a whole record";
            } catch (const LanWriteError& e) {
                // Only the common beginning is compared, because the end of the message varies
                // with the operation.
                EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur : ")) << nom;
            }
        }
    }
    // Checked after both passes, so a request sent by any of the calls would show here.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientsLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    EXPECT_TRUE(ops.getClients().empty());
    EXPECT_TRUE(ops.getMouvementsCompteClient("c1").empty());
    // Lists fall back to empty when offline, but a code cannot: one made up locally could collide
    // with a code drawn by another machine.
    EXPECT_THROW(ops.generateClientCode(std::nullopt), LanWriteError) << "no code without the server's counter";
    EXPECT_TRUE(server.requests().empty());
}

// The server machine: clients and contacts come from its own database.
class ClientsOnServerMachineTest : public testing::DatabaseServiceTest {
protected:
    // Members are destroyed in reverse order, so the connection goes before the key store it
    // points to and before the server.
    testing::LanStandInServer server;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(ClientsOnServerMachineTest, ContactsAreTheMergedListAndClientsTheRecords) {
    // The connection is live on purpose: the absence of requests then shows that the database was
    // preferred, not that the server was out of reach.
    ASSERT_TRUE(connection.connect(server.url(), "poste", ""));
    // Clears whatever connecting sent, so that later checks count only the calls under test.
    server.clearRequests();
    DataRepositoryCore core{{.connection = &connection, .database = service.get()}};
    LanClientsOperations ops{core};
    ops.addClient({.id = "c1", .code = "CLI_0001", .nom = "Dupont"});
    // Written straight to the service with estClient set, since the merged list takes only
    // contacts marked as clients.
    service->addContact({.id = "k1", .nom = "Martin", .estClient = true});
    EXPECT_TRUE(server.requests().empty());

    // The contact k1 must not appear here, although it is marked as a client.
    const auto clientRecords = ops.getClients();
    ASSERT_EQ(clientRecords.size(), 1u);
    EXPECT_EQ(clientRecords[0].code, "CLI_0001");
    std::vector<std::string> contacts;
    for (const auto& c : ops.getContacts()) contacts.push_back(c.id);
    EXPECT_EQ(contacts, (std::vector<std::string>{"c1", "k1"}));
    EXPECT_EQ(ops.generateClientCode(std::nullopt), "CLI000001") << "CLI_0001 holds no number after CLI";
    // Still no request after drawing a code, so the number came from the database's own sequence.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tavrin
