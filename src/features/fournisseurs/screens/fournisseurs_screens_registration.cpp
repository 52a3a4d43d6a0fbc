/*
 * Registers a factory under the screen's id; it ignores the opening action and builds a new screen
 * at each call, handing it over to the caller.
 */
#include "features/fournisseurs/screens/fournisseurs_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"

namespace tavrin::fournisseurs {

void registerFournisseursScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "FournisseursScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new FournisseursScreen; },
                  .settingsModuleCode = "fournisseurs"});
}

}  // namespace tavrin::fournisseurs
