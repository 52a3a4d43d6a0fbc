#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::comptabilite {

// The accounting screens in the shells (settings module "comptabilite"):
// "ComptabiliteHomeScreen", which opens the others from its quick actions.
void registerComptabiliteScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::comptabilite
