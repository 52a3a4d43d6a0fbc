#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::expression_besoin {

// The requisition list in the shells ("ExpressionBesoinListScreen", settings
// module "expression_besoin"); the form and detail screens open from it.
void registerExpressionBesoinScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::expression_besoin
