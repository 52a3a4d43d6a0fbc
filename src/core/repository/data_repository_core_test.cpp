#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

struct TransportLigne {
    std::string id;
    std::int64_t quantite = 0;
};

// get() throws when quantite is not a number, which is how a test makes a record undecodable.
TransportLigne transportLigneFromJson(const Json& j) {
    return {json::requireString(j, "id"), j.at("quantite").get<std::int64_t>()};
}
Json transportLigneToJson(const TransportLigne& l) { return Json{{"id", l.id}, {"quantite", l.quantite}}; }

// Held as std::function objects because saveList and saveListIfUnchanged deduce the record type
// from this argument when it is not spelled out; a plain function name would not allow that.
const std::function<TransportLigne(const Json&)> kTransportFrom = transportLigneFromJson;
const std::function<Json(const TransportLigne&)> kTransportTo = transportLigneToJson;

// One client machine: its preferences, key store, connection and repository.
struct TransportClient {
    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse, so the connection and the repository never outlive the objects they point to.
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    // A read timeout of 400 ms lies well under the 900 ms delay used by the time-out case, and a
    // conflict budget of 400 ms keeps the test that exhausts it short.
    DataRepositoryCore repository{{.connection = &connection,
                               .readTimeout = std::chrono::milliseconds(400),
                               .conflictBudget = std::chrono::milliseconds(400)}};
};

class DataRepositoryTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setDocument("stocks.json", Json{{"stocks", Json::array({Json{{"id", "s1"}, {"quantite", 10}}})}});
        ASSERT_TRUE(client.connection.connect(server.url(), "caisse", "s3cret"));
        server.clearRequests();
    }

    // The change may run several times when the PUT conflicts. It subtracts from the row just
    // read, so each try starts from the newer quantity.
    void decrement(DataRepositoryCore& repository, std::int64_t by = 1) {
        repository.modifyList<TransportLigne>("stocks.json", "stocks", kTransportFrom, kTransportTo,
                                              [by](std::vector<TransportLigne>& lignes) {
                                                  lignes.at(0).quantite -= by;
                                                  return true;
                                              });
    }

    // Looks at the document the server holds, not at a client's cached copy.
    std::int64_t serverQuantity() { return server.document("stocks.json")->at("stocks").at(0).at("quantite"); }

    // Declared before client, so it is destroyed after it and is still there while the client
    // shuts down.
    testing::LanStandInServer server;
    TransportClient client;
};

TEST_F(DataRepositoryTransportTest, NotConnectedReadsAreEmptyAndWritesRaiseWithoutARequest) {
    client.connection.disconnect();
    auto& repo = client.repository;
    EXPECT_TRUE(repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom).empty());
    {
        const StrictLanReads strict;
        // Being disconnected does not set absent, so the strict scope raises where the call above
        // gave an empty list.
        EXPECT_THROW(repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom), LanReadError);
    }
    EXPECT_FALSE(repo.getDoc<TransportLigne>("parametres_generaux.json", kTransportFrom));
    // Each of these meets a connection or endpoint check before its first request, hence the same
    // message for all four and the empty log below.
    const std::vector<std::function<void()>> writes = {
        [&] { decrement(repo); },
        [&] { repo.saveList<TransportLigne>("stocks.json", "stocks", {}, kTransportTo); },
        [&] { repo.saveDoc<TransportLigne>("parametres_generaux.json", {"p", 1}, kTransportTo); },
        [&] { repo.nextSequence("facturation", "FAC-2024"); },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "a write while not connected completed";
        } catch (const LanWriteError& e) {
            EXPECT_STREQ(e.what(), DataRepositoryCore::kNotConnected);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DataRepositoryTransportTest, ReadsGoToTheCollectionPathWithTheHeaderAndAreCached) {
    auto& repo = client.repository;
    auto first = repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    auto second = repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(second.at(0).quantite, 10);
    const auto gets = server.requests("GET");
    // Two reads but one GET: the second was answered from the cached body.
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].path, "/tavrin_erp/col:stocks.json");
    EXPECT_EQ(gets[0].authorization, lanAuthorizationHeader("caisse", "s3cret"));

    // A landed write leaves the body it sent in the cache: no further GET.
    decrement(repo);
    auto after = repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    EXPECT_EQ(after.at(0).quantite, 9);
    // Still one GET: the write started from the cached copy, and its PUT stored the new body at
    // the revision answered. 10 - 1 gives 9 in the cache and on the server.
    EXPECT_EQ(server.requests("GET").size(), 1u);
    EXPECT_EQ(serverQuantity(), 9);
}

// A screen's periodic reload is the machine's own doing, told by a header
// that keeps it from counting as a use of the user's session; only requests
// of the thread that holds the scope, while it holds it.
TEST_F(DataRepositoryTransportTest, ReadsInsideABackgroundScopeAreMarkedOnItsThreadOnly) {
    auto& repo = client.repository;
    {
        const LanBackgroundScope own;
        // readFresh skips the cache, so each of the three calls sends a GET; getList would send
        // only the first.
        repo.readFresh("stocks.json");
        // Joined at once, which fixes the order of the log: this thread inside the scope, the
        // other thread, then this thread after the scope, hence true, false, false.
        std::thread([&] { repo.readFresh("stocks.json"); }).join();
    }
    repo.readFresh("stocks.json");
    std::vector<bool> marked;
    for (const auto& r : server.requests("GET")) marked.push_back(r.background);
    EXPECT_EQ(marked, (std::vector<bool>{true, false, false}));
}

TEST_F(DataRepositoryTransportTest, TrailingSlashOnTheBaseUrlStillReachesTheCollectionPath) {
    ASSERT_TRUE(client.connection.connect(server.url() + "/", "caisse", "s3cret"));
    EXPECT_EQ(client.connection.baseUrl(), server.url() + "/");
    client.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    decrement(client.repository);
    // rfind with position 0 matches only at the start, so this checks that no path begins with
    // "//", as simply joining the base URL and the path would give.
    for (const auto& r : server.requests()) EXPECT_EQ(r.path.rfind("//", 0), std::string::npos) << r.path;
    EXPECT_EQ(server.requests("PUT").at(0).path, "/tavrin_erp/col:stocks.json");
}

TEST_F(DataRepositoryTransportTest, AFailedReadGivesAnEmptyDisplayListAndRefusesTheWrite) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool delayed;
    };
    // The cases fail at different points: two on the status, one when parsing, one in recordArray
    // on a body that is valid JSON, and one through an exception caught in fetchDocument. Display
    // reads must turn all five into the same empty list.
    const std::vector<Case> cases = {
        {"server error", 500, R"({"error":"internal_error"})", false},
        {"not found", 404, R"({"error":"not_found"})", false},
        {"not JSON", 200, "<html>erreur</html>", false},
        {"records not an array", 200, R"({"_rev":"3-x","stocks":{"id":"s1"}})", false},
        {"time-out", 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client has an empty cache, so the read of each case really reaches the server.
        TransportClient fresh;
        ASSERT_TRUE(fresh.connection.connect(server.url(), "caisse", "s3cret"));
        if (c.delayed) {
            server.delayGet("stocks.json", std::chrono::milliseconds(900));
        } else {
            server.failGet("stocks.json", c.status, c.body);
        }
        {
            // A read that decides what a till may do tells the failure from
            // an empty list; a document the server does not have is empty.
            const StrictLanReads strict;
            if (c.status == 404) {
                EXPECT_TRUE(fresh.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom).empty());
            } else {
                EXPECT_THROW(fresh.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom),
                             LanReadError);
            }
        }
        EXPECT_TRUE(fresh.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom).empty());
        // Emptied so that the PUT check below covers only the attempted write.
        server.clearRequests();
        try {
            // The write has to read again, because the failed reads left no copy; even the
            // readable body with the wrong shape was forgotten by getList.
            decrement(fresh.repository);
            ADD_FAILURE() << "a write built on a failed read went through";
        } catch (const LanWriteError& e) {
            EXPECT_STREQ(e.what(), DataRepositoryCore::kReadFailed);
        }
        EXPECT_TRUE(server.requests("PUT").empty());
        // Lifts the fault and puts the document back, so that the next case does not inherit them.
        server.failGet("stocks.json", 0);
        server.delayGet("stocks.json", std::chrono::milliseconds(0));
        server.setDocument("stocks.json", Json{{"stocks", Json::array({Json{{"id", "s1"}, {"quantite", 10}}})}});
    }
}

TEST_F(DataRepositoryTransportTest, OneUndecodableRecordIsSkippedForDisplayButBlocksAWrite) {
    // Only "s1" decodes: "s2" has text where a number is needed, and 7 is not an object.
    server.setDocument("stocks.json", Json{{"stocks", Json::array({Json{{"id", "s1"}, {"quantite", 10}},
                                                                   Json{{"id", "s2"}, {"quantite", "dix"}}, 7})}});
    auto shown = client.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, "s1");
    // The whole list is sent back on a write, so one built from "s1" alone would delete the two
    // other entries. readListForWrite therefore refuses at the first record it cannot decode.
    EXPECT_THROW(decrement(client.repository), LanWriteError);
    EXPECT_TRUE(server.requests("PUT").empty());
    EXPECT_EQ(server.document("stocks.json")->at("stocks").size(), 3u);
}

TEST_F(DataRepositoryTransportTest, AbsentOrNullKeyReadsEmptyAndCanBeWritten) {
    // recordArray treats a missing key and a null one alike, as an empty array. The document
    // itself exists, which is what lets the write go ahead: modifyList starts from an empty vector
    // and adds the key.
    server.setDocument("ventes.json", Json::object());
    server.setDocument("achats.json", Json{{"achats", nullptr}});
    EXPECT_TRUE(client.repository.getList<TransportLigne>("ventes.json", "ventes", kTransportFrom).empty());
    EXPECT_TRUE(client.repository.getList<TransportLigne>("achats.json", "achats", kTransportFrom).empty());
    client.repository.modifyList<TransportLigne>("ventes.json", "ventes", kTransportFrom, kTransportTo,
                                                 [](std::vector<TransportLigne>& v) {
                                                     v.push_back({"v1", 2});
                                                     return true;
                                                 });
    EXPECT_EQ(server.document("ventes.json")->at("ventes").size(), 1u);
}

TEST_F(DataRepositoryTransportTest, AWriteOnAStaleCopyIsAppliedAgainToTheServersCopy) {
    client.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);  // cached at 10
    // Another till sold 3 meanwhile.
    server.setDocument("stocks.json", Json{{"stocks", Json::array({Json{{"id", "s1"}, {"quantite", 7}}})}});
    // The first try sends 10 - 1 = 9 at the cached revision and gets a 409. The copy is forgotten,
    // the second try reads 7 and sends 6; had the 9 landed, the other till's sale would have been
    // lost.
    decrement(client.repository);
    EXPECT_EQ(serverQuantity(), 6);
    const auto puts = server.requests("PUT");
    ASSERT_EQ(puts.size(), 2u);
    // Different revisions show that the second PUT was built on a new read and was not the first
    // body sent again.
    EXPECT_NE(Json::parse(puts[0].body).at("_rev"), Json::parse(puts[1].body).at("_rev"));
}

TEST_F(DataRepositoryTransportTest, ConflictsPastTheBudgetRaise409AndLeaveTheServerAlone) {
    // More conflicts than the budget can use up: pauses last at least 10 ms, so at most about 40
    // tries fit in 400 ms.
    server.conflictNextPuts("stocks.json", 1000);
    try {
        decrement(client.repository);
        ADD_FAILURE() << "the write did not raise";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur serveur: 409");
    }
    EXPECT_GT(server.requests("PUT").size(), 1u);
    EXPECT_EQ(serverQuantity(), 10);
    // A 409 drops the copy, so the next write will not start from the one that kept conflicting.
    EXPECT_FALSE(client.repository.cachedBody("stocks.json"));
}

TEST_F(DataRepositoryTransportTest, TwoClientsDecrementingOneRowBothCount) {
    TransportClient other;
    ASSERT_TRUE(other.connection.connect(server.url(), "caisse2", "s3cret"));
    // A longer budget than the fixture's 400 ms, because two threads on one row may collide
    // several times in a row and a spent budget would count as a failure.
    DataRepositoryCore::Options patient{.connection = nullptr, .conflictBudget = std::chrono::milliseconds(5000)};
    patient.connection = &client.connection;
    DataRepositoryCore first(patient);
    patient.connection = &other.connection;
    DataRepositoryCore second(patient);
    constexpr int kEach = 5;
    std::atomic<int> failures{0};
    auto sell = [&](DataRepositoryCore& repo) {
        for (int i = 0; i < kEach; ++i) {
            // Caught inside the thread, since an exception that escapes a std::thread ends the
            // whole process.
            try {
                decrement(repo);
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::thread a(sell, std::ref(first));
    std::thread b(sell, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Five sales each bring 10 down to 0; a lost update would leave more than 0.
    EXPECT_EQ(serverQuantity(), 10 - 2 * kEach);
}

TEST_F(DataRepositoryTransportTest, WholeListSaveBuiltOnAnOldCopyRaises409) {
    auto& repo = client.repository;
    auto lignes = repo.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    server.setDocument("stocks.json", Json{{"stocks", Json::array({Json{{"id", "s1"}, {"quantite", 4}}})}});
    lignes[0].quantite = 99;
    try {
        // The revision comes from the copy getList cached, which the server has since moved past;
        // the PUT gets a 409 and the 4 stays.
        repo.saveList("stocks.json", "stocks", lignes, kTransportTo);
        ADD_FAILURE() << "an old copy replaced the server's";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur serveur: 409");
    }
    EXPECT_EQ(serverQuantity(), 4);
    // Without a copy the save reads the revision first and lands.
    repo.saveList("stocks.json", "stocks", lignes, kTransportTo);
    // The 409 dropped the copy, so the second call picked up the current revision and the same
    // list replaced the 4. The revision does not compare contents: a caller who wants to keep the
    // other change has to rebuild the list before saving again.
    EXPECT_EQ(serverQuantity(), 99);
}

TEST_F(DataRepositoryTransportTest, BackgroundSaveOnAnOldRevisionLosesToALaterSave) {
    auto& repo = client.repository;
    auto read = repo.readListForWrite<TransportLigne>("stocks.json", "stocks", kTransportFrom);
    decrement(repo);  // the later save
    // read.rev dates from before the decrement, which moved the server to a newer revision. The
    // save of 10 therefore gets a 409, returned as false, and does not cover the 9.
    EXPECT_FALSE(repo.saveListIfUnchanged("stocks.json", "stocks", read.records, kTransportTo, read.rev));
    EXPECT_EQ(serverQuantity(), 9);
}

TEST_F(DataRepositoryTransportTest, RefusedWritesRaiseTheStatusAndUnreachableServerRaisesToo) {
    server.failPuts(500);
    try {
        decrement(client.repository);
        ADD_FAILURE();
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur serveur: 500");
    }
    // Only a 409 is tried again, so a 500 ends after a single PUT.
    EXPECT_EQ(server.requests("PUT").size(), 1u);

    TransportClient lonely;
    {
        // Lives only inside this block: the client connects to it, then it is destroyed, and later
        // requests find no server there.
        testing::LanStandInServer gone;
        ASSERT_TRUE(lonely.connection.connect(gone.url(), "poste", ""));
    }
    // saveListIfUnchanged sends its PUT without reading first, so the connection error reaches the
    // caller as it is. saveDoc below starts with fetchDocument, which catches that error and
    // returns nullopt, so the same outage shows up as kReadFailed.
    EXPECT_THROW(lonely.repository.saveListIfUnchanged<TransportLigne>("stocks.json", "stocks", {}, kTransportTo, "1-x"),
                 LanConnectionError);
    try {
        lonely.repository.saveDoc<TransportLigne>("parametres_generaux.json", {"p", 1}, kTransportTo);
        ADD_FAILURE();
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), DataRepositoryCore::kReadFailed);
    }
}

TEST_F(DataRepositoryTransportTest, RequestsWithoutTheRightCredentialAreRefused) {
    TransportClient anonymous;
    ASSERT_TRUE(anonymous.connection.connect(server.url(), "inconnu", "x"));
    // Required only once both clients are connected, so the refusal falls on their later requests
    // and not on connect().
    server.requireCredentials("caisse", "s3cret");
    EXPECT_TRUE(anonymous.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom).empty());
    EXPECT_THROW(decrement(anonymous.repository), LanWriteError);
    EXPECT_EQ(server.requests("GET").at(0).authorization, lanAuthorizationHeader("inconnu", "x"));
    EXPECT_TRUE(server.requests("PUT").empty());
    EXPECT_EQ(client.repository.getList<TransportLigne>("stocks.json", "stocks", kTransportFrom).size(), 1u);
    // A connection attempt with the wrong credential is refused with the user's text.
    EXPECT_FALSE(anonymous.connection.connect(server.url(), "caisse", "faux"));
    EXPECT_EQ(anonymous.connection.lastError(), DadudService::kConnectFailed);
}

TEST_F(DataRepositoryTransportTest, SettingsDocumentsRoundTripUnderParametresAndAreNotCached) {
    auto& repo = client.repository;
    // saveDoc needs an object back from its own GET before it writes, so the server has to answer
    // for this file although the test sets no document for it.
    repo.saveDoc<TransportLigne>("parametres_generaux.json", {"p", 3}, kTransportTo);
    EXPECT_EQ(server.document("parametres_generaux.json")->at("parametres").at("quantite"), 3);
    server.clearRequests();
    EXPECT_EQ(repo.getDoc<TransportLigne>("parametres_generaux.json", kTransportFrom)->quantite, 3);
    EXPECT_EQ(repo.getDoc<TransportLigne>("parametres_generaux.json", kTransportFrom)->quantite, 3);
    // Two reads, two GETs: getDoc calls fetchDocument directly and neither looks in the cache nor
    // fills it.
    EXPECT_EQ(server.requests("GET").size(), 2u);
    EXPECT_FALSE(repo.cachedBody("parametres_generaux.json"));
}

TEST_F(DataRepositoryTransportTest, NumbersAreDrawnByTheServerDistinctAndNeverRetried) {
    TransportClient other;
    ASSERT_TRUE(other.connection.connect(server.url(), "caisse2", "s3cret"));
    // Each thread fills its own vector and they are merged after both joins, so no lock is needed.
    std::vector<std::int64_t> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 10; ++i) a.push_back(client.repository.nextSequence("facturation", "FAC-2024"));
    });
    std::thread t2([&] {
        for (int i = 0; i < 10; ++i) b.push_back(other.repository.nextSequence("facturation", "FAC-2024"));
    });
    t1.join();
    t2.join();
    std::vector<std::int64_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    // Once sorted, equal numbers would be neighbours, so finding no such pair proves the 20 draws
    // distinct.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Counter and key together select the sequence: this pair starts at 1 whatever was drawn for
    // "FAC-2024".
    EXPECT_EQ(client.repository.nextSequence("compta", "VT"), 1);
    const auto posts = server.requests("POST");
    EXPECT_EQ(posts.back().path, "/tavrin_erp/_sequence");
    // No "count" in the body, because nextSequence sends it only when it differs from 1.
    EXPECT_EQ(Json::parse(posts.back().body), (Json{{"counter", "compta"}, {"key", "VT"}}));

    server.requireCredentials("quelqu'un", "d'autre");
    server.clearRequests();
    EXPECT_THROW(client.repository.nextSequence("facturation", "FAC-2024"), LanWriteError);
    // The refused draw left one POST in the log, so it was not sent again.
    EXPECT_EQ(server.requests("POST").size(), 1u);
}

}  // namespace
}  // namespace tavrin
