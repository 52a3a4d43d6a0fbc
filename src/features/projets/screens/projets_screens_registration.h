#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::projets {

// Sets the projects list's openers for the form, the teams and the status
// columns, and registers "ProjetsScreen" for the shells.
void registerProjetsScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::projets
