// The four pages the CRM and Conversions tabs open, each built on the main
// thread from the data map of the busy year, beside a bare detail page of
// one small table in the same run (the tabs themselves are measured with the
// other tabs).
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>

#include <memory>

#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_crm_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "platform/clock.h"
#include "bench_kit.h"

namespace tavrin::analytiques {
namespace {

// The year's map, read once, and a screen holding it.
struct AcbYear {
    // The constructor's fetch callback gets its own copy of this map, so the screen's load answers
    // from memory.
    AnalyticsData data;
    std::unique_ptr<AnalytiquesScreen> screen;
    std::unique_ptr<PageStack> stack;  // never shown: a pushed page loads nothing
    // The page at the bottom of the stack. context() puts it in place of the screen as the origin
    // of every page opened here.
    QWidget* first = nullptr;

    // The steps depend on one another: Qt needs the application before any widget, the clock is
    // pinned before shop and screen are made, and the data must be read before the fetch callback
    // copies it.
    AcbYear() {
        banc::applicationBanc();
        Clock::setInstance(std::make_shared<ManualClock>(DateTime::local(2025, 6, 15, 10)));
        auto& shop = kpiBenchShop();
        AnalyticsKpiService kpis(*shop.service);
        data = dataFromIndicateurs(kpis.getIndicateursForPeriod(shop.debut, shop.fin),
                                   kpis.getStockIndicateursForPeriod(shop.debut, shop.fin));
        AnalytiquesScreen::Options o;
        // Both dates are ignored, so whatever range the chosen period asks for, the screen
        // receives the same year.
        o.fetch = [d = data](const DateTime&, const DateTime&) { return d; };
        o.currentUser = [] { return std::optional(users::User{.id = "u", .isAdmin = true}); };
        screen = std::make_unique<AnalytiquesScreen>(std::move(o));
        // Loading ends through the event loop, so events are pumped until it is over. Without that
        // wait the figures could be taken from a screen that has no data yet.
        screen->choosePeriod(PeriodType::annee);
        while (screen->isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        first = new QWidget;
        stack = std::make_unique<PageStack>(first);
    }
    // Starts from the screen's own context and swaps only the origin, so pages land on the bench's
    // stack.
    DetailContext context() {
        DetailContext ctx = detailContextOf(*screen);
        ctx.from = first;
        return ctx;
    }
};

// Built at the first call and shared by all cases. The benchmark calls it ahead of its loop, which
// keeps the set-up out of the timings.
AcbYear& acbYear() {
    static AcbYear year;
    return year;
}

// Each turn times a whole life of a page: building it, letting it go and running its deferred
// deletion. The figures and the context are worked out before the loop and aren't measured.
void BM_AnalyticsCrmPagesBuild(benchmark::State& state) {
    AcbYear& y = acbYear();
    const AnalytiquesScreen& s = *y.screen;
    const DetailContext ctx = y.context();
    const CrmFigures crm = crmFigures(s.data());
    const ConversionFigures conv = conversionFigures(s.data());
    // The agent with the most prospects, or a dash when there is none, so that the page can still
    // be opened.
    const std::string agent = crmAgentsRanked(crm).empty() ? std::string("—") : crmAgentsRanked(crm)[0].first;
    // Indexed by the benchmark argument, so the order must match the cases of the switch below.
    static const char* names[] = {"Ventes (témoin)", "CRM",           "Conversions",         "Agent CRM",
                                  "Analyse Conversions", "Conversion Devis", "Conversion Prospect",
                                  "Page témoin (une table de 2 lignes)"};
    for (auto _ : state) {
        QWidget* built = nullptr;
        switch (state.range(0)) {
            case 0: built = buildVentesTab(s); break;
            case 1: built = buildCRMTab(s); break;
            case 2: built = buildConversionsTab(s); break;
            case 3: built = openProspectsByAgent(ctx, crm, agent); break;
            case 4: built = openConversionsDetail(ctx, conv.devis, conv.prospect, conv.fidelite, conv.tickets); break;
            case 5: built = openConversionDevisDetail(ctx, conv); break;
            case 6: built = openConversionProspectDetail(ctx, conv); break;
            case 7:
                // The reference page: two fixed rows and no loader, which leaves mostly the cost
                // of opening a page.
                built = AnalyticsDetailPage::open(
                    ctx.from, {.title = QStringLiteral("Témoin"),
                               .subtitle = QStringLiteral("Une table"),
                               .color = colors::red,
                               .icon = std::string("person_add_rounded"),
                               .sectionsBuilder =
                                   [](const DateTime&, const DateTime&) {
                                       return std::vector<QWidget*>{new StaticDetailTable(
                                           QStringLiteral("Table"), {{QStringLiteral("A"), 4}, {QStringLiteral("B"), 3}},
                                           {{"a", "1"}, {"b", "2"}}, colors::red)};
                                   },
                               .debut = ctx.debut,
                               .fin = ctx.fin});
                break;
        }
        // Arguments from 3 up open a page on the stack, while 0 to 2 return a loose tab that
        // belongs to this loop.
        if (state.range(0) >= 3)
            y.stack->pop();  // the stack deletes the page it lets go
        else
            delete built;
        // Deletions asked for with deleteLater wait for the event loop, which doesn't run here.
        // Delivering them each turn stops old pages from piling up and slowing later turns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(crm.prospects) + " prospects, " +
                   std::to_string(crm.agents.size()) + " agents");
}
// Only arguments 3 to 7 are registered, the four pages and the reference.
BENCHMARK(BM_AnalyticsCrmPagesBuild)->DenseRange(3, 7)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20))->UseRealTime();

}  // namespace
}  // namespace tavrin::analytiques
