#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::parametres {

// Registers the settings screen ("ParametresScreen") with the shell.
void registerParametresScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::parametres
