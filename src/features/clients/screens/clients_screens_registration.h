#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::clients {

// The client directory, the page of the clients module.
void registerClientsScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::clients
