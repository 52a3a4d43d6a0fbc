#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::clients {

// The directory's client form, client file, account screen, deposit and message history.
void installClientFormOpeners();
// The client directory, the page of the clients module, with its openers.
void registerClientsScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::clients
