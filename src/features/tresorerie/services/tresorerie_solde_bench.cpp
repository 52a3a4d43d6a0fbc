// Recomputing an account's balance on a server-machine file of 100 000
// treasury operations, 20 000 of them on the account: the database sums the
// validated operations in one statement, against the former way (every
// operation of the account read back and summed here) in the same run, on
// the same file, with the same indexes and full synchronous writes.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <stdexcept>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_write_replay.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/preferences.h"

namespace tavrin::tresorerie {
namespace {

// Both sizes go through the same scaling function, and the second must remain a fifth of the
// first, because operations are dealt out over five accounts. The constructor checks this.
const int kSoldeBenchOperations = ::tavrin::banc::echelle<int>(100000);
const int kSoldeBenchSurLeCompte = ::tavrin::banc::echelle<int>(20000);

// Owns the temporary database and the services built on it. The services take the database by
// reference, so it has to outlive them.
struct SoldeBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-treso-solde";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<TresorerieService> treso;

    SoldeBenchFile() {
        // Clears what an interrupted run may have left, so that the inserts below start from an
        // empty directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        treso = std::make_unique<TresorerieService>(*db, *compta);
        const std::vector<std::string> comptes{"bq", "ca", "mm", "bq2", "ca2"};
        // One transaction for all the inserts: with full synchronous writes, a commit per
        // operation would make the preparation far longer than the measurement.
        db->runInWriteTransaction([&] {
            for (const auto& c : comptes)
                db->addCompteTresorerie(CompteTresorerie{.id = c, .numero = c + "-001", .nom = c, .soldeInitial = 1000});
            // The remainders fix the mix. Operation 15 goes to bq as a validated outflow of 101,
            // since 15 % 3 is 0 and 15 % 7 is 1. Every draft has an index divisible by 10, so all
            // drafts fall on bq and half of its operations are left out of the sum.
            for (int i = 0; i < kSoldeBenchOperations; ++i) {
                const std::string n = std::to_string(i);
                const auto& compte = comptes[std::size_t(i % 5)];
                db->addOperationTresorerie(OperationTresorerie{
                    .id = "op" + n, .numero = "OPT-2026-" + n, .type = i % 3 ? TypeOperation::entree : TypeOperation::sortie,
                    .compteId = compte, .compteNom = compte,
                    .dateOperation = DateTime::local(2026, 1, 1).add(std::chrono::minutes(i)), .montant = double(100 + i % 7),
                    .libelle = "Operation " + n,
                    .statut = i % 10 == 0 ? StatutOperation::brouillon : StatutOperation::validee});
            }
        });
        if (kSoldeBenchOperations / 5 != kSoldeBenchSurLeCompte) throw std::logic_error("opérations sur le compte");
    }
    // The services go first because they refer to the database, and the directory is removed last,
    // once the database object is gone.
    ~SoldeBenchFile() {
        treso.reset();
        compta.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

SoldeBenchFile& soldeBenchFile() {
    // Built on the first call and shared, so both benchmarks run on the same data. They call this
    // before their loops, which keeps the preparation out of the timings.
    static SoldeBenchFile f;
    return f;
}

void BM_RecalculerSoldeCompte_SqlAggregate(benchmark::State& state) {
    auto& f = soldeBenchFile();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.treso->recalculerSoldeCompte("bq");
        // Each round is timed separately, because percentiles need the individual durations and
        // not just their mean.
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_RecalculerSoldeCompte_SqlAggregate)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(100));

// The former way, same file, same write: the account's operations read back
// whole and summed in a loop.
void BM_RecalculerSoldeCompte_LoopBaseline(benchmark::State& state) {
    auto& f = soldeBenchFile();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Reading, summing and writing share one transaction, so the balance stored matches the
        // operations that were read.
        f.db->runInWriteTransaction([&] {
            auto compte = f.db->getCompteTresorerieById("bq");
            double somme = 0;
            for (const auto& op : f.db->getOperationsTresorerieByCompte("bq"))
                if (op.statut == StatutOperation::validee) somme += op.montantSigne();
            // Starts from the initial balance and not the current one, so every round computes the
            // same result however often it is repeated.
            f.db->updateCompteTresorerie(compte->copyWith({.soldeCourant = compte->soldeInitial + somme,
                                                           .updatedAt = DateTime::now()}));
        });
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_RecalculerSoldeCompte_LoopBaseline)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

}  // namespace
}  // namespace tavrin::tresorerie
