/*
 * Adds one registry entry for the users module: a screen id, a settings module code and a factory
 * that builds a new screen on each call, whatever action it receives.
 */
#include "features/users/screens/users_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/users/screens/users_management_screen.h"

namespace tavrin::users {

void registerUsersScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "UsersManagementScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new UsersManagementScreen; },
                  .settingsModuleCode = "utilisateurs"});
}

}  // namespace tavrin::users
