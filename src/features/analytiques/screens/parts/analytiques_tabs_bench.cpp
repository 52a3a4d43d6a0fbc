// Building one analytics page on the main thread from the busy year's data
// map (what a tab switch or a reload costs the user), beside the same page
// built from the empty map in the same run: the cost of the year's figures
// over that of the bare page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>

#include <memory>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "platform/clock.h"

namespace tavrin::analytiques {
namespace {

void atbBenchApp() {
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// The screens the pages are built from: the shop's year (2025, read in its
// middle) and the empty map, each loaded once.
AnalytiquesScreen& atbBenchScreen(bool year) {
    static AnalyticsKpiService* kpis = nullptr;
    // Kept to the end of the process: the shop goes first at exit.
    static AnalytiquesScreen* screens[2] = {};
    auto& s = screens[year ? 1 : 0];
    if (s) return *s;
    atbBenchApp();
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::local(2025, 6, 15, 10)));
    installAnalyticsVentesTabs();
    installAnalyticsRhTabs();
    AnalytiquesScreen::Options o{.currentUser = [] { return std::optional(users::User{.id = "u", .isAdmin = true}); }};
    if (year) {
        if (!kpis) kpis = new AnalyticsKpiService(*kpiBenchShop().service);
        o.service = kpis;
    } else {
        o.fetch = [](const DateTime&, const DateTime&) { return AnalyticsData{}; };
    }
    s = new AnalytiquesScreen(std::move(o));
    s->resize(1280, 800);
    s->choosePeriod(PeriodType::annee);
    while (s->isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *s;
}

// Arguments: the tab position, then 1 for the year's map or 0 for the empty one.
void BM_AnalyticsTabBuild(benchmark::State& state) {
    const int tab = int(state.range(0));
    const bool year = state.range(1) != 0;
    AnalytiquesScreen& screen = atbBenchScreen(year);
    const auto& build = AnalytiquesScreen::tabBuilders()[std::size_t(tab)];
    if (!build) {
        state.SkipWithError("no page at this position");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<TabScaffold> page(build(screen));
        page->resize(1240, 800);
        page->ensurePolished();
        if (QLayout* l = page->body()->layout()) l->activate();
        benchmark::DoNotOptimize(page.get());
    }
    state.SetLabel(analyticsTabs()[std::size_t(tab)].label.toStdString() + (year ? " · année" : " · carte vide"));
}
BENCHMARK(BM_AnalyticsTabBuild)
    ->ArgsProduct({{0, 1, 2, 8, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
}  // namespace tavrin::analytiques
