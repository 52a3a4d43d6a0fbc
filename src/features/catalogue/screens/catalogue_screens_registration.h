#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::catalogue {

// The catalogue browser, under the settings module "catalogue".
void registerCatalogueScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::catalogue
