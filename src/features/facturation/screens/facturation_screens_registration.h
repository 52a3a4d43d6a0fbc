#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::facturation {

// "FacturationScreen", the invoicing module's home in the shells.
void registerFacturationScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::facturation
