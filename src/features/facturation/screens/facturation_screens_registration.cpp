#include "features/facturation/screens/facturation_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::facturation {

void registerFacturationScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "FacturationScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new FacturationScreen; },
                  .settingsModuleCode = kModuleFacturationDevis});
}

}  // namespace tavrin::facturation
