#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::conversation {

// Maps that keep their members in insertion order, as their JSON text does.
using NamesByUser = nlohmann::ordered_map<std::string, std::string>;
using CountsByUser = nlohmann::ordered_map<std::string, std::int64_t>;

// A conversation of the internal chat between users.
struct InternalConversation {
    std::string id;
    std::vector<std::string> participantIds;
    NamesByUser participantNames;
    std::optional<std::string> lastMessageText;
    std::optional<DateTime> lastMessageAt;
    std::optional<std::string> lastSenderId;
    CountsByUser unreadCounts;
    DateTime createdAt;
    DateTime updatedAt;

    Json toJson() const;
    // "id", "participantIds", "participantNames" and "createdAt" are required;
    // names take the text form of any value; counts must be numbers and drop
    // their fraction; a missing "updatedAt" takes "createdAt".
    static InternalConversation fromJson(const Json& j);

    struct Changes {
        std::optional<std::string> lastMessageText;
        std::optional<DateTime> lastMessageAt;
        std::optional<std::string> lastSenderId;
        std::optional<DateTime> updatedAt;
    };
    // The unread counts are always replaced; the other values only when given.
    InternalConversation copyWith(CountsByUser unreadCounts, const Changes& c = {}) const;

    std::int64_t getUnreadCount(const std::string& userId) const;
    // The first participant other than userId, or "".
    std::string otherParticipantId(const std::string& userId) const;
    // That participant's name, or "Utilisateur".
    std::string otherParticipantName(const std::string& userId) const;
};

// Reading helpers shared by the JSON reader and the stored row: they enforce
// the shapes (array of texts, object, numeric counts) with JsonReadError.
std::vector<std::string> conversationReadIds(const Json& j, std::string_view key);
NamesByUser conversationReadNames(const Json& j, std::string_view key);
CountsByUser conversationReadCounts(const Json& j, std::string_view key);
Json conversationNamesJson(const NamesByUser& names);
Json conversationCountsJson(const CountsByUser& counts);

}  // namespace tavrin::conversation
