#include "features/comptabilite/screens/comptabilite_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/comptabilite/screens/plan_comptable_screen.h"

namespace tavrin::comptabilite {

void registerComptabiliteScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "PlanComptableScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new PlanComptableScreen; },
                  .settingsModuleCode = "comptabilite"});
}

}  // namespace tavrin::comptabilite
