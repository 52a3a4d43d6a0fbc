// The Stock and Articles tabs and their detail pages, built on the main
// thread from the data map of a busy year (the shop of the indicator
// benchmarks, a server machine's file written with synchronous=FULL). Each
// tab beside the same tab over the empty map, each page beside the bare
// detail page with no section, in the same run. Only the build on the main
// thread is timed: the tables' loads run on workers and are waited for
// outside the timing.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QElapsedTimer>

#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_stock_pages.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "bench_kit.h"

namespace tavrin::analytiques {
namespace {

struct StbYear {
    std::unique_ptr<AnalyticsKpiService> kpis;
    AnalytiquesScreen* year = nullptr;   // "Cette année" of the shop
    AnalytiquesScreen* empty = nullptr;  // the empty map
    std::unique_ptr<PageStack> stack;
    std::unique_ptr<PageStack> emptyStack;
};

void stbWait(AnalytiquesScreen& screen) {
    while (screen.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

StbYear& stbYear() {
    static StbYear* y = [] {
        banc::applicationBanc();
        // The shop's year is 2025: the screen's "Cette année" is read in its middle.
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::local(2025, 6, 15, 10)));
        auto& shop = kpiBenchShop();
        auto* out = new StbYear;
        out->kpis = std::make_unique<AnalyticsKpiService>(*shop.service);
        setDetailServicesForTests(out->kpis.get(), shop.service.get());
        installAnalyticsStockPages();
        const auto admin = [] { return std::optional(users::User{.id = "u", .isAdmin = true}); };
        out->year = new AnalytiquesScreen({.service = out->kpis.get(), .currentUser = admin});
        out->stack = std::make_unique<PageStack>(out->year);
        out->stack->resize(1280, 800);
        out->stack->show();
        out->year->choosePeriod(PeriodType::annee);
        stbWait(*out->year);
        out->empty = new AnalytiquesScreen(
            {.fetch = [](const DateTime&, const DateTime&) { return AnalyticsData{}; }, .currentUser = admin});
        out->emptyStack = std::make_unique<PageStack>(out->empty);
        out->emptyStack->resize(1280, 800);
        out->emptyStack->show();
        stbWait(*out->empty);
        return out;
    }();
    return *y;
}

const char* const kStbRoutes[] = {
    "openRupturesDetail",     "openBasStockDetail",     "openApprovisDetail",     "openDestockDetail",
    "showMovementChartDetail", "showStockValueDetail",  "showSynthesisDetail",    "openArticlesParFamille",
    "openArticlesParCategorieCount", "openArticlesByCategorie", "openAllArticlesVendus", "showTurnoverDetail",
    "showStockAlertsDetail",  "bare",
};

// Argument: the index of the route; the last one is the bare page, the baseline.
void BM_AnalyticsStockPagesBuild(benchmark::State& state) {
    auto& y = stbYear();
    const std::string route = kStbRoutes[state.range(0)];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const DetailContext ctx = detailContextOf(*y.year);
        if (route == "bare")
            AnalyticsDetailPage::open(ctx.from, {.title = "Page", .color = Qt::blue, .debut = ctx.debut, .fin = ctx.fin});
        else
            openStockTabRequest(ctx, {.route = QString::fromStdString(route), .articles = orEmpty(ctx.data.topArticles)});
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        QCoreApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        y.stack->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetLabel(route);
}
BENCHMARK(BM_AnalyticsStockPagesBuild)
    ->DenseRange(0, int(std::size(kStbRoutes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(5))
    ->UseManualTime();

}  // namespace
}  // namespace tavrin::analytiques
