#pragma once

#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::conversation {

// One message of an internal chat conversation.
struct InternalMessage {
    std::string id;
    std::string conversationId;
    std::string senderId;
    std::string senderName;
    std::string text;
    DateTime sentAt;

    Json toJson() const;
    // Every key required but "senderName", which reads "" when missing.
    static InternalMessage fromJson(const Json& j);
};

}  // namespace tavrin::conversation
