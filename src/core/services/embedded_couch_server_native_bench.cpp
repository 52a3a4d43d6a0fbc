// Change feed latency: 50 long-polls held on 127.0.0.1, one document
// announced at once (the announcement a document write makes after its
// commit), the time from the announcement to each poll's answer. The p50
// counter is the figure to watch; own writes' 500 ms debounce is not part
// of it.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

void BM_FeedAnswersHeldPolls(benchmark::State& state) {
    const auto polls = static_cast<std::size_t>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-couch-feed";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // No event loop here: the poll time-outs run on a clock nobody moves.
    Clock::setInstance(std::make_shared<ManualClock>());
    {
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService service(IsarDatabaseService::Options{
            .directory = dir, .preferences = &prefs, .changeLog = &changeLog, .relaxedDurabilityForTests = true});
        service.initialize(true, false);
        EmbeddedCouchServer server(EmbeddedCouchServer::Options{
            .service = &service, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        if (!server.start(false)) {
            state.SkipWithError("server did not start");
            return;
        }
        const auto [user, password] = server.localCredential();
        std::vector<double> latencies;
        for (auto _ : state) {
            const std::string path = "/tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(server.lastSeq());
            std::vector<std::chrono::steady_clock::time_point> answered(polls);
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < polls; ++i) {
                threads.emplace_back([&, i] {
                    httplib::Client client("127.0.0.1", server.port());
                    client.set_read_timeout(60, 0);
                    client.set_basic_auth(user.c_str(), password.c_str());
                    auto res = client.Get(path.c_str());
                    answered[i] = std::chrono::steady_clock::now();
                    if (!res || res->status != 200) state.SkipWithError("a poll failed");
                });
            }
            while (server.waitingPolls() < polls) std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto sent = std::chrono::steady_clock::now();
            server.notifyChange("col:ventes.json", true);
            for (auto& t : threads) t.join();
            double slowest = 0;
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
        server.stop();
        service.switchToClientMode();
    }
    Clock::setInstance(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FeedAnswersHeldPolls)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tavrin
