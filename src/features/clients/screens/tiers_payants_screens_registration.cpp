/*
 * Registers the payer directory with the shell and gives the client directory its own way to open
 * it, building a new screen on each call.
 */
#include "features/clients/screens/tiers_payants_screens_registration.h"

#include <QString>

#include "core/screens/module_screen_registry.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/tiers_payant_list_screen.h"

namespace tavrin::clients {

void registerTiersPayantScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "TiersPayantListScreen",
                  .factory = [](const OpenModuleAction& openModule) -> QWidget* {
                      std::function<void()> clients;
                      // Captures a copy of openModule, since the callback runs after the factory
                      // has returned. Without an openModule the callback stays empty, and the
                      // screen gets no way to the clients.
                      if (openModule) clients = [openModule] { openModule(new ClientScreen, QStringLiteral("Clients")); };
                      return new TiersPayantListScreen(std::move(clients));
                  },
                  .settingsModuleCode = "clients"});
    ClientScreen::openers().tiersPayants = []() -> QWidget* { return new TiersPayantListScreen; };
}

}  // namespace tavrin::clients
