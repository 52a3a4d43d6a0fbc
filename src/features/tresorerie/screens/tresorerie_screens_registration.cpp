/*
 * Fills the dashboard's shared openers with factories for the cash-in, cash-out and reconciliation
 * pages, then adds the dashboard itself to the module registry. Each factory builds a new widget
 * without a parent, so whoever calls it has to take charge of its lifetime.
 */
#include "features/tresorerie/screens/tresorerie_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/screens/rapprochement_screen.h"
#include "features/tresorerie/screens/tresorerie_screen.h"

namespace tavrin::tresorerie {

void registerTresorerieScreens(ModuleScreenRegistry& registry) {
    // The dashboard's speed dial opens the three payment pages.
    auto& openers = TresorerieScreen::openers();
    openers.encaissement = [] { return static_cast<QWidget*>(new EncaissementScreen); };
    openers.decaissement = [] { return static_cast<QWidget*>(new DecaissementScreen); };
    openers.rapprochement = [] { return static_cast<QWidget*>(new RapprochementScreen); };
    // The factory ignores the action that opened the module.
    registry.add({.screenId = "TresorerieScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new TresorerieScreen; },
                  .settingsModuleCode = "tresorerie"});
}

}  // namespace tavrin::tresorerie
