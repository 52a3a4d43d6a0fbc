// The stock and supplier analytics of a busy year: 200 000 three-line sales
// and the 200 000 exits they raised, 2 000 restockings from 200 suppliers,
// 10 000 articles (1 000 with two own-stock variants) and 20 000 stock rows
// by location; every stock, catalogue and supplier indicator of the year
// through the one-read load. Beside it each read alone, the sales and exit
// table rows of the year, and the floor under the movement reads: the same
// columns of the same rows stepped in raw SQLite.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/sync_change_log_service.h"
#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/analytiques/services/analytics_kpi_stock_sql.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques {
namespace {

// The number of sales, which at() also uses as the divisor when it spreads them over the year. The
// sizes go through echelle, so the counts quoted in the comments are the ones obtained when it
// leaves its argument unchanged.
const std::int64_t kStkBenchSales = ::tavrin::banc::echelle<std::int64_t>(200000);
const std::int64_t kStkBenchArticles = ::tavrin::banc::echelle<std::int64_t>(10000);

// Inherits the file, the service and the bounds debut and fin from KpiBenchFile. The base is
// constructed before the body runs, which is why fill() can use them straight away.
struct StkBenchShop : KpiBenchFile {
    StkBenchShop() : KpiBenchFile("tavrin-bench-analytics-stock") { fill(); }

    // Gives the date of document i out of n, evenly spaced from debut. The division comes before
    // the product, so the product never exceeds the span and cannot overflow; the price is a loss
    // of under n microseconds over the whole span. For 365 days and n = 2000 the step is 15 768
    // seconds, or 4 h 22 min 48 s. Index 0 falls on debut, and n must not be zero.
    DateTime at(std::int64_t i, std::int64_t n) const {
        const std::int64_t span = fin.microsecondsSinceEpoch() - debut.microsecondsSinceEpoch();
        return DateTime::fromMicrosecondsSinceEpoch(debut.microsecondsSinceEpoch() + span / n * i);
    }

    // Filled as a shop's data is imported: one transaction, the sales and
    // movement summaries set aside and rebuilt once from the documents
    // after, not moved by a trigger run per sale and per exit.
    void fill() {
        store::Store& db = service->isar();
        // Each call names one table, and fillDocuments writes to both, so it has to run inside the
        // two calls nested. With only the outer one, the movements would still be summarised row
        // by row.
        summaries::rewriteWithSummariesRebuilt(db, VenteIsar::schema().name(), [&] {
            summaries::rewriteWithSummariesRebuilt(db, MouvementStockIsar::schema().name(),
                                                   [&] { fillDocuments(db); });
        });
        fillReferences();
    }

    // Writes rows straight into the collections instead of going through the service's add
    // methods, so the documents must agree with each other by construction: the identifiers built
    // here from loop indexes are what link articles, variants, rows, sales and exits.
    void fillDocuments(store::Store& db) {
        db.writeTxn([&] {
            auto articles = db.collection<ArticleIsar>();
            for (std::int64_t i = 0; i < kStkBenchArticles; ++i) {
                catalogue::Article a;
                a.id = "a" + std::to_string(i);
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                a.categorieId = "k" + std::to_string(i % 40);
                a.prixAchat = 300 + static_cast<double>(i % 50);
                a.prixVente = 500 + static_cast<double>(i % 70);
                // The stored figure runs from -2 to 27 against a minimum of 5. In each run of
                // thirty articles three hold nothing or less (-2, -1, 0) and five hold 1 to 5, so
                // the low-stock and out-of-stock counts both have something to find.
                a.stockActuel = static_cast<double>(i % 30) - 2;
                a.stockMinimum = 5;
                if (i % 10 == 0)
                    for (int v = 0; v < 2; ++v) {
                        catalogue::ArticleVariante var;
                        var.id = a.id + "-v" + std::to_string(v);
                        var.articleId = a.id;
                        var.varianteNom = v == 0 ? "S" : "M";
                        var.stockActuel = 3 + v;
                        var.prixAchat = 320;
                        a.variantes.push_back(var);
                    }
                auto row = ArticleIsar::fromDomain(a);
                articles.put(row);
            }
            auto stocksCol = db.collection<StockEmplacementIsar>();
            for (std::int64_t i = 0; i < ::tavrin::banc::echelle(20000); ++i) {
                // The remainder picks the article and the quotient the location. At full size row
                // 12345 is article a2345 at e1 with 12345 % 17 = 3 units, and an article has one
                // row at e0 and one at e1.
                const std::int64_t art = i % kStkBenchArticles;
                stocks::StockEmplacement s{.id = "se" + std::to_string(i), .articleId = "a" + std::to_string(art),
                                           .emplacementId = "e" + std::to_string(i / kStkBenchArticles),
                                           .quantite = static_cast<double>(i % 17)};
                // The test on art must stay the one that gave articles their variants, and the
                // identifier must be built the same way, or the row would name a variant that its
                // article does not have.
                if (art % 10 == 0) s.varianteId = "a" + std::to_string(art) + "-v" + std::to_string(i % 2);
                auto row = StockEmplacementIsar::fromDomain(s);
                stocksCol.put(row);
            }
            auto mouvements = db.collection<MouvementStockIsar>();
            for (std::int64_t i = 0; i < ::tavrin::banc::echelle(2000); ++i) {
                stocks::MouvementStock m;
                // Entries take the prefix e and exits the prefix s, because both go into the same
                // collection and their numbers overlap.
                m.id = "e" + std::to_string(i);
                m.type = stocks::TypeMouvement::entree;
                m.reference = "BE-" + std::to_string(i);
                m.date = at(i, 2000);
                m.createdAt = m.date;
                // A movement names its supplier by text, not by identifier, so this must stay the
                // same text as the nom given in fillReferences. At full size each of the 200 names
                // gets ten restockings.
                m.fournisseurNom = "Fournisseur " + std::to_string(i % 200);
                for (int l = 0; l < 5; ++l) {
                    // Successive restockings take successive blocks of five articles: number 3
                    // brings in a15 to a19. At full size 2 000 × 5 = 10 000, so each article comes
                    // in exactly once.
                    const std::int64_t art = (i * 5 + l) % kStkBenchArticles;
                    m.lignes.push_back({.articleId = "a" + std::to_string(art), .articleNom = "Article " + std::to_string(art),
                                        .quantite = 20, .prixUnitaire = 300.0 + l, .prixUnitaireReel = 295.0 + l});
                }
                auto row = MouvementStockIsar::fromDomain(m);
                mouvements.put(row);
            }
            auto ventesCol = db.collection<VenteIsar>();
            for (std::int64_t i = 0; i < kStkBenchSales; ++i) {
                ventes::Vente v;
                v.id = "v" + std::to_string(i);
                v.reference = "T-" + std::to_string(i);
                v.date = at(i, kStkBenchSales);
                v.createdAt = v.date;
                // One sale in twenty is cancelled, 10 000 of 200 000, and its exit is written all
                // the same. The sales reads therefore have a status to filter on, while the exit
                // count stays equal to the number of sales.
                v.statut = i % 20 == 0 ? ventes::StatutVente::annulee : ventes::StatutVente::payee;
                v.createdByName = "Vendeur " + std::to_string(i % 50);
                v.clientNom = "Client " + std::to_string(i % 5000);
                stocks::MouvementStock exit;
                exit.id = "s" + std::to_string(i);
                exit.type = stocks::TypeMouvement::sortie;
                exit.reference = "BS-" + std::to_string(i);
                exit.date = v.date;
                exit.createdAt = v.date;
                exit.motif = "Vente " + v.reference;
                exit.userId = "u" + std::to_string(i % 50);
                exit.venteId = v.id;
                for (int l = 0; l < 3; ++l) {
                    // Steps of seven keep the three lines of a sale on three different articles,
                    // wrapping at the end of the catalogue: sale 9995 takes a9995, a2 and a9. The
                    // exit repeats the same articles, quantities and costs as the sale.
                    const std::int64_t art = (i + l * 7) % kStkBenchArticles;
                    v.lignes.push_back({.id = v.id + "-" + std::to_string(l), .articleId = "a" + std::to_string(art),
                                        .articleNom = "Article " + std::to_string(art), .quantite = 1.0 + l,
                                        .prixUnitaireHT = 500.0 + l * 100, .prixAchat = 300.0 + l * 50});
                    exit.lignes.push_back({.articleId = "a" + std::to_string(art),
                                           .articleNom = "Article " + std::to_string(art), .quantite = 1.0 + l,
                                           .prixUnitaire = 300.0 + l * 50});
                }
                auto row = VenteIsar::fromDomain(v);
                ventesCol.put(row);
                auto exitRow = MouvementStockIsar::fromDomain(exit);
                mouvements.put(exitRow);
            }
        });
    }

    // Adds the records that the documents refer to. The identifiers k0 to k39 and u0 to u49 and
    // the supplier names have to cover the ranges used in fillDocuments; otherwise the figures
    // would group under missing categories, sellers or suppliers.
    void fillReferences() {
        for (int i = 0; i < 40; ++i)
            service->addCategorie({.id = "k" + std::to_string(i), .familleId = "f" + std::to_string(i % 8),
                                   .nom = "Catégorie " + std::to_string(i)});
        for (int i = 0; i < 8; ++i) service->addFamille({.id = "f" + std::to_string(i), .nom = "Famille " + std::to_string(i)});
        for (int i = 0; i < 200; ++i) {
            fournisseurs::Fournisseur f;
            f.id = "frn_" + std::to_string(i);
            f.code = "F" + std::to_string(i);
            f.nom = "Fournisseur " + std::to_string(i);
            service->addFournisseur(f);
        }
        for (int i = 0; i < 50; ++i)
            service->addUser({.id = "u" + std::to_string(i), .username = "vendeur" + std::to_string(i),
                              .firstName = "Vendeur", .lastName = std::to_string(i)});
    }
};

// Built on the first call and shared by the benchmarks of the run, since filling it costs far more
// than one read. The call sits before the timed loop, so the filling is not measured. A benchmark
// that wrote to the shop would change what the following ones measure.
StkBenchShop& stkBenchShop() {
    static StkBenchShop shop;
    return shop;
}

void BM_AnalyticsStockIndicatorsOfAYear(benchmark::State& state) {
    auto& shop = stkBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    for (auto _ : state) {
        auto all = kpis.getStockIndicateursForPeriod(shop.debut, shop.fin);
        benchmark::DoNotOptimize(all);
    }
}
// The iteration count is set by hand, so the library does not search for one by repeating a slow
// load. Wall time is reported, which also counts work done off the calling thread and time spent
// waiting on the disk.
BENCHMARK(BM_AnalyticsStockIndicatorsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The baseline: the same load computed from the documents (the year's
// movements and sales read whole), as on a file whose summaries are not ready.
void BM_AnalyticsStockIndicatorsFromDocumentsOfAYear(benchmark::State& state) {
    auto& shop = stkBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    for (auto _ : state) {
        auto all = kpis.getStockIndicateursFromDocuments(shop.debut, shop.fin);
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_AnalyticsStockIndicatorsFromDocumentsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// Each read of the load, alone.
void BM_AnalyticsStockReadOfAYear(benchmark::State& state) {
    auto& shop = stkBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    // The labels, the cases of the switch and DenseRange(0, 5) go together: argument 5 falls into
    // the default branch, which times four small reads as one. A new read needs its label, its
    // case and a wider range.
    static const char* const names[] = {"articles", "stock par emplacement", "mouvements de la période",
                                        "entrées de toutes dates", "ventes", "catégories, familles, entrepôts, fournisseurs"};
    state.SetLabel(names[state.range(0)]);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(kpis.articles()); break;
            case 1: benchmark::DoNotOptimize(kpis.buildStockParEmplacement()); break;
            case 2: benchmark::DoNotOptimize(kpis.mouvementsPeriod(shop.debut, shop.fin)); break;
            case 3: benchmark::DoNotOptimize(kpis.mouvementsEntree()); break;
            case 4: benchmark::DoNotOptimize(kpis.ventesPeriod(shop.debut, shop.fin)); break;
            default:
                benchmark::DoNotOptimize(kpis.categories());
                benchmark::DoNotOptimize(kpis.familles());
                benchmark::DoNotOptimize(kpis.getEntrepotStats());
                benchmark::DoNotOptimize(kpis.fournisseursListe());
                break;
        }
    }
}
BENCHMARK(BM_AnalyticsStockReadOfAYear)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The sales and exit tables of the year (200 000 rows each).
void BM_AnalyticsStockLoaderRowsOfAYear(benchmark::State& state) {
    auto& shop = stkBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    AnalytiquesLoaders loaders(kpis, *shop.service);
    // Argument 0 times the sales table and 1 the exit table; the same test picks the loader inside
    // the loop, so label and work must change together.
    state.SetLabel(state.range(0) == 0 ? "_loadVentesRows" : "_loadDestockRows");
    for (auto _ : state) {
        auto rows = state.range(0) == 0 ? loaders.loadVentesRows(shop.debut, shop.fin)
                                        : loaders.loadDestockRows(shop.debut, shop.fin);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_AnalyticsStockLoaderRowsOfAYear)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3))->UseRealTime();

// The floor: the period read's columns of the same rows through the same
// index, stepped in raw SQLite on one connection and copied out, nothing decoded.
void BM_AnalyticsRawMovementColumnsOfAYear(benchmark::State& state) {
    auto& shop = stkBenchShop();
    // A connection of its own on the file the service already has open, so none of the service's
    // decoding or statement handling enters the measure. The statement text and its parameters are
    // built once, outside the loop.
    SqliteConnection c(shop.service->isar().path().string(), SqliteConnection::Mode::readWrite);
    std::vector<SqlValue> params;
    const std::string sql = kpi::stockMouvementsPeriodSql(shop.debut, shop.fin, params);
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::int64_t rows = 0;
        auto& st = c.prepare(sql);
        st.bindAllStatic(params);
        while (st.step()) {
            ++rows;
            // Reads columns 0 to 8 and must follow the column list of stockMouvementsPeriodSql if
            // that changes. Each value is copied into a SqlValue, and adding up the text sizes
            // gives the copies a use.
            for (int i = 0; i < 9; ++i) {
                const SqlValue v = st.column(i);
                if (const auto* t = std::get_if<std::string>(&v)) bytes += t->size();
            }
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset. The
        // statement belongs to the connection and is asked for again on the next pass, so it is
        // released here, which also ends its read.
        st.reset();
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_AnalyticsRawMovementColumnsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

}  // namespace
}  // namespace tavrin::analytiques
