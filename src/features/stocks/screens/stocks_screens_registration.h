#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::stocks {

// The stock module's screens in the shells: "StockScreen" and "EntrepotsScreen"
// (warehouses and locations).
void registerStocksScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::stocks
