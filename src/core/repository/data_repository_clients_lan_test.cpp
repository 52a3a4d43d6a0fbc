#include <gtest/gtest.h>

#include "core/repository/data_repository_clients_lan.h"
#include "database_service_fixture.h"
#include "lan_operations_fixture.h"

namespace tavrin {
namespace {

using clients::Client;

class ClientsLanTest : public testing::LanOperationsTest<LanClientsOperations> {
protected:
    std::vector<std::string> idsOn(const std::string& file, const std::string& key) {
        std::vector<std::string> ids;
        for (const auto& r : server.document(file).value_or(Json::object()).value(key, Json::array()))
            ids.push_back(r.at("id"));
        return ids;
    }
};

TEST(ClientCodeTest, OneAboveTheHighestNumberAfterCli) {
    const auto codeOf = [](std::vector<std::string> codes) {
        std::vector<Client> list;
        for (auto& c : codes) list.push_back(Client{.id = c, .code = c});
        return LanClientsOperations::nextClientCode(list);
    };
    EXPECT_EQ(codeOf({}), "CLI000001");
    EXPECT_EQ(codeOf({"CLI000009", "CLI12", "X-CLI7"}), "CLI000013");
    EXPECT_EQ(codeOf({"CLI1234567"}), "CLI1234568") << "never cut to six digits";
    EXPECT_EQ(codeOf({"cli5", "CLI_0042", "CLIENT"}), "CLI000001");
    EXPECT_EQ(codeOf({"CLI3-CLI90"}), "CLI000004") << "only the first occurrence counts";
    EXPECT_EQ(codeOf({"CLIX-CLI8"}), "CLI000009") << "the first CLI followed by digits";
    EXPECT_EQ(codeOf({"CLI99999999999999999999", "CLI000002"}), "CLI000003") << "too long counts as 0";
}

TEST_F(ClientsLanTest, AddClientWorksOnAFreshReadOfTheServersCopy) {
    ops.addClient({.id = "c1", .code = "CLI000001"});
    // Another machine adds a client: this machine's cached copy is now old.
    auto doc = *server.document("clients.json");
    doc.erase("_id");
    doc.erase("_rev");
    doc["clients"].push_back(Client{.id = "c2", .code = "CLI000002"}.toJson());
    server.setDocument("clients.json", doc);

    ops.addClient({.id = "c3", .code = ops.generateClientCode(std::nullopt)});
    EXPECT_EQ(idsOn("clients.json", "clients"), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_EQ(ops.getClients().back().code, "CLI000001") << "the code is the server counter's, not the list's";

    // An add of a known id appends a copy; the next read keeps the later one.
    ops.addClient({.id = "c1", .code = "CLI000001", .updatedAt = DateTime::utc(2030, 1, 1)});
    const auto list = ops.getClients();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].updatedAt, DateTime::utc(2030, 1, 1));
    EXPECT_EQ(idsOn("clients.json", "clients").size(), 3u);
}

TEST_F(ClientsLanTest, ImportSavesOnceAndNeedsAConnection) {
    ops.addClients({});
    EXPECT_TRUE(server.requests().empty());
    ops.addClients({{.id = "c1"}, {.id = "c2"}});
    EXPECT_EQ(server.requests("PUT").size(), 1u);
    EXPECT_EQ(idsOn("clients.json", "clients"), (std::vector<std::string>{"c1", "c2"}));
    connection.disconnect();
    EXPECT_THROW(ops.addClients({{.id = "c3"}}), LanWriteError);
}

TEST_F(ClientsLanTest, DocumentsStoredUnderTheirOwnKeys) {
    ops.addGroupe({.id = "g1", .nom = "VIP"});
    ops.addGroupe({.id = "g1", .nom = "Autre"});
    ops.addChampPersonnalise({.id = "champ_000001"});
    ops.saveTablesSalle({{.id = "t1", .nom = "Terrasse"}});
    EXPECT_EQ(idsOn("groupes_clients.json", "groupes"), std::vector<std::string>{"g1"});
    EXPECT_EQ(idsOn("champs_personnalises.json", "champs"), std::vector<std::string>{"champ_000001"});
    EXPECT_EQ(idsOn("tables_salle.json", "tables"), std::vector<std::string>{"t1"});
    EXPECT_EQ(ops.getGroupes()[0].nom, "VIP");
    ops.deleteChampPersonnalise("champ_000001");
    EXPECT_TRUE(ops.getChampsPersonnalises().empty());
}

TEST_F(ClientsLanTest, AWholeListSaveOnAnOldCopyRaisesTheConflict) {
    ops.saveGroupes({{.id = "g1", .nom = "VIP"}});  // no copy yet: read first, then saved
    EXPECT_EQ(ops.getGroupes().size(), 1u);
    server.setDocument("groupes_clients.json", Json{{"groupes", {clients::Groupe{.id = "g2", .nom = "Pro"}.toJson()}}});
    try {
        ops.saveGroupes({{.id = "g1", .nom = "VIP"}, {.id = "g3", .nom = "Nouveau"}});
        FAIL() << "the server's newer copy was overwritten";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur serveur: 409");
    }
    EXPECT_EQ(idsOn("groupes_clients.json", "groupes"), std::vector<std::string>{"g2"});
    // Read again, the screen's next save lands.
    ops.saveGroupes({{.id = "g2", .nom = "Pro"}, {.id = "g3", .nom = "Nouveau"}});
    EXPECT_EQ(idsOn("groupes_clients.json", "groupes"), (std::vector<std::string>{"g2", "g3"}));
}

TEST_F(ClientsLanTest, AccountMovementsAndCoverageRules) {
    const clients::MouvementCompteClient m{.id = "mv1", .clientId = "c1", .montant = 5,
                                           .createdAt = DateTime::utc(2025, 1, 1)};
    ops.enregistrerMouvement({.id = "mv0", .clientId = "c1", .createdAt = DateTime::utc(2025, 1, 2)});
    ops.enregistrerMouvement(m);
    ops.enregistrerMouvement({.id = "mv2", .clientId = "c2", .createdAt = DateTime::utc(2025, 1, 3)});
    server.clearRequests();
    const auto stored = ops.enregistrerMouvement(m);  // the same again: one copy, at the end
    EXPECT_EQ(stored.id, "mv1");
    EXPECT_EQ(idsOn("mouvements_compte_client.json", "mouvements_compte_client"),
              (std::vector<std::string>{"mv0", "mv2", "mv1"}));
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "GET") << "the stored copy is read back after the save";

    std::vector<std::string> ids;
    for (const auto& r : ops.getMouvementsCompteClient("c1")) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"mv0", "mv1"})) << "newest first";

    ops.addRegleCouverture({.id = "r1", .tiersPayantId = "t1"});
    ops.addRegleCouverture({.id = "r2", .tiersPayantId = "t2"});
    EXPECT_EQ(ops.getReglesCouverture(std::nullopt).size(), 2u);
    EXPECT_EQ(ops.getReglesCouverture("t2").at(0).id, "r2");
    EXPECT_TRUE(ops.getReglesCouverture("t9").empty());
}

TEST_F(ClientsLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    EXPECT_TRUE(ops.getClients().empty());
    EXPECT_TRUE(ops.getMouvementsCompteClient("c1").empty());
    EXPECT_THROW(ops.generateClientCode(std::nullopt), LanWriteError) << "no code without the server's counter";
    EXPECT_THROW(ops.addClient({.id = "c1"}), LanWriteError);
    EXPECT_THROW(ops.saveGroupes({}), LanWriteError);
    EXPECT_THROW(ops.saveTablesSalle({}), LanWriteError);
    EXPECT_THROW(ops.enregistrerMouvement({.id = "mv1"}), LanWriteError);
    EXPECT_TRUE(server.requests().empty());
}

// The server machine: clients and contacts come from its own database.
class ClientsOnServerMachineTest : public testing::DatabaseServiceTest {
protected:
    testing::LanStandInServer server;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(ClientsOnServerMachineTest, ContactsAreTheMergedListAndClientsTheRecords) {
    ASSERT_TRUE(connection.connect(server.url(), "poste", ""));
    server.clearRequests();
    DataRepositoryCore core{{.connection = &connection, .database = service.get()}};
    LanClientsOperations ops{core};
    ops.addClient({.id = "c1", .code = "CLI_0001", .nom = "Dupont"});
    service->addContact({.id = "k1", .nom = "Martin", .estClient = true});
    EXPECT_TRUE(server.requests().empty());

    const auto clientRecords = ops.getClients();
    ASSERT_EQ(clientRecords.size(), 1u);
    EXPECT_EQ(clientRecords[0].code, "CLI_0001");
    std::vector<std::string> contacts;
    for (const auto& c : ops.getContacts()) contacts.push_back(c.id);
    EXPECT_EQ(contacts, (std::vector<std::string>{"c1", "k1"}));
    EXPECT_EQ(ops.generateClientCode(std::nullopt), "CLI000001") << "CLI_0001 holds no number after CLI";
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tavrin
