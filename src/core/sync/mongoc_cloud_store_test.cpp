// The libmongoc layer against the MongoDB-wire test server.
#include <algorithm>
#include <gtest/gtest.h>

#include "core/services/mongo_sync_service.h"
#include "core/sync/cloud_store.h"
#include "mongo_test_server.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

// One server serves the whole suite while each test opens its own store on the same database.
// Documents therefore outlive a test, and the exact counts below hold because the tests use
// different collections.
class MongocStore : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing::MongoTestServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A fatal failure here skips the test body, which would otherwise use a null store.
        ASSERT_TRUE(server->running()) << server->failure();
        store = openMongocCloudStore(server->uri("tavrin_layer"), "tavrin_layer", 5s);
    }

    static testing::MongoTestServer* server;
    std::unique_ptr<CloudStore> store;
};

testing::MongoTestServer* MongocStore::server = nullptr;

// Reads until the empty batch that marks the end of a cursor.
std::vector<Json> mongocAll(CloudCursor& cursor) {
    std::vector<Json> out;
    for (auto batch = cursor.nextBatch(); !batch.empty(); batch = cursor.nextBatch())
        out.insert(out.end(), batch.begin(), batch.end());
    return out;
}

TEST_F(MongocStore, PingHelloAndTheClockProbe) {
    store->ping();
    EXPECT_TRUE(store->isConnected());
    const Json hello = store->command(Json{{"hello", 1}});
    // The server sends localTime as a BSON date; it arrives as ISO text, which the service must be
    // able to parse.
    EXPECT_TRUE(MongoSyncService::parseDateTime(hello["localTime"]));

    Json first;
    // The first round inserts the probe through the upsert, the second updates it, and both must
    // return the document after the change.
    for (int i = 0; i < 2; ++i) {
        auto probe = store->findAndModify("_time_probe", Json{{"_id", "probe"}},
                                          Json{{"$currentDate", Json{{"serverTime", true}}}}, true);
        ASSERT_TRUE(probe);
        EXPECT_EQ((*probe)["_id"], "probe");
        ASSERT_TRUE(MongoSyncService::parseDateTime((*probe)["serverTime"]));
    }
    EXPECT_EQ(store->count("_time_probe"), 1);  // the same document, rewritten
}

TEST_F(MongocStore, UnorderedBulkUpsertsAndTsQueries) {
    std::vector<CloudUpdateOne> ops;
    // Stamps the documents 1000, 1001 and 1002. None exists yet, so each filter misses and the
    // upsert inserts.
    for (int i = 0; i < 3; ++i) {
        const std::string id = "d" + std::to_string(i);
        ops.push_back({Json{{"id", id}},
                       Json{{"$set", Json{{"id", id}, {"_ts", 1000 + i}, {"nom", "n" + std::to_string(i)}}},
                            {"$unset", Json{{"_deleted", ""}}}},
                       true});
    }
    EXPECT_TRUE(store->bulkUpdate("layer_docs", ops).failures.empty());
    // Upserts by "id": a second write replaces fields, never adds a document.
    ops.resize(1);
    // The filter still names d0, which now exists, so this takes the update path and the count
    // stays at 3.
    ops[0].update = Json{{"$set", Json{{"id", "d0"}, {"_ts", 2000}, {"nom", "changé"}}}};
    EXPECT_TRUE(store->bulkUpdate("layer_docs", ops).failures.empty());
    EXPECT_EQ(store->count("layer_docs"), 3);

    auto recent = mongocAll(*store->find("layer_docs", 1002));  // d2, and d0 rewritten at 2000
    ASSERT_EQ(recent.size(), 2u);
    for (const auto& d : recent) {
        EXPECT_TRUE(d["_ts"].is_number_integer());
        EXPECT_TRUE(d["_id"].is_string() && d["_id"].get<std::string>().size() == 24);  // an ObjectId, as hex
    }
    // Without a lower bound all three documents match, so the single result shows the limit at
    // work.
    EXPECT_EQ(mongocAll(*store->find("layer_docs", std::nullopt, 1)).size(), 1u);
}

TEST_F(MongocStore, IndexesCommandsAndDuplicateKeys) {
    store->createIndex("layer_idx", Json{{"id", 1}}, true, true);
    store->createIndex("layer_idx", Json{{"_ts", 1}}, false, false);
    const Json listed = store->command(Json{{"listIndexes", "layer_idx"}});
    // The names come from the keys, as createIndex builds them. The automatic index is called
    // "_id_", which does not contain "id_1" and can't satisfy this search by accident.
    EXPECT_NE(listed.dump().find("id_1"), std::string::npos);
    EXPECT_NE(listed.dump().find("_ts_1"), std::string::npos);

    // A fixed _id makes the second insert collide with the first.
    const Json doc = Json{{"_id", 7}, {"id", "x"}};
    store->command(Json{{"insert", "layer_ids"}, {"documents", Json::array({doc})}});
    // The command itself succeeds and does not throw; the refusal is found in the reply's
    // writeErrors.
    const Json again = store->command(Json{{"insert", "layer_ids"}, {"documents", Json::array({doc})}});
    ASSERT_TRUE(again.contains("writeErrors"));
    EXPECT_EQ(again["writeErrors"][0]["code"], 11000);
}

TEST_F(MongocStore, AConditionalUpsertMeetingANewerCopyIsRefusedWithItsCodeAndTheCopyReadsBack) {
    // Builds a write that applies only over an older copy. Against a stored 20, stamp 10 fails 20
    // < 10, so the filter finds nothing and the upsert tries an insert; against a stored 10, stamp
    // 30 matches and rewrites the copy.
    auto op = [](const char* id, std::int64_t stamp, const char* nom) {
        return CloudUpdateOne{Json{{"id", id}, {"_modifiedAt", Json{{"$lt", stamp}}}},
                              Json{{"$set", Json{{"id", id}, {"_modifiedAt", stamp}, {"nom", nom}}}}, true};
    };
    ASSERT_TRUE(store->bulkUpdate("layer_cond", {op("c1", 20, "newer"), op("c2", 10, "kept")}).failures.empty());
    // c1 is older than the server's copy: refused, by position, as a duplicate
    // on "id"; c2 newer: applied, in the same unordered bulk.
    const auto result = store->bulkUpdate("layer_cond", {op("c1", 10, "older"), op("c2", 30, "newer")});
    ASSERT_EQ(result.failures.size(), 1u);
    // Position 0 is c1 in the list just sent, which is how a caller finds the refused operation.
    EXPECT_EQ(result.failures[0].index, 0u);
    EXPECT_EQ(result.failures[0].code, CloudBulkResult::kDuplicateKey);
    EXPECT_EQ(store->count("layer_cond"), 2);

    // The unknown id is left out without an error.
    auto copies = store->findByIds("layer_cond", {"c1", "c2", "absent"});
    ASSERT_EQ(copies.size(), 2u);
    // The store promises no order, so the copies are sorted before they are checked by position.
    std::sort(copies.begin(), copies.end(), [](const Json& a, const Json& b) { return a["id"] < b["id"]; });
    EXPECT_EQ(copies[0]["nom"], "newer");
    EXPECT_EQ(copies[1]["nom"], "newer");
    EXPECT_EQ(copies[1]["_modifiedAt"], 30);
}

TEST_F(MongocStore, ARefusedConnectionIsAConnectionError) {
    const int closedPort = server->port() + 1;  // nothing listens there
    try {
        // The throw comes from the ping made while opening; the short timeout keeps the wait for a
        // server small.
        openMongocCloudStore("mongodb://127.0.0.1:" + std::to_string(closedPort) + "/x", "x", 300ms);
        FAIL() << "opened";
    } catch (const CloudStoreError& e) {
        // Checks that domain and code survive the trip from libmongoc, since the service
        // classifies the exception it receives.
        EXPECT_TRUE(MongoSyncService::isConnectionError(e)) << e.what();
        MongoSyncConfig c{.host = "127.0.0.1", .port = closedPort, .database = "x"};
        // The expected text uses the same config's displayString, so the test does not fix how the
        // address is written.
        EXPECT_EQ(MongoSyncService::friendlyError(e.what(), c), "Impossible de joindre " + c.displayString());
    }
}

}  // namespace
}  // namespace tavrin
