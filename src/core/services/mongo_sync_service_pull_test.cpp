// The pull and the push over a slow link: the server machine's writes never
// wait for the cloud, nor get lost while the sync waits for it. A real SQLite
// file, the MongoDB-wire test server behind a proxy that holds its replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/sync/cloud_store.h"
#include "database_service_fixture.h"
#include "mongo_delay_proxy.h"
#include "mongo_sync_test_access.h"
#include "mongo_test_server.h"
#include "platform/clock.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

class PullOverASlowLink : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // No event loop: the sync's periods run on a clock nobody moves.
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
        DatabaseServiceTest::SetUp();
    }
    void TearDown() override {
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }

    // Documents written on the server by another site, stamped now.
    static void putTaxes(CloudStore& cloud, int n) {
        const std::int64_t us = Clock::instance().nowMicrosecondsUtc();
        std::vector<CloudUpdateOne> ops;
        for (int i = 0; i < n; ++i) {
            const std::string id = "tx" + std::to_string(i);
            Json doc = facturation::Taxe{.id = id, .code = "T" + std::to_string(i), .nom = "Taxe", .taux = 0.2}.toJson();
            doc["_ts"] = us / 1000;
            doc["_modifiedAt"] = us;
            doc["_site"] = "autre-site";
            ops.push_back({Json{{"id", id}}, Json{{"$set", std::move(doc)}}, true});
            if (ops.size() == 500 || i + 1 == n) {
                cloud.bulkUpdate("taxes", ops);
                ops.clear();
            }
        }
    }

    testing::MongoTestServer server;
    InMemorySecureKeyStore secure;
};

TEST_F(PullOverASlowLink, AWriteDuringThePullWaitsForOneShortTransactionNeverForTheNetwork) {
    ASSERT_TRUE(server.running()) << server.failure();
    testing::MongoDelayProxy proxy(server.port());
    MongoSyncService sync(MongoSyncService::Dependencies{
        .preferences = &prefs, .database = service.get(), .secureStore = &secure, .inlineWorker = true});
    sync.start(MongoSyncConfig{.host = "127.0.0.1", .port = proxy.port(), .database = "pull", .enabled = true}).get();
    ASSERT_TRUE(sync.isConnected());
    auto cloud = openMongocCloudStore(server.uri("pull"), "pull", 5s);
    putTaxes(*cloud, 3000);

    // Every reply of the server waits at the proxy until let through: each time the
    // pull is waiting for the network, a till's sale must go through before that
    // reply comes. A write that waited on the pull's network could not end then.
    proxy.holdReplies(true);
    auto pull = std::async(std::launch::async, [&] { return MongoSyncServiceTestAccess::pullCollection(sync, "taxes"); });
    int writes = 0;
    int writesBlocked = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 180s;  // a safety net, not a measure
    while (pull.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < giveUp) {
        if (proxy.repliesWaiting() == 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const int released = proxy.repliesLetThrough();
        auto write = std::async(std::launch::async, [&, n = writes] {
            service->addVente(ventes::Vente{.id = "v" + std::to_string(n), .reference = "caisse"});
        });
        if (write.wait_for(60s) != std::future_status::ready || proxy.repliesLetThrough() != released) {
            ++writesBlocked;
            proxy.holdReplies(false);  // lets the write end before its future goes
            break;
        }
        ++writes;
        // One reply goes on; the next write waits for the pull to wait again.
        proxy.letThrough(1);
        while (proxy.repliesLetThrough() == released && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
    }
    proxy.holdReplies(false);
    EXPECT_EQ(writesBlocked, 0) << "une écriture a attendu une réponse du serveur";
    EXPECT_EQ(pull.get(), 3000);
    EXPECT_EQ(service->getAllDocumentsAsJsonList("taxes").size(), 3000u);
    // The pull waited for the network several times, and each time a sale went through.
    EXPECT_GE(writes, 3);
    EXPECT_EQ(service->getAllDocumentsAsJsonList("ventes").size(), static_cast<std::size_t>(writes));
    sync.stop().get();
}

// A till's sale landing while the push of a stock figure waits for the cloud
// (the increments' answer, the figures read back): the figure then written
// from the cloud's copy keeps the sale here, and the next push takes it
// there, once. At every reply held, one sale.
TEST_F(PullOverASlowLink, ASaleAtEachWaitOfAStockPushIsKeptHereAndReachesTheCloudOnce) {
    ASSERT_TRUE(server.running()) << server.failure();
    testing::MongoDelayProxy proxy(server.port());
    MongoSyncService sync(MongoSyncService::Dependencies{
        .preferences = &prefs, .database = service.get(), .secureStore = &secure, .inlineWorker = true});
    sync.start(MongoSyncConfig{.host = "127.0.0.1", .port = proxy.port(), .database = "push_race", .enabled = true})
        .get();
    ASSERT_TRUE(sync.isConnected());
    service->addArticle(catalogue::Article{.id = "art1", .categorieId = "cat", .code = "art1", .nom = "Savon",
                                           .stockActuel = 10});
    MongoSyncServiceTestAccess::pushCollection(sync, "articles");
    auto cloud = openMongocCloudStore(server.uri("push_race"), "push_race", 5s);
    auto cloudFigure = [&] {
        const auto docs = cloud->findByIds("articles", {"art1"});
        return docs.size() == 1 ? docs.front().value("stockActuel", -999.0) : -999.0;
    };
    auto localFigure = [&] {
        const auto doc = service->getDocumentAsMap("articles", "art1");
        return doc ? doc->value("stockActuel", -999.0) : -999.0;
    };
    ASSERT_DOUBLE_EQ(cloudFigure(), 10);
    // Another site's sale of 2 already taken in by the cloud, and one here not sent yet.
    cloud->bulkUpdate("articles", {{Json{{"id", "art1"}},
                                    Json{{"$inc", Json{{"stockActuel", -2.0}}},
                                         {"$push", Json{{"_deltas", "evt-autre-site"}}}},
                                    false}});
    service->updateStock("art1", -1);

    proxy.holdReplies(true);
    auto push = std::async(std::launch::async, [&] { MongoSyncServiceTestAccess::pushCollection(sync, "articles"); });
    int sales = 0;
    bool blocked = false;
    const auto giveUp = std::chrono::steady_clock::now() + 120s;  // a safety net, not a measure
    while (push.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < giveUp) {
        if (proxy.repliesWaiting() == 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const int released = proxy.repliesLetThrough();
        auto sale = std::async(std::launch::async, [&] { service->updateStock("art1", -1); });
        if (sale.wait_for(60s) != std::future_status::ready || proxy.repliesLetThrough() != released) {
            blocked = true;
            proxy.holdReplies(false);
            break;
        }
        ++sales;
        proxy.letThrough(1);
        while (proxy.repliesLetThrough() == released && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
    }
    proxy.holdReplies(false);
    push.get();
    ASSERT_FALSE(blocked) << "une vente a attendu une réponse du serveur";
    // The increments' answer and the figures read back: two waits at least.
    EXPECT_GE(sales, 2);
    const double expected = 10 - 2 - 1 - sales;
    EXPECT_DOUBLE_EQ(localFigure(), expected) << "une vente faite pendant le push est perdue ici";

    MongoSyncServiceTestAccess::pushCollection(sync, "articles");
    EXPECT_DOUBLE_EQ(cloudFigure(), expected);
    EXPECT_DOUBLE_EQ(localFigure(), expected);
    // Pushed again, nothing counts twice.
    MongoSyncServiceTestAccess::pushCollection(sync, "articles");
    EXPECT_DOUBLE_EQ(cloudFigure(), expected);
    MongoSyncServiceTestAccess::pullCollection(sync, "articles");
    EXPECT_DOUBLE_EQ(localFigure(), expected);
    sync.stop().get();
}

}  // namespace
}  // namespace tavrin
