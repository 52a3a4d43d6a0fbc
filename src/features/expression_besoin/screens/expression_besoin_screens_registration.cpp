/*
 * Registers the requisition list under its screen id and settings module; the factory makes a new
 * list without a parent at each call, and the opening action is not used.
 */
#include "features/expression_besoin/screens/expression_besoin_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/expression_besoin/screens/expression_besoin_list_screen.h"

namespace tavrin::expression_besoin {

void registerExpressionBesoinScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "ExpressionBesoinListScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ExpressionBesoinListScreen; },
                  .settingsModuleCode = "expression_besoin"});
}

}  // namespace tavrin::expression_besoin
