#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::ventes::pos {

// "PosScreen", the counter, in the shells; it reads Esc itself.
void registerPosScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::ventes::pos
