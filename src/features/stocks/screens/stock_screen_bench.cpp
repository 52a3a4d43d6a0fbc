// The stock screen's load over 100 000 articles and 200 000 location rows in
// two active warehouses (one read per warehouse, grouped in memory) beside the
// same reads without the grouping, and one search keystroke's filtering of
// the loaded catalogue.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "bench_kit.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/store/store.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/screen_load.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

const int kStockScreenBenchArticles = ::tavrin::banc::echelle<int>(100000);

struct StockScreenBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_stock_screen_bench";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;

    StockScreenBench() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        const DateTime t = DateTime::now();
        db->runInWriteTransaction([&] {
            for (const char* w : {"W1", "W2"}) {
                db->addEntrepot(stocks::Entrepot{.id = w, .nom = w, .code = w, .createdAt = t});
                db->addEmplacement(stocks::Emplacement{.id = std::string("E") + w, .entrepotId = w, .code = w, .nom = w, .createdAt = t});
            }
            for (int i = 0; i < kStockScreenBenchArticles; ++i) {
                catalogue::Article a;
                a.id = "a" + std::to_string(i);
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                a.prixAchat = 100 + i % 50;
                a.stockMinimum = 5;
                db->addArticle(a);
                db->updateStockForEmplacement(a.id, "EW1", i % 40);
                db->updateStockForEmplacement(a.id, "EW2", i % 7);
            }
        });
    }
    ~StockScreenBench() {
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

StockScreenBench& stockScreenBench() {
    static StockScreenBench b;
    return b;
}

void BM_StockScreenLoadAndAggregation(benchmark::State& state) {
    auto& b = stockScreenBench();
    banc::applicationBanc();
    stocks::StockScreenData shown;
    for (auto _ : state) {
        // The load plus the hand-off of the load it replaces, as the screen does it: the freeing runs on a worker.
        auto d = stocks::loadStockScreenData(*b.db);
        benchmark::DoNotOptimize(d.stock.size());
        stocks::releaseStockScreenData(std::exchange(shown, std::move(d)));
    }
    shown = {};
    ScreenLoad::waitForTests();
}
BENCHMARK(BM_StockScreenLoadAndAggregation)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// Baseline: the same reads, nothing grouped.
void BM_StockScreenReadsAlone(benchmark::State& state) {
    auto& b = stockScreenBench();
    for (auto _ : state) {
        auto f = b.db->getFamilles();
        auto c = b.db->getCategories();
        auto a = b.db->getArticles();
        std::size_t rows = 0;
        for (const auto& e : b.db->getEntrepotsActifs()) rows += b.db->getStocksEmplacementByEntrepot(e.id).size();
        benchmark::DoNotOptimize(rows + a.size() + f.size() + c.size());
    }
}
BENCHMARK(BM_StockScreenReadsAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// The catalogue's pass alone (the screen's columns of every article, made in
// place), which the load runs on its calling thread: what is left of the
// load beside it is the search keys, the thresholds' map and the wait for
// the stock rows.
void BM_StockScreenCatalogueAlone(benchmark::State& state) {
    auto& b = stockScreenBench();
    for (auto _ : state) {
        auto articles = stocks::articlesApercu(*b.db);
        benchmark::DoNotOptimize(articles.size());
    }
}
BENCHMARK(BM_StockScreenCatalogueAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// Baseline of the catalogue's pass: the same columns of the same rows stepped
// through in raw SQLite, nothing kept.
void BM_StockScreenCatalogueColumnsRaw(benchmark::State& state) {
    auto& b = stockScreenBench();
    const std::string sql =
        "SELECT \"id\", \"businessId\", \"categorieId\", \"code\", \"codeBarre\", \"nom\", \"unite\", "
        "\"prixAchat\", \"prixVente\", \"stockMinimum\", \"stockActuel\", \"image\", \"actif\", \"typeArticle\" FROM " +
        ArticleIsar::schema().sql().table + " WHERE \"deletePending\" = 0";
    for (auto _ : state) {
        std::size_t bytes = 0;
        b.db->isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            while (st.step())
                for (int i = 0; i < 14; ++i) {
                    if (st.columnIsNull(i)) continue;
                    // The key, the prices, the stock figures and the mark are numbers.
                    const bool number = i == 0 || (i >= 7 && i <= 10) || i == 12;
                    bytes += number ? static_cast<std::size_t>(st.columnDouble(i) != 0) : st.columnText(i).size();
                }
            st.reset();
        });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_StockScreenCatalogueColumnsRaw)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

void BM_StockScreenSearchKeystroke(benchmark::State& state) {
    static const stocks::StockScreenData d = stocks::loadStockScreenData(*stockScreenBench().db);
    for (auto _ : state) {
        auto rows = stocks::filteredArticles(d, {.search = "article 99", .lowStock = true});
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_StockScreenSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

}  // namespace
}  // namespace tavrin
