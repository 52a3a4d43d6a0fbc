/*
 * Turns a chat message into JSON and back, under the same six keys both ways; a missing required
 * key throws.
 */
#include "features/conversation/models/internal_message.h"

namespace tavrin::conversation {

Json InternalMessage::toJson() const {
    Json j = Json::object();
    // The test compares the whole compact text, so the keys must keep this order.
    j["id"] = id;
    j["conversationId"] = conversationId;
    j["senderId"] = senderId;
    j["senderName"] = senderName;
    j["text"] = text;
    j["sentAt"] = json::value(sentAt);
    return j;
}

InternalMessage InternalMessage::fromJson(const Json& j) {
    json::requireObject(j);
    return InternalMessage{
        .id = json::requireString(j, "id"),
        .conversationId = json::requireString(j, "conversationId"),
        .senderId = json::requireString(j, "senderId"),
        .senderName = json::stringOr(j, "senderName", ""),
        .text = json::requireString(j, "text"),
        .sentAt = json::requireDate(j, "sentAt"),
    };
}

}  // namespace tavrin::conversation
