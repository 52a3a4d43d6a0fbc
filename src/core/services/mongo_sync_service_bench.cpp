// The pull round's hold on the local writes, then the push of 100 000 documents of one date-selected collection ("taxes")
// from a real SQLite file to the MongoDB-wire test server, beside two raw
// libmongoc baselines in the same run: a bulk insert of the same documents,
// and the honest one, the same unordered bulk "updateOne" upserts the push
// sends (same filters with their stamp condition, same updates) over a
// collection that already holds the documents, as the server's does when the
// push runs. Target: the push within 1.3 times the raw upserts. Skipped, with
// the reason, when the test server is not installed
// (scripts/install-mongo-test-server.sh).
#include <benchmark/benchmark.h>

#include "bench_essai.h"
#include <mongoc/mongoc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "core/sync/cloud_store.h"
#include "mongo_delay_proxy.h"
#include "mongo_test_server.h"
#include "platform/clock.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

struct PushBenchSite {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-cloud-push";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    InMemorySecureKeyStore secure;

    // Durable commits (as on a real server machine) when a write's wait is measured.
    explicit PushBenchSite(int documents, bool durable = false, const char* folder = "tavrin-bench-cloud-push") {
        dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir, .preferences = prefs.get(), .changeLog = &changeLog, .relaxedDurabilityForTests = !durable});
        db->initialize(true, false);
        db->isar().writeTxn([&] {
            for (int i = 0; i < documents; ++i)
                db->addTaxe(facturation::Taxe{.id = "tx" + std::to_string(i), .code = "T" + std::to_string(i),
                                              .nom = "Taxe " + std::to_string(i), .taux = 0.2});
        });
    }
    ~PushBenchSite() {
        db->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

void pushBenchRawInsert(const std::string& uri, const std::vector<Json>& docs) {
    mongoc_client_t* client = mongoc_client_new(uri.c_str());
    mongoc_collection_t* coll = mongoc_client_get_collection(client, "bench", "taxes_raw");
    bson_t opts = BSON_INITIALIZER;
    BSON_APPEND_BOOL(&opts, "ordered", false);
    for (std::size_t from = 0; from < docs.size(); from += 500) {
        mongoc_bulk_operation_t* bulk = mongoc_collection_create_bulk_operation_with_opts(coll, &opts);
        for (std::size_t i = from; i < std::min(docs.size(), from + 500); ++i) {
            const std::string text = docs[i].dump();
            bson_error_t error;
            bson_t* b = bson_new_from_json(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           static_cast<ssize_t>(text.size()), &error);
            mongoc_bulk_operation_insert_with_opts(bulk, b, nullptr, &error);
            bson_destroy(b);
        }
        bson_t reply;
        bson_error_t error;
        mongoc_bulk_operation_execute(bulk, &reply, &error);
        bson_destroy(&reply);
        mongoc_bulk_operation_destroy(bulk);
    }
    bson_destroy(&opts);
    mongoc_collection_destroy(coll);
    mongoc_client_destroy(client);
}

// The operations the push sends for these documents, as JSON.
std::vector<std::pair<Json, Json>> pushBenchUpserts(const std::vector<Json>& docs, const std::string& site,
                                                    std::int64_t ts) {
    std::vector<std::pair<Json, Json>> ops;
    ops.reserve(docs.size());
    for (const auto& doc : docs) {
        const std::string id = doc["id"].get<std::string>();
        const std::int64_t stamp = doc["_modifiedAt"].get<std::int64_t>();
        Json filter{{"id", id},
                    {"$or", Json::array({Json{{"_modifiedAt", Json{{"$lt", stamp}}}},
                                         Json{{"_modifiedAt", stamp}, {"_site", Json{{"$lte", site}}}},
                                         Json{{"_modifiedAt", Json{{"$exists", false}}}}})}};
        Json set = MongoSyncService::cleanForMongo(doc);
        set["_ts"] = ts;
        set["_site"] = site;
        Json unset{{"_deleted", ""}};
        for (auto it = set.begin(); it != set.end(); ++it)
            if (it.value().is_null()) unset[it.key()] = "";
        ops.emplace_back(std::move(filter),
                         MongoSyncService::mapToObject(Json{{"$set", std::move(set)}, {"$unset", std::move(unset)}}));
    }
    return ops;
}

void pushBenchRawUpserts(const std::string& uri, const std::vector<std::pair<Json, Json>>& ops) {
    mongoc_client_t* client = mongoc_client_new(uri.c_str());
    mongoc_collection_t* coll = mongoc_client_get_collection(client, "bench", "taxes_raw_upserts");
    bson_t opts = BSON_INITIALIZER;
    BSON_APPEND_BOOL(&opts, "ordered", false);
    bson_t upsert = BSON_INITIALIZER;
    BSON_APPEND_BOOL(&upsert, "upsert", true);
    auto toBson = [](const Json& j) {
        const std::string text = j.dump();
        bson_error_t error;
        return bson_new_from_json(reinterpret_cast<const std::uint8_t*>(text.data()),
                                  static_cast<ssize_t>(text.size()), &error);
    };
    for (std::size_t from = 0; from < ops.size(); from += 500) {
        mongoc_bulk_operation_t* bulk = mongoc_collection_create_bulk_operation_with_opts(coll, &opts);
        for (std::size_t i = from; i < std::min(ops.size(), from + 500); ++i) {
            bson_t* selector = toBson(ops[i].first);
            bson_t* update = toBson(ops[i].second);
            bson_error_t error;
            mongoc_bulk_operation_update_one_with_opts(bulk, selector, update, &upsert, &error);
            bson_destroy(selector);
            bson_destroy(update);
        }
        bson_t reply;
        bson_error_t error;
        mongoc_bulk_operation_execute(bulk, &reply, &error);
        bson_destroy(&reply);
        mongoc_bulk_operation_destroy(bulk);
    }
    bson_destroy(&upsert);
    bson_destroy(&opts);
    mongoc_collection_destroy(coll);
    mongoc_client_destroy(client);
}

void BM_CloudPushOfADateSelectedCollection(benchmark::State& state) {
    if (!testing::MongoTestServer::installed()) {
        state.SkipWithError("serveur de test MongoDB absent : lancez scripts/install-mongo-test-server.sh");
        return;
    }
    testing::MongoTestServer server;
    if (!server.running()) {
        state.SkipWithError(server.failure().c_str());
        return;
    }
    // No event loop here: the sync's periods run on a clock nobody moves.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
    const auto setupStart = std::chrono::steady_clock::now();
    PushBenchSite site(static_cast<int>(state.range(0)));
    const auto docs = site.db->getAllDocumentsAsJsonList("taxes");
    MongoSyncService sync(MongoSyncService::Dependencies{
        .preferences = site.prefs.get(), .database = site.db.get(), .secureStore = &site.secure, .inlineWorker = true});
    sync.start(MongoSyncConfig{.host = "127.0.0.1", .port = server.port(), .database = "bench", .enabled = true})
        .get();
    // The start has pushed every document once: the measured push meets
    // them on the server, and so does the raw baseline, filled once first.
    const auto upserts = pushBenchUpserts(docs, sync.deviceId().value_or(""), DateTime::nowUtc().millisecondsSinceEpoch());
    pushBenchRawUpserts(server.uri("bench"), upserts);
    state.counters["setup_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    double insertSeconds = 0;
    double upsertSeconds = 0;
    double pushSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pushBenchRawInsert(server.uri("bench"), docs);
        const auto t1 = std::chrono::steady_clock::now();
        pushBenchRawUpserts(server.uri("bench"), upserts);
        const auto t2 = std::chrono::steady_clock::now();
        sync.pushAllToMongo().get();
        const auto t3 = std::chrono::steady_clock::now();
        insertSeconds += std::chrono::duration<double>(t1 - t0).count();
        upsertSeconds += std::chrono::duration<double>(t2 - t1).count();
        pushSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t2).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["insert_s"] = insertSeconds / n;
    state.counters["raw_upserts_s"] = upsertSeconds / n;
    state.counters["push_s"] = pushSeconds / n;
    state.counters["push_over_insert"] = insertSeconds > 0 ? pushSeconds / insertSeconds : 0;
    state.counters["push_over_raw_upserts"] = upsertSeconds > 0 ? pushSeconds / upsertSeconds : 0;
    sync.stop().get();
    Clock::setInstance(nullptr);
}

// The waits of a till's sales, each split in two: until the sale holds the
// write lock (what the other transactions cost it) and then its own
// transaction with its commit's sync (what the disk costs it).
struct CloudBenchTillWaits {
    struct Sale {
        std::chrono::steady_clock::time_point asked, locked, done;
        double totalMs() const { return std::chrono::duration<double, std::milli>(done - asked).count(); }
        double lockMs() const { return std::chrono::duration<double, std::milli>(locked - asked).count(); }
        double ownMs() const { return std::chrono::duration<double, std::milli>(done - locked).count(); }
    };
    std::vector<Sale> sales;

    double longestMs() const { return longest(&Sale::totalMs); }
    double quantileMs(double q) const {
        if (sales.empty()) return 0;
        std::vector<double> sorted;
        for (const auto& s : sales) sorted.push_back(s.totalMs());
        const auto k = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
        return sorted[k];
    }
    double longest(double (Sale::*part)() const) const {
        double out = 0;
        for (const auto& s : sales) out = std::max(out, (s.*part)());
        return out;
    }
    // The sale that waited longest for the lock.
    const Sale* longestLockWait() const {
        const Sale* out = nullptr;
        for (const auto& s : sales)
            if (!out || s.lockMs() > out->lockMs()) out = &s;
        return out;
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "longest_write_wait_ms"] = longestMs();
        state.counters[prefix + "longest_lock_wait_ms"] = longest(&Sale::lockMs);
        state.counters[prefix + "longest_own_commit_ms"] = longest(&Sale::ownMs);
        state.counters[prefix + "p999_write_wait_ms"] = quantileMs(0.999);
        state.counters[prefix + "writes_over_50ms"] = static_cast<double>(
            std::count_if(sales.begin(), sales.end(), [](const Sale& s) { return s.totalMs() > 50; }));
        state.counters[prefix + "writes"] = static_cast<double>(sales.size());
    }
};

// One line, in the order read: the round, the till alone, the till during the
// round and what held the lock through its longest wait for it (the hold
// that covered most of that wait, and how long that hold was), then the
// longest hold of each kind over the round.
std::string cloudBenchSummary(double roundSeconds, const CloudBenchTillWaits& alone, const CloudBenchTillWaits& during,
                              const std::vector<store::Store::WriteLockHold>& holds) {
    using Ms = std::chrono::duration<double, std::milli>;
    auto fixed = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return std::string(buf);
    };
    std::string out = "round " + fixed(roundSeconds) + " s | alone: longest " + fixed(alone.longestMs()) +
                      " ms, p99.9 " + fixed(alone.quantileMs(0.999)) + " ms | during: longest " +
                      fixed(during.longestMs()) + " ms, p99.9 " + fixed(during.quantileMs(0.999)) + " ms";
    if (const auto* sale = during.longestLockWait()) {
        out += ", longest lock wait " + fixed(sale->lockMs()) + " ms";
        const store::Store::WriteLockHold* behind = nullptr;
        Ms covered{0};
        for (const auto& h : holds) {
            if (h.to <= sale->asked || h.from >= sale->locked) continue;
            if (std::string_view(h.kind) == "till_sale" && h.from >= sale->asked) {
                // The sale's own hold: from there to its transaction's start is SQLite's own begin.
                out += " (lock taken after " + fixed(Ms(h.from - sale->asked).count()) + " ms)";
                continue;
            }
            const Ms overlap = std::min(h.to, sale->locked) - std::max(h.from, sale->asked);
            if (!behind || overlap > covered) {
                behind = &h;
                covered = overlap;
            }
        }
        if (behind)
            out += " behind " + std::string(behind->kind) + " (held " + fixed(Ms(behind->to - behind->from).count()) +
                   " ms)";
    }
    std::map<std::string, std::pair<double, int>> byKind;  // longest hold, holds over 10 ms
    for (const auto& h : holds) {
        auto& k = byKind[h.kind];
        const double ms = Ms(h.to - h.from).count();
        k.first = std::max(k.first, ms);
        if (ms > 10) ++k.second;
    }
    out += " | longest hold by kind (over 10 ms):";
    for (const auto& [kind, k] : byKind)
        out += " " + kind + " " + fixed(k.first) + " (" + std::to_string(k.second) + ")";
    return out;
}

// A pull round (every collection, then the push) that brings 100 000
// documents written by another site, over a link that holds every reply of
// the server 200 ms, while a till of the server machine writes a sale every
// millisecond or so on a durable file. Reports the longest wait of one of
// those writes (target: under 50 ms) beside the round's own duration, and,
// as its baseline, the longest wait of the same till writing alone for ten
// seconds first (what the disk's syncs cost on the machine). Each wait is
// also given in its two parts, the wait for the write lock (the round's
// share) and the sale's own transaction with its sync (the disk's), with the
// 99.9th percentile and the writes over 50 ms beside the longest, and the
// label tells what held the lock through the longest wait for it and the
// longest hold of each kind (pull slices, the push's bookkeeping, the
// checkpointer's last pages, the till's sales...). The smaller round (10 000
// documents, same link, same till) runs in a minute.
void BM_CloudPullRoundWhileATillWrites(benchmark::State& state) {
    using namespace std::chrono_literals;
    if (!testing::MongoTestServer::installed()) {
        state.SkipWithError("serveur de test MongoDB absent : lancez scripts/install-mongo-test-server.sh");
        return;
    }
    testing::MongoTestServer server;
    if (!server.running()) {
        state.SkipWithError(server.failure().c_str());
        return;
    }
    testing::MongoDelayProxy proxy(server.port());
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
    PushBenchSite site(0, true, "tavrin-bench-cloud-pull");
    MongoSyncService sync(MongoSyncService::Dependencies{
        .preferences = site.prefs.get(), .database = site.db.get(), .secureStore = &site.secure, .inlineWorker = true});
    sync.start(MongoSyncConfig{.host = "127.0.0.1", .port = proxy.port(), .database = "bench_pull", .enabled = true})
        .get();
    // Another site's documents, stamped now: the next round reads them all.
    {
        auto cloud = openMongocCloudStore(server.uri("bench_pull"), "bench_pull", 30s);
        const std::int64_t us = DateTime::nowUtc().microsecondsSinceEpoch();
        std::vector<CloudUpdateOne> ops;
        const auto n = static_cast<int>(state.range(0));
        for (int i = 0; i < n; ++i) {
            const std::string id = "tx" + std::to_string(i);
            Json doc = facturation::Taxe{.id = id, .code = "T" + std::to_string(i), .nom = "Taxe " + std::to_string(i),
                                         .taux = 0.2}
                           .toJson();
            doc["_ts"] = us / 1000;
            doc["_modifiedAt"] = us;
            doc["_site"] = "autre-site";
            ops.push_back({Json{{"id", id}}, Json{{"$set", std::move(doc)}}, true});
            if (ops.size() == 500 || i + 1 == n) {
                cloud->bulkUpdate("taxes", ops);
                ops.clear();
            }
        }
    }
    proxy.setReplyDelay(::tavrin::banc::attente(200ms));
    // The till's sales, one about every millisecond until told to stop.
    std::int64_t written = 0;
    auto tillWrites = [&](std::atomic<bool>& done, CloudBenchTillWaits& waits) {
        return std::thread([&site, &written, stop = &done, out = &waits] {
            const store::Store::HoldKind kind("till_sale");
            while (!*stop) {
                CloudBenchTillWaits::Sale sale;
                sale.asked = std::chrono::steady_clock::now();
                // The sale joins this transaction: the lambda starts once the lock is held.
                site.db->isar().writeTxn([&] {
                    sale.locked = std::chrono::steady_clock::now();
                    site.db->addVente(ventes::Vente{.id = "bench-v" + std::to_string(written++), .reference = "caisse"});
                });
                sale.done = std::chrono::steady_clock::now();
                out->sales.push_back(sale);
                std::this_thread::sleep_for(1ms);
            }
        });
    };
    // The baseline: the same till on the same file with no round running,
    // which is what the disk's own syncs cost on this machine.
    CloudBenchTillWaits alone;
    {
        std::atomic<bool> done{false};
        std::thread till = tillWrites(done, alone);
        std::this_thread::sleep_for(::tavrin::banc::attente(10s));
        done = true;
        till.join();
    }
    double roundSeconds = 0;
    CloudBenchTillWaits during;
    site.db->isar().recordWriteLockHolds(true);
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread till = tillWrites(done, during);
        const auto t0 = std::chrono::steady_clock::now();
        {
            // The round's writes not named by the mirror itself.
            const store::Store::HoldKind kind("round_other");
            sync.syncNow().get();
        }
        const auto t1 = std::chrono::steady_clock::now();
        done = true;
        till.join();
        roundSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    site.db->isar().recordWriteLockHolds(false);
    const auto holds = site.db->isar().takeWriteLockHolds();
    const double meanRoundSeconds = roundSeconds / static_cast<double>(state.iterations());
    state.counters["round_s"] = meanRoundSeconds;
    alone.report(state, "alone_");
    during.report(state, "");
    state.SetLabel(cloudBenchSummary(meanRoundSeconds, alone, during, holds));
    // The log's length once the round is over: kept short, or grown with every write of the round.
    double logMiB = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(site.dir))
        if (f.is_regular_file() && f.path().string().ends_with("-wal"))
            logMiB = std::max(logMiB, static_cast<double>(f.file_size()) / (1024.0 * 1024.0));
    state.counters["log_mib_after"] = logMiB;
    state.counters["pulled"] = static_cast<double>(site.db->getAllDocumentsAsJsonList("taxes").size());
    proxy.setReplyDelay(0ms);
    sync.stop().get();
    Clock::setInstance(nullptr);
}

BENCHMARK(BM_CloudPullRoundWhileATillWrites)
    ->Apply([](benchmark::internal::Benchmark* b) { ::tavrin::banc::tailles(b, {100000, 10000}); })
    ->Iterations(::tavrin::banc::tours(1))->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CloudPushOfADateSelectedCollection)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Iterations(::tavrin::banc::tours(1))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
