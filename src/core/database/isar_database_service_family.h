#pragma once

// The typed operations that every record kind of the local database offers
// (watch, list, lookup, add, update, delete), written once. Each kind
// declares its row of the family table as a small traits struct:
//
//   struct VenteKind {
//       using Record = ventes::Vente;
//       using Row = VenteIsar;
//       static constexpr std::string_view collection = "ventes";   // change events
//       static constexpr std::string_view deletionLog = "ventes";  // "" : no deletion log
//       static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
//       static constexpr family::Removal removal = family::Removal::hard;
//       static constexpr bool flagged = false;  // rows carry syncPending / deletePending
//       static std::vector<store::Sort> order() { return {VenteIsar::sortByDateDesc()}; }
//       static std::string idOf(const Record& r) { return r.id; }
//   };
//
// and the family's named operations are one line each over these templates,
// after their client-mode test. Include this file only from the families'
// .cpp files (it needs the whole service).

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/operation_writes.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/subscription.h"

namespace tavrin::family {

enum class WritePath {
    eventInTransaction,  // the row and its event in one transaction
    eventAfterWrite,     // the event follows the write (still in its transaction); a delete records one even when nothing was stored
    noEvent,
};
enum class Removal { hard, soft };

// What the put step does to a row's pending flags.
enum class RowMark {
    asConverted,  // the row as its conversion made it
    changed,      // flagged rows: syncPending, deletePending cleared, updatedAt now
    deleted,      // flagged rows: deletePending, updatedAt now
};

template <class K>
concept Kind = requires(const typename K::Record& r) {
    typename K::Row;
    { K::collection } -> std::convertible_to<std::string_view>;
    { K::writePath } -> std::convertible_to<WritePath>;
    { K::removal } -> std::convertible_to<Removal>;
    { K::flagged } -> std::convertible_to<bool>;
    { K::order() } -> std::convertible_to<std::vector<store::Sort>>;
    K::idOf(r);
};

template <Kind K>
using IdOf = std::remove_cvref_t<decltype(K::idOf(std::declval<const typename K::Record&>()))>;

template <Kind K>
constexpr std::string_view deletionLogOf() {
    if constexpr (requires { K::deletionLog; })
        return K::deletionLog;
    else
        return {};
}

// The identifier as change events and the deletion log write it (integer
// identifiers in decimal).
template <class Id>
std::string idText(const Id& id) {
    if constexpr (std::is_integral_v<Id>)
        return std::to_string(id);
    else
        return std::string(id);
}

template <Kind K>
store::Filter businessIdIs(const IdOf<K>& id) {
    if constexpr (std::is_integral_v<IdOf<K>>)
        return store::Filter::equalTo("businessId", static_cast<std::int64_t>(id));
    else
        return store::Filter::equalTo("businessId", std::string(id));
}

// Rows that the screens and the LAN see: a flagged row marked deleted stays
// stored until the cloud has its deletion, but is no longer served.
template <Kind K>
std::optional<store::Filter> liveRows() {
    if constexpr (K::flagged) return store::Filter::equalTo("deletePending", false);
    return std::nullopt;
}

template <Kind K>
std::optional<store::Filter> withLive(std::optional<store::Filter> where) {
    auto live = liveRows<K>();
    if (!live) return where;
    if (!where) return live;
    return *where && *live;
}

// The record's JSON form, as its change events carry it.
template <Kind K>
Json payloadOf(const typename K::Record& r) {
    if constexpr (requires { K::payload(r); })
        return K::payload(r);
    else
        return r.toJson();
}

// Converts rows one by one: a row whose stored text cannot be read is left
// out with a diagnostic (and left as it is in the file), so that one bad row
// never hides the others.
template <Kind K>
std::vector<typename K::Record> convertRows(const std::vector<typename K::Row>& rows) {
    std::vector<typename K::Record> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        try {
            out.push_back(row.toDomain());
        } catch (const JsonReadError& e) {
            log::warning(std::string("Ligne illisible ignorée dans ") + std::string(K::collection) + " (" +
                         idText(row.businessId) + ") : " + e.what());
        }
    }
    return out;
}

// --- reads --------------------------------------------------------------------

// The served records matching where, in the given order (else the kind's).
template <Kind K>
std::vector<typename K::Record> list(IsarDatabaseService& s, std::optional<store::Filter> where = std::nullopt,
                                     std::optional<std::vector<store::Sort>> order = std::nullopt) {
    auto q = s.isar().collection<typename K::Row>().query();
    if (auto w = withLive<K>(std::move(where))) q.where(std::move(*w));
    for (auto& sort : order ? *order : K::order()) q.sortBy(std::move(sort));
    return convertRows<K>(q.findAll());
}

// How many rows the same read would serve, by one COUNT query. A stored row
// that cannot be read is counted here although the list leaves it out.
template <Kind K>
std::int64_t count(IsarDatabaseService& s, std::optional<store::Filter> where = std::nullopt) {
    auto q = s.isar().collection<typename K::Row>().query();
    if (auto w = withLive<K>(std::move(where))) q.where(std::move(*w));
    return q.count();
}

// The first served record matching where (storage order unless told); a row
// that cannot be read fails with its error.
template <Kind K>
std::optional<typename K::Record> first(IsarDatabaseService& s, store::Filter where,
                                        std::vector<store::Sort> order = {}) {
    auto q = s.isar().collection<typename K::Row>().query();
    if (auto w = withLive<K>(std::move(where))) q.where(std::move(*w));
    for (auto& sort : order) q.sortBy(std::move(sort));
    auto row = q.findFirst();
    if (!row) return std::nullopt;
    return row->toDomain();
}

template <Kind K>
std::optional<typename K::Record> byId(IsarDatabaseService& s, const IdOf<K>& id) {
    return first<K>(s, businessIdIs<K>(id));
}

// The stored row of an identifier, soft-deleted or not: what the write paths
// decide on. Run it inside the write's transaction.
template <Kind K>
std::optional<typename K::Row> storedRow(store::Store& db, const IdOf<K>& id) {
    return db.collection<typename K::Row>().query().where(businessIdIs<K>(id)).findFirst();
}

// The storage key of an identifier's stored row, without reading the row.
template <Kind K>
std::optional<std::int64_t> storedKey(store::Store& db, const IdOf<K>& id) {
    auto keys = db.collection<typename K::Row>().query().where(businessIdIs<K>(id)).limit(1).findKeys();
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

template <Kind K>
Subscription watch(IsarDatabaseService& s, std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr) {
    auto db = s.database();
    if (!db) return {};  // a client machine: a stream that ends at once
    return db->collection<typename K::Row>().watch(std::move(fn), std::move(d));
}

// --- the put step -----------------------------------------------------------------

// The pending flags a put leaves on a row, by the origin of the write.
template <Kind K>
void markRow(IsarDatabaseService& s, typename K::Row& row, RowMark mark) {
    if constexpr (requires { row.syncPending; row.deletePending; }) {
        if (s.isCloudPull()) {
            // A pulled copy is the cloud's own: nothing to push back.
            row.syncPending = false;
            row.deletePending = false;
        } else if (mark == RowMark::changed && K::flagged) {
            row.syncPending = true;
            row.deletePending = false;
            row.updatedAt = MongoSyncService::now();
        } else if (mark == RowMark::deleted) {
            row.deletePending = true;
            row.updatedAt = MongoSyncService::now();
        }
    }
}

// Every row write of the typed operations goes through here, so that the
// origin of the write decides what a row carries besides its record.
template <Kind K>
void putRow(IsarDatabaseService& s, typename K::Row& row, RowMark mark = RowMark::changed) {
    using Row = typename K::Row;
    markRow<K>(s, row, mark);
    s.isar().writeTxn([&] {
        s.isar().collection<Row>().put(row);
        s.stampRow(Row::schema(), row.id);
    });
}

template <Kind K>
void removeRow(IsarDatabaseService& s, std::int64_t key) {
    s.isar().collection<typename K::Row>().deleteByKey(key);
}

// Stores a write with its change event along the kind's write path.
template <Kind K>
void write(IsarDatabaseService& s, const std::string& documentId, std::string_view operation,
           const std::function<void()>& fn, const std::optional<Json>& payload) {
    if constexpr (K::writePath == WritePath::eventInTransaction) {
        s.writeWithSyncEvent(K::collection, documentId, operation, fn, payload);
    } else if constexpr (K::writePath == WritePath::eventAfterWrite) {
        s.isar().writeTxn([&] {
            fn();
            s.recordSyncEvent(K::collection, documentId, operation, payload);
        });
    } else {
        s.isar().writeTxn(fn);
    }
}

// --- writes ---------------------------------------------------------------------

// Writes the record whole under its id through the identity index: a stored
// record of the id is replaced. The road of the copies written as another
// store holds them (the cloud mirror's pull) and of the local saves outside
// any operation; an operation's add refuses a stored id (add).
template <Kind K>
void putWhole(IsarDatabaseService& s, const typename K::Record& r, std::string_view operation = SyncEvent::kInsert) {
    auto row = K::Row::fromDomain(r);
    write<K>(s, idText(K::idOf(r)), operation, [&] { putRow<K>(s, row); }, payloadOf<K>(r));
}

// Adds a new record. Within a LAN operation (OperationWrites) a record
// stored under its id refuses the add (RecordAlreadyStored, nothing
// written): a change of a stored record is an update of the record read in
// the same transaction, never a new record put over it.
template <Kind K>
void add(IsarDatabaseService& s, const typename K::Record& r, std::string_view operation = SyncEvent::kInsert) {
    if (!OperationWrites::active()) return putWhole<K>(s, r, operation);
    store::Store& db = s.isar();
    db.writeTxn([&] {
        if (storedKey<K>(db, K::idOf(r))) throw RecordAlreadyStored(std::string(K::collection), idText(K::idOf(r)));
        putWhole<K>(s, r, operation);
    });
}

// Update by business identifier: the stored row (looked up in the write's
// transaction) keeps its storage key; a missing one makes this an add.
template <Kind K>
void update(IsarDatabaseService& s, const typename K::Record& r,
            std::string_view insertOperation = SyncEvent::kInsert) {
    store::Store& db = s.isar();
    db.writeTxn([&] {
        const auto found = storedKey<K>(db, K::idOf(r));
        auto row = K::Row::fromDomain(r);
        if (found) row.id = *found;
        write<K>(s, idText(K::idOf(r)), found ? SyncEvent::kUpdate : insertOperation, [&] { putRow<K>(s, row); },
                 payloadOf<K>(r));
    });
}

// Read-modify-write of one record: the stored record of id is read inside
// one write transaction (joining the caller's), change decides on it (it gets
// none for a missing record) and what it returns is stored with its change
// event. change refuses by throwing: nothing is written. Two writers of one
// record thus never erase each other, and a guard never passes on a stale copy.
template <Kind K, class Change>
typename K::Record modify(IsarDatabaseService& s, const IdOf<K>& id, Change&& change) {
    return s.isar().writeTxn([&] {
        const std::optional<typename K::Record> stored = byId<K>(s, id);
        typename K::Record next = change(stored);
        update<K>(s, next);
        return next;
    });
}

// --- batches --------------------------------------------------------------------

// The storage keys of the stored rows of these identifiers, by one read.
template <Kind K>
std::map<IdOf<K>, std::int64_t> storedKeys(store::Store& db, const std::vector<IdOf<K>>& ids) {
    std::map<IdOf<K>, std::int64_t> keys;
    if (ids.empty()) return keys;
    std::vector<store::FilterValue> values;
    values.reserve(ids.size());
    for (const auto& id : ids) {
        if constexpr (std::is_integral_v<IdOf<K>>)
            values.emplace_back(static_cast<std::int64_t>(id));
        else
            values.emplace_back(std::string(id));
    }
    for (const auto& row :
         db.collection<typename K::Row>().query().where(store::Filter::anyOf("businessId", std::move(values))).findAll())
        keys.emplace(row.businessId, row.id);
    return keys;
}

// Stores many records of one kind as one write (an import's lot): each as
// update stores it (a stored row keeps its key and its event says
// "update"; a missing one is added under insertOperation), with its pending
// flags, row stamp and change event, but the stored keys come from one read
// for the whole lot and the rows go through the put's one prepared
// statement. Inside runBatchedSyncEvents the events are stored together at
// its end. A refused record throws and the write is undone with the
// caller's transaction or savepoint. A later record of an identifier met
// earlier in the lot updates the row the earlier one wrote.
template <Kind K>
void putMany(IsarDatabaseService& s, const std::vector<typename K::Record>& records,
             std::string_view insertOperation = SyncEvent::kInsert) {
    using Row = typename K::Row;
    if (records.empty()) return;
    store::Store& db = s.isar();
    db.writeTxn([&] {
        std::vector<IdOf<K>> ids;
        ids.reserve(records.size());
        for (const auto& r : records) ids.push_back(K::idOf(r));
        std::map<IdOf<K>, std::int64_t> keys = storedKeys<K>(db, ids);
        const auto rows = db.collection<Row>();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            Row row = Row::fromDomain(r);
            const auto found = keys.find(ids[i]);
            const bool stored = found != keys.end();
            if (stored) row.id = found->second;
            markRow<K>(s, row, RowMark::changed);
            write<K>(s, idText(ids[i]), stored ? SyncEvent::kUpdate : insertOperation, [&] {
                rows.put(row);
                s.stampRow(Row::schema(), row.id);
            }, payloadOf<K>(r));
            keys.insert_or_assign(ids[i], row.id);
        }
    });
}

// Delete by business identifier, hard or soft as the kind says. A cloud pull
// removes the row outright (flagged kinds too) and logs nothing.
template <Kind K>
void remove(IsarDatabaseService& s, const IdOf<K>& id) {
    store::Store& db = s.isar();
    const std::string text = idText(id);
    db.writeTxn([&] {
        auto found = storedRow<K>(db, id);
        if (!found) {
            if constexpr (K::writePath == WritePath::eventAfterWrite) s.recordSyncEvent(K::collection, text, SyncEvent::kDelete);
            return;
        }
        if (K::removal == Removal::soft && !s.isCloudPull()) {
            auto row = *found;
            write<K>(s, text, SyncEvent::kDelete, [&] { putRow<K>(s, row, RowMark::deleted); }, std::nullopt);
        } else {
            write<K>(s, text, SyncEvent::kDelete, [&] { removeRow<K>(s, found->id); }, std::nullopt);
        }
        constexpr std::string_view logName = deletionLogOf<K>();
        if (!logName.empty() && !s.isCloudPull()) s.changeLog().logDelete(std::string(logName), text);
    });
}

}  // namespace tavrin::family
