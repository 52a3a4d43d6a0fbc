#include "features/analytiques/screens/analytiques_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

void registerAnalytiquesScreens(ModuleScreenRegistry& registry) {
    installAnalyticsStockTabs();
    // A tile without a page of its own opens the shared tile detail; the
    // tabs' own pages and dialogs come with the detail pages still to build.
    analyticsStockTabHooks().open = [](const AnalytiquesScreen& screen, const AnalyticsTapRequest& request) {
        if (request.route == QStringLiteral("showKpiDetail")) showKpiDetail(detailContextOf(screen), request.tile);
    };
    installAnalyticsVentesTabs();
    installAnalyticsRhTabs();
    analyticsTabHooks().showKpiDetail = [](const AnalytiquesScreen& screen, const KpiData& tile) {
        showKpiDetail(detailContextOf(screen), tile);
    };
    registry.add({.screenId = "AnalytiquesScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new AnalytiquesScreen; },
                  .settingsModuleCode = "analytiques"});
}

}  // namespace tavrin::analytiques
