/*
 * Gives the accounting screens their two ways of being opened. The home screen's shared openers
 * receive functions that build the five pages it leads to, while the registry receives factories
 * for the home screen and the chart of accounts, which can thus be opened by either route. Nothing
 * is built here: a new widget is made at each call.
 */
#include "features/comptabilite/screens/comptabilite_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/screens/bilan_screen.h"
#include "features/comptabilite/screens/comptabilite_home_screen.h"
#include "features/comptabilite/screens/grand_livre_screen.h"
#include "features/comptabilite/screens/plan_comptable_screen.h"
#include "features/comptabilite/screens/saisie_ecriture_screen.h"

namespace tavrin::comptabilite {

void registerComptabiliteScreens(ModuleScreenRegistry& registry) {
    // This is a reference to state shared by every home screen, so a later assignment to a slot
    // replaces the one made here.
    auto& o = ComptabiliteHomeScreen::openers();
    o.planComptable = []() -> QWidget* { return new PlanComptableScreen; };
    o.saisie = []() -> QWidget* { return new SaisieEcritureScreen; };
    o.balance = []() -> QWidget* { return new BalanceScreen; };
    o.grandLivre = []() -> QWidget* { return new GrandLivreScreen; };
    o.bilan = []() -> QWidget* { return new BilanScreen; };
    registry.add({.screenId = "ComptabiliteHomeScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ComptabiliteHomeScreen; },
                  .settingsModuleCode = "comptabilite"});
    registry.add({.screenId = "PlanComptableScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new PlanComptableScreen; },
                  .settingsModuleCode = "comptabilite"});
}

}  // namespace tavrin::comptabilite
