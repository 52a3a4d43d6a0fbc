// The analytics screen over a busy year's file (a server machine's, written
// with synchronous=FULL): the 64-key load from the refresh to the visible
// page (the summary) shown with the new map, beside the two service reads
// alone in the same run; the longest stall of the main loop while that load
// runs and the user switches tabs and toggles the filters, then opens the
// year's transactions and scrolls through them; and each tab page built on
// the main thread.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPixmap>
#include <QStackedWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/analytiques_screens_registration.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "platform/clock.h"
#include "bench_kit.h"

namespace tavrin::analytiques {
namespace {

// The bench application under the application's theme and style sheet, as every page is styled under them.
QApplication& anBenchApp() {
    static QApplication& app = banc::applicationBanc();
    static const bool themed = [] {
        AppTheme::apply(app);
        return true;
    }();
    (void)themed;
    return app;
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

// The tab pages as the application installs them.
void anBenchTabs() {
    static const bool set = [] {
        ModuleScreenRegistry registry;
        registerAnalytiquesScreens(registry);
        return true;
    }();
    (void)set;
}

// Waits as the application's loop waits: asleep until an event comes. A
// loop spinning on processEvents took one of the run's cores from the
// load's readers.
void anBenchWait(AnalytiquesScreen& screen) {
    while (screen.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The argument: the years the file holds (the year read is the middle one).
void BM_AnalyticsLoadYear(benchmark::State& state) {
    anBenchApp();
    anBenchClock();
    anBenchTabs();
    auto& shop = state.range(0) == 1 ? kpiBenchShop() : kpiBenchShopThreeYears();
    AnalyticsKpiService kpis(*shop.service);
    banc::AttenteDesEcrans attente;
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
    state.SetLabel("64 clés, " + std::to_string(screen.data().stats.value_or(StatsGlobal{}).nbVentes) + " ventes payées, " +
                   std::to_string(state.range(0)) + " an(s) dans le fichier");
}
BENCHMARK(BM_AnalyticsLoadYear)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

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
BENCHMARK(BM_AnalyticsLoadYearServiceOnly)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

void BM_AnalyticsUiStall(benchmark::State& state) {
    anBenchApp();
    anBenchClock();
    anBenchTabs();
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    auto loaders = std::make_shared<AnalytiquesLoaders>(kpis, *shop.service);
    banc::AttenteDesEcrans attente;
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
BENCHMARK(BM_AnalyticsUiStall)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3))->UseManualTime();

// One tab page built as the screen builds it when the tab is shown: made,
// polished and laid out at the screen's size, from the year's map, beside the
// same page built from the empty map in the same run (the bare page's cost).
// Its first paint is the "paint_ms" counter beside it.
// Arguments: the tab position, then 1 for the year's map or 0 for the empty one.
void BM_AnalyticsTabBuild(benchmark::State& state) {
    anBenchApp();
    anBenchClock();
    anBenchTabs();
    const int tab = static_cast<int>(state.range(0));
    const bool year = state.range(1) != 0;
    const auto& builder = AnalytiquesScreen::tabBuilders()[static_cast<std::size_t>(tab)];
    if (!builder) {
        state.SkipWithError("page non installée");
        return;
    }
    std::unique_ptr<AnalyticsKpiService> kpis;
    AnalytiquesScreen::Options options{.currentUser = [] {
        return std::optional(users::User{.id = "u", .isAdmin = true});
    }};
    if (year) {
        kpis = std::make_unique<AnalyticsKpiService>(*kpiBenchShop().service);
        options.service = kpis.get();
    } else {
        options.fetch = [](const DateTime&, const DateTime&) { return AnalyticsData{}; };
    }
    banc::AttenteDesEcrans attente;
    AnalytiquesScreen screen(std::move(options));
    screen.resize(1280, 800);
    screen.show();
    screen.choosePeriod(PeriodType::annee);
    anBenchWait(screen);
    const QSize size = screen.body()->size();
    double paintTotal = 0;
    bool footShot = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TabScaffold* page = builder(screen);
        page->resize(size);
        page->ensurePolished();
        if (QLayout* l = page->body()->layout()) l->activate();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        clock.restart();
        QPixmap shown = page->grab();
        benchmark::DoNotOptimize(shown);
        // For a look by eye: the page as built, when TAVRIN_SCREENSHOT_DIR names a folder.
        if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty() && paintTotal == 0)
            shown.save(dir + QStringLiteral("/tab%1%2.png").arg(tab).arg(year ? "" : "-vide"));
        paintTotal += clock.nsecsElapsed() / 1e6;
        // And the page's foot, shown and scrolled to the bottom, so that what is made on first view is in it.
        if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty() && !footShot) {
            footShot = true;
            page->show();
            QCoreApplication::processEvents();
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            page->grab().save(dir + QStringLiteral("/tab%1%2-bas.png").arg(tab).arg(year ? "" : "-vide"));
        }
        delete page;
    }
    state.counters["paint_ms"] = paintTotal / static_cast<double>(state.iterations());
    state.SetLabel(analyticsTabs()[static_cast<std::size_t>(tab)].label.toStdString() +
                   (year ? " · année" : " · carte vide"));
}
BENCHMARK(BM_AnalyticsTabBuild)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kAnalyticsTabCount - 1, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(10))
    ->UseManualTime();

}  // namespace
}  // namespace tavrin::analytiques
