#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "platform/build_info.h"
#include "platform/clock.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/password_hash.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;

// A server on 127.0.0.1 and a free port on the drivable clock; long-polls
// run on threads of their own and the test moves time.
class CouchFeedTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 30));
        Clock::setInstance(clock);
        server = makeServer();
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        server.reset();
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    std::unique_ptr<EmbeddedCouchServer> makeServer() {
        return std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    }

    Json get(const std::string& query) {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(20, 0);
        const auto [user, password] = server->localCredential();
        client.set_basic_auth(user.c_str(), password.c_str());
        auto res = client.Get(("/tavrin_erp/_changes?" + query).c_str());
        if (!res) return Json{{"no_answer", true}};
        EXPECT_EQ(res->status, 200) << query;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << query;
        return Json::parse(res->body);
    }
    std::future<Json> poll(std::int64_t since) {
        return std::async(std::launch::async,
                          [this, since] { return get("feed=longpoll&since=" + std::to_string(since)); });
    }
    // Waits (bounded) until that many long-polls hold their wait.
    void awaitWaiting(std::size_t n) {
        for (int i = 0; i < 10000 && server->waitingPolls() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(server->waitingPolls(), n);
    }
    static std::vector<std::string> ids(const Json& answer) {
        std::vector<std::string> out;
        for (const auto& e : answer.at("results")) out.push_back(e.at("id"));
        return out;
    }

    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<EmbeddedCouchServer> server;
};

TEST_F(CouchFeedTest, AWaitingPollIsAnsweredByTheNextEvent) {
    for (const char* since : {"0", "abc", ""}) {
        SCOPED_TRACE(since);
        auto answer = std::async(std::launch::async, [&] { return get(std::string("feed=longpoll&since=") + since); });
        awaitWaiting(1);
        server->notifyChange("col:ventes.json", true);
        const Json a = answer.get();
        ASSERT_EQ(a.at("results").size(), 1u);
        const Json& e = a.at("results")[0];
        EXPECT_EQ(e.at("id"), "col:ventes.json");
        EXPECT_EQ(a.at("last_seq"), e.at("seq"));
        EXPECT_EQ(e.at("seq"), server->lastSeq());
        EXPECT_TRUE(e.at("changes")[0].at("rev").get<std::string>().starts_with("1-"));
    }
    // A poll at the last seq waits too.
    auto answer = poll(server->lastSeq());
    awaitWaiting(1);
    server->notifyChange("col:clients.json", true);
    EXPECT_EQ(ids(answer.get()), std::vector<std::string>{"col:clients.json"});
}

TEST_F(CouchFeedTest, TheClientsFollowingTheFeedAreCountedNotTheMachinesOwnRequests) {
    for (const char* name : {"caisse1", "caisse2"})
        service->addUser(users::User{.id = std::string("u-") + name, .username = name,
                                     .passwordHash = hashPassword("secret-1"), .isActive = true, .isAdmin = true});
    const auto lire = [&](const char* user) {
        httplib::Client client("127.0.0.1", server->port());
        client.set_basic_auth(user, "secret-1");
        auto res = client.Get("/tavrin_erp/_changes?since=0");
        return res ? res->status : 0;
    };
    get("since=0");  // the machine's own feed loop
    EXPECT_EQ(server->connectedClients(), 0u);
    ASSERT_EQ(lire("caisse1"), 200);
    ASSERT_EQ(lire("caisse1"), 200);
    EXPECT_EQ(server->connectedClients(), 1u) << "one machine, however often it asks";
    ASSERT_EQ(lire("caisse2"), 200);
    EXPECT_EQ(server->connectedClients(), 2u);
    EXPECT_EQ(lire("personne"), 401);
    EXPECT_EQ(server->connectedClients(), 2u) << "a refused caller follows nothing";
}

TEST_F(CouchFeedTest, GivesDistinctSeqsAndCatchesUpAClientBetweenPolls) {
    const std::int64_t start = server->lastSeq();
    EXPECT_EQ(start, clock->nowMicrosecondsUtc() / 1000) << "a start takes a seq";
    server->notifyChange("col:ventes.json", true);
    server->notifyChange("col:articles.json", true);
    EXPECT_EQ(server->lastSeq(), start + 2) << "same millisecond, still strictly increasing";

    // The client last saw the start; both events come at once, in order.
    const Json a = get("feed=longpoll&since=" + std::to_string(start));
    EXPECT_EQ(ids(a), (std::vector<std::string>{"col:ventes.json", "col:articles.json"}));
    EXPECT_EQ(a.at("results")[0].at("seq"), start + 1);
    EXPECT_EQ(a.at("last_seq"), start + 2);
    EXPECT_EQ(ids(get("since=" + std::to_string(start + 1))), std::vector<std::string>{"col:articles.json"});

    // The clock set back does not move seqs backwards.
    clock->set(DateTime::utc(2025, 3, 4, 8, 0));
    server->notifyChange("col:clients.json", true);
    EXPECT_EQ(server->lastSeq(), start + 3);

    // The meta information counts announcements per key, in first-seen order.
    httplib::Client client("127.0.0.1", server->port());
    client.set_basic_auth(server->localCredential().first.c_str(), server->localCredential().second.c_str());
    const Json meta = Json::parse(client.Get("/tavrin_erp/_meta")->body);
    EXPECT_EQ(meta.dump(), Json({{"_bootId", server->bootId()}, {"_version", applicationVersion()},
                                 {"_machines", Json::object()}, {"ventes.json", 1}, {"articles.json", 1},
                                 {"clients.json", 1}})
                               .dump());
}

TEST_F(CouchFeedTest, SendsEveryDocumentWhenTheKeptEventsCannotCoverTheGap) {
    const std::int64_t start = server->lastSeq();
    const auto expectFull = [&](const Json& a, const std::string& why) {
        EXPECT_GT(a.at("results").size(), 60u) << why;
        for (const auto& e : a.at("results")) {
            EXPECT_EQ(e.at("seq"), server->lastSeq()) << why;
            EXPECT_FALSE(e.at("id").get<std::string>().starts_with("col:chat_msgs_")) << why;
        }
        const auto names = ids(a);
        EXPECT_NE(std::find(names.begin(), names.end(), "col:ventes.json"), names.end()) << why;
        EXPECT_EQ(a.at("last_seq"), server->lastSeq()) << why;
    };
    expectFull(get("since=" + std::to_string(start + 50)), "a since ahead of the server");
    expectFull(get("since=" + std::to_string(start - 1)), "a since from before the start");

    for (std::size_t i = 0; i < EmbeddedCouchServer::kKeptEvents + 5; ++i) server->notifyChange("col:ventes.json", true);
    // Five events were dropped: the newest dropped one is the oldest usable since.
    const std::int64_t floor = start + 5;
    EXPECT_EQ(get("since=" + std::to_string(floor)).at("results").size(), EmbeddedCouchServer::kKeptEvents);
    expectFull(get("since=" + std::to_string(floor - 1)), "a since before the kept events");

    // A new process (another instance over the same file) knows nothing of the old seqs.
    const std::int64_t before = server->lastSeq();
    server.reset();
    clock->advance(std::chrono::seconds(5));
    server = makeServer();
    ASSERT_TRUE(server->start(false));
    expectFull(get("feed=longpoll&since=" + std::to_string(before)), "a since from before a restart");
}

TEST_F(CouchFeedTest, AnIdlePollTimesOutAfterThirtySecondsOnTheClock) {
    auto answer = poll(0);
    awaitWaiting(1);
    clock->advance(std::chrono::seconds(29));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    clock->advance(std::chrono::seconds(1));
    const Json a = answer.get();
    EXPECT_EQ(a, Json::parse(R"({"results":[],"last_seq":)" + std::to_string(server->lastSeq()) + "}"));
    // Any feed but a long-poll answers at once.
    EXPECT_EQ(get("feed=normal&since=0"), a);
    EXPECT_EQ(get("since=" + std::to_string(server->lastSeq())), a);
}

TEST_F(CouchFeedTest, DebouncesDatabaseChangesPerDocument) {
    auto answer = poll(0);
    awaitWaiting(1);
    for (int i = 0; i < 3; ++i) {
        service->addUser(users::User{.id = "u-" + std::to_string(i), .username = "u" + std::to_string(i),
                                     .email = std::to_string(i) + "@example.fr"});
        clock->advance(std::chrono::milliseconds(400));
    }
    service->addPermissionGroup(users::PermissionGroup{.id = "grp-1", .name = "Caisse"});
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "nothing before 500 ms of quiet";
    const std::int64_t before = server->lastSeq();
    clock->advance(std::chrono::milliseconds(500));
    answer.get();
    // One event per document for the whole burst.
    auto got = ids(get("since=" + std::to_string(before)));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"col:permission_groups.json", "col:users.json"}));

    // A stop cancels what is pending: nothing is sent after it.
    service->addUser(users::User{.id = "u-9", .username = "u9", .email = "9@example.fr"});
    server->stop();
    const std::int64_t stopped = server->lastSeq();
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(server->lastSeq(), stopped);
}

// The restaurant tables live in the settings collection: a change of them
// must reach the clients' copy of the tables document too.
TEST_F(CouchFeedTest, ATableChangeAnnouncesTheTablesDocument) {
    const std::int64_t before = server->lastSeq();
    service->addTableSalle(clients::TableSalle{.id = "t-1", .nom = "Table 1", .updatedAt = DateTime::utc(2025, 3, 4, 8, 0)});
    clock->advance(std::chrono::milliseconds(500));
    // The announcements fire on the clock's timer thread: wait (bounded) for them.
    bool announced = false;
    for (int i = 0; i < 2000 && !announced; ++i) {
        if (server->lastSeq() != before) {
            const auto got = ids(get("since=" + std::to_string(before)));
            announced = std::find(got.begin(), got.end(), "col:tables_salle.json") != got.end();
        }
        if (!announced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(announced);
}

// The drivable clock, except that the time-outs started while `stuck` is
// on cannot be cancelled before release(): answering a poll held meanwhile
// stops there, as a fan-out stuck on a slow till would.
class StuckPollClock : public Clock {
public:
    explicit StuckPollClock(std::shared_ptr<ManualClock> inner) : inner_(std::move(inner)) {}
    std::int64_t nowMicrosecondsUtc() const override { return inner_->nowMicrosecondsUtc(); }
    Subscription startTimer(Duration delay, bool repeating, std::function<void()> fn) override {
        auto timer = std::make_shared<Subscription>(inner_->startTimer(delay, repeating, std::move(fn)));
        if (!stuck) return Subscription([timer] { timer->reset(); });
        return Subscription([timer, released = released_] {
            released.wait();
            timer->reset();
        });
    }
    void release() { release_.set_value(); }
    std::atomic<bool> stuck{false};

private:
    std::shared_ptr<ManualClock> inner_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

TEST_F(CouchFeedTest, APutIsAnsweredBeforeItsChangeReachesTheHeldPolls) {
    auto stuckClock = std::make_shared<StuckPollClock>(clock);
    Clock::setInstance(stuckClock);
    struct Release {
        StuckPollClock& c;
        bool done = false;
        void operator()() {
            if (!std::exchange(done, true)) c.release();
        }
        ~Release() { (*this)(); }
    } release{*stuckClock};
    const auto [user, password] = server->localCredential();

    // A till holding its poll that reads nothing of its socket for now.
    stuckClock->stuck = true;
    const int till = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(server->port())),
                   .sin_addr = {}, .sin_zero = {}};
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(till, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string request = "GET /tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(server->lastSeq()) +
                                " HTTP/1.1\r\nHost: t\r\nAuthorization: " + lanAuthorizationHeader(user, password) +
                                "\r\n\r\n";
    ASSERT_EQ(::send(till, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    awaitWaiting(1);
    stuckClock->stuck = false;

    // The writer hears its answer while the change has still not gone to the
    // poll (the read time-out only keeps a failing run from hanging).
    httplib::Client writer("127.0.0.1", server->port());
    writer.set_read_timeout(10, 0);
    writer.set_basic_auth(user.c_str(), password.c_str());
    const auto put = writer.Put("/tavrin_erp/col:notifications.json", R"({"notifications":[]})", "application/json");
    ASSERT_TRUE(put) << "the answer waited for the held poll";
    EXPECT_EQ(put->status, 200);

    // Once the fan-out goes on, the till reads the change.
    release();
    std::string answer;
    timeval wait{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(till, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    while (answer.find("\r\n\r\n") == std::string::npos || answer.find("]}") == std::string::npos) {
        const ssize_t n = ::recv(till, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(till);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_NE(answer.find("col:notifications.json"), std::string::npos) << answer;
    Clock::setInstance(clock);
}

TEST_F(CouchFeedTest, StopEndsHeldPolls) {
    std::vector<std::future<Json>> polls;
    for (int i = 0; i < 5; ++i) polls.push_back(poll(0));
    awaitWaiting(5);
    // The held polls keep their workers; another request gets one of its own.
    EXPECT_FALSE(get("since=0").contains("no_answer"));
    server->stop();
    EXPECT_EQ(server->waitingPolls(), 0u);
    for (auto& p : polls) p.get();  // each ended, answered or cut
}

}  // namespace
}  // namespace tavrin
