/*
 * Ties screen names to the code that builds them: the module's home goes into the shells'
 * registry, the hub's secondary pages into the facturation page table. Each page factory receives
 * the hub's services, so pages opened from it work on the same data. The call also installs the
 * process-wide opener that quotes use.
 */
#include "features/facturation/screens/facturation_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/devis/screens/devis_list_screen.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/facturation/screens/echeancier_screen.h"
#include "features/facturation/screens/avoirs_list_screen.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/screens/reglements_list_screen.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::facturation {

void registerFacturationScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "FacturationScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new FacturationScreen; },
                  .settingsModuleCode = kModuleFacturationDevis});
    registerFacturationPage("DevisListScreen", [](const FacturationScreenServices& s) -> QWidget* {
        // The quote screens have their own services struct, so the shared pointers are copied
        // field by field; tresorerie is not passed on.
        return new devis::DevisListScreen(devis::DevisScreenServices{
            .database = s.database, .facturation = s.facturation, .users = s.users, .refreshCounter = s.refreshCounter});
    });
    // A converted quote's sheet opens its invoice's sheet.
    devis::setFactureOpener([](QWidget* parent, const std::string& factureId) {
        // No services reach this callback, so the sheet is built with an empty struct and works on
        // the process-wide instances.
        openPage(parent, new FactureDetailScreen(FacturationScreenServices{}, factureId));
    });
    registerFacturationPage("EcheancierScreen", [](const FacturationScreenServices& s) -> QWidget* { return new EcheancierScreen(s); });
    registerFacturationPage("AvoirsListScreen", [](const FacturationScreenServices& s) -> QWidget* { return new AvoirsListScreen(s); });
    registerFacturationPage("ReglementsListScreen", [](const FacturationScreenServices& s) -> QWidget* { return new ReglementsListScreen(s); });
}

}  // namespace tavrin::facturation
