// The analytics screen over a busy year's file (a server machine's, written
// with synchronous=FULL): the 64-key load from the refresh to the visible
// page shown with the new map, beside the two service reads alone in the
// same run; and the longest stall of the main loop while that load runs and
// the user switches tabs and toggles the filters, then opens the year's
// transactions and scrolls through them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "platform/clock.h"

namespace tavrin::analytiques {
namespace {

QApplication& anBenchApp() {
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

AnalytiquesScreen::Options anBenchOptions(AnalyticsKpiService& kpis) {
    return {.service = &kpis, .currentUser = [] { return std::optional(users::User{.id = "u", .isAdmin = true}); }};
}

// The shop's year is 2025: the screen's "Cette année" is read in its middle.
void anBenchClock() {
    static const bool set = [] {
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::local(2025, 6, 15, 10)));
        return true;
    }();
    (void)set;
}

void anBenchWait(AnalytiquesScreen& screen) {
    while (screen.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_AnalyticsLoadYear(benchmark::State& state) {
    anBenchApp();
    anBenchClock();
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    AnalytiquesScreen screen(anBenchOptions(kpis));
    screen.resize(1280, 800);
    screen.show();
    screen.choosePeriod(PeriodType::annee);
    anBenchWait(screen);
    for (auto _ : state) {
        screen.refresh();
        anBenchWait(screen);
        benchmark::DoNotOptimize(screen.tabPage(screen.currentTab()));
    }
    state.SetLabel("64 clés, " + std::to_string(screen.data().stats.value_or(StatsGlobal{}).nbVentes) + " ventes payées");
}
BENCHMARK(BM_AnalyticsLoadYear)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The baseline: the two one-read operations alone, side by side, no screen.
void BM_AnalyticsLoadYearServiceOnly(benchmark::State& state) {
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    for (auto _ : state) {
        auto both = kpiWaitBoth<AnalyticsIndicateurs, AnalyticsStockIndicateurs>(
            [&] { return kpis.getIndicateursForPeriod(shop.debut, shop.fin); },
            [&] { return kpis.getStockIndicateursForPeriod(shop.debut, shop.fin); });
        benchmark::DoNotOptimize(both);
    }
}
BENCHMARK(BM_AnalyticsLoadYearServiceOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AnalyticsUiStall(benchmark::State& state) {
    anBenchApp();
    anBenchClock();
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    auto loaders = std::make_shared<AnalytiquesLoaders>(kpis, *shop.service);
    AnalytiquesScreen screen(anBenchOptions(kpis));
    screen.resize(1280, 800);
    screen.show();
    screen.choosePeriod(PeriodType::annee);
    anBenchWait(screen);
    double worst = 0, worstTabs = 0, worstTable = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        double longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        });
        clock.start();
        tick.start(1);
        screen.refresh();
        int step = 0;
        QElapsedTimer pace;
        pace.start();
        // While the load runs, and for a while after it: a tab every 20 ms,
        // the filter panel toggled every fourth step.
        while (screen.isLoading() || step < 2 * kAnalyticsTabCount) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (pace.elapsed() >= 20) {
                pace.restart();
                screen.selectTab(step % kAnalyticsTabCount);
                if (step % 4 == 0) screen.toggleFilters();
                ++step;
            }
        }
        const double longestTabs = longest;
        longest = 0;
        // Then the year's transactions: opened from the turnover chart's
        // page, loaded, and scrolled a page at a time, then closed.
        auto* table = new AsyncDetailTable(
            {.loader = [loaders](const DateTime& a, const DateTime& b) { return loaders->loadVentesRows(a, b); },
             .title = QString::fromUtf8("Transactions de la période"),
             .columns = {{"Date", 2}, {QString::fromUtf8("Référence"), 3}, {"Client", 3}, {"Vendeur", 2},
                         {"Montant", 2, Qt::AlignRight}, {"Statut", 2}},
             .color = Qt::blue});
        auto* page = new AnalyticsDetailPage({.title = QString::fromUtf8("Évolution du CA"), .color = Qt::blue,
                                              .sections = {table}, .debut = screen.debut(), .fin = screen.fin()});
        page->resize(1280, 800);
        page->show();
        int scrolls = 0;
        while (!table->view() || scrolls < 40) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (table->view() && pace.elapsed() >= 16) {
                pace.restart();
                QScrollBar* bar = table->view()->verticalScrollBar();
                bar->setValue(bar->value() + 25 * bar->pageStep());
                ++scrolls;
            }
        }
        delete page;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tick.stop();
        worstTable = std::max(worstTable, longest);
        worstTabs = std::max(worstTabs, longestTabs);
        longest = std::max(longest, longestTabs);
        worst = std::max(worst, longest);
        state.SetIterationTime(longest / 1000);
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["tabs_gap_ms"] = worstTabs;
    state.counters["transactions_gap_ms"] = worstTable;
}
BENCHMARK(BM_AnalyticsUiStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace tavrin::analytiques
