#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "recording_data_repository.h"

namespace tavrin::testing {

// One record kind's row of the family table, as a test case: what its typed
// add / update / delete store, record and forward. Build it with familyCase.
struct FamilyCase {
    std::string kind;
    std::string collection;   // the name on its change events; "" when it records none
    std::string deletionLog;  // "" when it writes no deletion-log row
    std::string updateOfMissingOperation = "insert";  // event of an update of an identifier not stored
    bool deleteOfMissingRecordsEvent = false;          // a "delete" event even when nothing was stored
    bool updateKeepsStorageKey = true;
    bool clientDeleteRaises = false;  // refused on a client machine instead of forwarded
    // The repository operations the client machine forwards to ("" : no add).
    std::string addName, updateName, deleteName;

    std::function<void(IsarDatabaseService&, const std::string& id, int version)> add, update;
    std::function<void(IsarDatabaseService&, const std::string& id)> remove;
    std::function<Json(const std::string& id, int version)> json;  // the record's JSON form
    std::function<std::vector<std::int64_t>(store::Store&, const std::string& id)> storedKeys;
};

template <class Row, class Record, class CU, class CD>
FamilyCase familyCase(FamilyCase c, std::function<Record(const std::string&, int)> make,
                      void (CU::*update)(const Record&), void (CD::*remove)(const std::string&)) {
    c.update = [=](IsarDatabaseService& s, const std::string& id, int v) { (s.*update)(make(id, v)); };
    c.remove = [=](IsarDatabaseService& s, const std::string& id) { (s.*remove)(id); };
    c.json = [=](const std::string& id, int v) { return make(id, v).toJson(); };
    c.storedKeys = [](store::Store& db, const std::string& id) {
        std::vector<std::int64_t> keys;
        for (const auto& row : db.collection<Row>().query().where(Row::businessIdEqualTo(id)).findAll())
            keys.push_back(row.id);
        return keys;
    };
    return c;
}

template <class Row, class Record, class CA, class CU, class CD>
FamilyCase familyCase(FamilyCase c, std::function<Record(const std::string&, int)> make,
                      void (CA::*add)(const Record&), void (CU::*update)(const Record&),
                      void (CD::*remove)(const std::string&)) {
    c = familyCase<Row, Record>(std::move(c), make, update, remove);
    c.add = [=](IsarDatabaseService& s, const std::string& id, int v) { (s.*add)(make(id, v)); };
    return c;
}

// "operation payload" of each change event of one document, oldest first.
inline std::vector<std::string> eventsOf(IsarDatabaseService& s, const std::string& collection,
                                         const std::string& id) {
    std::vector<std::string> out;
    for (const auto& e : s.getPendingSyncEvents())
        if (e.documentId == id && (collection.empty() || e.collection == collection)) out.push_back(e.operation);
    return out;
}

inline std::vector<std::string> deletionLogOf(store::Store& db, const std::string& id) {
    std::vector<std::string> out;
    for (const auto& row : db.collection<SyncChangeLogIsar>().findAll())
        if (row.businessId == id) out.push_back(row.collection);
    return out;
}

// On a server machine: an update of a missing identifier adds it with the
// kind's operation, an update keeps the row (and its key), an add of a stored
// identifier leaves one row, a delete of a missing identifier records what the
// kind says, a delete records "delete" with an empty payload and its
// deletion-log row, and a cloud pull records nothing at all.
inline void expectServerFamilyBehaviour(const FamilyCase& c, IsarDatabaseService& s) {
    SCOPED_TRACE(c.kind);
    store::Store& db = s.isar();
    const std::string id = "fc-" + c.kind;
    const auto lastPayload = [&] {
        const auto all = s.getPendingSyncEvents();
        for (auto e = all.rbegin(); e != all.rend(); ++e)
            if (e->documentId == id && e->collection == c.collection) return Json::parse(e->payload);
        return Json();
    };

    c.update(s, id, 1);
    auto keys = c.storedKeys(db, id);
    ASSERT_EQ(keys.size(), 1u);
    if (c.collection.empty()) {
        EXPECT_TRUE(eventsOf(s, "", id).empty());
    } else {
        EXPECT_EQ(eventsOf(s, c.collection, id), std::vector<std::string>{c.updateOfMissingOperation});
        EXPECT_EQ(lastPayload(), c.json(id, 1));
    }

    c.update(s, id, 2);
    auto after = c.storedKeys(db, id);
    ASSERT_EQ(after.size(), 1u);
    if (c.updateKeepsStorageKey) {
        EXPECT_EQ(after[0], keys[0]);
    }
    if (!c.collection.empty()) {
        EXPECT_EQ(eventsOf(s, c.collection, id).back(), "update");
        EXPECT_EQ(lastPayload(), c.json(id, 2));
    }

    if (c.add) {
        c.add(s, id, 3);  // an identifier already stored: replaced, not doubled
        EXPECT_EQ(c.storedKeys(db, id).size(), 1u);
        EXPECT_EQ(eventsOf(s, c.collection, id).back(), "insert");
        EXPECT_EQ(lastPayload(), c.json(id, 3));
    }

    const std::string absent = "absent-" + c.kind;
    c.remove(s, absent);
    EXPECT_EQ(eventsOf(s, "", absent),
              c.deleteOfMissingRecordsEvent ? std::vector<std::string>{"delete"} : std::vector<std::string>{});
    EXPECT_TRUE(deletionLogOf(db, absent).empty());

    const auto before = eventsOf(s, "", id).size();
    c.remove(s, id);
    EXPECT_TRUE(c.storedKeys(db, id).empty());
    if (c.collection.empty()) {
        EXPECT_EQ(eventsOf(s, "", id).size(), before);
    } else {
        EXPECT_EQ(eventsOf(s, c.collection, id).back(), "delete");
        EXPECT_EQ(lastPayload(), Json::object());
    }
    EXPECT_EQ(deletionLogOf(db, id),
              c.deletionLog.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.deletionLog});

    const std::string pulled = "pulled-" + c.kind;
    {
        IsarDatabaseService::OriginScope pull(s, WriteOrigin::cloudPull);
        if (c.add) c.add(s, pulled, 1);
        c.update(s, pulled, 2);
        EXPECT_EQ(c.storedKeys(db, pulled).size(), 1u);
        c.remove(s, pulled);
        c.remove(s, absent + "-pulled");
    }
    EXPECT_TRUE(c.storedKeys(db, pulled).empty());
    EXPECT_TRUE(eventsOf(s, "", pulled).empty());
    EXPECT_TRUE(eventsOf(s, "", absent + "-pulled").empty());
    EXPECT_TRUE(deletionLogOf(db, pulled).empty());
}

// On a client machine: each write reaches the repository's operation of the
// same name with the same record (or identifier), or is refused.
inline void expectClientForwarding(const FamilyCase& c, IsarDatabaseService& s, RecordingDataRepository& repo) {
    SCOPED_TRACE(c.kind);
    const std::string id = "fc-" + c.kind;
    const auto expectLast = [&](const std::string& name, const Json& argument) {
        ASSERT_NE(repo.last(), nullptr);
        EXPECT_EQ(repo.last()->operation, name);
        EXPECT_EQ(repo.last()->arguments, Json::array({argument}));
    };
    if (c.add) {
        c.add(s, id, 1);
        expectLast(c.addName, c.json(id, 1));
    }
    c.update(s, id, 2);
    expectLast(c.updateName, c.json(id, 2));
    if (c.clientDeleteRaises) {
        const auto calls = repo.calls.size();
        try {
            c.remove(s, id);
            ADD_FAILURE() << "a delete on a client machine was not refused";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), IsarDatabaseService::kClientModeUnavailable);
        }
        EXPECT_EQ(repo.calls.size(), calls);
    } else {
        c.remove(s, id);
        expectLast(c.deleteName, id);
    }
}

}  // namespace tavrin::testing
