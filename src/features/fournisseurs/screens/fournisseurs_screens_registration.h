#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::fournisseurs {

// The supplier directory in the shells: "FournisseursScreen" (settings module
// "fournisseurs"); the form and the history are pushed from it.
void registerFournisseursScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::fournisseurs
