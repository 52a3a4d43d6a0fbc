/*
 * Registers a factory that ignores its action argument and builds a new AchatScreen on each call,
 * and assigns a static hook so the requisition detail screen reaches the order print through a
 * callback.
 */
#include "features/achats/screens/achats_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/achats/screens/achat_screen.h"
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"

namespace tavrin::achats {

void registerAchatsScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "AchatScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new AchatScreen; },
                  .settingsModuleCode = "achat"});
    expression_besoin::ExpressionBesoinDetailScreen::imprimerBcHook() =
        [](QWidget* context, const expression_besoin::BonCommandeInfo& bc) { AchatScreen::imprimerBc(context, bc); };
}

}  // namespace tavrin::achats
