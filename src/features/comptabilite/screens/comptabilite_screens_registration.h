#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::comptabilite {

// The accounting screens in the shells (settings module "comptabilite").
void registerComptabiliteScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::comptabilite
