#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::tresorerie {

// The treasury dashboard as the module's page (settings code "tresorerie").
void registerTresorerieScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::tresorerie
