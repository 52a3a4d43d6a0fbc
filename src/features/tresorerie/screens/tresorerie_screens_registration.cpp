#include "features/tresorerie/screens/tresorerie_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/tresorerie/screens/tresorerie_screen.h"

namespace tavrin::tresorerie {

void registerTresorerieScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "TresorerieScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new TresorerieScreen; },
                  .settingsModuleCode = "tresorerie"});
}

}  // namespace tavrin::tresorerie
