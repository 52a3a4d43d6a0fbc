// The Clients and Devis tab pages built on the main thread from a busy
// year's data map (4 750 ranked clients), each laid out at 1280 px, beside
// the Ventes page built from the same map in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"

namespace tavrin::analytiques {
namespace {

// Reuses an application that already exists in the process, since Qt allows only one. The platform
// variable is set before the constructor because QApplication reads it there, and a value already
// in the environment wins. argc and argv are static because QApplication keeps referring to them.
QApplication& acmBenchApp() {
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// The year's map, read once, and a screen that shows it.
AnalytiquesScreen& acmBenchScreen() {
    // Runs on the first call only. acmBenchBuild calls it ahead of its timing loop, so reading the
    // year and loading the screen stay out of the measured time.
    static std::unique_ptr<AnalytiquesScreen> screen = [] {
        acmBenchApp();
        auto& shop = kpiBenchShop();
        AnalyticsKpiService kpis(*shop.service);
        // The map is copied into the fetch closure below, so the screen needs neither the local
        // service nor a second read of the shop.
        const AnalyticsData data = dataFromIndicateurs(kpis.getIndicateursForPeriod(shop.debut, shop.fin),
                                                       kpis.getStockIndicateursForPeriod(shop.debut, shop.fin));
        AnalytiquesScreen::Options o;
        o.fetch = [data](const DateTime&, const DateTime&) { return data; };
        o.currentUser = [] { return std::optional(users::User{.id = "u", .isAdmin = true}); };
        auto s = std::make_unique<AnalytiquesScreen>(std::move(o));
        s->resize(1280, 800);
        s->show();
        while (s->isLoading() || s->data().filledKeys() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return s;
    }();
    return *screen;
}

// Times building, resizing and laying out one page, and also its destruction, as the unique_ptr
// dies inside the loop.
void acmBenchBuild(benchmark::State& state, TabScaffold* (*build)(const AnalytiquesScreen&)) {
    AnalytiquesScreen& screen = acmBenchScreen();
    for (auto _ : state) {
        std::unique_ptr<TabScaffold> page(build(screen));
        page->resize(1280, 700);
        // Forces the body to take its laid-out size; reading the height afterwards keeps the
        // result in use.
        page->body()->adjustSize();
        benchmark::DoNotOptimize(page->body()->height());
    }
    state.SetLabel(std::to_string(orEmpty(screen.data().topClients).size()) + " clients classés");
}

// The initializer registers the three runs during static initialization, before main starts. The
// Ventes page goes through the same function, so its time compares directly with the other two.
[[maybe_unused]] const bool acmBenchRegistered = [] {
    benchmark::RegisterBenchmark("BM_AnalyticsTabBuild/Clients",
                                 [](benchmark::State& s) { acmBenchBuild(s, &buildClientsTab); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AnalyticsTabBuild/Devis",
                                 [](benchmark::State& s) { acmBenchBuild(s, &buildDevisTab); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AnalyticsTabBuild/Ventes_baseline",
                                 [](benchmark::State& s) { acmBenchBuild(s, &buildVentesTab); })
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace tavrin::analytiques

