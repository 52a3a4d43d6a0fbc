#include "features/analytiques/screens/analytiques_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

void registerAnalytiquesScreens(ModuleScreenRegistry& registry) {
    installAnalyticsVentesTabs();
    installAnalyticsRhTabs();
    registry.add({.screenId = "AnalytiquesScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new AnalytiquesScreen; },
                  .settingsModuleCode = "analytiques"});
}

}  // namespace tavrin::analytiques
