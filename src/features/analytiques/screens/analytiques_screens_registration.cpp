#include "features/analytiques/screens/analytiques_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

namespace {

std::vector<TableCol> anrColumns(const std::vector<DetailColumn>& columns) {
    std::vector<TableCol> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back({.label = c.label, .flex = c.flex, .align = c.alignRight ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}

// The detail page's sections from a tab's description of them: fixed rows
// stay as they were at the tap, sales and sessions load for the page's period.
std::vector<QWidget*> anrSections(const DetailContext& ctx, const std::vector<DetailSection>& sections) {
    std::vector<QWidget*> out;
    for (const DetailSection& s : sections) {
        switch (s.kind) {
        case DetailSection::Kind::staticTable:
            out.push_back(new StaticDetailTable(s.title, anrColumns(s.columns), s.rows, s.color));
            break;
        case DetailSection::Kind::ventesTable: {
            auto loaders = ctx.loaders;
            const bool annulations = s.annulationsOnly;
            out.push_back(new AsyncDetailTable({.loader =
                                                    [loaders, annulations](const DateTime& a, const DateTime& b) {
                                                        return loaders ? loaders->loadVentesRows(a, b, std::nullopt,
                                                                                                 annulations)
                                                                       : AnalytiquesRows{};
                                                    },
                                                .title = s.title,
                                                .columns = anrColumns(s.columns),
                                                .color = s.color}));
            break;
        }
        case DetailSection::Kind::sessionsTable: {
            const AnalyticsKpiService* kpi = ctx.kpi ? ctx.kpi : &AnalyticsKpiService::instance();
            out.push_back(new AsyncDetailTable(
                {.loader = [kpi](const DateTime& a, const DateTime& b) { return loadSessionsRows(*kpi, a, b); },
                 .title = s.title,
                 .columns = anrColumns(s.columns),
                 .color = s.color}));
            break;
        }
        case DetailSection::Kind::widget:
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
    QWidget* chart = detail.chart ? detail.chart() : nullptr;
    if (chart)
        showChartDetail(ctx, detail.accent, chart, std::move(sections), detail.title);
    else
        showCardDetail(ctx, detail.accent, detail.icon, std::move(sections), detail.title);
}

}  // namespace

void registerAnalytiquesScreens(ModuleScreenRegistry& registry) {
    installAnalyticsStockTabs();
    // A tile without a page of its own opens the shared tile detail; the
    // tabs' own pages and dialogs come with the detail pages still to build.
    analyticsStockTabHooks().open = [](const AnalytiquesScreen& screen, const AnalyticsTapRequest& request) {
        if (request.route == QStringLiteral("showKpiDetail")) showKpiDetail(detailContextOf(screen), request.tile);
    };
    installAnalyticsVentesTabs();
    installAnalyticsRhTabs();
    installAnalyticsClientsTabs();
    analyticsTabHooks().showKpiDetail = [](const AnalytiquesScreen& screen, const KpiData& tile) {
        showKpiDetail(detailContextOf(screen), tile);
    };
    analyticsTabHooks().showChartDetail = &anrOpen;
    analyticsTabHooks().showCardDetail = &anrOpen;
    analyticsTabHooks().showDetailPage = &anrOpen;
    registry.add({.screenId = "AnalytiquesScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new AnalytiquesScreen; },
                  .settingsModuleCode = "analytiques"});
}

}  // namespace tavrin::analytiques
