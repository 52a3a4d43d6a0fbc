// The writes of a validated five-line sale (the sale, five stock deltas and
// the stock movement, with their change events) through the local database
// service, on a file holding 100 000 articles, beside the same rows put by
// hand in one store transaction. Each reports its 99th percentile in ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "platform/ids.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

constexpr int kSaleBenchArticles = 100000;
// Also sets which articles hold stock: the fixture gives a row to a0 through a4, and a sale has
// one line for each of them. It must stay at or below kSaleBenchArticles, or lines would name
// articles that were not seeded.
constexpr int kSaleBenchLines = 5;
constexpr const char* kSaleBenchEmplacement = "EMP";

// Builds a throwaway store in the temporary directory and removes it at the end. Each benchmark
// passes its own directory name and constructs this before its loop, so seeding stays out of the
// measured times.
struct SaleBenchFile {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    // Declared last so that it is destroyed first: it was given raw pointers to prefs and
    // changeLog, which must outlive it.
    std::unique_ptr<IsarDatabaseService> service;

    explicit SaleBenchFile(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        // An interrupted run leaves its directory behind. Sale ids restart at v0 on each run, so
        // old rows would otherwise meet the new ones.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        auto& db = service->isar();
        const DateTime t = DateTime::now();
        // One transaction for the whole seeding, so the 100 005 rows cost a single commit.
        db.writeTxn([&] {
            auto articles = db.collection<ArticleIsar>();
            for (int i = 0; i < kSaleBenchArticles; ++i) {
                auto row = ArticleIsar::fromDomain(catalogue::Article{
                    .id = "a" + std::to_string(i), .categorieId = "c", .code = "ART" + std::to_string(i),
                    .nom = "Article " + std::to_string(i), .prixAchat = 1, .prixVente = 2, .createdAt = t,
                    .updatedAt = t});
                articles.put(row);
            }
            auto stock = db.collection<StockEmplacementIsar>();
            for (int i = 0; i < kSaleBenchLines; ++i) {
                const std::string a = "a" + std::to_string(i);
                // Large enough that the sales, which take 1 from each row per iteration, do not
                // bring it near zero. The id comes from buildId, which the hand-written benchmark
                // uses to find the row again.
                auto row = StockEmplacementIsar::fromDomain(stocks::StockEmplacement{
                    .id = stocks::StockEmplacement::buildId(a, kSaleBenchEmplacement), .articleId = a,
                    .emplacementId = kSaleBenchEmplacement, .quantite = 1e9, .createdAt = t, .updatedAt = t});
                stock.put(row);
            }
        });
    }
    // Members are destroyed after this body, so the service object still exists while its
    // directory is removed; the mode switch has to stay ahead of the removal.
    ~SaleBenchFile() {
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

// The number makes the ids unique within a run: 3 gives sale v3, reference V-3 and lines v3-0 to
// v3-4 on articles a0 to a4. Successive sales therefore insert new sale rows but update the same
// five stock rows.
ventes::Vente saleBenchVente(std::int64_t n) {
    ventes::Vente v{.id = "v" + std::to_string(n), .reference = "V-" + std::to_string(n), .date = DateTime::now(),
                    .createdAt = DateTime::now()};
    for (int i = 0; i < kSaleBenchLines; ++i)
        v.lignes.push_back(ventes::LigneVente{.id = v.id + "-" + std::to_string(i), .articleId = "a" + std::to_string(i),
                                              .quantite = 1, .prixUnitaireHT = 2});
    return v;
}

// Takes its id and dates from the sale, so v3 gives m-v3 and the two records stay linked through
// venteId. It carries no lines of its own.
stocks::MouvementStock saleBenchMouvement(const ventes::Vente& v) {
    return stocks::MouvementStock{.id = "m-" + v.id, .type = stocks::TypeMouvement::sortie, .date = v.date,
                                  .venteId = v.id, .createdAt = v.createdAt};
}

// Sorts the caller's samples in place, so their order of arrival is lost.
void saleBenchReport(benchmark::State& state, std::vector<double>& ms) {
    // Without samples, size() - 1 would wrap around and the index below would read outside the
    // vector.
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    // With 200 samples the index is 200 * 99 / 100 = 198, the second largest time. Up to 100
    // samples it is the largest one.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Runs f once and appends its duration in milliseconds. If f throws, no sample is added.
template <class F>
void saleBenchTimed(std::vector<double>& ms, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

void BM_SaleWritesThroughTheService(benchmark::State& state) {
    SaleBenchFile file("tavrin-bench-sale-service");
    auto& s = *file.service;
    std::vector<double> ms;
    std::int64_t n = 0;
    for (auto _ : state) {
        // Built outside the timed lambda: creating the sale counts in the library's own iteration
        // time but not in the p99 samples.
        auto v = saleBenchVente(n++);
        saleBenchTimed(ms, [&] {
            s.addVente(v);
            // Negative because a sale takes goods out; each call is a separate write here.
            for (const auto& l : v.lignes) s.updateStockForEmplacement(l.articleId, kSaleBenchEmplacement, -l.quantite);
            s.addMouvementStock(saleBenchMouvement(v));
        });
    }
    saleBenchReport(state, ms);
}
BENCHMARK(BM_SaleWritesThroughTheService)->Unit(benchmark::kMillisecond);

// The same operations joined in the caller's one transaction, as a sale's
// validation may run them: one commit instead of seven.
void BM_SaleWritesThroughTheServiceInOneTransaction(benchmark::State& state) {
    SaleBenchFile file("tavrin-bench-sale-service-txn");
    auto& s = *file.service;
    std::vector<double> ms;
    std::int64_t n = 0;
    for (auto _ : state) {
        auto v = saleBenchVente(n++);
        saleBenchTimed(ms, [&] {
            // The transaction sits inside the timed lambda, so its commit is part of the sample.
            s.isar().writeTxn([&] {
                s.addVente(v);
                for (const auto& l : v.lignes)
                    s.updateStockForEmplacement(l.articleId, kSaleBenchEmplacement, -l.quantite);
                s.addMouvementStock(saleBenchMouvement(v));
            });
        });
    }
    saleBenchReport(state, ms);
}
BENCHMARK(BM_SaleWritesThroughTheServiceInOneTransaction)->Unit(benchmark::kMillisecond);

// The same rows and events, put by hand: what the service's bookkeeping is measured against.
void BM_SaleWritesInOneStoreTransaction(benchmark::State& state) {
    SaleBenchFile file("tavrin-bench-sale-store");
    auto& db = file.service->isar();
    // One device id for the whole run, shared by the events of each sale.
    const std::string device = uuidV4();
    std::vector<double> ms;
    std::int64_t n = 0;
    for (auto _ : state) {
        auto v = saleBenchVente(n++);
        saleBenchTimed(ms, [&] {
            db.writeTxn([&] {
                auto events = db.collection<SyncEvent>();
                auto row = VenteIsar::fromDomain(v);
                db.collection<VenteIsar>().put(row);
                events.put(SyncEvent::create("ventes", v.id, SyncEvent::kInsert, v.toJson(), device, DateTime::now()));
                auto stock = db.collection<StockEmplacementIsar>();
                for (const auto& l : v.lignes) {
                    const auto id = stocks::StockEmplacement::buildId(l.articleId, kSaleBenchEmplacement);
                    // Dereferenced below without a check: the fixture stored a row under this same
                    // id for each article a sale can name.
                    auto se = stock.query().where(StockEmplacementIsar::businessIdEqualTo(id)).findFirst();
                    // Taken once per line so that the row and its event carry the same updatedAt.
                    const DateTime t = MongoSyncService::now();
                    se->quantite -= l.quantite;
                    se->updatedAt = t;
                    se->syncPending = true;
                    stock.put(*se);
                    // The event carries the change, here -1, and not the resulting quantity, so
                    // that deltas from several machines can be added up. Its eventId is new for
                    // each line.
                    events.put(SyncEvent::create(
                        "stock_emplacements", id, SyncEvent::kDelta,
                        Json{{"eventId", uuidV4()}, {"inc", {{"quantite", -l.quantite}}},
                             {"set", {{"updatedAt", t.toIso8601String()}}}},
                        device, DateTime::now()));
                }
                const auto m = saleBenchMouvement(v);
                auto mrow = MouvementStockIsar::fromDomain(m);
                db.collection<MouvementStockIsar>().put(mrow);
                events.put(SyncEvent::create("mouvements_stock", m.id, SyncEvent::kInsert, m.toJson(), device,
                                             DateTime::now()));
            });
        });
    }
    saleBenchReport(state, ms);
}
BENCHMARK(BM_SaleWritesInOneStoreTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
