/*
 * Adds two screen ids to the module screen registry, each with a factory that ignores the action
 * it receives and builds a new widget on every call; both entries share the settings module code
 * "personnel".
 */
#include "features/personnel/screens/personnel_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/personnel/screens/personnel_list_screen.h"
#include "features/personnel/screens/personnel_screen.h"

namespace tavrin::personnel {

void registerPersonnelScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "PersonnelScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new PersonnelScreen; },
                  .settingsModuleCode = "personnel"});
    registry.add({.screenId = "PersonnelHubScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new PersonnelHubScreen; },
                  .settingsModuleCode = "personnel"});
}

}  // namespace tavrin::personnel
