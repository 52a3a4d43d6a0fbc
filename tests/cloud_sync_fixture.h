#pragma once

#include <memory>
#include <string>

#include "core/services/mongo_sync_service.h"
#include "core/sync/in_memory_cloud_store.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::testing {

// A site's cloud sync over its own real SQLite database and preferences,
// talking to an in-memory cloud database (shared when several sites are
// built over the same one), on a drivable clock, every step run inline.
class CloudSyncTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        sync = makeSync();
    }
    void TearDown() override {
        sync.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }

    std::unique_ptr<MongoSyncService> makeSync() {
        logLines = std::make_shared<std::vector<std::string>>();
        auto s = std::make_unique<MongoSyncService>(MongoSyncService::Dependencies{
            .preferences = &prefs,
            .database = service.get(),
            .secureStore = &secure,
            .storeFactory = InMemoryCloudStoreStandIn::factory(cloud),
            .inlineWorker = true,
        });
        // Every line ever logged: the service keeps only the newest 150.
        logListener = s->logsNotifier.addListener([lines = logLines](const std::vector<SyncLogEntry>& logs) {
            if (!logs.empty()) lines->push_back(logs.front().message);
        });
        return s;
    }
    void connect() {
        sync->start(config).get();
        ASSERT_TRUE(sync->isConnected());
    }
    // The cloud's documents of a collection, or the one with that id.
    std::vector<Json> remote(const std::string& c) { return cloud->documents(c); }
    std::optional<Json> remote(const std::string& c, const std::string& id) { return cloud->document(c, id); }
    void putRemote(const std::string& c, Json doc) {
        std::lock_guard lock(cloud->mutex);
        auto& docs = cloud->collections[c];
        for (auto& d : docs)
            if (d["id"] == doc["id"]) {
                d = std::move(doc);
                return;
            }
        docs.push_back(std::move(doc));
    }
    bool logged(const std::string& part) const {
        for (const auto& line : *logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::int64_t nowUs() const { return clock->nowMicrosecondsUtc(); }
    std::int64_t nowMs() const { return nowUs() / 1000; }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 10, 9, 0));
    std::shared_ptr<InMemoryCloudStoreStandIn::Database> cloud = std::make_shared<InMemoryCloudStoreStandIn::Database>();
    InMemorySecureKeyStore secure;
    MongoSyncConfig config{.host = "127.0.0.1", .port = 27017, .database = "tavrin", .enabled = true};
    std::shared_ptr<std::vector<std::string>> logLines;
    Subscription logListener;
    std::unique_ptr<MongoSyncService> sync;
};

}  // namespace tavrin::testing
