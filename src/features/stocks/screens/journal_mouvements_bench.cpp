// The movement journal over 100 000 movements (entries, exits and a few
// transfers, two lines each): one search keystroke's filtering of the
// loaded items beside a plain scan of the same fields, and the load (read,
// split, items) beside the read alone.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/stocks/screens/journal_mouvements.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

const int kJournalBenchMouvements = ::tavrin::banc::echelle<int>(100000);

// A database in a temporary folder, filled once by the constructor and shared by the benchmarks
// through journalBench(). The store is handed raw pointers to prefs and changeLog, so both are
// declared before db and outlive it.
struct JournalBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_journal_bench";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;

    JournalBench() {
        // The folder name is the same on each run, so what an interrupted run left there is
        // removed before the database opens on it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        const DateTime t0 = DateTime::utc(2025, 1, 1);
        db->runInWriteTransaction([&] {
            for (int i = 0; i < kJournalBenchMouvements; ++i) {
                stocks::MouvementStock m;
                const std::string n = std::to_string(i);
                m.id = "m" + n;
                // Out of 100 consecutive movements, 2 are transfers (0 and 50), 50 are exits (the
                // odd ones) and 48 are entries. The test for 50 comes first because its multiples
                // are even and would otherwise become entries.
                m.type = i % 50 == 0 ? stocks::TypeMouvement::transfert
                                     : i % 2 ? stocks::TypeMouvement::sortie : stocks::TypeMouvement::entree;
                m.reference = (m.type == stocks::TypeMouvement::sortie ? "SOR-" : "DA-") + n;
                // Creation times are distinct, seven minutes apart, so sorting by creation meets
                // no ties. 100 000 movements span about 486 days.
                m.date = m.createdAt = t0 + std::chrono::minutes(7 * i);
                m.statut = i % 3 ? stocks::StatutDemande::livree : stocks::StatutDemande::soumise;
                if (m.type == stocks::TypeMouvement::sortie) m.beneficiaire = "Client " + std::to_string(i % 300);
                else m.fournisseurNom = "Fournisseur " + std::to_string(i % 80);
                for (int l = 0; l < 2; ++l)
                    m.lignes.push_back(stocks::LigneMouvement{.articleId = "a" + std::to_string((i + l) % 5000),
                                                              .articleNom = "Article " + std::to_string((i + l) % 5000),
                                                              .articleCode = "C" + std::to_string((i + l) % 5000),
                                                              .quantite = 1.0 + l,
                                                              .prixUnitaire = 250});
                db->addMouvementStock(m);
            }
        });
    }
    // The database is released before its folder is deleted, since its files are in use until
    // then.
    ~JournalBench() {
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

JournalBench& journalBench() {
    static JournalBench b;
    return b;
}

// Built on the first call and kept, so the two search benchmarks go over the very same items,
// transfers already left out.
const std::vector<stocks::journal::JournalItem>& journalBenchItems() {
    static const auto items =
        stocks::journal::buildItems(stocks::journal::splitMouvements(journalBench().db->getMouvementsStock()));
    return items;
}

void BM_JournalSearchKeystroke(benchmark::State& state) {
    // Fetched before the timed loop, so neither filling the database nor building the items counts
    // in the result.
    const auto& items = journalBenchItems();
    // Only article names can hold this text. Of the 5 000 names, 111 do: 49, 490 to 499 and 4900
    // to 4999. With two neighbouring articles per movement and transfers left out, 112 of 5 000
    // consecutive movements match.
    const stocks::journal::JournalFilter filter{.searchQuery = "Article 49"};
    for (auto _ : state) {
        auto kept = stocks::journal::filterItems(items, filter);
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(BM_JournalSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

// Baseline: the same fields of the same items scanned byte for byte, with
// no case folding.
void BM_JournalSearchPlainScan(benchmark::State& state) {
    const auto& items = journalBenchItems();
    const std::string needle = "Article 49";
    // An absent optional field counts as no match.
    const auto has = [&](const std::optional<std::string>& s) { return s && s->find(needle) != std::string::npos; };
    for (auto _ : state) {
        std::size_t kept = 0;
        for (const auto& item : items) {
            const auto& m = item.mouvement();
            bool found = m.reference.find(needle) != std::string::npos || has(m.fournisseurNom) ||
                         has(m.beneficiaire) || has(m.numeroBonCommande);
            // Follows the journal's search rule: a line's article name counts for entries and
            // exits, its code for exits only. Once found is true, the remaining comparisons are
            // skipped.
            for (const auto& l : m.lignes)
                found = found || l.articleNom.find(needle) != std::string::npos ||
                        (item.sortie && l.articleCode.find(needle) != std::string::npos);
            kept += found;
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_JournalSearchPlainScan)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

void BM_JournalLoad(benchmark::State& state) {
    // The first use of journalBench() fills the database, which must happen outside the timed
    // loop.
    auto& b = journalBench();
    for (auto _ : state) {
        // Subtracting the time of BM_JournalReadAlone from this one leaves the cost of the split
        // and of building the items with their search texts.
        auto items = stocks::journal::buildItems(stocks::journal::splitMouvements(b.db->getMouvementsStock()));
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_JournalLoad)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// Baseline: the read alone.
void BM_JournalReadAlone(benchmark::State& state) {
    auto& b = journalBench();
    for (auto _ : state) {
        auto all = b.db->getMouvementsStock();
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(BM_JournalReadAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
