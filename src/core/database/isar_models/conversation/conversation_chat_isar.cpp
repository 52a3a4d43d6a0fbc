#include "core/database/isar_models/conversation/conversation_chat_isar.h"

namespace tavrin {

const store::CollectionSchema<ConversationChatIsar>& ConversationChatIsar::schema() {
    using namespace store;
    using C = ConversationChatIsar;
    // The three JSON texts carry no index, so this schema offers no indexed lookup by participant.
    // The list stays in name order, as positions are the property ids.
    static const CollectionSchema<C> s("ConversationChatIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("createdAt", &C::createdAt, Index::value()),
        prop("lastMessageAt", &C::lastMessageAt),
        prop("lastMessageText", &C::lastMessageText),
        prop("lastSenderId", &C::lastSenderId),
        prop("participantIdsJson", &C::participantIdsJson),
        prop("participantNamesJson", &C::participantNamesJson),
        prop("unreadCountsJson", &C::unreadCountsJson),
        prop("updatedAt", &C::updatedAt, Index::value()),
    });
    return s;
}

ConversationChatIsar ConversationChatIsar::fromDomain(const conversation::InternalConversation& c) {
    return ConversationChatIsar{
        .businessId = c.id,
        .participantIdsJson = json::dumpCompact(json::value(c.participantIds)),
        .participantNamesJson = json::dumpCompact(conversation::conversationNamesJson(c.participantNames)),
        .lastMessageText = c.lastMessageText,
        .lastMessageAt = c.lastMessageAt,
        .lastSenderId = c.lastSenderId,
        .unreadCountsJson = json::dumpCompact(conversation::conversationCountsJson(c.unreadCounts)),
        .createdAt = c.createdAt,
        .updatedAt = c.updatedAt,
    };
}

// Each JSON text is checked twice, first as an array or object, then for its element types.
// `{"u1":"deux"}` passes the first step and fails the second, since a count must be a number. One
// bad text makes the whole conversion throw, so no partly filled conversation is returned.
conversation::InternalConversation ConversationChatIsar::toDomain() const {
    return conversation::InternalConversation{
        .id = businessId,
        .participantIds = conversation::conversationReadIds(json::parseStoredArray("participantIdsJson", participantIdsJson), "participantIdsJson"),
        .participantNames =
            conversation::conversationReadNames(json::parseStoredObject("participantNamesJson", participantNamesJson), "participantNamesJson"),
        .lastMessageText = lastMessageText,
        .lastMessageAt = lastMessageAt,
        .lastSenderId = lastSenderId,
        .unreadCounts = conversation::conversationReadCounts(json::parseStoredObject("unreadCountsJson", unreadCountsJson), "unreadCountsJson"),
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
