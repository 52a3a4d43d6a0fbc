/*
 * Registers the time-clock screen under the id "PointageScreen", with a factory that builds a new
 * parentless screen on the process-wide services at each call.
 */
#include "features/pointage/screens/pointage_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/pointage/screens/pointage_screen.h"

namespace tavrin::pointage {

void registerPointageScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "PointageScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new PointageScreen; },
                  .settingsModuleCode = "pointage"});
}

}  // namespace tavrin::pointage
