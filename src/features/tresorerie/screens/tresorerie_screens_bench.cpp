// The treasury dashboard's load and the operations list's load, grouping
// and search over 100 000 operations in a server machine's file, each as
// its worker runs it, beside the reads they replace: every operation read
// for the dashboard's latest five and last seven days.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/tresorerie_screen.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/preferences.h"

namespace tavrin::tresorerie {
namespace {

// The benchmark names keep their "100k", but the number of operations seeded is whatever
// banc::echelle returns for 100000.
const int kTsbVolume = ::tavrin::banc::echelle<int>(100000);

// Member order matters. prefs and changeLog come before db because db is given raw pointers to
// them, and the two services come after db because they are built on references to it. Members are
// destroyed in reverse order, so nothing outlives what it points to.
struct TsbStore {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-treso-screens";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<TresorerieService> treso;

    TsbStore() {
        // Files left by a run that stopped before its destructor are wiped first, otherwise the
        // new operations would be added to the old ones.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        treso = std::make_unique<TresorerieService>(
            *db, *compta,
            TresorerieDependances{.parametres = [] { return std::optional(parametres::ParametresGeneraux::defaut()); }});
        // 100000 operations at five-minute steps cover about 347 days, so starting 400 days back
        // keeps every date in the past.
        const DateTime debut = DateTime::now() - std::chrono::hours(24 * 400);
        // All accounts and operations go in under one write transaction instead of one for each
        // record.
        db->runInWriteTransaction([&] {
            for (int c = 0; c < 4; ++c)
                db->addCompteTresorerie(CompteTresorerie{.id = "c" + std::to_string(c), .numero = "CA-00" + std::to_string(c),
                                                         .nom = "Compte " + std::to_string(c)});
            for (int i = 0; i < kTsbVolume; ++i) {
                const std::string n = std::to_string(i);
                // Each field cycles on its own modulus, which makes the data mixed yet identical
                // in shape from run to run. For i = 10: an entree (10 % 3 = 1), category value 3,
                // account "c2", dated 50 minutes after debut, amount 110, and a brouillon since 10
                // % 5 is 0.
                db->addOperationTresorerie(OperationTresorerie{
                    .id = "op" + n, .numero = "OPT-B-" + n, .type = i % 3 ? TypeOperation::entree : TypeOperation::sortie,
                    .categorie = static_cast<CategorieOperation>(i % 7), .compteId = "c" + std::to_string(i % 4),
                    .compteNom = "Compte " + std::to_string(i % 4),
                    .dateOperation = debut + std::chrono::minutes(i * 5), .montant = 100.0 + i % 900,
                    .libelle = "Opération " + n, .statut = i % 5 ? StatutOperation::validee : StatutOperation::brouillon});
            }
        });
    }
    // The services go before the database they refer to, and the directory is removed only once db
    // has been destroyed.
    ~TsbStore() {
        treso.reset();
        compta.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

// Built on the first call and shared by the benchmarks after that. Each one fetches it before its
// timed loop, so seeding is not measured.
TsbStore& tsbStore() {
    static TsbStore store;
    return store;
}

void BM_TresorerieDashboardLoad100k(benchmark::State& state) {
    auto& s = tsbStore();
    const QDate today = tsJourLocal(DateTime::now());
    for (auto _ : state) benchmark::DoNotOptimize(chargerTableauDeBord(*s.treso, today));
}
BENCHMARK(BM_TresorerieDashboardLoad100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

// Baseline: the dashboard taking its latest five and seven days from every operation.
void BM_TresorerieDashboardAllOperationsBaseline100k(benchmark::State& state) {
    auto& s = tsbStore();
    for (auto _ : state) {
        auto all = s.treso->getOperations();
        // std::min keeps resize from padding the vector with default operations when fewer than
        // five were read.
        all.resize(std::min<std::size_t>(all.size(), 5));
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_TresorerieDashboardAllOperationsBaseline100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

void BM_OperationsListLoadGroupAndSearch100k(benchmark::State& state) {
    auto& s = tsbStore();
    for (auto _ : state) {
        auto comptes = s.treso->getComptes();
        const auto ops = s.treso->getOperations();
        auto vue = calculerVueOperations(ops, {}, QString(), SortOption::dateDesc);
        // Both views are computed from the same ops vector, so an iteration reads the operations
        // once and then pays for two passes, one unfiltered by date and one with a search text by
        // amount.
        auto cherche = calculerVueOperations(ops, {}, QStringLiteral("opération 99"), SortOption::montantDesc);
        benchmark::DoNotOptimize(vue);
        benchmark::DoNotOptimize(cherche);
        benchmark::DoNotOptimize(comptes);
    }
}
BENCHMARK(BM_OperationsListLoadGroupAndSearch100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

}  // namespace
}  // namespace tavrin::tresorerie
