#include "features/conversation/screens/conversation_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/conversation/screens/conversation_screen.h"

namespace tavrin::conversation {

void registerConversationScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "ConversationScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ConversationScreen; },
                  .settingsModuleCode = "chat_interne"});
}

}  // namespace tavrin::conversation
