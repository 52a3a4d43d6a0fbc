#include "features/clients/screens/clients_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/clients/screens/client_screen.h"

namespace tavrin::clients {

void registerClientsScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "ClientScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ClientScreen; },
                  .settingsModuleCode = "clients",
                  // Escape leaves the selection mode.
                  .handlesEscape = true});
}

}  // namespace tavrin::clients
