#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::personnel {

// The staff directory, for the shells' staff entries.
void registerPersonnelScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::personnel
