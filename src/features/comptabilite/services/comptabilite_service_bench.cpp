// Posting a sale's entry on a store that already holds 20 000 entries and
// 20 000 articles: the journal, the accounts and the articles are found by
// their indexes and the number is drawn from its counter, so the time does
// not grow with the books.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/ventes/models/vente.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// Serves as both the number of seeded rows and the modulus for article ids below, so the ids a
// sale names always exist in the store.
const int kComptaBenchVolume = ::tavrin::banc::echelle<int>(20000);

void BM_GenererEcritureVenteOn20kEntries(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-compta";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The inner block ends the service, the database and the preferences before the directory
        // is removed below; db holds pointers to prefs and changeLog, so both are declared first
        // and outlive it.
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        comptabilite::ComptabiliteService compta(db);
        compta.initialize();
        db.runInWriteTransaction([&] {
            for (int i = 0; i < kComptaBenchVolume; ++i) {
                const std::string n = std::to_string(i);
                // Odd articles name 706000 and even ones no account: the first sale, on a0 to a4,
                // mixes both cases.
                db.addArticle(catalogue::Article{.id = "a" + n, .code = "A" + n, .nom = "Article " + n,
                                                 .compteVenteId = i % 2 ? std::optional<std::string>("706000")
                                                                        : std::nullopt});
                // Each old entry balances, 1 against 1, and is dated a minute after the one
                // before, so 20 000 of them stay within January 2020.
                db.addEcriture(comptabilite::Ecriture{
                    .id = "e" + n, .numero = "OD-2020-" + n, .journalId = "journal_od", .journalCode = "OD",
                    .date = DateTime::local(2020, 1, 1).add(std::chrono::minutes(i)), .libelle = "Ancienne",
                    .lignes = {{.id = "l", .compteNumero = "512000", .debit = 1},
                               {.id = "m", .compteNumero = "530000", .credit = 1}}});
            }
        });
        int k = 0;
        for (auto _ : state) {
            // A sale's entry is posted once and only for a validated sale, hence a fresh id each
            // turn and the paid status; building the sale is timed too.
            ventes::Vente v{.id = "v" + std::to_string(k), .reference = "T-" + std::to_string(k),
                            .date = DateTime::now(), .statut = ventes::StatutVente::payee};
            // Sale k takes five consecutive articles: k = 3 reads a15 to a19, and at 20 000
            // articles k = 4000 starts again at a0.
            for (int l = 0; l < 5; ++l)
                v.lignes.push_back({.id = std::to_string(l), .articleId = "a" + std::to_string((k * 5 + l) % kComptaBenchVolume),
                                    .quantite = 2, .prixUnitaireHT = 1180, .tva = 18});
            ++k;
            compta.genererEcritureVente(v);
        }
        db.switchToClientMode();
    }
    std::filesystem::remove_all(dir);
}
// A fixed count bounds what the loop itself adds: 200 postings grow 20 000 entries by 1 %.
BENCHMARK(BM_GenererEcritureVenteOn20kEntries)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

}  // namespace
}  // namespace tavrin
