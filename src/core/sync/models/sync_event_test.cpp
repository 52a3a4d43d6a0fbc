/*
 * Checks the event schema, the life of an event from creation to pruning, and the table of
 * collections with their operations. The storage tests share a fixture that opens a temporary
 * store holding only the SyncEvent schema. They write through put and read back with the filters
 * SyncEvent itself provides, so the indexes and the filters are exercised together.
 */
#include "core/sync/models/sync_event.h"

#include <gtest/gtest.h>

#include <set>

#include "store_fixture.h"

namespace tavrin {
namespace {

// GoogleTest builds a new fixture object for each test, so st is constructed anew and one test's
// events do not show up in another's counts.
class SyncEventTest : public ::testing::Test {
protected:
    testing::TempStore st{{&SyncEvent::schema()}};
    store::Collection<SyncEvent> col() { return st->collection<SyncEvent>(); }
};

TEST_F(SyncEventTest, PropertiesInNameOrderAndIndexes) {
    const auto& s = SyncEvent::schema();
    const char* names[] = {"collection", "createdAt", "deviceId", "documentId", "eventId",
                           "operation",  "payload",   "seqId",    "synced"};
    ASSERT_EQ(s.columns().size(), 9u);
    // The expected id is the position in names, so this fails if a property is added out of order
    // or renamed.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
    // Replacement by eventId, rather than by storage key, is what the marking test below depends
    // on.
    EXPECT_EQ(s.replaceColumn(), s.propertyId("eventId"));
    ASSERT_EQ(s.compositeIndexes().size(), 1u);
    EXPECT_EQ(s.compositeIndexes()[0].name, "synced_createdAt");
    EXPECT_EQ(s.compositeIndexes()[0].properties, (std::vector<std::string>{"synced", "createdAt"}));
    EXPECT_EQ(s.column("seqId").index.type, store::Index::Type::value);
}

TEST_F(SyncEventTest, CreatedPendingWithPayloadTextAndWrittenWithoutTheKey) {
    // The 250 milliseconds show that the fraction of a second survives both the JSON text and the
    // store.
    const DateTime now = DateTime::local(2025, 6, 1, 10, 0, 0, 250);
    auto del = SyncEvent::create("ventes", "v1", SyncEvent::kDelete, std::nullopt, "dev-1", now);
    EXPECT_EQ(del.payload, "{}");
    EXPECT_FALSE(del.synced);
    EXPECT_FALSE(del.seqId);
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(del.eventId.size(), 36u);

    auto upd = SyncEvent::create("commentaires", "cmt_1", SyncEvent::kUpdate, Json{{"id", "cmt_1"}, {"_deleted", true}},
                                 "dev-1", now);
    EXPECT_NE(upd.eventId, del.eventId);
    col().put(upd);
    Json j = upd.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Compares the keys as a sequence, so their order matters, and the storage key id must not
    // appear.
    EXPECT_EQ(keys, (std::vector<std::string>{"eventId", "collection", "documentId", "operation", "payload",
                                              "deviceId", "createdAt", "synced", "seqId"}));
    // The payload must stay a string holding JSON; it is parsed here to compare its content
    // without depending on spacing.
    ASSERT_TRUE(j["payload"].is_string());
    EXPECT_EQ(json::parseText(j["payload"].get<std::string>()), (Json{{"id", "cmt_1"}, {"_deleted", true}}));
    // Local time is written without a zone suffix.
    EXPECT_EQ(j["createdAt"], "2025-06-01T10:00:00.250");
    EXPECT_TRUE(j["seqId"].is_null());

    auto back = col().query().where(SyncEvent::eventIdEqualTo(upd.eventId)).findFirst();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdAt, now);
    // Equal instants would not be enough: the time must also come back as local, not UTC.
    EXPECT_FALSE(back->createdAt.isUtc());
    EXPECT_FALSE(back->seqId);
}

TEST_F(SyncEventTest, PendingOldestFirstThenMarkedAndPrunedByEventId) {
    std::vector<SyncEvent> events;
    // Stored out of order, with the minute equal to the number, so only sorting by createdAt can
    // give v1, v2, v3. In events, index 0 is v3, index 1 is v1 and index 2 is v2.
    for (int i : {3, 1, 2}) {
        events.push_back(SyncEvent::create("ventes", "v" + std::to_string(i), SyncEvent::kInsert, Json::object(), "d",
                                           DateTime::local(2025, 6, 1, 10, i)));
        col().put(events.back());
    }
    // Runs the query anew at each call, so the same lambda shows the state after each step.
    auto pending = [&] {
        std::vector<std::string> docs;
        for (const auto& e :
             col().query().where(SyncEvent::syncedEqualTo(false)).sortBy(SyncEvent::sortByCreatedAt()).findAll())
            docs.push_back(e.documentId);
        return docs;
    };
    EXPECT_EQ(pending(), (std::vector<std::string>{"v1", "v2", "v3"}));

    // Marking: a copy with synced true, put without its key, replaces by eventId.
    SyncEvent pushed = events[1];
    pushed.id = store::kAutoIncrement;
    pushed.synced = true;
    col().put(pushed);
    // Still three rows: the marked copy of v1 took the place of the pending one instead of being
    // added beside it.
    EXPECT_EQ(col().count(), 3);
    EXPECT_EQ(pending(), (std::vector<std::string>{"v2", "v3"}));

    // Deletes v3, still pending, and v1, already marked: the filter looks at eventId alone. Only
    // v2 is left.
    EXPECT_EQ(col().query().where(SyncEvent::eventIdAnyOf({events[0].eventId, events[1].eventId})).deleteAll(), 2);
    EXPECT_EQ(pending(), (std::vector<std::string>{"v2"}));
    EXPECT_EQ(col().query().where(SyncEvent::eventIdAnyOf({})).count(), 0);
}

TEST(SyncEventCollectionsTest, SixtySevenNamesAndTheirOperations) {
    std::set<std::string_view> unique(kSyncEventCollections.begin(), kSyncEventCollections.end());
    // The set drops repeated names, so a size of 67 shows that the array has no duplicates.
    EXPECT_EQ(unique.size(), 67u);
    EXPECT_TRUE(unique.count("sessionsCaisse"));
    EXPECT_FALSE(unique.count("sessions_caisse"));
    using S = SyncEvent;
    using Ops = std::vector<std::string_view>;
    // Vectors are compared item by item, so these checks fix the order of the operations as well
    // as their presence.
    EXPECT_EQ(syncEventOperationsFor("ventes"), (Ops{S::kInsert, S::kUpdate, S::kDelete}));
    EXPECT_EQ(syncEventOperationsFor("audit_logs"), (Ops{S::kInsert, S::kDelete}));
    EXPECT_EQ(syncEventOperationsFor("commentaires"), (Ops{S::kInsert, S::kUpdate}));
    EXPECT_EQ(syncEventOperationsFor("article_entrepots"), (Ops{S::kUpdate, S::kDelete}));
    EXPECT_EQ(syncEventOperationsFor("clients"), (Ops{S::kInsert, S::kUpdate, S::kDelete, S::kDelta}));
    EXPECT_EQ(syncEventOperationsFor("formule_familles"), (Ops{S::kCreate, S::kUpdate, S::kDelete}));
    // The spelling with an underscore is not a listed name, so it gets no operations rather than
    // the default three.
    EXPECT_TRUE(syncEventOperationsFor("sessions_caisse").empty());
}

}  // namespace
}  // namespace tavrin
