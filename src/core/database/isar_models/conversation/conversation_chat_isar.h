#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/conversation/models/internal_conversation.h"

namespace tavrin {

// Stored row of an internal chat conversation (collection "conversations");
// the participant list and the two maps are compact JSON text.
struct ConversationChatIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string participantIdsJson;
    std::string participantNamesJson;
    std::optional<std::string> lastMessageText;
    std::optional<DateTime> lastMessageAt;
    std::optional<std::string> lastSenderId;
    std::string unreadCountsJson;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<ConversationChatIsar>& schema();
    static ConversationChatIsar fromDomain(const conversation::InternalConversation& c);
    // Fails (JsonReadError) on a JSON text that is missing, malformed or of the wrong shape.
    conversation::InternalConversation toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByUpdatedAtDesc() { return store::Sort::desc("updatedAt"); }
};

}  // namespace tavrin
