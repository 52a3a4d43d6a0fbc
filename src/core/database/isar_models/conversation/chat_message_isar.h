/*
 * Declares the row type of a chat message, its conversions, and the filters and sort that list a
 * conversation.
 */
#pragma once

#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/conversation/models/internal_message.h"

namespace tavrin {

// Stored row of an internal chat message (collection "chat_messages").
struct ChatMessageIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string conversationId;
    std::string senderId;
    std::string senderName;
    std::string text;
    DateTime sentAt;

    static const store::CollectionSchema<ChatMessageIsar>& schema();
    static ChatMessageIsar fromDomain(const conversation::InternalMessage& m);
    conversation::InternalMessage toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // The comparison is exact and case counts: "c1" does not find "C1".
    static store::Filter conversationIdEqualTo(const std::string& v) {
        return store::Filter::equalTo("conversationId", v);
    }
    // Ascending, so the oldest message comes first.
    static store::Sort sortBySentAt() { return store::Sort::asc("sentAt"); }
};

}  // namespace tavrin
