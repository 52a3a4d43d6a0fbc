/*
 * Turns internal chat messages into stored rows and back, and gives the store their properties and
 * indexes. All the message fields are copied unchanged.
 */
#include "core/database/isar_models/conversation/chat_message_isar.h"

namespace tavrin {

const store::CollectionSchema<ChatMessageIsar>& ChatMessageIsar::schema() {
    using namespace store;
    using C = ChatMessageIsar;
    // Position in this name-ordered list is the property id. The index on `conversationId` serves
    // the equality filter that picks out one conversation, and the one on `sentAt` covers the
    // field that orders it.
    static const CollectionSchema<C> s("ChatMessageIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("conversationId", &C::conversationId, Index::hash()),
        prop("senderId", &C::senderId, Index::hash()),
        prop("senderName", &C::senderName),
        prop("sentAt", &C::sentAt, Index::value()),
        prop("text", &C::text),
    });
    return s;
}

// The message id becomes `businessId`, so storing the same message again replaces its row.
ChatMessageIsar ChatMessageIsar::fromDomain(const conversation::InternalMessage& m) {
    return ChatMessageIsar{.businessId = m.id, .conversationId = m.conversationId, .senderId = m.senderId,
                           .senderName = m.senderName, .text = m.text, .sentAt = m.sentAt};
}

conversation::InternalMessage ChatMessageIsar::toDomain() const {
    return conversation::InternalMessage{.id = businessId, .conversationId = conversationId, .senderId = senderId,
                                         .senderName = senderName, .text = text, .sentAt = sentAt};
}

}  // namespace tavrin
