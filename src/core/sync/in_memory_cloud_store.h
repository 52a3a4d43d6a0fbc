#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sync/cloud_store.h"

namespace tavrin {

// A cloud database held in memory, for the sync's rule tests: documents found
// by equality filters with "$lt", "$lte", "$gt", "$gte", "$exists", "$in" and
// "$or", a unique "id" (an upsert meeting an existing id fails with 11000), "$set", "$unset", "$inc" and "$currentDate" updates with
// upsert, "_ts" queries, and the failures a real server can give (a refused
// operation, a lost connection). Several stores may share one database
// (several sites). Thread-safe.
class InMemoryCloudStoreStandIn final : public CloudStore {
public:
    struct Database {
        std::mutex mutex;
        std::map<std::string, std::vector<Json>> collections;
        std::map<std::string, std::vector<Json>> indexes;  // collection -> created index keys
        std::vector<Json> commands;
        // The sizes of the bulk writes received, per collection, in order.
        std::map<std::string, std::vector<std::size_t>> bulkSizes;
        // Operations on these ids are refused inside bulk writes.
        std::map<std::string, std::set<std::string>> refusedIds;
        // The server's clock (microseconds since the epoch, UTC); the real one when unset.
        std::function<std::int64_t()> serverNowUs;
        // While false, every operation fails as a lost connection would.
        bool reachable = true;
        // Called at each bulk write before it is applied (tests edit rows mid-push).
        std::function<void(const std::string&)> beforeBulk;
        // Called at each count before it is answered (tests stall the server).
        std::function<void(const std::string&)> beforeCount;

        std::vector<Json> documents(const std::string& collection);
        std::optional<Json> document(const std::string& collection, const std::string& id);
    };

    explicit InMemoryCloudStoreStandIn(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    static CloudStoreFactory factory(std::shared_ptr<Database> db);

    void ping() override;
    bool isConnected() const override;
    std::unique_ptr<CloudCursor> find(const std::string& collection, std::optional<std::int64_t> tsAtLeast,
                                      std::optional<std::int64_t> limit = std::nullopt) override;
    std::vector<Json> findByIds(const std::string& collection, const std::vector<std::string>& ids) override;
    CloudBulkResult bulkUpdate(const std::string& collection, const std::vector<CloudUpdateOne>& operations) override;
    std::optional<Json> findAndModify(const std::string& collection, const Json& query, const Json& update,
                                      bool upsert) override;
    std::int64_t count(const std::string& collection) override;
    void createIndex(const std::string& collection, const Json& keys, bool unique, bool sparse) override;
    Json command(const Json& command) override;

private:
    void requireReachable() const;
    std::shared_ptr<Database> db_;
};

}  // namespace tavrin
