/*
 * Maps notification types to their codes and labels through one table, and converts notifications
 * to and from JSON with those codes. Reading is lenient about absent keys and unknown type codes,
 * but strict about the kind of the metadata value.
 */
#include "features/notifications/models/app_notification.h"

#include <array>

namespace tavrin::notifications {

namespace {
struct NotificationTypeInfo {
    std::string_view code;
    std::string_view label;
};
// Indexed by the enum's numeric value, so the rows must keep the order of NotificationType. A row
// inserted among the first seven would also shift which codes count as known to earlier versions.
constexpr std::array<NotificationTypeInfo, 9> kNotificationTypeInfo = {{
    {"ticket_assigned", "Ticket assigné"},
    {"ticket_reassigned", "Ticket réassigné"},
    {"lead_assigned", "Lead assigné"},
    {"activity_planned", "Activité planifiée"},
    {"ticket_status_changed", "Statut ticket modifié"},
    {"lead_status_changed", "Statut lead modifié"},
    {"new_message", "Nouveau message"},
    {"accounting_entry_pending", "Écriture comptable en attente"},
    {"books_upgraded", "Comptabilité mise à niveau"},
}};
// The types the earlier versions were built with, in order.
constexpr std::size_t kNotificationTypesOfEarlierVersions = 7;
}  // namespace

std::string_view notificationTypeCode(NotificationType t) { return kNotificationTypeInfo[static_cast<std::size_t>(t)].code; }
std::string_view notificationTypeLabel(NotificationType t) { return kNotificationTypeInfo[static_cast<std::size_t>(t)].label; }

// Scans for the row and turns its index into the enum: "lead_assigned" sits at index 2, which is
// leadAssigned.
NotificationType notificationTypeFromCode(std::string_view code) {
    for (std::size_t i = 0; i < kNotificationTypeInfo.size(); ++i)
        if (kNotificationTypeInfo[i].code == code) return static_cast<NotificationType>(i);
    return NotificationType::ticketAssigned;
}

// Checks only the first seven rows: "new_message" at index 6 is known, "books_upgraded" at index 8
// is not, and neither is a code missing from the table.
bool notificationTypeKnownToEarlierVersions(std::string_view code) {
    for (std::size_t i = 0; i < kNotificationTypesOfEarlierVersions; ++i)
        if (kNotificationTypeInfo[i].code == code) return true;
    return false;
}

Json AppNotification::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = std::string(notificationTypeCode(type));
    j["title"] = title;
    j["message"] = message;
    j["targetId"] = targetId;
    j["userId"] = userId;
    j["isRead"] = isRead;
    j["createdAt"] = json::value(createdAt);
    j["metadata"] = metadata ? *metadata : Json(nullptr);
    return j;
}

AppNotification AppNotification::fromJson(const Json& j) {
    json::requireObject(j);
    std::optional<Json> metadata;
    if (const Json* m = json::find(j, "metadata")) {
        // The exception rejects the whole notification, not just its metadata.
        if (!m->is_object()) throw JsonReadError::expected("metadata", "objet attendu");
        metadata = *m;
    }
    return AppNotification{
        .id = json::stringOr(j, "id", ""),
        .type = notificationTypeFromCode(json::stringOr(j, "type", "ticket_assigned")),
        .title = json::stringOr(j, "title", ""),
        .message = json::stringOr(j, "message", ""),
        .targetId = json::stringOr(j, "targetId", ""),
        .userId = json::stringOr(j, "userId", ""),
        .isRead = json::boolOr(j, "isRead", false),
        .createdAt = json::optDate(j, "createdAt").value_or(DateTime::now()),
        .metadata = std::move(metadata),
    };
}

// Works on a copy, so callers must assign or store the result for the change to take effect.
AppNotification AppNotification::copyWith() const {
    AppNotification n = *this;
    n.isRead = true;
    return n;
}

}  // namespace tavrin::notifications
