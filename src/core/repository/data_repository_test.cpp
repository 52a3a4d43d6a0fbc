#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "app_main.h"
#include "core/repository/data_repository.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

// A client machine of its own: preferences, secrets, a connection, a local
// database service in client mode that forwards to its data repository.
struct ClientMachine {
    // The caller's options pass through withParts before the core is built. connection and
    // database are overwritten with this machine's own parts, while other settings such as
    // readTimeout are kept.
    explicit ClientMachine(DataRepositoryCore::Options options = {})
        : core(withParts(options)), repository(core, channels) {
        // Client mode starts in the body because the service forwards to repository, which is the
        // last member to be built.
        service.initializeClientMode();
    }
    DataRepositoryCore::Options withParts(DataRepositoryCore::Options options) {
        options.connection = &connection;
        options.database = &service;
        return options;
    }

    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    // Receives the address of repository before that object exists. The pointer may be stored at
    // this point, but not called through until construction is over.
    IsarDatabaseService service{{.directory = dir.path(), .preferences = &prefs, .repository = &repository}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
};

// The server machine: the real LAN server over a real SQLite file on
// 127.0.0.1 at a free port; client machines connect to it as a till would.
class DataRepositoryAgainstServerTest : public testing::DatabaseServiceTest {
protected:
    // The base SetUp must come first, since the server is given the service and preferences of the
    // base fixture.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Port 0 lets the system pick a free port, so test runs do not collide. url() asks the
        // running server which one it got.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        // The server holds a plain pointer to the service and so has to go before the base fixture
        // takes that service down.
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    // Each call makes a separate machine with its own directory, preferences and cache, which is
    // what lets two tills disagree. base replaces the usual address when a test needs another
    // spelling of it.
    std::unique_ptr<ClientMachine> connectedClient(const std::string& base = {}) {
        auto client = std::make_unique<ClientMachine>();
        const auto [user, password] = server->localCredential();
        EXPECT_TRUE(client->connection.connect(base.empty() ? url() : base, user, password));
        return client;
    }

    // Whether the server's bridge holds this document (GET answers 200).
    bool serves(ClientMachine& till, const std::string& file) {
        // A till that is not connected has no endpoint, and the answer is then false without a
        // request.
        const auto endpoint = till.connection.endpoint();
        // Asks the server directly, past the repository and its cache. A refusal such as 401
        // counts as not served, just like a missing document.
        return endpoint && lanRequest(*endpoint, "GET", "/tavrin_erp/col:" + file, {}, std::chrono::seconds(5)).status == 200;
    }

    std::unique_ptr<EmbeddedCouchServer> server;
};

TEST_F(DataRepositoryAgainstServerTest, TheClientModeServiceForwardsThroughTheRepository) {
    auto till = connectedClient();
    // The call enters at the till's local service and is looked up on the server's, so it has to
    // pass through the till's repository and over the network to be found.
    till->service.addNotification({.id = "n-1", .title = "Ticket assigné"});
    ASSERT_EQ(service->getNotifications().size(), 1u);
    EXPECT_EQ(service->getNotifications()[0].title, "Ticket assigné");
    // Orders and prospects are the server's operations to write: their whole records are refused.
    EXPECT_THROW(till->service.addProspect({.id = "pr-1", .nom = "Diallo"}), LanWriteError);
    EXPECT_THROW(till->service.addCommande({.id = "cmd-1", .reference = "CMD-1"}), LanWriteError);
    EXPECT_TRUE(service->getProspects().empty());
    EXPECT_TRUE(service->getCommandes().empty());

    // And back: what the server holds is what the till reads, clients
    // (records) and contacts merged as on the server machine.
    service->addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Mbeki"});
    // estClient is what lets this contact appear among the clients.
    service->addContact({.id = "k-1", .nom = "Ndiaye", .estClient = true});
    // The two records were added on the server's side, so the till drops its copies before it
    // reads.
    till->core.clearCache();
    std::vector<std::string> merged;
    for (const auto& c : till->service.getClients()) merged.push_back(c.id);
    // The comparison includes the order: the client record first, then the contact.
    EXPECT_EQ(merged, (std::vector<std::string>{"cli-1", "k-1"}));
    // One past the highest stored code, padded to six digits: 1 gives CLI000002.
    EXPECT_EQ(till->service.generateClientCodeModel(), "CLI000002");
}

// A stock row moves by a stock movement's operation only: a till's bare
// delta is refused by the server and moves nothing.
TEST_F(DataRepositoryAgainstServerTest, ATillsBareStockDeltaIsRefusedAndMovesNothing) {
    // Called on the server's own service, the same method is accepted and brings the row to 20.
    // The refusal below therefore comes from the till's route and not from a missing row.
    service->updateStockForEmplacement("art-1", "emp-1", 20);
    auto a = connectedClient();
    // EXPECT_THROW also accepts types derived from std::runtime_error, so the exact class is left
    // open here.
    EXPECT_THROW(a->repository.updateStockForEmplacement("art-1", "emp-1", -1), std::runtime_error);
    EXPECT_THROW(a->repository.updateStock("art-1", 5), std::runtime_error);
    EXPECT_THROW(a->repository.updateArticleVarianteStock("v-1", 5), std::runtime_error);
    // Still 20: the -1 that was refused would have made it 19.
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement("art-1", "emp-1")->quantite, 20);
}

// Two tills creating clients at once: each code is drawn from the server's
// counter, seeded past the highest "CLI<digits>" code stored.
TEST_F(DataRepositoryAgainstServerTest, TwoTillsCreatingClientsGetDistinctCodes) {
    // The stored codes give 7, no number, and 12. The counter starts after the highest, so the
    // first code drawn is 13 and not 8.
    service->addClientModel({.id = "k1", .code = "CLI000007"});
    service->addClientModel({.id = "k2", .code = "CLI_0003"});
    service->addClientModel({.id = "k3", .code = "X-CLI12"});
    auto a = connectedClient();
    auto b = connectedClient();
    constexpr int kEach = 5;
    // Each thread fills a vector of its own, so no lock is needed. They are read only after both
    // joins.
    std::vector<std::string> fromA, fromB;
    const auto draw = [](ClientMachine& till, std::vector<std::string>& out) {
        for (int i = 0; i < kEach; ++i) out.push_back(till.repository.generateClientCode(std::nullopt));
    };
    // std::thread copies its arguments unless they are wrapped, and here the thread must work on
    // this very till and this very vector.
    std::thread first(draw, std::ref(*a), std::ref(fromA));
    std::thread second(draw, std::ref(*b), std::ref(fromB));
    first.join();
    second.join();
    std::set<std::string> all(fromA.begin(), fromA.end());
    all.insert(fromB.begin(), fromB.end());
    // The set drops repeats, so ten entries mean that no code was drawn twice.
    EXPECT_EQ(all.size(), 2u * kEach);
    EXPECT_EQ(*all.begin(), "CLI000013") << "CLI_0003 holds no number, X-CLI12 gives 12";
    // Ten different codes from 13 to 22 leave no gap. Text order equals number order here because
    // the digits have a fixed width.
    EXPECT_EQ(*all.rbegin(), "CLI000022");
}

TEST_F(DataRepositoryAgainstServerTest, TwoTillsNumberingGetDistinctNumbers) {
    auto a = connectedClient();
    auto b = connectedClient();
    constexpr int kEach = 15;
    std::vector<std::int64_t> fromA, fromB;
    const auto draw = [](ClientMachine& till, std::vector<std::int64_t>& out) {
        // Both tills draw from the same series, "FAC-2025", so any repeat would show up in the
        // shared set.
        for (int i = 0; i < kEach; ++i) out.push_back(till.service.nextSequenceFacturation("FAC-2025"));
    };
    std::thread first(draw, std::ref(*a), std::ref(fromA));
    std::thread second(draw, std::ref(*b), std::ref(fromB));
    first.join();
    second.join();
    std::set<std::int64_t> all(fromA.begin(), fromA.end());
    all.insert(fromB.begin(), fromB.end());
    EXPECT_EQ(all.size(), 2u * kEach);
    EXPECT_EQ(*all.begin(), 1);
    // Thirty different numbers between 1 and 30 mean that every one was used exactly once.
    EXPECT_EQ(*all.rbegin(), 2 * kEach);
}

TEST_F(DataRepositoryAgainstServerTest, AWholeListSaveBuiltOnAnOldCopyRaisesTheConflict) {
    auto a = connectedClient();
    auto b = connectedClient();
    // This read is needed: it gives a the empty list on which its later save is based.
    ASSERT_TRUE(a->repository.getNotifications().empty());  // a's copy
    // Changes the server's document after a has read it, which makes a's copy the old one.
    b->repository.addNotification({.id = "n-1", .title = "Ticket assigné"});
    try {
        // saveList sends the complete list, here n-2 alone. Had the server taken it, b's n-1 would
        // be gone.
        a->core.saveList<notifications::AppNotification>("notifications.json", "notifications",
                                                         {{.id = "n-2", .title = "Lead assigné"}},
                                                         [](const notifications::AppNotification& n) { return n.toJson(); });
        // FAIL leaves the test at once, so the checks below run only after the expected exception.
        FAIL() << "the old copy replaced the server's";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur serveur: 409");
    }
    ASSERT_EQ(service->getNotifications().size(), 1u);
    EXPECT_EQ(service->getNotifications()[0].id, "n-1");
}

// A collection the server takes from no machine: the server's words reach
// the caller, nothing is retried, the stored rows stay.
TEST_F(DataRepositoryAgainstServerTest, AWholeListSaveOfACollectionTheServerKeepsIsRefusedInItsWords) {
    auto till = connectedClient();
    service->addFamille({.id = "fam-1", .nom = "Boissons"});
    try {
        // The list sent is empty, so accepting it would wipe out the family stored just above.
        till->core.saveList<catalogue::Famille>("familles.json", "familles", {},
                                                [](const catalogue::Famille& f) { return f.toJson(); });
        FAIL() << "the server took the list";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Cette modification passe par le serveur : familles ne s'écrit pas depuis un poste client.");
    }
    ASSERT_EQ(service->getFamilles().size(), 1u);
    EXPECT_FALSE(till->core.cachedBody("familles.json")) << "no copy kept of a refused write";
}

TEST_F(DataRepositoryAgainstServerTest, ATrailingSlashStillReachesTheDocuments) {
    // Document paths begin with a slash as well, so address and path meet with two of them.
    // Requests must cope with that while baseUrl keeps the typed form.
    auto till = connectedClient(url() + "/");
    EXPECT_EQ(till->connection.baseUrl(), url() + "/") << "the saved URL stays as typed";
    till->repository.addNotification({.id = "n-1"});
    EXPECT_EQ(service->getNotifications().size(), 1u);
    // Without this the read could be answered from the till's copy and would prove nothing about
    // fetching through this address.
    till->core.clearCache();
    EXPECT_EQ(till->repository.getNotifications().size(), 1u);
}

TEST_F(DataRepositoryAgainstServerTest, AWriteWhileDisconnectedRaisesAndLandsNowhere) {
    auto till = connectedClient();
    // The till was connected a moment ago, so this covers a lost connection and not only one that
    // was never made.
    till->connection.disconnect();
    try {
        till->service.addNotification({.id = "n-1"});
        FAIL() << "the write was silently lost";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), DataRepositoryCore::kNotConnected);
    }
    // A number made up on the till could equal one drawn elsewhere, so drawing raises as well.
    EXPECT_THROW(till->repository.nextSequence("facturation", "FAC-2025"), LanWriteError);
    // Reads behave differently from writes: without a connection this one returns an empty list
    // and does not throw.
    EXPECT_TRUE(till->repository.getNotifications().empty());
    EXPECT_TRUE(service->getNotifications().empty());
}

TEST_F(DataRepositoryAgainstServerTest, DocumentsNeedTheConnectionsCredentials) {
    auto till = connectedClient();
    // Works on a copy of the endpoint. Clearing the name and password leaves the till's own
    // connection intact, which the check with serves needs.
    LanEndpoint anonymous = *till->connection.endpoint();
    anonymous.userName.clear();
    anonymous.password.clear();
    EXPECT_EQ(lanRequest(anonymous, "GET", "/tavrin_erp/col:commandes.json", {}, std::chrono::seconds(5)).status, 401);
    EXPECT_TRUE(serves(*till, "commandes.json")) << "the connection's own credential passes";

    // Built directly, because connectedClient expects its connection to succeed.
    ClientMachine intruder;
    // A rejected login is reported by the return value and lastError, not by an exception.
    EXPECT_FALSE(intruder.connection.connect(url(), "caisse", "mauvais"));
    EXPECT_EQ(intruder.connection.lastError(), std::optional<std::string>{DadudService::kConnectFailed});
    // The failed attempt leaves the machine unable to write, and the write raises instead of being
    // dropped.
    EXPECT_THROW(intruder.repository.addNotification({.id = "n-1"}), LanWriteError);
    EXPECT_TRUE(service->getNotifications().empty());
}

// A client's account moves by the server's own steps (a sale, a deposit):
// a till's movement written as a record is refused, the balance untouched.
TEST_F(DataRepositoryAgainstServerTest, AMovementWrittenOnATillIsRefusedAndTheBalanceStays) {
    auto till = connectedClient();
    // The client exists on the server, so the movement names a real account and its refusal is not
    // about an unknown client.
    service->addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Mbeki"});
    EXPECT_THROW(till->service.enregistrerMouvement(
                     {.id = "mv-1", .clientId = "cli-1", .type = clients::TypeMouvementCompte::credit, .montant = 50,
                      .createdAt = DateTime::utc(2025, 3, 1), .updatedAt = DateTime::utc(2025, 3, 1)}),
                 LanWriteError);
    EXPECT_TRUE(service->getMouvementsCompteClient("cli-1").empty());
    // A credit of 50 that had been counted would have moved this balance away from 0.
    EXPECT_EQ(service->getClientModelById("cli-1")->solde, 0);
}

TEST_F(DataRepositoryAgainstServerTest, StaffClientsGroupsAndTheJournalWrittenOnATillAreOnTheServer) {
    auto till = connectedClient();
    // GTEST_SKIP returns from the test, so nothing below runs unless all three documents are
    // served.
    if (!serves(*till, "pointages.json") || !serves(*till, "groupes_clients.json") || !serves(*till, "audit_logs.json"))
        GTEST_SKIP() << "the server holds no time-clock, group or journal documents yet";
    // A time-clock record comes only through the server's import: the till's own copy is refused.
    EXPECT_THROW(till->service.addPointage({.id = 7, .personnelId = 3, .date = DateTime::utc(2025, 3, 1)}),
                 LanWriteError);
    EXPECT_TRUE(service->getPointages().empty());

    // Clients and groups are the server's operations: a till's whole
    // record is refused, the server's list stays.
    EXPECT_THROW(till->service.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Mbeki"}), LanWriteError);
    EXPECT_TRUE(service->getClientsModel().empty());

    // The one write in this test that a till may make itself: the journal entry lands on the
    // server, while the other records are refused.
    till->repository.addAuditLog(AuditEntry{.id = "3f0c7a52-9c1e-4c43-8a55-0d7f1e2b6a10", .module = "ventes",
                                            .actionKey = "vente_creee", .collection = "ventes", .recordId = "v1",
                                            .userId = "u1", .userName = "Awa", .timestamp = DateTime::utc(2025, 3, 1)});
    EXPECT_EQ(service->getAuditLogs(10).size(), 1u);

    // The server's list holds g1 before the till tries to add g2, so the checks can tell a list
    // left alone from one that was emptied or replaced.
    service->addGroupe({.id = "g1", .nom = "VIP"});
    EXPECT_THROW(till->service.addGroupe({.id = "g2", .nom = "Pro"}), LanWriteError);
    ASSERT_EQ(service->getGroupes().size(), 1u);
    EXPECT_EQ(service->getGroupes()[0].id, "g1");
}

// Faults a real server does not make: the stand-in answers them.
class DataRepositoryFaultsTest : public ::testing::Test {
protected:
    std::unique_ptr<ClientMachine> connectedClient() {
        // The short limit lets a GET delayed by 600 ms run out after 150 ms, which keeps the
        // time-out case quick.
        auto client = std::make_unique<ClientMachine>(
            DataRepositoryCore::Options{.readTimeout = std::chrono::milliseconds(150)});
        EXPECT_TRUE(client->connection.connect(server.url(), "poste", ""));
        return client;
    }
    testing::LanStandInServer server;
};

TEST_F(DataRepositoryFaultsTest, AWriteOverAFailedReadRaisesAndSendsNothing) {
    // One good order, c0, is on the server at the start of each case. It is the record a careless
    // write would lose.
    const Json stored = Json{{"commandes", Json::array({ventes::Commande{.id = "c0"}.toJson()})}};
    struct Case {
        const char* name;
        // Takes the server as an argument and is called inside the loop, so a fault is set only
        // when its case begins.
        std::function<void(testing::LanStandInServer&)> fault;
    };
    const std::vector<Case> cases = {
        {"time-out", [](auto& s) { s.delayGet("commandes.json", std::chrono::milliseconds(600)); }},
        {"status 500", [](auto& s) { s.failGet("commandes.json", 500); }},
        {"undecodable record",
         [&](auto& s) {
             // Adds to a copy of the stored document, so c0 remains readable and only the second
             // record, with its numeric id, cannot be decoded.
             Json doc = stored;
             doc["commandes"].push_back(Json{{"id", 42}});
             s.setDocument("commandes.json", doc);
         }},
        {"not JSON", [](auto& s) { s.failGet("commandes.json", 200, "<html>"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server. Status 0 and a delay of 0 lift the faults of the case
        // before, so that each is tested alone.
        server.failGet("commandes.json", 0);
        server.delayGet("commandes.json", std::chrono::milliseconds(0));
        server.setDocument("commandes.json", stored);
        c.fault(server);
        // A new till holds no copy of the orders, so the add has to go through the faulty read.
        auto till = connectedClient();
        // Forgets what connecting has sent, so the list of requests belongs to the add alone.
        server.clearRequests();
        try {
            // The add needs the current list to extend it. Going on after a failed read could send
            // c1 alone and erase c0.
            till->core.guardedAdd("commandes.json", "commandes", ventes::Commande{.id = "c1"});
            // Unlike FAIL, ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "the write went through";
        } catch (const LanWriteError& e) {
            // The caller gets the same message for all four faults, whether the answer was late,
            // an error or unreadable.
            EXPECT_STREQ(e.what(), DataRepositoryCore::kReadFailed);
        }
        EXPECT_TRUE(server.requests("PUT").empty());
    }
    // A display read of the document with one bad record still shows the rest.
    server.failGet("commandes.json", 0);
    // Index 2 is the undecodable record, so the order of the cases above matters here.
    cases[2].fault(server);
    auto till = connectedClient();
    // Display is more lenient than writing: of the two stored records the bad one is skipped and
    // c0 is shown.
    EXPECT_EQ(till->repository.getCommandes().size(), 1u);
}

TEST_F(DataRepositoryFaultsTest, ADuplicateRemovalRacingALaterSaveLoses) {
    // minute sets how late the record was last changed, 9:00 for 0 and 9:01 for 1. This is what
    // orders two copies of one article.
    const auto article = [](const std::string& id, const std::string& nom, int minute) {
        return catalogue::Article{.id = id, .nom = nom, .updatedAt = DateTime::utc(2025, 1, 1, 9, minute)}.toJson();
    };
    // Article a1 is there twice, "ancien" from 9:00 and "récent" from 9:01.
    server.setDocument("articles.json", Json{{"articles", {article("a1", "ancien", 0), article("a1", "récent", 1)}}});
    auto a = connectedClient();
    auto b = connectedClient();
    // a holds the document with its duplicate, as read before b's save.
    ASSERT_EQ(a->core.readAll<catalogue::Article>("articles.json", "articles").size(), 2u);
    // b's later save: its own copy without the duplicate, and a new record.
    b->core.saveList<catalogue::Article>(
        "articles.json", "articles",
        {catalogue::Article::fromJson(article("a1", "récent", 1)), catalogue::Article::fromJson(article("a2", "nouveau", 2))},
        [](const catalogue::Article& r) { return r.toJson(); });

    // Showing the articles also tries to remove the duplicate on the server. That write rests on
    // the copy a read before b's save, so it is refused, and a shows its own cleaned list of one.
    const auto shown = a->repository.getArticles();
    EXPECT_EQ(shown.size(), 1u) << "a still shows its copy without the duplicate";
    std::vector<std::string> onServer;
    const Json doc = *server.document("articles.json");
    for (const auto& r : doc.at("articles")) onServer.push_back(r.at("nom"));
    // Had a's removal gone through, "nouveau" would be missing from this list.
    EXPECT_EQ(onServer, (std::vector<std::string>{"récent", "nouveau"})) << "b's later save stands";
    // The refused write made a give up its old copy, so this call fetches b's list with a1 and a2.
    EXPECT_EQ(a->repository.getArticles().size(), 2u) << "a reads afresh after the refusal";
}

// The list channels on a client machine, delivered by a dispatcher the test drains.
class DataRepositoryChannelsTest : public DataRepositoryFaultsTest {
protected:
    void SetUp() override {
        // From here on deliveries meant for the main thread wait in mainLoop until a test drains
        // it.
        Dispatcher::setMain(mainLoop);
        till = connectedClient();
    }
    // The main dispatcher is shared by the whole process, so it is reset to keep later tests from
    // posting to this one's loop.
    void TearDown() override { Dispatcher::setMain(nullptr); }
    // Notes the length of each list delivered. sizes is held by reference and must outlive the
    // subscription, and the caller has to keep the returned Subscription, because letting go of it
    // ends the listening.
    template <class T>
    Subscription record(ListChannel<T>& channel, std::vector<std::size_t>& sizes) {
        return channel.listen([&sizes](const std::vector<T>& list) { sizes.push_back(list.size()); });
    }

    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
    std::unique_ptr<ClientMachine> till;
};

TEST_F(DataRepositoryChannelsTest, WritesPublishTheListsTheirKindNames) {
    DataRepository& repo = till->repository;
    std::vector<std::size_t> journaux, familles, ecritures;
    // The subscriptions are held in variables until the test ends, although nothing reads them.
    auto s1 = record(repo.channels().journaux, journaux);
    auto s2 = record(repo.famillesStream(), familles);
    auto s6 = record(repo.channels().ecritures, ecritures);

    // Each add publishes the full list as it then stands, so j1 gives a list of one and j2 a list
    // of two.
    repo.addJournal({.id = "j1"});
    repo.addJournal({.id = "j2"});
    repo.addEcriture({.id = "e1"});
    EXPECT_TRUE(journaux.empty()) << "delivered on the main thread only";
    mainLoop->drain();

    // Both lists arrive, in the order of the writes. The later one does not replace the earlier
    // one while it waits.
    EXPECT_EQ(journaux, (std::vector<std::size_t>{1, 2}));
    // No family was written, so that channel stays silent.
    EXPECT_TRUE(familles.empty());
    EXPECT_EQ(ecritures, std::vector<std::size_t>{1});
}

TEST_F(DataRepositoryChannelsTest, AListReachesOnlyTheListenersOfItsMoment) {
    std::vector<std::size_t> early, late, gone;
    auto& journaux = till->repository.channels().journaux;
    auto first = record(journaux, early);
    auto leaving = record(journaux, gone);
    // Published while only first and leaving are listening; the two steps that follow happen
    // before anything is delivered.
    till->repository.addJournal({.id = "j1"});
    auto second = record(journaux, late);
    // Ends the listening while a list is already waiting, which shows that leaving also stops a
    // delivery still pending.
    leaving.reset();
    mainLoop->drain();
    EXPECT_EQ(early, std::vector<std::size_t>{1});
    EXPECT_TRUE(late.empty()) << "nothing is replayed";
    EXPECT_TRUE(gone.empty()) << "a listener that left is not called";
}

TEST(DataRepositoryInstallTest, TheApplicationGivesTheServiceTheRepository) {
    installLanClient();
    // The cast turns the repository's address into a pointer to the interface, so that both sides
    // compare as the same type.
    EXPECT_EQ(&IsarDatabaseService::instance().repository(), static_cast<DataRepositoryInterface*>(&DataRepository::instance()));
    EXPECT_FALSE(DataRepository::generateId("cmd").empty());
}

}  // namespace
}  // namespace tavrin
