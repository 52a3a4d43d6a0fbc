/*
 * Answers the cloud store's operations from vectors of JSON documents held in a shared Database,
 * with a small interpreter for filters and updates. Writes go through standInMatches to pick a
 * document, standInInserted to start a new one in a bulk upsert, and standInApply to change it.
 * The store's data operations first call requireReachable, which locks and releases the database
 * mutex, and only then take that mutex for their own work. The mutex is not recursive, so this
 * order must be kept. Stores made over one Database share its documents, clock, hooks and
 * reachable flag.
 */
#include "core/sync/in_memory_cloud_store.h"

#include <algorithm>

#include "platform/clock.h"

namespace tavrin {

namespace {

bool standInMatches(const Json& doc, const Json& filter);

// The comparison operators the sync's conditions use, on integers and text.
bool standInCompares(const Json& doc, const std::string& key, const Json& condition) {
    const bool present = doc.contains(key);
    for (auto op = condition.begin(); op != condition.end(); ++op) {
        const Json& v = op.value();
        // Handled before the presence check below, since {"$exists": false} has to succeed on a
        // missing field.
        if (op.key() == "$exists") {
            if (present != v.get<bool>()) return false;
            continue;
        }
        // A missing field equals none of the values, and an empty list of values matches nothing.
        if (op.key() == "$in") {
            bool any = false;
            for (const auto& x : v) any = any || (present && doc[key] == x);
            if (!any) return false;
            continue;
        }
        if (op.key() == "$nin") {
            // On a list, none of its items may be one of the values.
            if (!present) continue;
            const Json& d = doc[key];
            for (const auto& x : v)
                if (d.is_array() ? std::find(d.begin(), d.end(), x) != d.end() : d == x) return false;
            continue;
        }
        // From here on the operators rank values, and a missing field has no rank, so it fails the
        // condition.
        if (!present) return false;
        const Json& d = doc[key];
        // JSON values of different types still have an order in the library, so without this check
        // a text could satisfy "$gt" against an integer. Numbers are compared with numbers and
        // text with text.
        if (d.is_number() != v.is_number() || d.is_string() != v.is_string()) return false;
        const bool less = d < v, equal = d == v;
        if (op.key() == "$lt" && !less) return false;
        if (op.key() == "$lte" && !(less || equal)) return false;
        if (op.key() == "$gt" && (less || equal)) return false;
        if (op.key() == "$gte" && less) return false;
    }
    return true;
}

// The entries of a filter must all hold, so an empty filter matches every document. "$or" recurses
// into its branches, which may be whole filters of their own.
bool standInMatches(const Json& doc, const Json& filter) {
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        if (it.key() == "$or") {
            bool any = false;
            for (const auto& branch : it.value()) any = any || standInMatches(doc, branch);
            if (!any) return false;
            continue;
        }
        const Json& v = it.value();
        // An object whose first key starts with "$" is a set of operators; other objects, the
        // empty one included, are plain values to be compared for equality.
        if (v.is_object() && !v.empty() && v.begin().key().starts_with("$")) {
            if (!standInCompares(doc, it.key(), v)) return false;
            continue;
        }
        if (!doc.contains(it.key()) || doc[it.key()] != v) return false;
    }
    return true;
}

// What an upsert takes from its filter: the plain equalities.
Json standInInserted(const Json& filter) {
    Json d = Json::object();
    for (auto it = filter.begin(); it != filter.end(); ++it)
        if (!it.key().starts_with("$") && !(it.value().is_object() && !it.value().empty() &&
                                             it.value().begin().key().starts_with("$")))
            d[it.key()] = it.value();
    return d;
}

// Changes doc in place, one operator after another in the order written here. A later step sees
// what the earlier ones left: with "$set" to 5 and "$inc" by 2 on the same field, the result is 7.
// nowUs is in microseconds, and inserted enables "$setOnInsert".
void standInApply(Json& doc, const Json& update, std::int64_t nowUs, bool inserted = false) {
    if (inserted && update.contains("$setOnInsert"))
        for (auto it = update["$setOnInsert"].begin(); it != update["$setOnInsert"].end(); ++it)
            doc[it.key()] = it.value();
    if (update.contains("$push"))
        for (auto it = update["$push"].begin(); it != update["$push"].end(); ++it) {
            // The reference comes from doc[...], which adds a null for a missing key; the next
            // line turns that, or another value that is no list, into an empty list.
            Json& list = doc[it.key()];
            if (!list.is_array()) list = Json::array();
            const Json& pushed = it.value();
            if (pushed.is_object() && pushed.contains("$each")) {
                for (const auto& e : pushed["$each"]) list.push_back(e);
                // A negative slice keeps the last items.
                if (pushed.contains("$slice")) {
                    // A "$slice" of -3 gives keep = 3, so a list of five items loses its first
                    // two. The size test keeps the iterator arithmetic within the list when it is
                    // shorter than keep.
                    const auto keep = static_cast<std::size_t>(-pushed["$slice"].get<std::int64_t>());
                    if (list.size() > keep) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(keep));
                }
            } else {
                list.push_back(pushed);
            }
        }
    if (update.contains("$set"))
        for (auto it = update["$set"].begin(); it != update["$set"].end(); ++it) doc[it.key()] = it.value();
    if (update.contains("$unset"))
        for (auto it = update["$unset"].begin(); it != update["$unset"].end(); ++it) doc.erase(it.key());
    if (update.contains("$inc"))
        for (auto it = update["$inc"].begin(); it != update["$inc"].end(); ++it) {
            const Json& by = it.value();
            // A missing field counts from 0. Two integers are added as 64-bit integers, so large
            // counters keep their exact value; if either side is fractional the sum is a double,
            // as 2 + 0.5 gives 2.5.
            const Json was = doc.contains(it.key()) ? doc[it.key()] : Json(0);
            if (was.is_number_integer() && by.is_number_integer())
                doc[it.key()] = was.get<std::int64_t>() + by.get<std::int64_t>();
            else
                doc[it.key()] = was.get<double>() + by.get<double>();
        }
    // The server time is cut to milliseconds and stored as UTC text, the form in which cursors
    // give dates back.
    if (update.contains("$currentDate"))
        for (auto it = update["$currentDate"].begin(); it != update["$currentDate"].end(); ++it)
            doc[it.key()] = DateTime::fromMillisecondsSinceEpoch(nowUs / 1000, true).toIso8601String();
}

// Owns copies of the documents found, so writes made while the caller reads do not alter its
// batches. With 250 documents the batches hold 100, 100 and 50, and the next one is empty, which
// tells the caller to stop.
class StandInCursor final : public CloudCursor {
public:
    explicit StandInCursor(std::vector<Json> docs) : docs_(std::move(docs)) {}
    std::vector<Json> nextBatch() override {
        std::vector<Json> out;
        while (next_ < docs_.size() && out.size() < 100) out.push_back(docs_[next_++]);
        return out;
    }

private:
    std::vector<Json> docs_;
    std::size_t next_ = 0;
};

}  // namespace

std::vector<Json> InMemoryCloudStoreStandIn::Database::documents(const std::string& collection) {
    std::lock_guard lock(mutex);
    // Returns a copy made under the lock. Indexing the map adds an empty list for an unknown
    // collection, so this read can create an entry.
    return collections[collection];
}

std::optional<Json> InMemoryCloudStoreStandIn::Database::document(const std::string& collection,
                                                                  const std::string& id) {
    std::lock_guard lock(mutex);
    for (const auto& d : collections[collection])
        if (d.value("id", std::string()) == id) return d;
    return std::nullopt;
}

CloudStoreFactory InMemoryCloudStoreStandIn::factory(std::shared_ptr<Database> db) {
    // The connection string, database name and timeout are ignored. Each store opened holds the
    // same Database, so one site sees what another wrote.
    return [db](const std::string&, const std::string&, Duration) -> std::unique_ptr<CloudStore> {
        auto store = std::make_unique<InMemoryCloudStoreStandIn>(db);
        // Makes opening fail with CloudStoreError while the database is unreachable, instead of
        // handing out a store that fails later.
        store->ping();
        return store;
    };
}

// Must be called without holding the mutex, which it locks itself. The lock is gone on return, so
// the flag may change before the caller takes its own lock.
void InMemoryCloudStoreStandIn::requireReachable() const {
    std::lock_guard lock(db_->mutex);
    if (!db_->reachable)
        throw CloudStoreError(CloudStoreError::kDomainServerSelection, 13053,
                              "No suitable servers found: connection refused calling hello on '127.0.0.1'");
}

void InMemoryCloudStoreStandIn::ping() { requireReachable(); }

// Reads the shared flag directly and does not throw when it is false.
bool InMemoryCloudStoreStandIn::isConnected() const {
    std::lock_guard lock(db_->mutex);
    return db_->reachable;
}

std::unique_ptr<CloudCursor> InMemoryCloudStoreStandIn::find(const std::string& collection,
                                                             std::optional<std::int64_t> tsAtLeast,
                                                             std::optional<std::int64_t> limit) {
    requireReachable();
    std::lock_guard lock(db_->mutex);
    std::vector<Json> out;
    for (const auto& d : db_->collections[collection]) {
        // Checked before a document is added, so a limit of 0 gives an empty result.
        if (limit && static_cast<std::int64_t>(out.size()) >= *limit) break;
        // Once a lower bound is given, documents with a missing or non-integer "_ts" are left out.
        if (tsAtLeast && !(d.contains("_ts") && d["_ts"].is_number_integer() && d["_ts"].get<std::int64_t>() >= *tsAtLeast))
            continue;
        out.push_back(d);
    }
    return std::make_unique<StandInCursor>(std::move(out));
}

std::vector<Json> InMemoryCloudStoreStandIn::findByIds(const std::string& collection,
                                                       const std::vector<std::string>& ids) {
    requireReachable();
    std::lock_guard lock(db_->mutex);
    std::vector<Json> out;
    // Walks the documents rather than the ids: results come in stored order, an unknown id is
    // simply absent, and an id listed twice does not repeat its document.
    for (const auto& d : db_->collections[collection])
        if (d.contains("id") && d["id"].is_string() && std::find(ids.begin(), ids.end(), d["id"].get<std::string>()) != ids.end())
            out.push_back(d);
    return out;
}

CloudBulkResult InMemoryCloudStoreStandIn::bulkUpdate(const std::string& collection,
                                                      const std::vector<CloudUpdateOne>& operations) {
    requireReachable();
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(db_->mutex);
        // The hook is copied under the lock but called after its release, so that it can lock the
        // database itself to edit rows. Reachability was checked before, so a hook that clears the
        // flag affects later calls, not this one.
        hook = db_->beforeBulk;
    }
    if (hook) hook(collection);
    std::lock_guard lock(db_->mutex);
    db_->bulkSizes[collection].push_back(operations.size());
    // Read once, so all operations of this write carry the same time. serverNowUs runs with the
    // mutex held and must not lock it.
    const std::int64_t now = db_->serverNowUs ? db_->serverNowUs() : Clock::instance().nowMicrosecondsUtc();
    CloudBulkResult result;
    auto& docs = db_->collections[collection];
    const auto& refused = db_->refusedIds[collection];
    // A failure is recorded by position and the loop goes on, so the other operations still apply.
    // They run in order, and a later one can match a document inserted by an earlier one.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const auto& op = operations[i];
        if (op.filter.contains("id") && op.filter["id"].is_string() &&
            refused.contains(op.filter["id"].get<std::string>())) {
            result.failures.push_back({i, "refus simulé", 0});
            continue;
        }
        bool found = false;
        for (auto& d : docs) {
            if (standInMatches(d, op.filter)) {
                standInApply(d, op.update, now);
                found = true;
                break;
            }
        }
        // Without upsert, an operation that matches nothing changes nothing and is not reported as
        // a failure.
        if (!found && op.upsert) {
            // With {"id": "a", "_ts": {"$lt": 5}} and a stored "a" whose "_ts" is 7, nothing
            // matched above. The new document {"id": "a"} then collides with the stored one, which
            // stays unchanged, and the caller gets kDuplicateKey.
            Json d = standInInserted(op.filter);
            // The unique index on "id": an upsert whose condition did not
            // match meets the document that is there.
            if (d.contains("id") && std::any_of(docs.begin(), docs.end(), [&](const Json& x) {
                    return x.contains("id") && x["id"] == d["id"];
                })) {
                result.failures.push_back({i, "E11000 duplicate key error index: id_1", CloudBulkResult::kDuplicateKey});
                continue;
            }
            standInApply(d, op.update, now, true);
            docs.push_back(std::move(d));
        }
    }
    return result;
}

std::optional<Json> InMemoryCloudStoreStandIn::findAndModify(const std::string& collection, const Json& query,
                                                             const Json& update, bool upsert) {
    requireReachable();
    std::lock_guard lock(db_->mutex);
    const std::int64_t now = db_->serverNowUs ? db_->serverNowUs() : Clock::instance().nowMicrosecondsUtc();
    auto& docs = db_->collections[collection];
    for (auto& d : docs) {
        if (standInMatches(d, query)) {
            standInApply(d, update, now);
            return d;
        }
    }
    if (!upsert) return std::nullopt;
    Json d = query;
    standInApply(d, update, now);
    docs.push_back(d);
    return d;
}

std::int64_t InMemoryCloudStoreStandIn::count(const std::string& collection) {
    requireReachable();
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(db_->mutex);
        hook = db_->beforeCount;
    }
    // Runs unlocked for the same reason as in bulkUpdate. The size is read afterwards, so
    // documents the hook adds are counted.
    if (hook) hook(collection);
    std::lock_guard lock(db_->mutex);
    return static_cast<std::int64_t>(db_->collections[collection].size());
}

void InMemoryCloudStoreStandIn::createIndex(const std::string& collection, const Json& keys, bool unique, bool) {
    requireReachable();
    std::lock_guard lock(db_->mutex);
    if (unique) {
        std::set<std::string> seen;
        for (const auto& d : db_->collections[collection]) {
            // Holds only the indexed fields the document has; one with none of them is skipped and
            // cannot clash. For keys {"id": 1} and ids "a", "b", "a", the third insertion into
            // seen fails and the call throws before the index is recorded.
            Json key = Json::object();
            for (auto it = keys.begin(); it != keys.end(); ++it)
                if (d.contains(it.key())) key[it.key()] = d[it.key()];
            if (key.empty()) continue;
            if (!seen.insert(key.dump()).second)
                throw CloudStoreError(CloudStoreError::kDomainServer, 11000, "E11000 duplicate key error");
        }
    }
    db_->indexes[collection].push_back(keys);
}

Json InMemoryCloudStoreStandIn::command(const Json& cmd) {
    requireReachable();
    std::lock_guard lock(db_->mutex);
    // Commands are recorded for later inspection and answered with success; they are not carried
    // out.
    db_->commands.push_back(cmd);
    return Json{{"ok", 1}};
}

}  // namespace tavrin
