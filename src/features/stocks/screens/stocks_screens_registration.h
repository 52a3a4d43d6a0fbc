#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::stocks {

// The stock module's screens the shells open.
void registerStocksScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::stocks
