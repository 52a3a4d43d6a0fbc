/*
 * Writes one change-log row per deletion through a database handle that can be swapped at run
 * time. The mutex guards the handle alone, not the write itself.
 */
#include "core/services/sync_change_log_service.h"

#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/store/store.h"
#include "platform/date_time.h"

namespace tavrin {

SyncChangeLogService& SyncChangeLogService::instance() {
    static SyncChangeLogService service;
    return service;
}

void SyncChangeLogService::setDatabase(std::shared_ptr<store::Store> db) {
    std::lock_guard lock(mutex_);
    db_ = std::move(db);
}

std::shared_ptr<store::Store> SyncChangeLogService::database() const {
    std::lock_guard lock(mutex_);
    return db_;
}

void SyncChangeLogService::logDelete(const std::string& collection, const std::string& businessId) {
    // The local copy keeps the store alive through the write even if setDatabase replaces it
    // meanwhile.
    auto db = database();
    if (!db || !db->isOpen()) return;
    db->writeTxn([&] {
        db->collection<SyncChangeLogIsar>().put(SyncChangeLogIsar::forDeletion(collection, businessId, DateTime::now()));
    });
}

}  // namespace tavrin
