/*
 * Adds one entry to the screen registry, pairing an identifier and a settings module code with a
 * factory that ignores the open action and builds a fresh screen.
 */
#include "features/catalogue/screens/catalogue_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/catalogue/screens/catalogue_screen.h"

namespace tavrin::catalogue {

void registerCatalogueScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "CatalogueScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new CatalogueScreen; },
                  .settingsModuleCode = kModuleCatalogue});
}

}  // namespace tavrin::catalogue
