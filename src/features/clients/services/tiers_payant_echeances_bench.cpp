// A payer's statement over 100 000 sales of which 5 000 are covered by that
// payer, with 20 global invoices naming 2 000 of them, on a server machine:
// the statement's load and figures through the payer index, beside the same
// figures from every sale read and filtered; then the statement's PDF of
// those 5 000 rows.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin {
namespace {

// The quotient of these two counts is the spacing between covered sales, 20 at full size. It is
// used as a divisor, so the first count must never be smaller than the second.
const int kTpeBenchVentes = ::tavrin::banc::echelle<int>(100000);
const int kTpeBenchCouvertes = ::tavrin::banc::echelle<int>(5000);

// Holds the database that the benchmarks share. It receives raw pointers to the preferences and
// the change log, so both are declared before it and outlive it.
struct TpeBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_tiers_payant_echeances_bench";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<facturation::FacturationService> fs;

    TpeBench() {
        // Clears what an interrupted run may have left behind; otherwise old rows would add to the
        // new ones and distort the figures.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = db.get(), .compta = compta.get()});
        const DateTime t0 = DateTime::local(2026, 1, 1, 8);
        // All the rows go into a single write transaction, which spares a commit for each of the
        // many insertions.
        db->runInWriteTransaction([&] {
            for (int i = 0; i < kTpeBenchVentes; ++i) {
                // At full size sales 0, 20, 40 and so on are covered, which makes 5 000 out of 100
                // 000, spread evenly over the dates instead of sitting in one block.
                const bool couverte = i % (kTpeBenchVentes / kTpeBenchCouvertes) == 0;
                ventes::Vente v{.id = "v" + std::to_string(i),
                                .reference = "V-" + std::to_string(i),
                                .clientNom = std::string("Client ") + std::to_string(i % 700),
                                .date = t0 + std::chrono::minutes(i),
                                .lignes = {ventes::LigneVente{.articleId = "a1", .articleNom = "Monture", .quantite = 1, .prixUnitaireHT = 12000},
                                           ventes::LigneVente{.articleId = "a2", .articleNom = "Verres", .quantite = 2, .prixUnitaireHT = 8000}},
                                .statut = ventes::StatutVente::payee};
                if (couverte) {
                    v.tiersPayantId = "tp_bench";
                    v.couvertureTiers = 0.8;
                } else if (i % 7 == 0) {
                    v.tiersPayantId = "tp_autre";
                    v.couvertureTiers = 0.5;
                }
                db->addVente(v);
            }
            for (int f = 0; f < 20; ++f) {
                std::string refs;
                for (int k = 0; k < 100; ++k) {
                    // Multiplying by the spacing lands on covered sales only. At full size, f = 3
                    // and k = 5 give 305 * 20 = 6100, hence "V-6100"; no reference is named by two
                    // invoices.
                    const int i = (f * 100 + k) * (kTpeBenchVentes / kTpeBenchCouvertes);
                    refs += (refs.empty() ? "" : ", ") + ("V-" + std::to_string(i));
                }
                // The invoice is stored directly through the database with a ready-made number,
                // without going through FacturationService. Its internal notes must begin with the
                // heading that ventesCouvertes expects, or no sale would be tied to it. Odd
                // invoices are paid and even ones only sent, so both the settled and the invoiced
                // statuses occur; dates one hour apart give the newest-first sort a definite
                // order.
                db->addFacture(facturation::Facture{.id = "fac_tp_" + std::to_string(f),
                                                    .numero = "FAC-2026-" + std::to_string(10000 + f),
                                                    .clientId = "tp_bench",
                                                    .clientNom = "Mutuelle",
                                                    .dateFacture = t0 + std::chrono::hours(f),
                                                    .lignes = {facturation::LigneFacture{.id = "l", .description = "x", .quantite = 1,
                                                                                         .prixUnitaireHT = 1000000, .tauxTva = 0}},
                                                    .statut = f % 2 ? facturation::StatutFacture::payee : facturation::StatutFacture::envoyee,
                                                    .notes = std::string("Facture globale tiers payant — 100 ventes"),
                                                    .notesInternes = "Ventes couvertes : " + refs});
            }
        });
    }
    ~TpeBench() {
        // The database is released before its directory is deleted, so that it no longer holds the
        // files being removed.
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

TpeBench& tpeBench() {
    // Built on first use and then shared, since filling the database costs far more than one
    // measured pass. The benchmarks only read from it, so their order does not change the data.
    // Each one asks for it before its timed loop, which keeps the filling out of the measurements.
    static TpeBench b;
    return b;
}

double tpeFigures(const clients::EcheancesTiersPayant& e) {
    // Adding amounts to a row count has no meaning as a figure; the sum merely forces the totals
    // and one filtered list to be computed, and gives the caller a single value to keep alive.
    return e.totalAFacturer() + e.totalFacture() + e.totalEncaisse() + e.totalRestantDu() +
           static_cast<double>(e.ventesFiltered(clients::FiltreStat::facturees).size());
}

void BM_TiersPayantEcheancesLoad(benchmark::State& state) {
    auto& b = tpeBench();
    for (auto _ : state) {
        // The statement is rebuilt in each pass, so the timing covers both reads as well as the
        // filtering, sorting and indexing done by the constructor.
        const clients::EcheancesTiersPayant e("tp_bench", b.db->getVentesByTiersPayant("tp_bench"),
                                              b.fs->getFacturesByClient("tp_bench"));
        // Without this the compiler could drop the computation, as nothing else uses its result.
        benchmark::DoNotOptimize(tpeFigures(e));
        state.counters["ventes"] = static_cast<double>(e.ventes().size());
    }
}
BENCHMARK(BM_TiersPayantEcheancesLoad)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// Baseline: every sale read, then filtered on the payer.
void BM_TiersPayantEcheancesLoadAllSales(benchmark::State& state) {
    auto& b = tpeBench();
    for (auto _ : state) {
        // The constructor discards the other payers' sales itself, so the statement is the same as
        // in the indexed variant and the gap between the two timings comes from reading and
        // filtering the extra rows.
        const clients::EcheancesTiersPayant e("tp_bench", b.db->getVentes(), b.fs->getFacturesByClient("tp_bench"));
        benchmark::DoNotOptimize(tpeFigures(e));
    }
}
BENCHMARK(BM_TiersPayantEcheancesLoadAllSales)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

void BM_TiersPayantEcheancesPdf(benchmark::State& state) {
    banc::applicationBanc();  // the document's fonts need the GUI side of Qt
    auto& b = tpeBench();
    // The statement and the two maps are prepared once, outside the loop, so that only the making
    // of the document is timed.
    const clients::EcheancesTiersPayant e("tp_bench", b.db->getVentesByTiersPayant("tp_bench"), b.fs->getFacturesByClient("tp_bench"));
    std::map<std::string, double> parts;
    std::map<std::string, double> payes;
    // Every sale gets an entry in both maps, keyed by its id, even when the payer has settled
    // nothing and the amount is 0.
    for (const auto& v : e.ventes()) {
        parts[v.id] = clients::EcheancesTiersPayant::montantTiers(v);
        payes[v.id] = e.montantTiersPaye(v);
    }
    clients::TiersPayantEcheancesPdfService pdf;
    const clients::TiersPayant tp{.id = "tp_bench", .nom = "Mutuelle", .couvertureDefaut = 0.8, .typeOrganisme = "Mutuelle"};
    for (auto _ : state) {
        const std::string bytes = pdf.generate(payes, parts, tp, e.ventes());
        // Reports the size of the document beside its time, which shows whether a change in speed
        // comes with a change in output.
        state.counters["octets"] = static_cast<double>(bytes.size());
    }
}
BENCHMARK(BM_TiersPayantEcheancesPdf)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(2));

}  // namespace
}  // namespace tavrin
