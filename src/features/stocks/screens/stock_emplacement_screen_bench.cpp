// One reload of a warehouse's location tree (500 locations, 50 000 stock
// rows, the rows grouped and the tree drawn), beside the raw read of the
// same rows grouped by location alone, on the same file.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>

#include <filesystem>
#include <memory>
#include <unordered_map>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/stocks/screens/stock_emplacement_screen.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin::stocks {
namespace {

constexpr int kArbreBenchAllees = 20;
constexpr int kArbreBenchBacs = 24;  // 20 aisles × 24 bins + 20 aisles = 500 locations
// With 104 articles, the 20 × 24 = 480 bins hold 480 × 104 = 49 920 rows, and the aisles hold none
// themselves. The same value sets the number of articles and the rows per bin, so changing it
// moves both.
const int kArbreBenchLignesParBac = ::tavrin::banc::facteur(104);  // about 50 000 rows

// Member order carries the lifetimes: the database gets raw pointers to the preferences and the
// change log, and the services are built on the database, so each is declared after what it uses
// and destroyed before it. The directory name is fixed and its content removed on construction, so
// rows of an earlier run are not counted.
struct ArbreBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-arbre-emplacements";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<EntrepotService> entrepots;
    std::unique_ptr<EmplacementService> emplacements;

    ArbreBenchFile() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        const DateTime t = DateTime::now();
        db->runInWriteTransaction([&] {
            db->addEntrepot(Entrepot{.id = "E1", .nom = "Dépôt", .code = "ENT-001", .createdAt = t});
            for (int a = 0; a < kArbreBenchLignesParBac; ++a)
                db->addArticle(catalogue::Article{.id = "a" + std::to_string(a), .code = "C" + std::to_string(a),
                                                  .nom = "Article " + std::to_string(a)});
            for (int i = 0; i < kArbreBenchAllees; ++i) {
                const std::string allee = "A" + std::to_string(i);
                db->addEmplacement(Emplacement{.id = allee, .entrepotId = "E1", .nom = "Allée " + std::to_string(i), .createdAt = t});
                for (int j = 0; j < kArbreBenchBacs; ++j) {
                    const std::string bac = allee + "-" + std::to_string(j);
                    db->addEmplacement(Emplacement{.id = bac, .entrepotId = "E1", .nom = "Bac " + std::to_string(j),
                                                   .parentEmplacementId = allee, .createdAt = t});
                    for (int a = 0; a < kArbreBenchLignesParBac; ++a) {
                        const std::string art = "a" + std::to_string(a);
                        // The id is built from the article and the bin, so the same articles get a
                        // distinct row in each bin. Quantities start at 1, so no row is at zero.
                        db->addStockEmplacement(StockEmplacement{.id = StockEmplacement::buildId(art, bac), .articleId = art,
                                                                 .emplacementId = bac, .quantite = 1.0 + a, .createdAt = t});
                    }
                }
            }
        });
        entrepots = std::make_unique<EntrepotService>(*db);
        emplacements = std::make_unique<EmplacementService>(*db);
    }
};

ArbreBenchFile& arbreBenchFile() {
    // Built on the first call and kept until the program exits, so both benchmarks read the same
    // file and the seeding is paid once. Both make that call ahead of their timed loop, which
    // keeps the seeding out of the figures.
    static ArbreBenchFile file;
    return file;
}

void BM_ArbreEmplacementsReload(benchmark::State& state) {
    banc::applicationBanc();
    ArbreBenchFile& f = arbreBenchFile();
    banc::AttenteDesEcrans attente;
    StockEmplacementScreen screen("E1", {.emplacements = f.emplacements.get(), .entrepots = f.entrepots.get(),
                                         .database = f.db.get()});
    screen.resize(1000, 700);
    screen.show();
    ventes::LatestLoad::waitForTests();
    // Opening the aisles brings the bins into what is drawn. The bins themselves stay closed, so
    // their stock rows do not become lines.
    for (int i = 0; i < kArbreBenchAllees; ++i) screen.expand("A" + std::to_string(i));
    std::size_t lines = 0;
    for (auto _ : state) {
        bool done = false;
        // The load reports its end through the callback, so the wait is repeated until done is
        // true. The iteration then covers a whole reload, and the captured local is still alive
        // when the callback writes to it.
        screen.loadDataForEntrepot([&done] { done = true; });
        while (!done) ventes::LatestLoad::waitForTests();
        lines = screen.lines().size();
    }
    state.counters["lignes_dessinees"] = double(lines);
}
BENCHMARK(BM_ArbreEmplacementsReload)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

void BM_ArbreEmplacementsRawGroupedRead(benchmark::State& state) {
    ArbreBenchFile& f = arbreBenchFile();
    std::size_t rows = 0;
    for (auto _ : state) {
        std::unordered_map<std::string, std::vector<StockEmplacement>> grouped;
        // The key is read while r is still whole: grouped[...] is evaluated before push_back runs,
        // and the move happens inside push_back.
        for (auto& r : f.db->getStocksEmplacementByEntrepot("E1")) grouped[r.emplacementId].push_back(std::move(r));
        // Reset in each iteration, so the counter gives the rows of one read and not a running
        // sum.
        rows = 0;
        for (const auto& [k, v] : grouped) rows += v.size();
        benchmark::DoNotOptimize(grouped);
    }
    state.counters["lignes"] = double(rows);
}
BENCHMARK(BM_ArbreEmplacementsRawGroupedRead)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin::stocks
