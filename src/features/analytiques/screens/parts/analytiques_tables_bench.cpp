// "Transactions de la période" over a busy year's file (a server machine's,
// 200 000 sales, written with synchronous=FULL): the time from opening the
// detail page that holds it to its first rows on screen, beside the bare
// read of the same sales in the same run.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QTableView>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "bench_kit.h"

namespace tavrin::analytiques {
namespace {

void BM_AnalyticsTransactionsOfAYear(benchmark::State& state) {
    banc::applicationBanc();
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    auto loaders = std::make_shared<AnalytiquesLoaders>(kpis, *shop.service);
    std::size_t rows = 0;
    for (auto _ : state) {
        auto* table = new AsyncDetailTable(
            {.loader = [loaders](const DateTime& a, const DateTime& b) { return loaders->loadVentesRows(a, b); },
             .title = QString::fromUtf8("Transactions de la période"),
             .columns = {{"Date", 2}, {QString::fromUtf8("Référence"), 3}, {"Client", 3}, {"Vendeur", 2},
                         {"Montant", 2, Qt::AlignRight}, {"Statut", 2}},
             .color = Qt::blue});
        auto* page = new AnalyticsDetailPage({.title = QString::fromUtf8("Évolution du CA"), .color = Qt::blue,
                                              .sections = {table}, .debut = shop.debut, .fin = shop.fin});
        page->resize(1280, 800);
        page->show();
        // Shown once the table's view has painted its first rows.
        while (!table->view() || !table->view()->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QCoreApplication::processEvents();
        rows = static_cast<std::size_t>(table->view()->model()->rowCount());
        state.PauseTiming();
        delete page;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(rows) + " lignes");
}
BENCHMARK(BM_AnalyticsTransactionsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The baseline: the year's sales read alone, as the table's loader reads them.
void BM_AnalyticsTransactionsOfAYearReadOnly(benchmark::State& state) {
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    for (auto _ : state) benchmark::DoNotOptimize(kpis.ventesPeriod(shop.debut, shop.fin));
}
BENCHMARK(BM_AnalyticsTransactionsOfAYearReadOnly)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

}  // namespace
}  // namespace tavrin::analytiques
