/*
 * Connects the analytics screen to the rest of the application and turns a tab's plain description
 * of a detail view into widgets. Registration runs the tab and stock page installers, fills the
 * shared hook tables, then adds the screen to the registry. When a hook fires, the screen is
 * reduced to a DetailContext, the described sections become widgets in the same order, and a
 * chart, card or full detail page is opened with them. The hooks are reached through accessor
 * functions, so the tabs call them without depending on the functions here.
 */
#include "features/analytiques/screens/analytiques_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_dialogs.h"
#include "features/analytiques/screens/parts/analytiques_export_mixin.h"
#include "features/analytiques/screens/parts/analytiques_stock_pages.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_fournisseurs_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_crm_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

namespace {

// The detail page's sections from a tab's description of them: fixed rows
// stay as they were at the tap, sales and sessions load for the page's period.
std::vector<QWidget*> anrSections(const DetailContext& ctx, const std::vector<DetailSection>& sections) {
    // Can end up shorter than the input, since a widget section that yields nothing is skipped.
    std::vector<QWidget*> out;
    for (const DetailSection& s : sections) {
        switch (s.kind) {
        case DetailSection::Kind::staticTable:
            out.push_back(new StaticDetailTable(s.title, tableColumns(s.columns), s.rows, s.color));
            break;
        case DetailSection::Kind::ventesTable: {
            // The loader can run after this function has returned, so it captures its own copies
            // and keeps no reference to ctx or to the section.
            auto loaders = ctx.loaders;
            const bool annulations = s.annulationsOnly;
            const std::optional<std::string> agent = s.agent;
            out.push_back(new AsyncDetailTable({.loader =
                                                    [loaders, annulations, agent](const DateTime& a, const DateTime& b) {
                                                        if (!loaders) return AnalytiquesRows{};
                                                        // With an agent set, the cell at index 3 is dropped:
                                                        // a six-cell row becomes five and the old index 4
                                                        // moves to 3. Rows of three cells or fewer stay
                                                        // whole. The column list is passed on unchanged, so
                                                        // a section with an agent must already describe its
                                                        // columns without the seller.
                                                        auto rows = loaders->loadVentesRows(a, b, agent, annulations);
                                                        // One seller's sales need no seller cell.
                                                        if (agent)
                                                            for (auto& r : rows)
                                                                if (r.size() > 3) r.erase(r.begin() + 3);
                                                        return rows;
                                                    },
                                                .title = s.title,
                                                .columns = tableColumns(s.columns),
                                                .color = s.color}));
            break;
        }
        case DetailSection::Kind::sessionsTable: {
            // Captured as a bare pointer, so a service supplied by the context must outlive the
            // table; without one the shared instance is used.
            const AnalyticsKpiService* kpi = ctx.kpi ? ctx.kpi : &AnalyticsKpiService::instance();
            out.push_back(new AsyncDetailTable(
                {.loader = [kpi](const DateTime& a, const DateTime& b) { return loadSessionsRows(*kpi, a, b); },
                 .title = s.title,
                 .columns = tableColumns(s.columns),
                 .color = s.color}));
            break;
        }
        case DetailSection::Kind::widget:
            // Both an unset maker and a maker that returns null leave the section out.
            if (s.make)
                if (QWidget* w = s.make()) out.push_back(w);
            break;
        }
    }
    return out;
}

void anrOpen(const AnalytiquesScreen& screen, const ChartDetail& detail) {
    const DetailContext ctx = detailContextOf(screen);
    std::vector<QWidget*> sections = anrSections(ctx, detail.sections);
    // The widget decides the route, not the maker: a maker that returns null falls through to the
    // card view, which also takes the icon.
    QWidget* chart = detail.chart ? detail.chart() : nullptr;
    if (chart)
        showChartDetail(ctx, detail.accent, chart, std::move(sections), detail.title);
    else
        showCardDetail(ctx, detail.accent, detail.icon, std::move(sections), detail.title);
}

// A page's own detail: under its title the subtitle it gives, else the period.
void anrOpenPage(const AnalytiquesScreen& screen, const ChartDetail& detail) {
    // Only tests whether a chart maker is set, without calling it. A detail with a chart therefore
    // goes through anrOpen even when it has a subtitle, and that subtitle is not used.
    if (detail.chart || detail.subtitle.isEmpty()) return anrOpen(screen, detail);
    const DetailContext ctx = detailContextOf(screen);
    AnalyticsDetailPage::open(ctx.from, {.title = detail.title,
                                         .subtitle = detail.subtitle,
                                         .color = detail.accent,
                                         .icon = detail.icon.empty() ? std::nullopt : std::optional(detail.icon),
                                         .sections = anrSections(ctx, detail.sections),
                                         .debut = ctx.debut,
                                         .fin = ctx.fin});
}

}  // namespace

void registerAnalytiquesScreens(ModuleScreenRegistry& registry) {
    installAnalyticsStockPages();
    // Set after the stock pages are installed, so this assignment is the one that stands.
    analyticsStockPagesHooks().openAllArticles = [](const DetailContext& ctx) { openAllArticlesPage(ctx); };
    installAnalyticsVentesTabs();
    installAnalyticsRhTabs();
    installAnalyticsFournisseursTabs();
    installAnalyticsCrmTabs();
    installAnalyticsClientsTabs();
    analyticsTabHooks().showKpiDetail = [](const AnalytiquesScreen& screen, const KpiData& tile) {
        showKpiDetail(detailContextOf(screen), tile);
    };
    // Chart and card share one function because anrOpen picks the view from the detail itself.
    analyticsTabHooks().showChartDetail = &anrOpen;
    analyticsTabHooks().showCardDetail = &anrOpen;
    analyticsTabHooks().showDetailPage = &anrOpenPage;
    // The factory builds a new screen on each call and returns whatever the export wrapper gives
    // back, not the bare screen.
    registry.add({.screenId = "AnalytiquesScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return withAnalyticsExport(new AnalytiquesScreen); },
                  .settingsModuleCode = "analytiques"});
}

}  // namespace tavrin::analytiques
