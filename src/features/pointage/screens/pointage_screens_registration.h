#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::pointage {

// The time-clock screen, for the shells' time-clock entries.
void registerPointageScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::pointage
