#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::users {

// "UsersManagementScreen", the users module's screen in the shells.
void registerUsersScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::users
