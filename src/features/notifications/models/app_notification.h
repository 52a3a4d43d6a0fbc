#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::notifications {

// Kind of an in-app notification. It travels and is stored by its code
// ("new_message"), never by its value name.
enum class NotificationType {
    ticketAssigned,
    ticketReassigned,
    leadAssigned,
    activityPlanned,
    ticketStatusChanged,
    leadStatusChanged,
    newMessage,
    // An automatic journal entry that could not be posted and waits.
    ecritureEnAttente,
    // What the start after an upgrade booked to bring the books to this
    // version's rules.
    livresMisANiveau,
};

constexpr auto enumTable(NotificationType) {
    return EnumTable<NotificationType, 9>{"NotificationType",
                                          {"ticketAssigned", "ticketReassigned", "leadAssigned", "activityPlanned",
                                           "ticketStatusChanged", "leadStatusChanged", "newMessage",
                                           "ecritureEnAttente", "livresMisANiveau"}};
}

std::string_view notificationTypeCode(NotificationType t);
std::string_view notificationTypeLabel(NotificationType t);
// The value with that code (exact, case-sensitive), else ticketAssigned.
NotificationType notificationTypeFromCode(std::string_view code);
// Whether a machine of an earlier version, which gives the server no version
// of its own, knows the code. It reads any other code as a ticket's notice,
// whose tap finds no ticket: such a notice reaches it as a plain message
// ("new_message", whose tap does nothing), its title and text unchanged.
bool notificationTypeKnownToEarlierVersions(std::string_view code);
inline constexpr std::string_view kNotificationTypePlainForEarlierVersions = "new_message";

// A notice addressed to one user of the application.
struct AppNotification {
    std::string id;
    NotificationType type = NotificationType::ticketAssigned;
    std::string title;
    std::string message;
    std::string targetId;  // the ticket, lead or conversation concerned; "" for none
    std::string userId;
    bool isRead = false;
    DateTime createdAt;
    std::optional<Json> metadata;  // a JSON object, or none

    Json toJson() const;
    // No key is required; a missing "createdAt" takes the machine clock's
    // local now; a present key of another JSON kind fails.
    static AppNotification fromJson(const Json& j);
    // The same notification, marked as read.
    AppNotification copyWith() const;
};

}  // namespace tavrin::notifications
