#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_transport.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/password_hash.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using Millis = std::chrono::milliseconds;

// One TCP connection written and read by hand, from a chosen loopback
// address, so that a test can hold hundreds without a thread each.
class RawPeer {
public:
    RawPeer(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {}, .sin_zero = {}};
        ::inet_pton(AF_INET, from, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawPeer() { ::close(fd_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // The next whole answer (status line to the end of its Content-Length
    // body), empty when the connection ends or nothing came within the wait.
    std::string answer(Millis wait = Millis(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (const auto head = buffer_.find("\r\n\r\n"); head != std::string::npos) {
                std::size_t length = 0;
                if (const auto at = buffer_.find("Content-Length: "); at != std::string::npos && at < head)
                    length = std::stoul(buffer_.substr(at + 16));
                if (buffer_.size() >= head + 4 + length) {
                    std::string one = buffer_.substr(0, head + 4 + length);
                    buffer_.erase(0, one.size());
                    return one;
                }
            }
            if (!readSome(deadline)) return {};
        }
    }
    // Whether the server closed the connection within the wait.
    bool closedWithin(Millis wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (readSome(deadline)) {
        }
        return ended_;
    }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
        pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string buffer_;
};

// A server on 127.0.0.1 over a fresh database, on a clock nobody moves
// (held polls never time out by themselves).
class CouchTransportTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 30)));
    }
    void TearDown() override {
        server.reset();
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    void startWith(LanConnectionLimits limits) {
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0,
            .limits = limits});
        ASSERT_TRUE(server->start(false));
        std::tie(user, password) = server->localCredential();
        auth = "Authorization: " + lanAuthorizationHeader(user, password) + "\r\n";
    }
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        c->set_read_timeout(5, 0);
        c->set_basic_auth(user.c_str(), password.c_str());
        return c;
    }
    std::string pollRequest() const {
        return "GET /tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(server->lastSeq()) +
               " HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n";
    }
    void awaitWaiting(std::size_t n) {
        for (int i = 0; i < 10000 && server->waitingPolls() < n; ++i) std::this_thread::sleep_for(Millis(1));
        ASSERT_EQ(server->waitingPolls(), n);
    }
    // Ordinary requests on one kept-alive connection, each answered within
    // the bound: a hang guard, the speed is the bench's.
    void expectRequestsAnswered(int count) {
        auto c = client();
        c->set_read_timeout(1, 0);
        for (int i = 0; i < count; ++i) {
            const auto started = std::chrono::steady_clock::now();
            auto res = c->Get("/tavrin_erp/_meta");
            ASSERT_TRUE(res) << "request " << i << " not answered";
            EXPECT_EQ(res->status, 200);
            EXPECT_LT(std::chrono::steady_clock::now() - started, Millis(1000)) << "request " << i;
        }
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::string user, password, auth;
};

LanConnectionLimits roomyLimits() {
    return {.connectionsPerPeer = 2000, .heldPollsPerPeer = 2000, .headerDeadline = Millis(3000)};
}

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

TEST_F(CouchTransportTest, ThreeHundredHeldPollsLeaveRequestsAnsweredAndAllHearTheWrite) {
    // A fixed pool, so that the thread count below does not follow the
    // machine's cores (by default four workers per core).
    LanConnectionLimits limits = roomyLimits();
    limits.requestWorkers = 16;
    startWith(limits);
    expectRequestsAnswered(1);
    const std::size_t threadsBefore = threadsOfThisProcess();
    std::vector<std::unique_ptr<RawPeer>> polls;
    for (int i = 0; i < 300; ++i) {
        polls.push_back(std::make_unique<RawPeer>(server->port()));
        ASSERT_TRUE(polls.back()->send(pollRequest()));
    }
    awaitWaiting(300);
    // The workers that parked the burst stay, but none is held per poll. A
    // worker that handed its poll over may take a moment to end on a slow
    // machine: the count is read again until it settles (held polls would
    // keep it above the bound for good).
    std::size_t threads = threadsOfThisProcess();
    for (int i = 0; i < 5000 && threads >= threadsBefore + 100; ++i) {
        std::this_thread::sleep_for(Millis(2));
        threads = threadsOfThisProcess();
    }
    EXPECT_LT(threads, threadsBefore + 100) << "a held poll keeps no thread";
    expectRequestsAnswered(100);

    auto put = client()->Put("/tavrin_erp/col:notifications.json", R"({"notifications":[]})", "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200);
    for (auto& p : polls) {
        const std::string answer = p->answer();
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
        EXPECT_NE(answer.find("col:notifications.json"), std::string::npos);
        for (const char* header : {"\r\nContent-Type: application/json\r\n", "\r\nAccess-Control-Allow-Origin: *\r\n",
                                   "\r\nKeep-Alive: timeout=10, max=1000\r\n"})
            EXPECT_NE(answer.find(header), std::string::npos) << header;
    }
    // The connection of an answered poll serves the next request.
    ASSERT_TRUE(polls[0]->send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_NE(polls[0]->answer().find("Welcome"), std::string::npos);
}

TEST_F(CouchTransportTest, SlowHeaderWritersCostNoWorkerAndMissTheirDeadline) {
    startWith(roomyLimits());
    std::vector<std::unique_ptr<RawPeer>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawPeer>(server->port()));
        ASSERT_TRUE(slow.back()->send("GET /tavrin_erp/_meta HTTP/1.1\r\n"));
    }
    expectRequestsAnswered(50);
    std::this_thread::sleep_for(Millis(2000));
    for (auto& s : slow) s->send("X-Slow: 1\r\n");
    expectRequestsAnswered(50);
    // Three seconds after their first byte, headers still unfinished: closed
    // without an answer.
    for (auto& s : slow) EXPECT_TRUE(s->closedWithin(Millis(3000)));
    for (auto& s : slow) EXPECT_TRUE(s->answer(Millis(1)).empty());
}

TEST_F(CouchTransportTest, APeerBeyondItsBoundIsRefusedWhileAnotherIsServed) {
    startWith({.connectionsPerPeer = 3, .heldPollsPerPeer = 1});
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawPeer>(server->port(), "127.0.0.2"));
    std::this_thread::sleep_for(Millis(100));  // all accepted
    RawPeer beyond(server->port(), "127.0.0.2");
    ASSERT_TRUE(beyond.connected()) << "the backlog takes it; the server refuses it at the accept";
    EXPECT_TRUE(beyond.closedWithin(Millis(2000)));

    expectRequestsAnswered(5);  // from 127.0.0.1

    // One held poll per peer here: the second is told to come back.
    ASSERT_TRUE(idle[0]->send(pollRequest()));
    awaitWaiting(1);
    ASSERT_TRUE(idle[1]->send(pollRequest()));
    const std::string busy = idle[1]->answer();
    EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy;
    EXPECT_NE(busy.find("Retry-After: 5"), std::string::npos);

    // A closed connection frees its place.
    idle.pop_back();
    std::this_thread::sleep_for(Millis(100));
    RawPeer again(server->port(), "127.0.0.2");
    ASSERT_TRUE(again.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_TRUE(again.answer().starts_with("HTTP/1.1 200"));
}

TEST_F(CouchTransportTest, RequestsSplitOrRunTogetherAreEachAnsweredInOrder) {
    startWith({});
    RawPeer peer(server->port());
    // Two requests in one write, then one whose header end and body arrive
    // in pieces.
    ASSERT_TRUE(peer.send("GET / HTTP/1.1\r\nHost: t\r\n\r\nGET /tavrin_erp/_meta HTTP/1.1\r\nHost: t\r\n" + auth +
                          "\r\n"));
    const std::string first = peer.answer();
    const std::string second = peer.answer();
    EXPECT_NE(first.find("Welcome"), std::string::npos) << first;
    EXPECT_NE(second.find("_bootId"), std::string::npos) << second;

    const std::string body = R"({"counter":"facturation","key":"F2025"})";
    ASSERT_TRUE(peer.send("POST /tavrin_erp/_sequence HTTP/1.1\r\nHost: t\r\n" + auth +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r"));
    std::this_thread::sleep_for(Millis(50));
    ASSERT_TRUE(peer.send("\n" + body.substr(0, 5)));
    std::this_thread::sleep_for(Millis(50));
    ASSERT_TRUE(peer.send(body.substr(5)));
    const std::string third = peer.answer();
    EXPECT_TRUE(third.starts_with("HTTP/1.1 200")) << third;
    EXPECT_NE(third.find("\"value\":1"), std::string::npos) << third;
}

std::size_t residentBytesOfThisProcess() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A device that may not write is refused on its headers: the body it
// announces is never read, nor kept, and the connection ends.
TEST_F(CouchTransportTest, AnUploadWithoutTheRightIsRefusedBeforeItsBody) {
    startWith({});
    service->addUser(users::User{.id = "u-caisse", .username = "caisse1", .email = "c@example.fr",
                                 .passwordHash = hashPassword("secret-1"), .isActive = true});
    const std::string head = "PUT /tavrin_erp/col:users.json HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                             "Content-Length: 200000000\r\n";
    struct Case {
        const char* who;
        std::string authorization;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"no credential", "", "HTTP/1.1 401"},
        {"wrong password", "Authorization: " + lanAuthorizationHeader("caisse1", "faux") + "\r\n", "HTTP/1.1 401"},
        {"an account that is no machine's", "Authorization: " + lanAuthorizationHeader("caisse1", "secret-1") + "\r\n",
         "HTTP/1.1 403"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        RawPeer peer(server->port());
        ASSERT_TRUE(peer.send(head + c.authorization + "\r\n"));
        const std::string answer = peer.answer(Millis(3000));
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\r\nAccess-Control-Allow-Origin: *\r\n"), std::string::npos) << answer;
        EXPECT_TRUE(peer.closedWithin(Millis(4000))) << "the unread body is never taken for a request";
    }

    // Eight of them pushing their body regardless: dropped as it comes.
    const std::size_t before = residentBytesOfThisProcess();
    std::vector<std::thread> pushers;
    for (int i = 0; i < 8; ++i)
        pushers.emplace_back([&] {
            RawPeer peer(server->port());
            peer.send(head + "\r\n");
            const std::string chunk(1u << 20, 'x');
            for (int mb = 0; mb < 24 && peer.send(chunk); ++mb) {
            }
        });
    for (auto& t : pushers) t.join();
    const std::size_t after = residentBytesOfThisProcess();
    EXPECT_LT(after, before + (32u << 20)) << "bodies kept: " << (after - before) / (1u << 20) << " MB";
    expectRequestsAnswered(3);
}

// Bytes that trickle in, each well within the wait for the next one, do
// not keep a request alive beyond its deadline.
TEST_F(CouchTransportTest, TricklersAreCutAtTheWholeRequestDeadline) {
    startWith({.requestDeadline = Millis(1500)});
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    for (int i = 0; i < 20; ++i) {
        tricklers.push_back(std::make_unique<RawPeer>(server->port(), "127.0.0.3"));
        ASSERT_TRUE(tricklers.back()->send("PUT /tavrin_erp/user_session_lock:t HTTP/1.1\r\nHost: t\r\n" + auth +
                                           "Content-Length: 100\r\n\r\n{"));
    }
    const auto started = std::chrono::steady_clock::now();
    std::size_t closed = 0;
    while (closed < tricklers.size() && std::chrono::steady_clock::now() - started < Millis(6000)) {
        closed = 0;
        for (auto& t : tricklers) {
            if (t->closedWithin(Millis(20))) {
                ++closed;
                continue;
            }
            t->send(" ");
        }
        std::this_thread::sleep_for(Millis(300));
    }
    EXPECT_EQ(closed, tricklers.size());
    EXPECT_LT(std::chrono::steady_clock::now() - started, Millis(4000)) << "cut near the deadline";
    for (auto& t : tricklers) EXPECT_TRUE(t->answer(Millis(1)).empty()) << "no answer to a request never whole";
}

// One device with many connections whose bodies stall holds only its share
// of the workers: another machine is answered meanwhile.
TEST_F(CouchTransportTest, OneDeviceNeverHoldsEveryWorker) {
    startWith({.connectionsPerPeer = 64, .requestWorkers = 4});
    std::vector<std::unique_ptr<RawPeer>> stalled;
    for (int i = 0; i < 62; ++i) {
        stalled.push_back(std::make_unique<RawPeer>(server->port(), "127.0.0.2"));
        // Half of them with the right to write, half without any credential.
        ASSERT_TRUE(stalled.back()->send("PUT /tavrin_erp/user_session_lock:s HTTP/1.1\r\nHost: t\r\n" +
                                         (i % 2 ? auth : std::string()) + "Content-Length: 100\r\n\r\n{"));
    }
    std::this_thread::sleep_for(Millis(200));  // every head is in
    // Each answered within the bound (a hang guard; the figure is the bench's).
    expectRequestsAnswered(20);
}

TEST_F(CouchTransportTest, StopReleasesHeldPollsAndStalledConnectionsWithinTwoSeconds) {
    startWith(roomyLimits());
    std::vector<std::unique_ptr<RawPeer>> polls, stalled;
    for (int i = 0; i < 50; ++i) {
        polls.push_back(std::make_unique<RawPeer>(server->port()));
        ASSERT_TRUE(polls.back()->send(pollRequest()));
        stalled.push_back(std::make_unique<RawPeer>(server->port()));
        ASSERT_TRUE(stalled.back()->send("GET / HTTP/1.1\r\n"));
    }
    // A body that never comes holds a worker in its read.
    RawPeer upload(server->port());
    ASSERT_TRUE(upload.send("PUT /tavrin_erp/col:familles.json HTTP/1.1\r\nHost: t\r\n" + auth +
                            "Content-Length: 100\r\n\r\n{"));
    awaitWaiting(50);
    std::this_thread::sleep_for(Millis(100));

    const auto started = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, Millis(2000));
    EXPECT_FALSE(server->isRunning());
    for (auto& p : polls) {
        EXPECT_TRUE(p->answer(Millis(1000)).starts_with("HTTP/1.1 200"));
        EXPECT_TRUE(p->closedWithin(Millis(1000)));
    }
    for (auto& s : stalled) EXPECT_TRUE(s->closedWithin(Millis(1000)));
    EXPECT_TRUE(upload.closedWithin(Millis(1000)));
}

// Framing that does not say where the body ends, or says it two ways, is
// answered at once, before any body is waited for, and the connection ends.
TEST_F(CouchTransportTest, BodiesWithoutAValidLengthAreRefusedAtOnce) {
    startWith({});
    const std::string put = "PUT /tavrin_erp/user_session_lock:f HTTP/1.1\r\nHost: t\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"no length", put + auth + "\r\n{}", "HTTP/1.1 411"},
        {"no length nor credential", put + "\r\n{}", "HTTP/1.1 411"},
        {"a POST without length", "POST /tavrin_erp/_sequence HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n", "HTTP/1.1 411"},
        {"blank before the colon", put + auth + "Content-Length : 2\r\n\r\n{}", "HTTP/1.1 400"},
        {"not a number", put + auth + "Content-Length: 12abc\r\n\r\n{}", "HTTP/1.1 400"},
        {"two lengths", put + auth + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", "HTTP/1.1 400"},
        {"negative", put + auth + "Content-Length: -5\r\n\r\n{}", "HTTP/1.1 400"},
        {"beyond any size", put + auth + "Content-Length: 10000000000000000000000\r\n\r\n{}", "HTTP/1.1 400"},
        {"another coding", put + auth + "Transfer-Encoding: gzip\r\n\r\n{}", "HTTP/1.1 400"},
        {"chunked after another", put + auth + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 400"},
        {"a coding and a length", put + auth + "Transfer-Encoding: chunked\r\nContent-Length: 9\r\n\r\n",
         "HTTP/1.1 400"},
        {"a chunk size that is no number", put + auth + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 400"},
        {"a chunk longer than its size", put + auth + "Transfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 400"},
        {"an endless chunk size", put + auth + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2000, 'f'),
         "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(server->port());
        ASSERT_TRUE(peer.send(c.request));
        const std::string answer = peer.answer(Millis(3000));
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
        EXPECT_TRUE(peer.closedWithin(Millis(3000))) << "never read to the peer's close";
    }

    // Well framed, chunked or not, on one kept-alive connection.
    RawPeer peer(server->port());
    ASSERT_TRUE(peer.send(put + auth + "Transfer-Encoding: chunked\r\n\r\n4;x=1\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n"));
    EXPECT_TRUE(peer.answer().starts_with("HTTP/1.1 200")) << "chunked";
    ASSERT_TRUE(peer.send("GET /tavrin_erp/user_session_lock:f HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n"));
    const std::string read = peer.answer();
    EXPECT_TRUE(read.starts_with("HTTP/1.1 200")) << read;
    EXPECT_NE(read.find("\"a\":1"), std::string::npos) << read;
    ASSERT_TRUE(peer.send("DELETE /tavrin_erp/user_session_lock:f HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n"));
    EXPECT_TRUE(peer.answer().starts_with("HTTP/1.1 200")) << "a request without a body needs no length";
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Bodies nested beyond the bound, or larger than their route takes, are
// refused while they are read: the server neither overflows a stack nor
// holds their bytes.
TEST_F(CouchTransportTest, DeepOrOversizedBodiesAreRefusedAndTheServerLives) {
    startWith({});
    const auto post = [&](const std::string& target, const std::string& body) {
        RawPeer peer(server->port());
        peer.send("POST " + target + " HTTP/1.1\r\nHost: t\r\n" + auth + "Content-Type: application/json\r\n" +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        return peer.answer(Millis(10000));
    };
    const std::string operation = "/tavrin_erp/_operation/nulle.part";
    struct Case {
        const char* what;
        std::string target;
        std::string body;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"an operation 500 000 deep", operation, "{\"key\":\"k\",\"args\":" + nestedArrays(500000) + "}",
         "HTTP/1.1 400"},
        {"an operation 65 deep", operation, "{\"key\":\"k\",\"args\":{\"a\":" + nestedArrays(64) + "}}",
         "HTTP/1.1 400"},
        {"brackets inside a text are no nesting", operation,
         "{\"key\":\"k\",\"args\":{\"t\":\"" + std::string(1000, '[') + "\\\"\"}}", "HTTP/1.1 404"},
        {"a session lock 100 deep", "/tavrin_erp/user_session_lock:d", "{\"a\":" + nestedArrays(100) + "}",
         "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = post(c.target, c.body);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 300);
    }
    {
        RawPeer peer(server->port());
        const std::string body = "{\"a\":" + nestedArrays(100000) + "}";
        peer.send("PUT /tavrin_erp/user_session_lock:d HTTP/1.1\r\nHost: t\r\n" + auth +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(peer.answer().starts_with("HTTP/1.1 413")) << "a session lock is small";
    }

    // Four 16 MB operation bodies at once, announced or chunked: refused as
    // soon as their length or their bytes say so, never kept.
    const std::size_t before = residentBytesOfThisProcess();
    std::vector<std::thread> pushers;
    for (int i = 0; i < 4; ++i)
        pushers.emplace_back([&, i] {
            RawPeer peer(server->port());
            const bool chunked = i % 2 == 1;
            peer.send("POST " + operation + " HTTP/1.1\r\nHost: t\r\n" + auth +
                      (chunked ? std::string("Transfer-Encoding: chunked\r\n\r\n")
                               : "Content-Length: " + std::to_string(16u << 20) + "\r\n\r\n"));
            char size[32];
            std::snprintf(size, sizeof size, "%x\r\n", 1u << 20);
            const std::string mb = (chunked ? size : "") + std::string(1u << 20, ' ') + (chunked ? "\r\n" : "");
            std::string answer;
            for (int n = 0; n < 16 && answer.empty(); ++n) {
                if (!peer.send(mb)) break;
                answer = peer.answer(Millis(1));
            }
            if (answer.empty()) answer = peer.answer(Millis(10000));
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer.substr(0, 200);
        });
    for (auto& t : pushers) t.join();
    const std::size_t after = residentBytesOfThisProcess();
    EXPECT_LT(after, before + (64u << 20)) << "bodies kept: " << (after - before) / (1u << 20) << " MB";
    expectRequestsAnswered(3);
}

// Headers running past the bound, in one long line or in thousands, are
// told so (431) and dropped; the server goes on answering.
TEST_F(CouchTransportTest, HeadersPastTheBoundAreAnswered431AndTheServerGoesOn) {
    startWith({});
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "X-H" + std::to_string(i) + ": " + std::string(90, 'b') + "\r\n";
    for (const std::string& headers : {"X-Long: " + std::string(1u << 20, 'a') + "\r\n", many}) {
        RawPeer peer(server->port());
        peer.send("GET /tavrin_erp/_meta HTTP/1.1\r\nHost: t\r\n" + auth + headers + "\r\n");
        const std::string answer = peer.answer(Millis(10000));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 431")) << answer.substr(0, 200);
        EXPECT_TRUE(peer.closedWithin(Millis(10000)));
    }
    RawPeer after(server->port());
    after.send("GET /tavrin_erp/_meta HTTP/1.1\r\nHost: t\r\n" + auth + "\r\n");
    EXPECT_TRUE(after.answer().starts_with("HTTP/1.1 200"));
}

// Arguments built in memory, as deep as they like, are refused before
// their dump or copy.
TEST_F(CouchTransportTest, AKeyedOperationRefusesArgumentsNestedBeyondTheBound) {
    Json args = Json::object();
    Json* at = &args;
    for (int i = 0; i < 500000; ++i) at = &((*at)["a"] = Json::object());
    bool applied = false;
    EXPECT_THROW(AppliedOperations::run(*service, "nulle.part", "k-deep", args,
                                        [&] {
                                            applied = true;
                                            return Json::object();
                                        }),
                 LanOperationBadArgument);
    EXPECT_FALSE(applied);
}

// Wrong passwords from one address are slowed there and for the account
// they aim at: the address gets no verdict for a while, whatever it sends,
// nor does the account from anywhere; another device is answered meanwhile
// for another account.
TEST_F(CouchTransportTest, WrongPasswordsAreSlowedPerAddressAndAccount) {
    startWith({});
    service->addUser(users::User{.id = "u-caisse", .username = "caisse1", .email = "c@example.fr",
                                 .passwordHash = hashPassword("secret-1"), .isActive = true});
    service->addUser(users::User{.id = "u-caisse-2", .username = "caisse2", .email = "c2@example.fr",
                                 .passwordHash = hashPassword("secret-2"), .isActive = true});
    const auto ask = [&](const char* from, const std::string& secret, const char* user = "caisse1") {
        RawPeer peer(server->port(), from);
        peer.send("GET / HTTP/1.1\r\nHost: t\r\nAuthorization: " + lanAuthorizationHeader(user, secret) +
                  "\r\n\r\n");
        return peer.answer(Millis(10000));
    };
    // Five failures checked; from the fifth on the address waits, and the
    // device clock stands still here.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ask("127.0.0.9", "faux").starts_with("HTTP/1.1 401")) << i;
    for (const char* secret : {"faux", "autre", "secret-1"})
        EXPECT_TRUE(ask("127.0.0.9", secret).starts_with("HTTP/1.1 503")) << "slowed, even with the right one";
    EXPECT_TRUE(ask("127.0.0.9", "secret-2", "caisse2").starts_with("HTTP/1.1 503")) << "whatever the account";
    EXPECT_TRUE(ask("127.0.0.10", "secret-1").starts_with("HTTP/1.1 503")) << "the account guessed, elsewhere";
    EXPECT_TRUE(ask("127.0.0.10", "secret-2", "caisse2").starts_with("HTTP/1.1 200")) << "another address is not";

    // Eight addresses sending wrong passwords while another machine asks.
    std::vector<std::thread> guessers;
    for (int a = 0; a < 8; ++a)
        guessers.emplace_back([&, a] {
            const std::string from = "127.0.1." + std::to_string(a + 1);
            for (int i = 0; i < 15; ++i) ask(from.c_str(), "faux-" + std::to_string(i));
        });
    expectRequestsAnswered(10);
    EXPECT_TRUE(ask("127.0.0.10", "secret-2", "caisse2").starts_with("HTTP/1.1 200"));
    for (auto& t : guessers) t.join();
}

// At the bound on connections a new caller is admitted: the connection
// idle the longest gives way, never one with a request begun.
TEST_F(CouchTransportTest, AtTheBoundTheOldestIdleConnectionGivesWayToANewCaller) {
    startWith({.connections = 4});
    std::vector<std::unique_ptr<RawPeer>> kept;
    for (int i = 0; i < 4; ++i) {
        kept.push_back(std::make_unique<RawPeer>(server->port(), ("127.0.4." + std::to_string(i + 1)).c_str()));
        ASSERT_TRUE(kept.back()->send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
        ASSERT_TRUE(kept.back()->answer().starts_with("HTTP/1.1 200")) << i;
    }
    // The oldest begins a request: the next oldest is the idle one, even
    // before the server read the begun request's first bytes.
    ASSERT_TRUE(kept[0]->send("GET / HTTP/1.1\r\n"));

    RawPeer caller(server->port(), "127.0.4.9");
    ASSERT_TRUE(caller.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_TRUE(caller.answer().starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(kept[1]->closedWithin(Millis(2000))) << "the oldest idle one is closed";
    ASSERT_TRUE(kept[0]->send("Host: t\r\n\r\n"));
    EXPECT_TRUE(kept[0]->answer().starts_with("HTTP/1.1 200")) << "a begun request is kept";
    for (int i : {2, 3}) {
        ASSERT_TRUE(kept[i]->send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
        EXPECT_TRUE(kept[i]->answer().starts_with("HTTP/1.1 200")) << i;
    }
}

// Bodies trickling from more addresses than there are workers are read on
// the reactor: another request is answered meanwhile, and each trickled
// request is answered once its body is whole.
TEST_F(CouchTransportTest, BodiesTricklingFromMoreAddressesThanWorkersHoldNoWorker) {
    constexpr std::size_t kWorkers = 4;
    startWith({.requestWorkers = kWorkers});
    const std::string body = R"({"a":")" + std::string(100 - 8, 'x') + R"("})";
    ASSERT_EQ(body.size(), 100u);
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    for (std::size_t i = 0; i <= kWorkers; ++i) {
        tricklers.push_back(std::make_unique<RawPeer>(server->port(), ("127.0.5." + std::to_string(i + 1)).c_str()));
        ASSERT_TRUE(tricklers.back()->send("PUT /tavrin_erp/user_session_lock:t" + std::to_string(i) +
                                           " HTTP/1.1\r\nHost: t\r\n" + auth + "Content-Length: 100\r\n\r\n" +
                                           body.substr(0, 1)));
    }
    for (std::size_t at = 1; at < 20; ++at) {
        for (auto& t : tricklers) ASSERT_TRUE(t->send(body.substr(at, 1)));
        std::this_thread::sleep_for(Millis(10));
    }
    expectRequestsAnswered(10);
    for (auto& t : tricklers) EXPECT_TRUE(t->answer(Millis(1)).empty()) << "no answer before the body is whole";
    for (auto& t : tricklers) ASSERT_TRUE(t->send(body.substr(20)));
    for (auto& t : tricklers) EXPECT_TRUE(t->answer().starts_with("HTTP/1.1 200"));
}

// The bodies held in memory are bounded all together, now that no count of
// workers bounds them: of two that do not fit side by side, one is told to
// come back at once, and the room is given back once the other is served.
TEST_F(CouchTransportTest, BodiesBeyondTheirSharedBoundAreToldToComeBack) {
    startWith({.bodyBytes = 1000});
    const std::string body = R"({"a":")" + std::string(800 - 8, 'x') + R"("})";
    const auto put = [&](const std::string& id) {
        return "PUT /tavrin_erp/user_session_lock:" + id + " HTTP/1.1\r\nHost: t\r\n" + auth +
               "Content-Length: 800\r\n\r\n";
    };
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const char* id : {"b1", "b2"}) {
        peers.push_back(std::make_unique<RawPeer>(server->port()));
        ASSERT_TRUE(peers.back()->send(put(id) + body.substr(0, 10)));
    }
    std::string busy;
    std::size_t refused = 0;
    for (int i = 0; i < 250 && busy.empty(); ++i)
        for (std::size_t p = 0; p < peers.size() && busy.empty(); ++p)
            if (busy = peers[p]->answer(Millis(20)); !busy.empty()) refused = p;
    EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy;
    EXPECT_NE(busy.find("\r\nRetry-After: 1\r\n"), std::string::npos) << busy;
    RawPeer& kept = *peers[1 - refused];
    ASSERT_TRUE(kept.send(body.substr(10)));
    EXPECT_TRUE(kept.answer().starts_with("HTTP/1.1 200"));

    RawPeer again(server->port());
    ASSERT_TRUE(again.send(put("b3") + body));
    EXPECT_TRUE(again.answer().starts_with("HTTP/1.1 200")) << "the served body's room is free again";
}

// A client waiting for "100 Continue" before its body gets it from the
// reactor, once, and its answer after.
TEST_F(CouchTransportTest, APeerExpectingContinueIsToldOnceThenAnswered) {
    startWith({});
    RawPeer peer(server->port());
    ASSERT_TRUE(peer.send("PUT /tavrin_erp/user_session_lock:c HTTP/1.1\r\nHost: t\r\n" + auth +
                          "Expect: 100-continue\r\nContent-Length: 7\r\n\r\n"));
    const std::string interim = peer.answer();
    ASSERT_TRUE(interim.starts_with("HTTP/1.1 100 Continue\r\n")) << interim;
    ASSERT_TRUE(peer.send(R"({"a":1})"));
    const std::string answer = peer.answer();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
}

// A transport whose slow check the test holds and releases, so that what
// waits for it, and what does not, is seen without any timing.
class LanSlowCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport = std::make_unique<LanHttpTransport>(
            LanConnectionLimits{.requestWorkers = 2, .credentialWorkers = 1, .credentialQueue = 1});
        transport->routes().Get("/", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("servi " + req.get_header_value("Authorization"), "text/plain");
        });
        LanAnswer busy{.status = 503, .contentType = "application/json", .body = R"({"error":"busy"})"};
        busy.headers.emplace_back("Retry-After", "1");
        transport->setSlowCheck({
            .needed = [](const LanRequest& head) { return head.authorization.value_or("").starts_with("lent"); },
            .run =
                [this](const LanRequest& head) {
                    std::unique_lock lock(mutex);
                    started.push_back(*head.authorization);
                    changed.notify_all();
                    changed.wait(lock, [this] { return released; });
                },
            .busy = [busy] { return busy; },
        });
        port = transport->bind("127.0.0.1", 0);
        transport->start();
    }
    void TearDown() override {
        release();
        transport.reset();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void awaitStarted(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return started.size() >= n; });
    }
    static std::string ask(const std::string& authorization) {
        return "GET / HTTP/1.1\r\nHost: t\r\nAuthorization: " + authorization + "\r\n\r\n";
    }

    std::unique_ptr<LanHttpTransport> transport;
    int port = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> started;
    bool released = false;
};

TEST_F(LanSlowCheckTest, ChecksWaitOnTheirOwnPoolWhileOtherRequestsAreServedAndAFullQueueIsBusy) {
    RawPeer first(port, "127.0.6.1"), second(port, "127.0.6.2"), third(port, "127.0.6.3");
    ASSERT_TRUE(first.send(ask("lent-1")));
    awaitStarted(1);
    ASSERT_TRUE(second.send(ask("lent-2")));  // waits in the queue
    ASSERT_TRUE(third.send(ask("lent-3")));   // beyond it
    const std::string busy = third.answer();
    EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy;
    EXPECT_NE(busy.find("\r\nRetry-After: 1\r\n"), std::string::npos) << busy;
    EXPECT_NE(busy.find("\r\nConnection: close\r\n"), std::string::npos) << busy;
    EXPECT_TRUE(third.closedWithin(Millis(3000)));

    // Requests that need no check are served by the workers meanwhile, as
    // many as there are and more.
    for (int i = 0; i < 5; ++i) {
        RawPeer signedIn(port, "127.0.6.9");
        ASSERT_TRUE(signedIn.send(ask("connu")));
        EXPECT_NE(signedIn.answer().find("servi connu"), std::string::npos) << i;
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(started, std::vector<std::string>{"lent-1"}) << "one check at a time, the second waits";
    }
    EXPECT_TRUE(first.answer(Millis(1)).empty());

    release();
    EXPECT_NE(first.answer().find("servi lent-1"), std::string::npos);
    EXPECT_NE(second.answer().find("servi lent-2"), std::string::npos);
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, (std::vector<std::string>{"lent-1", "lent-2"}));
}

}  // namespace
}  // namespace tavrin
