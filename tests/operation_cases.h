#pragma once

// Shared by the tests of the families of typed operations: the checks that
// every kind of a family passes, run over a table of its kinds.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "recording_log.h"

namespace tavrin::testing::operation_cases {

// "collection:document:operation" of each event, in order.
inline std::vector<std::string> eventNames(const std::vector<SyncEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    return out;
}

// One kind: how to write a record with an identifier (update by identifier)
// and remove it, where its events go, the operation of its first write and
// its deletion-log name.
struct FamilyCase {
    std::string collection;
    std::string insertOperation;
    std::string deletionLog;  // empty: none
    std::function<void(IsarDatabaseService&, const std::string&)> update;
    std::function<void(IsarDatabaseService&, const std::string&)> remove;
};

// A delete of a missing identifier records nothing; an update of a missing
// one adds it; a delete records its event and its deletion-log row.
inline void expectFamilyCases(IsarDatabaseService& service, const std::vector<FamilyCase>& cases) {
    store::Store& db = service.isar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collection);
        const std::string id = "id-" + c.collection;
        const auto before = service.getPendingSyncEvents().size();
        const auto logsBefore = db.collection<SyncChangeLogIsar>().count();

        c.remove(service, id);
        EXPECT_EQ(service.getPendingSyncEvents().size(), before);
        EXPECT_EQ(db.collection<SyncChangeLogIsar>().count(), logsBefore);

        c.update(service, id);
        c.update(service, id);
        c.remove(service, id);
        auto all = service.getPendingSyncEvents();
        ASSERT_EQ(all.size(), before + 3);
        EXPECT_EQ(eventNames({all.end() - 3, all.end()}),
                  (std::vector<std::string>{c.collection + ":" + id + ":" + c.insertOperation,
                                            c.collection + ":" + id + ":update", c.collection + ":" + id + ":delete"}));
        EXPECT_EQ(all.back().payload, "{}");

        auto logs = db.collection<SyncChangeLogIsar>().findAll();
        if (c.deletionLog.empty()) {
            EXPECT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore);
        } else {
            ASSERT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore + 1);
            EXPECT_EQ(logs.back().collection, c.deletionLog);
            EXPECT_EQ(logs.back().businessId, id);
        }
    }
}

// A call on a client machine and the one repository call it must make.
struct ForwardCase {
    std::string operation;
    Json arguments;
    std::function<void()> call;
};

inline void expectForwardCases(const RecordingLog& repo, const std::vector<ForwardCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto n = repo.calls.size();
        c.call();
        ASSERT_EQ(repo.calls.size(), n + 1);
        EXPECT_EQ(repo.last()->operation, c.operation);
        EXPECT_EQ(repo.last()->arguments, c.arguments);
    }
}

}  // namespace tavrin::testing::operation_cases
