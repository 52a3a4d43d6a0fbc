/*
 * Fills the opener hooks of the stock screen and adds two entries to the module registry. No page
 * is built while this runs: each lambda creates its widget when it is called. It has to run before
 * the stock screen uses its hooks.
 */
#include "features/stocks/screens/stocks_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/demandes_destockage_screen.h"
#include "features/stocks/screens/entrepots_screen.h"
#include "features/stocks/screens/historique_mouvements_screen.h"
#include "features/stocks/screens/stock_article_detail_screen.h"
#include "features/stocks/screens/receptions_en_attente_screen.h"
#include "features/stocks/screens/transfert_stock_screen.h"

namespace tavrin::stocks {

// The hooks are reached through a static function and held by reference, so what is assigned here
// is seen by each StockScreen. The openers and factories return a widget without a parent, which
// leaves its ownership to the caller.
void registerStocksScreens(ModuleScreenRegistry& registry) {
    auto& openers = StockScreen::openers();
    openers.receptions = []() -> QWidget* { return new ReceptionsEnAttenteScreen; };
    openers.livraisons = []() -> QWidget* { return new DemandesDestockageScreen; };
    openers.historique = []() -> QWidget* { return new HistoriqueMouvementsScreen; };
    openers.transfert = []() -> QWidget* { return new TransfertStockScreen; };
    openers.articleFile = [](const catalogue::Article& a) -> QWidget* { return new StockArticleDetailScreen(a); };
    registry.add({.screenId = "StockScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new StockScreen; },
                  .settingsModuleCode = "stocks"});
    registry.add({.screenId = "EntrepotsScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new EntrepotsScreen; },
                  .settingsModuleCode = "entrepot_emplacement"});
}

}  // namespace tavrin::stocks
