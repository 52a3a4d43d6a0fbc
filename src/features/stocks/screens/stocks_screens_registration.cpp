#include "features/stocks/screens/stocks_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/entrepots_screen.h"

namespace tavrin::stocks {

void registerStocksScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "StockScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new StockScreen; },
                  .settingsModuleCode = "stocks"});
    registry.add({.screenId = "EntrepotsScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new EntrepotsScreen; },
                  .settingsModuleCode = "entrepot_emplacement"});
}

}  // namespace tavrin::stocks
