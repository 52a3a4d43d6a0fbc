#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/notifications/models/app_notification.h"

namespace tavrin {

// Stored row of an in-app notification (collection "notifications").
struct NotificationIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string type;  // the NotificationType code
    std::string title;
    std::string message;
    std::string targetId;
    std::string userId;
    bool isRead = false;
    DateTime createdAt;
    std::optional<std::string> metadataJson;

    static const store::CollectionSchema<NotificationIsar>& schema();
    // Refuses a notification without identifier (EmptyBusinessIdError): such
    // records would replace each other under businessId "".
    static NotificationIsar fromDomain(const notifications::AppNotification& n);
    // Fails (JsonReadError) when metadataJson is not a JSON object.
    notifications::AppNotification toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByCreatedAtDesc() { return store::Sort::desc("createdAt"); }
};

}  // namespace tavrin
