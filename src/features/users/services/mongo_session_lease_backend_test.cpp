#include "features/users/services/mongo_session_lease_backend.h"

#include <gtest/gtest.h>

#include "core/audit/audit_service.h"
#include "core/sync/cloud_store.h"
#include "database_service_fixture.h"
#include "mongo_test_server.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace tavrin::users {
namespace {

using namespace std::chrono_literals;

// Two devices signing one account in, with their leases in the MongoDB-wire
// test server, on a driven clock.
class MongoSessionLockTest : public tavrin::testing::DatabaseServiceTest {
protected:
    struct Device {
        Device(MongoSessionLockTest& t, const std::string& name)
            : prefs(t.dir.file(name + ".json")),
              lock({.preferences = &prefs,
                    .backend = [&t]() -> std::shared_ptr<SessionLeaseBackend> { return t.backend; },
                    .audit = t.audit.get(),
                    .worker = [](std::function<void()> work) { work(); },
                    .mainDispatcher = t.immediate.get()}) {
            prefs.setString(UserSessionLockService::kDeviceIdPreference, name);
        }
        Preferences prefs;
        UserSessionLockService lock;
    };

    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        ASSERT_TRUE(mongo.running()) << mongo.failure();
        store = openMongocCloudStore(mongo.uri("sessions"), "sessions", std::chrono::seconds(5));
        backend = std::make_shared<MongoSessionLeaseBackend>(
            [this](std::function<Json(CloudStore&)> step) -> std::optional<Json> { return step(*store); });
        audit = std::make_unique<AuditService>(AuditService::Options{.database = service.get()});
        a = std::make_unique<Device>(*this, "poste-a");
        b = std::make_unique<Device>(*this, "poste-b");
    }
    void TearDown() override {
        a.reset();
        b.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    std::vector<Json> leases(const std::string& userId) {
        const Json answer = store->command(
            Json{{"find", MongoSessionLeaseBackend::kCollection}, {"filter", {{"userId", userId}}}});
        return answer["cursor"]["firstBatch"].get<std::vector<Json>>();
    }
    void setLease(const std::string& userId, const Json& fields) {
        store->findAndModify(MongoSessionLeaseBackend::kCollection, Json{{"userId", userId}}, Json{{"$set", fields}}, true);
    }
    void tick() { clock->advance(UserSessionLockService::kHeartbeat); }
    std::vector<std::string> journalled() {
        std::vector<std::string> keys;
        for (const auto& e : service->getAuditLogs(100)) keys.push_back(e.actionKey + ":" + e.payload->after.value("mode", ""));
        return keys;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::shared_ptr<Dispatcher> immediate = Dispatcher::immediate();
    tavrin::testing::MongoTestServer mongo;
    std::unique_ptr<CloudStore> store;
    std::shared_ptr<SessionLeaseBackend> backend;
    std::unique_ptr<AuditService> audit;
    std::unique_ptr<Device> a, b;
};

TEST_F(MongoSessionLockTest, OneLeasePerUserTakenOverAndEvictedAtTheSecondTick) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    ASSERT_EQ(leases("u1").size(), 1u);
    EXPECT_EQ(leases("u1")[0].value("deviceId", ""), "poste-a");
    EXPECT_EQ(leases("u1")[0].value("expiresAt", ""), "2025-06-02T09:15:00.000Z");

    ASSERT_TRUE(b->lock.tryLock("u1"));
    ASSERT_EQ(leases("u1").size(), 1u) << "the upsert keeps one document per user";
    EXPECT_EQ(leases("u1")[0].value("deviceId", ""), "poste-b");
    tick();
    EXPECT_EQ(a->lock.evictionStreak(), 1);
    tick();
    EXPECT_EQ(a->lock.forcedLogout().value(), std::optional<std::string>("u1"));
    EXPECT_EQ(journalled(), (std::vector<std::string>{"session_lock_acquired:mongodb", "session_lock_acquired:mongodb"}));
}

TEST_F(MongoSessionLockTest, AnExpiredLeaseStillCountsAndUnlockRemovesOnlyItsOwn) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    // The MongoDB lease does not look at its expiry: another device holds it.
    setLease("u1", Json{{"deviceId", "poste-b"}, {"expiresAt", "2025-06-02T08:00:00.000Z"}});
    tick();
    EXPECT_EQ(a->lock.evictionStreak(), 1);

    a->lock.unlock("u1");
    ASSERT_EQ(leases("u1").size(), 1u) << "another device's lease stays";
    b->lock.unlock("u1");
    EXPECT_TRUE(leases("u1").empty());
}

TEST_F(MongoSessionLockTest, AStoreThatFailsOrIsAbsentNeverBlocksASignIn) {
    backend = std::make_shared<MongoSessionLeaseBackend>(
        [](std::function<Json(CloudStore&)>) -> std::optional<Json> { throw std::runtime_error("MongoDB ne répond pas"); });
    EXPECT_TRUE(a->lock.tryLock("u1"));
    a->lock.unlock("u1");
    backend = std::make_shared<MongoSessionLeaseBackend>(
        [](std::function<Json(CloudStore&)>) -> std::optional<Json> { return std::nullopt; });
    EXPECT_TRUE(a->lock.tryLock("u1"));
    for (const auto& entry : journalled())
        EXPECT_NE(entry.rfind("session_lock_acquired", 0), 0u) << "no lease taken, none journalled: " << entry;
}

}  // namespace
}  // namespace tavrin::users
