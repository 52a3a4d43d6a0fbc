/*
 * Exercises the database service through its public operations against the fixture's database,
 * preferences and recording repository, then reads back what each write left: rows, change events,
 * deletion log entries, counters and stamps. A sale is the sample record throughout, since one
 * add, update or delete passes through the whole write path. The fixture's events() shows events
 * still to be synced, so an event marked synced drops out of it and has to be counted in the
 * collection itself. Tests that change mode or reopen do so through becomeClient() and reopen().
 */
#include "core/database/isar_database_service_native.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "database_service_fixture.h"
#include "platform/clock.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;

// The default date is fixed, so two calls with the same id build equal records. An update with
// such a record changes no business field, which lets tests show that events and stamps follow the
// write and not a difference in content.
ventes::Vente sampleVente(const std::string& id, DateTime date = DateTime::local(2026, 3, 4, 10, 0)) {
    return ventes::Vente{.id = id, .reference = "V-" + id, .date = date, .createdAt = date};
}

using ServiceCore = DatabaseServiceTest;

TEST_F(ServiceCore, ClientModeHasNoDatabaseAndForwardsTheSameRecord) {
    becomeClient();
    EXPECT_TRUE(service->isInitialized());
    // Caught by hand because the message matters as well as the type: it must be the client-mode
    // text.
    try {
        service->isar();
        FAIL() << "isar() answered on a client machine";
    } catch (const DatabaseStateError& e) {
        EXPECT_STREQ(e.what(), IsarDatabaseService::kClientModeMessage);
    }
    EXPECT_TRUE(service->getPendingSyncEvents().empty());
    service->setSystemValue("k", "v");  // nothing to write to, no failure

    auto v = sampleVente("v1");
    service->addVente(v);
    ASSERT_NE(repo.last(), nullptr);
    EXPECT_EQ(repo.last()->operation, "addVente");
    // The first forwarded argument must equal the record's own JSON, so nothing is lost or added
    // on the way to the repository.
    EXPECT_EQ(repo.last()->arguments[0], v.toJson());

    int heard = 0;
    auto sub = service->watchVentes([&] { ++heard; });
    EXPECT_FALSE(sub.active());
}

TEST_F(ServiceCore, WritesStoreTheirEventInTheSameTransaction) {
    service->addVente(sampleVente("v1"));
    service->updateVente(sampleVente("v1"));
    service->updateVente(sampleVente("v2"));  // missing: an add
    service->deleteVente("v1");
    service->deleteVente("absent");  // nothing stored, nothing recorded

    std::vector<std::string> ops;
    // Flattens each event to collection:document:operation, so one comparison checks content,
    // order and count: five calls give four entries, the delete of "absent" giving none.
    for (const auto& e : events()) ops.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    EXPECT_EQ(ops, (std::vector<std::string>{"ventes:v1:insert", "ventes:v1:update", "ventes:v2:insert",
                                             "ventes:v1:delete"}));
    EXPECT_EQ(events().back().payload, "{}");
    // The deletion log follows the same rule as the events: one entry for "v1" and none for the id
    // that had no row.
    auto logs = db().collection<SyncChangeLogIsar>().findAll();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].collection, "ventes");
    EXPECT_EQ(logs[0].businessId, "v1");
    ASSERT_EQ(service->getVentes().size(), 1u);
}

// Row stamps are filed by storage key, so an update that stored the row under a new key would
// separate it from its stamps.
TEST_F(ServiceCore, UpdateKeepsTheStorageKey) {
    service->addVente(sampleVente("v1"));
    const auto key = db().collection<VenteIsar>().findAll().at(0).id;
    auto changed = sampleVente("v1");
    changed.reference = "changed";
    service->updateVente(changed);
    auto rows = db().collection<VenteIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, key);
    EXPECT_EQ(rows[0].reference, "changed");
}

TEST_F(ServiceCore, EventsSwitchedOffSuppressedOrPulledAreNotRecorded) {
    service->setSyncEventsEnabled(false);
    service->addVente(sampleVente("off"));
    service->setSyncEventsEnabled(true);

    service->runWithSyncEventSuppressedForDocument("ventes", "quiet", [&] {
        // The inner scope raises the count for this document from 1 to 2 and its end brings it
        // back to 1. A plain flag would be cleared here and "quiet" would then record an event.
        service->runWithSyncEventSuppressedForDocument("ventes", "quiet", [&] {});
        EXPECT_TRUE(service->isSyncEventSuppressedForDocument("ventes", "quiet"));  // nesting holds
        service->addVente(sampleVente("quiet"));
        service->addVente(sampleVente("loud"));
    });
    EXPECT_FALSE(service->isSyncEventSuppressedForDocument("ventes", "quiet"));
    {
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        service->addVente(sampleVente("pulled"));
        // A pulled deletion removes the row but leaves neither an event nor a deletion log entry,
        // otherwise it would be pushed back.
        service->deleteVente("off");
    }
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].documentId, "loud");
    EXPECT_EQ(service->getVentes().size(), 3u);  // quiet, loud, pulled
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
}

TEST_F(ServiceCore, SuppressionBatchAndOriginStayOnTheirThread) {
    std::atomic<bool> inside{false}, otherDone{false};
    std::thread other;
    // The two flags force an overlap: the other thread writes only once both scopes are open here,
    // and they stay open until it has finished. Its write must still be recorded, although it
    // concerns the very document suppressed on this thread.
    service->runWithSyncEventSuppressedForDocument("ventes", "shared", [&] {
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        other = std::thread([&] {
            while (!inside.load()) std::this_thread::yield();
            service->addVente(sampleVente("shared"));
            otherDone = true;
        });
        inside = true;
        while (!otherDone.load()) std::this_thread::yield();
    });
    other.join();
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].documentId, "shared");
}

TEST_F(ServiceCore, BatchIsOneTransactionAndNestedBatchesJoinIt) {
    service->runBatchedSyncEvents([&] {
        service->addVente(sampleVente("a"));
        service->runBatchedSyncEvents([&] { service->addVente(sampleVente("b")); });
        EXPECT_TRUE(events().empty());  // kept until the batch ends
    });
    EXPECT_EQ(events().size(), 2u);

    // The exception rolls back the transaction and the queued event for "c" is discarded with the
    // batch, so both counts stay at 2.
    EXPECT_THROW(service->runBatchedSyncEvents([&] {
        service->addVente(sampleVente("c"));
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_EQ(service->getVentes().size(), 2u);  // "c" went with the batch
    EXPECT_EQ(events().size(), 2u);
    service->addVente(sampleVente("d"));  // the batch is gone: stored directly
    EXPECT_EQ(events().size(), 3u);
}

TEST_F(ServiceCore, DeviceIdentifierIsMadeOnceAndSaved) {
    prefs.setString(IsarDatabaseService::kDeviceIdPreference, "");
    service->addVente(sampleVente("a"));
    service->addVente(sampleVente("b"));
    const auto saved = prefs.getString(IsarDatabaseService::kDeviceIdPreference).value_or("");
    ASSERT_EQ(saved.size(), 36u);
    // Both events must carry the saved identifier, which shows that the second write reused it.
    for (const auto& e : events()) EXPECT_EQ(e.deviceId, saved);
}

TEST_F(ServiceCore, EventsAreMarkedSyncedAndPruned) {
    service->addVente(sampleVente("a"));
    service->addVente(sampleVente("b"));
    auto pending = events();
    ASSERT_EQ(pending.size(), 2u);
    // The result counts events that changed, not ids passed: two ids, one of them unknown, give 1.
    EXPECT_EQ(service->markSyncEventsSynced({pending[0].eventId, "unknown"}), 1);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].eventId, pending[1].eventId);

    // Events newer than the limit stay, whatever their state.
    EXPECT_EQ(service->pruneSyncEvents(DateTime::now() - std::chrono::hours(1), true), 0);
    // A limit one hour ahead makes both events old enough, leaving the synced state as the only
    // difference between the next two calls.
    const auto later = DateTime::now() + std::chrono::hours(1);
    EXPECT_EQ(service->pruneSyncEvents(later, false), 1);  // the synced one only
    EXPECT_EQ(db().collection<SyncEvent>().count(), 1);
    EXPECT_EQ(service->pruneSyncEvents(later, true), 1);
    EXPECT_EQ(db().collection<SyncEvent>().count(), 0);
}

TEST_F(ServiceCore, SystemValueKeepsOneRowPerKey) {
    service->setSystemValue("cle", "un");
    service->setSystemValue("cle", "deux");
    // The key is stored behind a "system_value_" prefix, and the second call must replace that row
    // instead of adding another.
    auto rows = db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("system_value_cle")).findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].toJsonMap()["value"], "deux");
    EXPECT_TRUE(events().empty());
}

TEST_F(ServiceCore, ChangeCounterRisesWithEveryWriteAndSurvivesAReopen) {
    const auto& schema = VenteIsar::schema();
    const auto r0 = service->collectionRevision(schema);
    service->addVente(sampleVente("a"));
    const auto r1 = service->collectionRevision(schema);
    service->deleteVente("a");
    const auto r2 = service->collectionRevision(schema);
    EXPECT_LT(r0, r1);
    EXPECT_LT(r1, r2);
    reopen();
    // Reopening must neither reset nor raise the counter. If it restarted from zero, a later write
    // could repeat a value a reader had already seen.
    EXPECT_EQ(service->collectionRevision(schema), r2);
    service->addVente(sampleVente("b"));
    EXPECT_GT(service->collectionRevision(schema), r2);
}

TEST_F(ServiceCore, InitializeOpensOnceForConcurrentCallersAndClientProbeKeepsItClosed) {
    reopen();
    service->initialize();  // already open: returns at once
    EXPECT_TRUE(service->hasDatabase());

    becomeClient();
    service->setLanClientProbe([] { return true; });
    service->initialize();  // without force: stays a client
    EXPECT_FALSE(service->hasDatabase());

    // Forcing local storage overrides the probe, which still answers true. Both callers must
    // return without an exception, since one escaping a thread would end the process.
    std::thread a([&] { service->initialize(true, false); });
    std::thread b([&] { service->initialize(true, false); });
    a.join();
    b.join();
    EXPECT_TRUE(service->hasDatabase());
}

TEST(IsarDatabaseServiceIds, GenerateIdIsPrefixHyphenAndUuidV4) {
    const auto id = IsarDatabaseService::generateId("vente");
    ASSERT_EQ(id.size(), 6u + 36u);
    EXPECT_EQ(id.substr(0, 6), "vente-");
    const auto uuid = id.substr(6);
    // UUID groups have 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 13, 18 and 23 and
    // the version digit at 14.
    for (int pos : {8, 13, 18, 23}) EXPECT_EQ(uuid[pos], '-');
    EXPECT_EQ(uuid[14], '4');
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

TEST_F(ServiceCore, RowStampsFollowTheOriginOfEachWrite) {
    const auto& schema = VenteIsar::schema();
    // Throws when no row has that id, so the key must be fetched before the row is deleted.
    auto keyOf = [&](const std::string& id) {
        return db().collection<VenteIsar>().getBy("businessId", id).value().id;
    };
    service->addVente(sampleVente("local"));
    auto local = service->rowStamps(schema, keyOf("local")).value();
    ASSERT_TRUE(local.modifiedAt && local.changedAt && local.version);
    EXPECT_EQ(*local.modifiedAt, *local.changedAt);

    service->updateVente(sampleVente("local"));
    auto again = service->rowStamps(schema, keyOf("local")).value();
    EXPECT_NE(again.version, local.version);
    // Not strictly greater, because two writes may fall within the same microsecond; the version
    // is what tells them apart.
    EXPECT_GE(*again.changedAt, *local.changedAt);

    {
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull, 1234567);
        service->updateVente(sampleVente("local"));
    }
    auto pulled = service->rowStamps(schema, keyOf("local")).value();
    EXPECT_EQ(pulled.modifiedAt, 1234567);
    // A pull also clears the stamp left by the earlier local writes, so the row no longer counts
    // as changed on this machine.
    EXPECT_FALSE(pulled.changedAt);

    const auto key = keyOf("local");
    service->deleteVente("local");
    EXPECT_FALSE(service->rowStamps(schema, key));
}

}  // namespace
}  // namespace tavrin
