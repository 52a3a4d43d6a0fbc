// Opening one supplier's history on a server machine whose store holds
// 100 000 stock movements, 200 of them this supplier's entries: the indexed
// query on type and supplier code the history uses, beside the reading of
// every movement filtered in memory, on the same file in the same run.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The count passes through echelle, so code below must not assume 100000; the spacing of the
// supplier's rows is computed from it.
const int kHistBenchMouvements = ::tavrin::banc::echelle<int>(100000);
constexpr int kHistBenchEntrees = 200;
const std::string kHistBenchCode = "achats@fournisseur.cg_-_tavrin_ERP";

// The store both benchmarks read, filled once by the constructor. Member order matters: db is
// given the addresses of prefs and changeLog, so they are declared before it and outlive it, and
// the services built on db come after it.
struct HistBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-historique-fournisseur";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<stocks::StockService> stock;

    HistBench() {
        // Clears what an interrupted run may have left, so that the store holds only the rows
        // written below.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        // One row in every pas belongs to the supplier: 100000 / 200 = 500, so rows 0, 500, ...
        // 99500, 200 in all. With fewer than 200 movements the division gives 0, and max keeps the
        // modulo below from dividing by zero; every row is then the supplier's.
        const int pas = std::max(1, kHistBenchMouvements / kHistBenchEntrees);
        // One transaction around the whole fill, rather than one for each movement.
        db->runInWriteTransaction([&] {
            for (int i = 0; i < kHistBenchMouvements; ++i) {
                const bool sienne = i % pas == 0;
                // A row of another supplier is an entry when i % 3 is 1, so about a third of the
                // store has the right type and the wrong code: the type alone does not single out
                // the history. The other codes rotate over 50 values, and the dates step back one
                // minute a row.
                stocks::MouvementStock m{.id = "m" + std::to_string(i),
                                         .type = sienne || i % 3 == 1 ? stocks::TypeMouvement::entree
                                                                       : stocks::TypeMouvement::sortie,
                                         .reference = "MVT-" + std::to_string(i),
                                         .date = DateTime::now() - std::chrono::minutes(i),
                                         .fournisseurCode = sienne ? kHistBenchCode
                                                                   : "autre" + std::to_string(i % 50) + "_-_tavrin_ERP",
                                         .montantTotal = 100,
                                         .montantTTC = 118,
                                         .statut = stocks::StatutDemande::livree};
                // Three lines in each movement give the decoding nested records to build, not just
                // flat fields.
                for (int l = 0; l < 3; ++l)
                    m.lignes.push_back({.articleId = "a" + std::to_string(l), .articleNom = "Article", .quantite = 2,
                                        .prixUnitaire = 50});
                db->addMouvementStock(m);
            }
        });
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(*db);
        session = std::make_unique<EmplacementSessionService>(*db);
        stock = std::make_unique<stocks::StockService>(
            *db, *expressions, *session, [] { return std::optional<users::User>(users::User{.id = "a", .isAdmin = true}); });
    }
    ~HistBench() {
        // Released from the user to the used: stock refers to session, expressions and db, and the
        // two others to db. The directory is removed last, once db is destroyed.
        stock.reset();
        session.reset();
        expressions.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

// Built at the first call and shared by both benchmarks. They call it before their timed loop, so
// the fill is not measured.
HistBench& histBench() {
    static HistBench bench;
    return bench;
}

void BM_HistoriqueFournisseurRequeteIndexee(benchmark::State& state) {
    auto& b = histBench();
    std::size_t n = 0;
    // Only the size is kept; it is reported as a counter beside the time, to be compared with the
    // baseline's.
    for (auto _ : state) n = b.stock->getEntreesFournisseur(kHistBenchCode).size();
    state.counters["entrees"] = static_cast<double>(n);
}
BENCHMARK(BM_HistoriqueFournisseurRequeteIndexee)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(50));

// Baseline: every movement decoded, then kept to this supplier's entries.
void BM_HistoriqueFournisseurToutDecoder(benchmark::State& state) {
    auto& b = histBench();
    std::size_t n = 0;
    for (auto _ : state) {
        // The vector is built and destroyed inside the timed loop, so the cost of holding every
        // movement is part of the figure.
        auto tous = b.stock->getMouvements();
        n = static_cast<std::size_t>(std::count_if(tous.begin(), tous.end(), [](const stocks::MouvementStock& m) {
            return m.type == stocks::TypeMouvement::entree && m.fournisseurCode == kHistBenchCode;
        }));
    }
    state.counters["entrees"] = static_cast<double>(n);
}
// Three rounds against fifty for the query, as each one reads the whole store; the reported time
// is per iteration, so the two remain comparable.
BENCHMARK(BM_HistoriqueFournisseurToutDecoder)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
