#include "core/database/isar_models/sync/sync_change_log_isar.h"

namespace tavrin {

const store::CollectionSchema<SyncChangeLogIsar>& SyncChangeLogIsar::schema() {
    using namespace store;
    using R = SyncChangeLogIsar;
    static const CollectionSchema<R> s("SyncChangeLogIsar", &R::id, {
        prop("businessId", &R::businessId),
        prop("changedAt", &R::changedAt, Index::value()),
        prop("collection", &R::collection, Index::hash()),
        prop("operation", &R::operation),
        prop("synced", &R::synced, Index::value()),
    });
    return s;
}

SyncChangeLogIsar SyncChangeLogIsar::forDeletion(std::string collection, std::string businessId, DateTime changedAt) {
    return SyncChangeLogIsar{
        .collection = std::move(collection),
        .businessId = std::move(businessId),
        .operation = "delete",
        .changedAt = changedAt,
        .synced = false,
    };
}

}  // namespace tavrin
