#pragma once

// The collection bridge's table and its shared write steps, for the files
// that each add one group of documents to the table.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/embedded_couch_server_native.h"
#include "platform/json.h"

namespace tavrin::couch_bridge {

// What a write does with the records of a body. Every list strategy skips a
// record equal to the stored one and, without a revision, keeps a stored
// record that is newer than the body's copy. With the current revision the
// stored records the body lacks go through the kind's delete, except for the
// partial lists, whose writers send only the records they touched.
enum class Strategy {
    // Every changed record is written.
    list,
    // As list; nothing is deleted.
    partialList,
    // Only records of a new id are written: a stored one stays as stored
    // (a movement re-sent by a client must not count twice).
    newOnly,
    // As newOnly; nothing is deleted.
    partialNewOnly,
    // One object under the key.
    settingsObject,
};

constexpr bool keepsStored(Strategy s) { return s == Strategy::newOnly || s == Strategy::partialNewOnly; }
constexpr bool deletesAbsent(Strategy s) { return s == Strategy::list || s == Strategy::newOnly; }

struct Document {
    std::string_view file;
    std::string_view key;
    const store::SchemaBase& (*schema)();
    // The JSON value under the key, through the service's domain reads.
    Json (*read)(IsarDatabaseService&, std::string_view file);
    Strategy strategy = Strategy::list;
    // Applies the value under the key inside the caller's transaction.
    void (*write)(IsarDatabaseService&, const Json& value, bool revisionMatched) = nullptr;
    // Matches every file name that starts with file.
    bool prefix = false;
};

// Kinds keep updatedAt as a date or an optional date; a few keep none.
template <class R>
std::optional<DateTime> updatedAtOf(const R& r) {
    if constexpr (requires { r.updatedAt; })
        return r.updatedAt;
    else
        return std::nullopt;
}

// What the kind's delete takes: the identifier, text or integer, or the
// business key of a kind without one.
template <class R>
auto idOf(const R& r) {
    if constexpr (requires { r.businessKey(); })
        return r.businessKey();
    else
        return r.id;
}

template <class R>
std::string keyOf(const R& r) {
    const auto id = idOf(r);
    if constexpr (std::is_integral_v<decltype(id)>)
        return std::to_string(id);
    else
        return std::string(id);
}

template <class R>
std::vector<R> decode(const Json& records) {
    std::vector<R> body;
    body.reserve(records.size());
    for (const auto& j : records) {
        if (!j.is_object()) throw std::runtime_error("Enregistrement invalide: objet JSON attendu");
        body.push_back(R::fromJson(j));
    }
    return body;
}

// The records a body writes, in body order, and the stored ones it deletes,
// in stored order.
template <class R>
struct Plan {
    std::vector<R> writes;
    std::vector<R> removals;
};

// Records are decoded by the caller before the first write. Only a write
// with the current revision deletes, and only among the records the read
// serves: without one nothing says the writer ever saw what it left out,
// and a row the read leaves out (soft-deleted, unreadable) was never seen.
template <class R>
Plan<R> plan(std::vector<R> body, std::vector<R> storedRecords, bool revisionMatched, Strategy strategy) {
    std::map<std::string, std::size_t> stored;
    for (std::size_t i = 0; i < storedRecords.size(); ++i) stored.emplace(keyOf(storedRecords[i]), i);
    Plan<R> out;
    std::set<std::string> seen;
    for (auto& r : body) {
        const std::string key = keyOf(r);
        const bool repeated = !seen.insert(key).second;
        const auto it = stored.find(key);
        // Records are matched by identifier: a new one without any would
        // replace every other record sent without one.
        if (key.empty() && it == stored.end()) throw std::runtime_error("Enregistrement sans identifiant");
        if (it != stored.end()) {
            const R& current = storedRecords[it->second];
            if (keepsStored(strategy)) continue;
            if (current.toJson() == r.toJson()) continue;
            const auto mine = updatedAtOf(r);
            const auto theirs = updatedAtOf(current);
            if (!revisionMatched && mine && theirs && *mine < *theirs) continue;
        } else if (repeated && keepsStored(strategy)) {
            continue;
        }
        out.writes.push_back(std::move(r));
    }
    if (revisionMatched && deletesAbsent(strategy)) {
        for (auto& r : storedRecords)
            if (!seen.contains(keyOf(r))) out.removals.push_back(std::move(r));
    }
    return out;
}

template <class Records>
Json array(const Records& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.toJson());
    return out;
}

// A list document over the service's read, write and delete of one kind.
// GetSome, when given, reads the stored records of some identifiers as Get
// serves them (std::vector<Rec>(IsarDatabaseService&, const std::vector<std::string>&)):
// a write that deletes nothing then reads only the records its body names,
// not the whole collection.
template <class Row, class Rec, auto Get, auto Write, auto Delete, Strategy S = Strategy::list, auto GetSome = nullptr>
Document list(std::string_view file, std::string_view key) {
    return Document{
        file, key, []() -> const store::SchemaBase& { return Row::schema(); },
        [](IsarDatabaseService& s, std::string_view) { return array(std::invoke(Get, s)); }, S,
        [](IsarDatabaseService& s, const Json& j, bool matched) {
            auto body = decode<Rec>(j);
            std::vector<Rec> stored;
            if constexpr (!std::is_null_pointer_v<decltype(GetSome)>) {
                if (!(matched && deletesAbsent(S))) {
                    std::vector<std::string> keys;
                    keys.reserve(body.size());
                    for (const auto& r : body) keys.push_back(keyOf(r));
                    stored = std::invoke(GetSome, s, keys);
                } else {
                    stored = std::invoke(Get, s);
                }
            } else {
                stored = std::invoke(Get, s);
            }
            auto p = plan<Rec>(std::move(body), std::move(stored), matched, S);
            for (const auto& r : p.writes) std::invoke(Write, s, r);
            for (const auto& r : p.removals) std::invoke(Delete, s, idOf(r));
        }};
}

// The records a joined machine's write stores for the user signed in at it,
// read against the stored ones inside the write's transaction: the new ones
// carry that user as the one who acts; a change that only another user (or
// nobody from a till) may make throws LanWriteRefused, so that nothing of
// the write is stored. For the documents machines write whole only.
Json boundToWriter(IsarDatabaseService& s, std::string_view file, const Json& value, bool revisionMatched,
                   const LanWriter& writer);

// A user signed in at a joined machine (machineUser: its credential's
// user), by the server's clock: the journal entries that machine queued
// while the server was away are told apart by it.
void noteMachineSignIn(IsarDatabaseService& s, const std::string& machineUser, const std::string& userId,
                       const DateTime& at);

// The collection documents client machines still write whole, and the
// server's fields of the records they hold (declared once, at the server's
// construction).
const std::vector<std::string_view>& machineWrittenDocuments();
void declareMachineWrittenServerFields();

// The groups of the table, each in its own file.
void addClientsAndMessaging(std::vector<Document>& out);
void addStocksAndAccounting(std::vector<Document>& out);
void addStaff(std::vector<Document>& out);

}  // namespace tavrin::couch_bridge
