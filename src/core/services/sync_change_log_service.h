#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace tavrin {

namespace store {
class Store;
}

// The deletion log: one row per deletion of a record of the kinds that keep
// one, in the local database. The database service hands it the open
// database after opening; without one it logs nothing.
class SyncChangeLogService {
public:
    static SyncChangeLogService& instance();
    SyncChangeLogService() = default;

    void setDatabase(std::shared_ptr<store::Store> db);
    std::shared_ptr<store::Store> database() const;

    // Stores one row (operation "delete", not yet synced, the machine's local
    // clock) in a write transaction of its own, or as part of the caller's.
    void logDelete(const std::string& collection, const std::string& businessId);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<store::Store> db_;
};

}  // namespace tavrin
