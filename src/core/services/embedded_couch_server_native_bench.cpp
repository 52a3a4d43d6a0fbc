// The LAN server over real HTTP on 127.0.0.1. The writing client keeps
// its connection and sends headers and body in two writes without
// TCP_NODELAY, as many clients do:
// - change feed latency: 50 long-polls held, then a PUT of a small
//   collection document (the bell's list, one notice); the time from sending the PUT to each
//   poll's answer (p50 target: under 5 ms, p99 under 15 ms) and the PUT's
//   own round trip (put_p50_ms, target under 3 ms); own writes' 500 ms
//   debounce is not part of it, the write's own announcement after its
//   commit is;
// - a client machine's typed read of the families through the data
//   repository, its cache dropped before each read (target: 3 ms p50);
// - 300 long-polls held, then 100 small GETs on a kept-alive connection:
//   their p50 and p99 (target: p99 under 20 ms) and how many got no answer
//   within 2 s; the same with 200 connections that sent a request line and
//   one header line and then nothing;
// - the GET of a "ventes.json" of 5 000 sales (a machine no longer writes
//   that document whole: the durable write path is lan_write_path_bench.cpp).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_essai.h"
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "features/catalogue/models/famille.h"
#include "features/notifications/models/app_notification.h"
#include "platform/plugins/secure_key_store.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/ventes/models/vente.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// A server over a fresh database file; no event loop here, so the poll
// time-outs and debounces run on a clock nobody moves.
struct CouchBenchServer {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string user;
    std::string password;

    // durable: commits synced as the shop's store syncs them (the PUT and its
    // raw baseline); the latency figures keep the test files' relaxed mode.
    explicit CouchBenchServer(const char* name, bool durable = false,
                              LanConnectionLimits limits = {.connectionsPerPeer = 4096, .heldPollsPerPeer = 1024})
        : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Clock::setInstance(std::make_shared<ManualClock>());
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir, .preferences = prefs.get(), .changeLog = &changeLog, .relaxedDurabilityForTests = !durable});
        service->initialize(true, false);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = prefs.get(), .bindAddress = "127.0.0.1", .port = 0,
            // Every client here is one peer: its bounds stand for a whole site's.
            .limits = limits});
        if (server->start(false)) std::tie(user, password) = server->localCredential();
    }
    ~CouchBenchServer() {
        server->stop();
        server.reset();
        service->switchToClientMode();
        service.reset();
        Clock::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }
    bool running() const { return server->isRunning(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        c->set_read_timeout(60, 0);
        c->set_basic_auth(user.c_str(), password.c_str());
        return c;
    }
};

// The bell's list of one notice, its text changed each round.
Json couchBenchNotices(int round) {
    const notifications::AppNotification n{.id = "n-1", .title = "Tour " + std::to_string(round), .userId = "admin",
                            .createdAt = DateTime::now()};
    return Json{{"notifications", Json::array({n.toJson()})}};
}

Json couchBenchVentes(int count, int round) {
    Json list = Json::array();
    const DateTime t = DateTime::now();
    for (int i = 0; i < count; ++i) {
        ventes::Vente v{.id = "v" + std::to_string(i), .reference = "T-" + std::to_string(i), .date = t,
                        .notes = "tour " + std::to_string(round), .createdAt = t, .updatedAt = t};
        for (int l = 0; l < 2; ++l)
            v.lignes.push_back(ventes::LigneVente{.id = v.id + "-" + std::to_string(l),
                                                  .articleId = "a" + std::to_string(l), .quantite = 1,
                                                  .prixUnitaireHT = 2});
        list.push_back(v.toJson());
    }
    return Json{{"ventes", std::move(list)}};
}

void BM_FeedAnswersHeldPollsAfterAPut(benchmark::State& state) {
    const auto polls = static_cast<std::size_t>(state.range(0));
    CouchBenchServer bench("tavrin-bench-couch-feed");
    if (!bench.running()) {
        state.SkipWithError("server did not start");
        return;
    }
    std::vector<double> latencies;
    std::vector<double> writes;
    int round = 0;
    // One kept-alive connection for every PUT, as a till keeps one.
    auto writer = bench.client();
    for (auto _ : state) {
        const std::string path =
            "/tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(bench.server->lastSeq());
        const std::string body = couchBenchNotices(++round).dump();
        std::vector<std::chrono::steady_clock::time_point> answered(polls);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < polls; ++i) {
            threads.emplace_back([&, i] {
                auto res = bench.client()->Get(path.c_str());
                answered[i] = std::chrono::steady_clock::now();
                if (!res || res->status != 200) state.SkipWithError("a poll failed");
            });
        }
        while (bench.server->waitingPolls() < polls) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto sent = std::chrono::steady_clock::now();
        auto put = writer->Put("/tavrin_erp/col:notifications.json", body, "application/json");
        writes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (!put || put->status != 200) state.SkipWithError("the PUT failed");
        for (auto& t : threads) t.join();
        double slowest = writes.back();
        for (const auto& at : answered) {
            const double ms = std::chrono::duration<double, std::milli>(at - sent).count();
            latencies.push_back(ms);
            slowest = std::max(slowest, ms);
        }
        state.SetIterationTime(slowest / 1000.0);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    }
    // The PUT's own round trip (its write and commit), for comparison.
    std::sort(writes.begin(), writes.end());
    if (!writes.empty()) state.counters["put_p50_ms"] = writes[writes.size() / 2];
}

double couchBenchPercentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

void BM_LanTypedReadOfOneDocument(benchmark::State& state) {
    CouchBenchServer bench("tavrin-bench-couch-typed-read");
    if (!bench.running()) {
        state.SkipWithError("server did not start");
        return;
    }
    for (int i = 0; i < 20; ++i)
        bench.service->addFamille(catalogue::Famille{.id = "f" + std::to_string(i), .nom = "Famille " + std::to_string(i)});
    InMemorySecureKeyStore secrets;
    DadudService connection({.preferences = bench.prefs.get(), .secrets = &secrets});
    if (!connection.connect(bench.url(), bench.user, bench.password)) {
        state.SkipWithError("the client could not connect");
        return;
    }
    DataRepositoryCore core({.connection = &connection, .database = bench.service.get()});
    std::vector<double> reads;
    for (auto _ : state) {
        core.clearCache();
        const auto started = std::chrono::steady_clock::now();
        const auto list = core.getList<catalogue::Famille>("familles.json", "familles", catalogue::Famille::fromJson);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        reads.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (list.size() != 20) state.SkipWithError("the families were not read");
    }
    state.counters["p50_ms"] = couchBenchPercentile(reads, 50);
    state.counters["p99_ms"] = couchBenchPercentile(reads, 99);
}
BENCHMARK(BM_LanTypedReadOfOneDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

// 100 GETs of a small document on one kept-alive connection, each given
// 2 s; answers the slowest, in ms.
double couchBenchTimedReads(const CouchBenchServer& bench, std::vector<double>& answers, int& unanswered) {
    auto reader = bench.client();
    reader->set_read_timeout(2, 0);
    reader->set_connection_timeout(2, 0);
    double slowest = 0;
    for (int i = 0; i < 100; ++i) {
        const auto started = std::chrono::steady_clock::now();
        auto res = reader->Get("/tavrin_erp/col:familles.json");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        answers.push_back(ms);
        slowest = std::max(slowest, ms);
        if (!res || res->status != 200) {
            // A server locked out answers none of the rest either.
            unanswered = 100 - i;
            break;
        }
    }
    return slowest;
}

// A started server, whose (empty) families document is the small document
// the timed reads fetch; false (the bench skipped) otherwise.
bool couchBenchReadyWithFamilies(CouchBenchServer& bench, benchmark::State& state) {
    if (!bench.running()) {
        state.SkipWithError("server did not start");
        return false;
    }
    return true;
}

void BM_RequestsWhileSlowHeadersHeld(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    CouchBenchServer bench("tavrin-bench-couch-slow");
    if (!couchBenchReadyWithFamilies(bench, state)) return;
    std::vector<double> answers;
    int unanswered = 0;
    for (auto _ : state) {
        std::vector<int> slow;
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(bench.server->port())),
                          .sin_addr = {}, .sin_zero = {}};
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            const std::string start = "GET /tavrin_erp/_meta HTTP/1.1\r\nHost: t\r\n";
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            slow.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.SetIterationTime(couchBenchTimedReads(bench, answers, unanswered) / 1000.0);
        for (const int fd : slow) ::close(fd);
    }
    state.counters["p50_ms"] = couchBenchPercentile(answers, 50);
    state.counters["p99_ms"] = couchBenchPercentile(answers, 99);
    state.counters["unanswered"] = unanswered;
}
BENCHMARK(BM_RequestsWhileSlowHeadersHeld)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(1));

// One device (127.0.0.2) holding 62 connections whose bodies stall, half
// of them with the loopback credential and half with none, on a server
// with the eight workers of a small machine; the timed reads come from
// another address. Arg 0 runs the same reads with no such device: the
// baseline.
void BM_RequestsWhileOneDeviceStallsBodies(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    CouchBenchServer bench("tavrin-bench-couch-stall", false, {.connectionsPerPeer = 64, .requestWorkers = 8});
    if (!couchBenchReadyWithFamilies(bench, state)) return;
    const std::string auth = "Authorization: " + lanAuthorizationHeader(bench.user, bench.password) + "\r\n";
    std::vector<double> answers;
    int unanswered = 0;
    for (auto _ : state) {
        std::vector<int> stalled;
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in from{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {}, .sin_zero = {}};
            ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
            sockaddr_in a{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(bench.server->port())),
                          .sin_addr = {}, .sin_zero = {}};
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            const std::string start = "PUT /tavrin_erp/user_session_lock:s HTTP/1.1\r\nHost: t\r\n" +
                                      (i % 2 ? auth : std::string()) + "Content-Length: 100\r\n\r\n{";
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            stalled.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.SetIterationTime(couchBenchTimedReads(bench, answers, unanswered) / 1000.0);
        for (const int fd : stalled) ::close(fd);
    }
    state.counters["p50_ms"] = couchBenchPercentile(answers, 50);
    state.counters["p99_ms"] = couchBenchPercentile(answers, 99);
    state.counters["unanswered"] = unanswered;
}
BENCHMARK(BM_RequestsWhileOneDeviceStallsBodies)->Arg(0)->Arg(62)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(1));

void BM_RequestsWhileLongPollsHeld(benchmark::State& state) {
    const auto polls = static_cast<std::size_t>(state.range(0));
    CouchBenchServer bench("tavrin-bench-couch-held");
    if (!couchBenchReadyWithFamilies(bench, state)) return;
    std::vector<double> answers;
    int unanswered = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        const std::string path =
            "/tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(bench.server->lastSeq());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < polls; ++i)
            threads.emplace_back([&] { bench.client()->Get(path.c_str()); });
        // A server that cannot hold them all never counts them all.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (bench.server->waitingPolls() < polls && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = bench.server->waitingPolls();
        state.SetIterationTime(couchBenchTimedReads(bench, answers, unanswered) / 1000.0);
        // The stop releases whatever is still held.
        bench.server->stop();
        for (auto& t : threads) t.join();
    }
    state.counters["p50_ms"] = couchBenchPercentile(answers, 50);
    state.counters["p99_ms"] = couchBenchPercentile(answers, 99);
    state.counters["unanswered"] = unanswered;
    state.counters["held"] = static_cast<double>(held);
}
BENCHMARK(BM_RequestsWhileLongPollsHeld)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(1));
BENCHMARK(BM_FeedAnswersHeldPollsAfterAPut)->Arg(0)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

void BM_VentesDocumentGet(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CouchBenchServer bench("tavrin-bench-couch-get");
    if (!bench.running()) {
        state.SkipWithError("server did not start");
        return;
    }
    auto client = bench.client();
    const Json seeded = couchBenchVentes(count, 0);
    bench.service->runInWriteTransaction([&] {
        for (const auto& v : seeded.at("ventes")) bench.service->addVente(ventes::Vente::fromJson(v));
    });
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto res = client->Get("/tavrin_erp/col:ventes.json");
        if (!res || res->status != 200) state.SkipWithError("the GET failed");
        else bytes = res->body.size();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["body_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_VentesDocumentGet)->Arg(::tavrin::banc::echelle<std::int64_t>(5000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin
