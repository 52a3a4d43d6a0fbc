#include "core/database/isar_models/notifications/notification_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<NotificationIsar>& NotificationIsar::schema() {
    using namespace store;
    using C = NotificationIsar;
    static const CollectionSchema<C> s("NotificationIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("createdAt", &C::createdAt, Index::value()),
        prop("isRead", &C::isRead, Index::value()),
        prop("message", &C::message),
        prop("metadataJson", &C::metadataJson),
        prop("targetId", &C::targetId, Index::hash()),
        prop("title", &C::title, Index::value()),
        prop("type", &C::type, Index::hash()),
        prop("userId", &C::userId, Index::hash()),
    });
    return s;
}

NotificationIsar NotificationIsar::fromDomain(const notifications::AppNotification& n) {
    requireBusinessId("NotificationIsar", n.id);
    return NotificationIsar{
        .businessId = n.id,
        .type = std::string(notifications::notificationTypeCode(n.type)),
        .title = n.title,
        .message = n.message,
        .targetId = n.targetId,
        .userId = n.userId,
        .isRead = n.isRead,
        .createdAt = n.createdAt,
        .metadataJson = n.metadata ? std::optional<std::string>(json::dumpCompact(*n.metadata)) : std::nullopt,
    };
}

notifications::AppNotification NotificationIsar::toDomain() const {
    std::optional<Json> metadata;
    if (metadataJson) metadata = json::parseStoredObject("metadataJson", *metadataJson);
    return notifications::AppNotification{
        .id = businessId,
        .type = notifications::notificationTypeFromCode(type),
        .title = title,
        .message = message,
        .targetId = targetId,
        .userId = userId,
        .isRead = isRead,
        .createdAt = createdAt,
        .metadata = std::move(metadata),
    };
}

}  // namespace tavrin
