#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::conversation {

// The internal chat page, "ConversationScreen" (module "chat_interne").
void registerConversationScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::conversation
