// Invoicing a sale on a store that already holds 20 000 invoices and 20 000
// settlements: the sale's invoice is found through the origin index and its
// settlements through the index of allocated invoices, so the time does not
// grow with the store.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/ventes/models/vente.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// One count sizes both seeded tables: invoice "f" + n and settlement "r" + n are written in the
// same pass, and each settlement pays its own invoice in full.
const int kFacturationBenchVolume = ::tavrin::banc::echelle<int>(20000);

void BM_FacturerVenteOn20kInvoices(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-facturation";
    // The folder is emptied before use, because a run that stopped early would leave its rows
    // behind and the fixed ids "f0", "r0", "v0" would meet them again.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Declared in order of dependence inside a scope of their own: the database points to
        // prefs and changeLog, and the services point to the database. The scope ends before the
        // folder is deleted, so nothing still has the files open by then.
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        comptabilite::ComptabiliteService compta(db);
        compta.initialize();
        facturation::FacturationService fs({.database = &db, .compta = &compta});
        fs.initialize();
        const DateTime now = DateTime::now();
        db.runInWriteTransaction([&] {
            for (int i = 0; i < kFacturationBenchVolume; ++i) {
                const std::string n = std::to_string(i);
                // Seeded sales are named "old" + n and measured ones "v" + n, so no measured sale
                // finds an invoice among the seeded rows.
                db.addFacture(facturation::Facture{.id = "f" + n, .numero = "T-old-" + n,
                                                   .origine = facturation::OrigineFacture::vente,
                                                   .origineId = "old" + n, .clientNom = "Client", .dateFacture = now,
                                                   .dateEcheance = now, .createdAt = now, .updatedAt = now});
                db.addReglement(facturation::Reglement{
                    .id = "r" + n, .numero = "REG-old-" + n, .clientNom = "Client", .dateReglement = now,
                    .montant = 100, .affectations = {{.factureId = "f" + n, .factureNumero = "T-old-" + n,
                                                      .montantAffecte = 100}},
                    .statut = facturation::StatutReglement::valide, .createdAt = now, .updatedAt = now});
            }
        });
        // The counter lives outside the loop so that each pass invoices a new sale. A repeated id
        // would find the invoice of the previous pass and time that path instead.
        int k = 0;
        for (auto _ : state) {
            const std::string n = std::to_string(k++);
            ventes::Vente v{.id = "v" + n, .reference = "T-" + n, .date = now,
                            .statut = ventes::StatutVente::payee};
            // Five lines of 2 x 1 180 make 11 800, the amount of the single payment below, so the
            // sale is paid in full.
            for (int l = 0; l < 5; ++l)
                v.lignes.push_back({.id = std::to_string(l), .articleId = "a", .quantite = 2,
                                    .prixUnitaireHT = 1180, .tva = 18});
            v.paiements.push_back({.id = "p", .type = ventes::TypePaiement::especes, .montant = 11800, .date = now});
            // Storing the sale lies inside the timed loop, so the figure covers building and
            // storing the sale, its invoice and its settlement.
            db.addVente(v);
            const auto f = fs.creerFactureDepuisVente(v.id, "u", "Caissier");
            fs.enregistrerReglementsDepuisVente("u", "Caissier", f, v);
        }
        db.switchToClientMode();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FacturerVenteOn20kInvoices)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(100));

}  // namespace
}  // namespace tavrin
