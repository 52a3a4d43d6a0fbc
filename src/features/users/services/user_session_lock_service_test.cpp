/*
 * Drives the lock service through real HTTP requests, with time moved by hand. The main fixture
 * runs two devices, each with its own preferences and service, against one embedded server and one
 * shared backend. Workers and the dispatcher run inline, so advancing the clock by one heartbeat
 * completes a whole tick before the next assertion. A second test uses a small scripted server for
 * the refusals and stalls that the embedded one does not produce.
 */
#include "features/users/services/user_session_lock_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "core/audit/audit_service.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::users {
namespace {

using namespace std::chrono_literals;

// Two devices of one site signing the same account in, against the real LAN
// server on 127.0.0.1 at a free port, on a driven clock.
class SessionLockTest : public tavrin::testing::DatabaseServiceTest {
protected:
    // One simulated machine. prefs is declared before lock because the service keeps a pointer to
    // it, and members are destroyed in reverse order. The backend lambda reads the fixture's
    // pointer at each call, so a test that resets it affects both devices at once.
    struct Device {
        Device(SessionLockTest& t, const std::string& name)
            : prefs(t.dir.file(name + ".json")),
              lock({.preferences = &prefs,
                    .backend = [&t]() -> std::shared_ptr<SessionLeaseBackend> { return t.backend; },
                    .audit = t.audit.get(),
                    .worker = [](std::function<void()> work) { work(); },
                    .mainDispatcher = t.immediate.get()}) {
            // Setting the name after the service is built still works, because the service reads
            // its device id on first use and not in its constructor.
            prefs.setString(UserSessionLockService::kDeviceIdPreference, name);
        }
        Preferences prefs;
        UserSessionLockService lock;
    };

    void SetUp() override {
        // Installed before the base fixture and the server start, so that they too run on the
        // driven clock.
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        // Port 0 lets the system choose a free port; the real number is read back from the server
        // for the connection below.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const auto [user, password] = server->localCredential();
        ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), user, password));
        backend = std::make_shared<LanSessionLeaseBackend>(connection);
        audit = std::make_unique<AuditService>(AuditService::Options{.database = service.get()});
        a = std::make_unique<Device>(*this, "poste-a");
        b = std::make_unique<Device>(*this, "poste-b");
    }
    void TearDown() override {
        // The devices go first, which ends their heartbeats while the server, the database and the
        // clock they rely on still exist.
        a.reset();
        b.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    // Reads the stored document directly, so assertions see what the server holds and not what a
    // service believes. Any status but 200 reads as no lease.
    std::optional<Json> lease(const std::string& userId) {
        const LanResponse r = lanRequest(*connection.endpoint(), "GET", LanSessionLeaseBackend::documentPath(userId), "", 5s);
        if (r.status != 200) return std::nullopt;
        return Json::parse(r.body);
    }
    // Moves time by exactly 240 s, which makes a running heartbeat fire once.
    void tick() { clock->advance(UserSessionLockService::kHeartbeat); }
    std::vector<std::string> journalled() {
        std::vector<std::string> keys;
        // Joins the action and the store's mode, giving entries such as
        // "session_lock_acquired:couchdb".
        for (const auto& e : service->getAuditLogs(100)) keys.push_back(e.actionKey + ":" + e.payload->after.value("mode", ""));
        return keys;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::shared_ptr<Dispatcher> immediate = Dispatcher::immediate();
    std::unique_ptr<EmbeddedCouchServer> server;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::shared_ptr<SessionLeaseBackend> backend;
    std::unique_ptr<AuditService> audit;
    std::unique_ptr<Device> a, b;
};

// Follows a takeover to its end. B's lease, taken at 09:00, runs to 09:15, so A's ticks at 09:04
// and 09:08 both find it valid and raise the streak to 1 and then 2.
TEST_F(SessionLockTest, TakeoverThenEvictionAtTheSecondTick) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-a");
    // The driven clock starts at 09:00 and the lease lasts 900 s, hence 09:15.
    EXPECT_EQ(lease("u1")->value("expiresAt", ""), "2025-06-02T09:15:00.000Z");

    ASSERT_TRUE(b->lock.tryLock("u1")) << "a sign-in always takes the lease over";
    EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-b");

    tick();
    EXPECT_EQ(a->lock.evictionStreak(), 1);
    EXPECT_FALSE(a->lock.forcedLogout().value());
    EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-b") << "no refresh on an eviction tick";
    tick();
    EXPECT_EQ(a->lock.forcedLogout().value(), std::optional<std::string>("u1"));
    EXPECT_FALSE(a->lock.heartbeatRunning());
    // Back to 0 because the service clears the streak when it forces the sign-out.
    EXPECT_EQ(a->lock.evictionStreak(), 0);
    EXPECT_EQ(journalled(), (std::vector<std::string>{"session_lock_acquired:couchdb", "session_lock_acquired:couchdb"}));
}

// A single sighting must not be remembered: once B's lease is gone, the next tick finds no
// document, clears the streak and writes A's lease again. The third tick then sees A as holder.
TEST_F(SessionLockTest, StreakResetsWhenTheLeaseComesBack) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    ASSERT_TRUE(b->lock.tryLock("u1"));
    tick();
    EXPECT_EQ(a->lock.evictionStreak(), 1);
    b->lock.unlock("u1");
    EXPECT_FALSE(lease("u1")) << "B removes its own lease";
    tick();
    EXPECT_EQ(a->lock.evictionStreak(), 0);
    EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-a") << "the tick refreshed A's lease";
    tick();
    EXPECT_FALSE(a->lock.forcedLogout().value());
    EXPECT_TRUE(a->lock.heartbeatRunning());
}

// Covers two documents that must not evict: one whose expiry, 08:00, lies before the tick at
// 09:04, and one with a distant expiry but a blank holder. In both cases the tick must also take
// the lease back for A.
TEST_F(SessionLockTest, AnExpiredOrAnonymousLanLeaseIsNoEviction) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    for (const Json& other : {Json{{"deviceId", "poste-b"}, {"expiresAt", "2025-06-02T08:00:00.000Z"}},
                              Json{{"deviceId", ""}, {"expiresAt", "2030-01-01T00:00:00.000Z"}}}) {
        SCOPED_TRACE(other.dump());
        Json doc = other;
        doc["userId"] = "u1";
        // The current revision is needed for the server to accept this overwrite of A's lease.
        doc["_rev"] = lease("u1")->value("_rev", "");
        ASSERT_EQ(lanRequest(*connection.endpoint(), "PUT", LanSessionLeaseBackend::documentPath("u1"), doc.dump(), 5s).status, 200);
        tick();
        EXPECT_EQ(a->lock.evictionStreak(), 0);
        EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-a");
    }
}

// A's unlock finds B as holder and deletes nothing, while B's unlock removes the document.
TEST_F(SessionLockTest, UnlockLeavesAnotherDevicesLease) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    ASSERT_TRUE(b->lock.tryLock("u1"));
    a->lock.unlock("u1");
    EXPECT_EQ(lease("u1")->value("deviceId", ""), "poste-b");
    b->lock.unlock("u1");
    EXPECT_FALSE(lease("u1"));
    const auto keys = journalled();
    // Two entries, although one document was deleted: the release is journalled for A as well.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "session_lock_released:couchdb"), 2);
}

// With no store, tryLock and the release both return before journalling, which is why the journal
// stays empty. Two ticks are run because that is the number that would evict.
TEST_F(SessionLockTest, NoBackendFailsOpen) {
    backend.reset();
    EXPECT_TRUE(a->lock.tryLock("u1"));
    a->lock.startHeartbeat("u1");
    tick();
    tick();
    EXPECT_FALSE(a->lock.forcedLogout().value());
    a->lock.unlock("u1");
    EXPECT_TRUE(journalled().empty());
    EXPECT_TRUE(a->lock.tryLock("")) << "an empty user id";
}

// Relies on unlock dropping the cached id. Without that, the second tryLock would reuse "poste-a"
// from memory and never notice the missing preference.
TEST_F(SessionLockTest, ADeletedDeviceIdGivesANewDevice) {
    ASSERT_TRUE(a->lock.tryLock("u1"));
    a->lock.unlock("u1");
    a->prefs.remove(UserSessionLockService::kDeviceIdPreference);
    ASSERT_TRUE(a->lock.tryLock("u1"));
    const std::string fresh = lease("u1")->value("deviceId", "");
    EXPECT_NE(fresh, "poste-a");
    EXPECT_EQ(a->prefs.getString(UserSessionLockService::kDeviceIdPreference), fresh);
}

// A LAN server that refuses the lease write, or stalls, which the real
// server never does: a small stand-in that answers the lease document so.
class LeaseServerStandIn {
public:
    LeaseServerStandIn() {
        server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"uuid":"stand-in","version":"1"})", "application/json");
        });
        // The connection's check of the account.
        server_.Get("/tavrin_erp/_meta", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"_bootId":"stand-in"})", "application/json");
        });
        // Registered after the _meta route because httplib tries handlers in order and this
        // pattern matches that path as well. The 404 means no lease exists yet, so the service
        // goes on to a PUT without a revision.
        server_.Get(R"(/tavrin_erp/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            authorizations_.push_back(req.get_header_value("Authorization"));
            if (stall_.count() > 0) std::this_thread::sleep_for(stall_);
            res.status = 404;
            res.set_content(R"({"error":"not_found"})", "application/json");
        });
        server_.Put(R"(/tavrin_erp/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            authorizations_.push_back(req.get_header_value("Authorization"));
            ++puts_;
            res.status = putStatus_;
            res.set_content("{}", "application/json");
        });
        // Binding before the thread starts makes the port known at once; the wait below keeps the
        // constructor from returning until the server is listening.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LeaseServerStandIn() {
        // Stopping the server ends the listening call, so the join can return. A thread still
        // joinable at its destruction would terminate the program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    int putStatus_ = 200;
    std::chrono::milliseconds stall_{0};
    int puts_ = 0;
    std::vector<std::string> authorizations_;
};

TEST(SessionLockStandInTest, RefusedPutRefusesAndAStallFailsOpen) {
    auto clock = std::make_shared<ManualClock>();
    Clock::setInstance(clock);
    LeaseServerStandIn server;
    tavrin::testing::TempDir dir;
    Preferences prefs(dir.file("p.json"));
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ASSERT_TRUE(connection.connect(server.url(), "poste", "cle"));
    // A 300 ms limit against the 1000 ms stall used below makes the request time out quickly,
    // without waiting for the default 5 s.
    std::shared_ptr<SessionLeaseBackend> backend = std::make_shared<LanSessionLeaseBackend>(connection, 300ms);
    AuditService audit({});
    auto immediate = Dispatcher::immediate();
    UserSessionLockService lock({.preferences = &prefs,
                                 .backend = [&] { return backend; },
                                 .audit = &audit,
                                 .worker = [](std::function<void()> w) { w(); },
                                 .mainDispatcher = immediate.get()});
    // Discards whatever was recorded while connecting, so the count below covers tryLock alone.
    server.authorizations_.clear();
    server.putStatus_ = 403;
    EXPECT_FALSE(lock.tryLock("u1")) << "a refused lease refuses the sign-in";
    EXPECT_EQ(server.puts_, 1);
    // One GET for the revision and one PUT for the lease, both carrying the connection's
    // credentials.
    ASSERT_EQ(server.authorizations_.size(), 2u);
    for (const auto& a : server.authorizations_) EXPECT_EQ(a, lanAuthorizationHeader("poste", "cle"));

    server.stall_ = 1000ms;
    EXPECT_TRUE(lock.tryLock("u1")) << "a stalled server never blocks a sign-in";
    // Still 1 from the refused attempt: the timed-out GET ends the write before its PUT.
    EXPECT_EQ(server.puts_, 1) << "no write after a failed read";
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::users
