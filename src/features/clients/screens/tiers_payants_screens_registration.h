#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::clients {

// The payer organisations' directory, the page of the module "tiers_payants",
// opening the client directory through the shell; and the client
// directory's way to it.
void registerTiersPayantScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::clients
