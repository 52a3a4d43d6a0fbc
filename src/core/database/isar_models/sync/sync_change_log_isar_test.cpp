#include "core/database/isar_models/sync/sync_change_log_isar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/sync/models/sync_event.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

TEST(SyncChangeLogIsarTest, NoUniqueIndexTwoDeletionsGiveTwoRowsAndAbsentColumnsFallBack) {
    const auto& s = SyncChangeLogIsar::schema();
    const char* names[] = {"businessId", "changedAt", "collection", "operation", "synced"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.propertyId(names[i]), i);
    EXPECT_EQ(s.replaceColumn(), -1);
    for (const auto& c : s.columns()) EXPECT_FALSE(c.index.unique) << c.name;

    testing::TempStore st({&s});
    auto col = st->collection<SyncChangeLogIsar>();
    const DateTime when = DateTime::local(2025, 6, 1, 12, 0, 0, 0, 5);
    col.put(SyncChangeLogIsar::forDeletion("ventes", "v1", when));
    auto key = col.put(SyncChangeLogIsar::forDeletion("ventes", "v1", when));
    ASSERT_EQ(col.count(), 2);
    auto row = *col.get(key);
    EXPECT_EQ(row.operation, "delete");
    EXPECT_FALSE(row.synced);
    EXPECT_EQ(row.changedAt, when);

    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"SyncChangeLogIsar\" SET \"collection\" = NULL, \"changedAt\" = NULL, \"synced\" = NULL "
                  "WHERE id = ?",
                  {key});
    });
    row = *col.get(key);
    EXPECT_EQ(row.collection, "");
    EXPECT_EQ(row.changedAt, DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_FALSE(row.synced);
}

TEST(SyncChangeLogIsarTest, LogNamesDifferFromEventNamesWhereTheyShould) {
    auto inLog = [](std::string_view n) {
        return std::find(kSyncChangeLogCollections.begin(), kSyncChangeLogCollections.end(), n) !=
               kSyncChangeLogCollections.end();
    };
    auto inEvents = [](std::string_view n) {
        return std::find(kSyncEventCollections.begin(), kSyncEventCollections.end(), n) != kSyncEventCollections.end();
    };
    EXPECT_TRUE(inLog("articleEntrepots") && !inLog("article_entrepots"));
    EXPECT_TRUE(inLog("sessions_caisse") && !inLog("sessionsCaisse"));
    EXPECT_TRUE(inEvents("sessionsCaisse") && !inEvents("sessions_caisse"));
    EXPECT_TRUE(inEvents("article_entrepots") && !inEvents("articleEntrepots"));
}

}  // namespace
}  // namespace tavrin
