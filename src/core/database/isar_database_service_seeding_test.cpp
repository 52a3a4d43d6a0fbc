/*
 * Checks what the database service does to a file at start-up: the seeds and the settings move
 * that run while it opens, and the repairs called on it afterwards. A test brings the file to a
 * known state through db(), then either reopens the service so that the opening steps meet that
 * state, or calls a repair directly, and reads the rows back. Recorded events and collection
 * revisions are compared as well as rows, because a step that announced its work or rewrote equal
 * values would show only there. The default point of sale depends on an override that the fixture
 * consults at each opening.
 */
#include "core/database/isar_database_service_seeding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/parametres/parametres_modules_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/deployment_settings.h"
#include "core/services/mongo_sync_service.h"
#include "database_service_fixture.h"
#include "platform/password_hash.h"

namespace tavrin {
namespace {

// The fixture's file is opened without the default point of sale unless a
// test asks for it before reopening.
class Seeding : public testing::DatabaseServiceTest {
protected:
    // Answers from a field instead of a constant, so a test can change the reply between the
    // fixture's first opening, which sees false, and its own reopen().
    bool seedDefaults() const override { return seedPointOfSale; }

    // Reads the collection itself with no filter, so an inactive account is listed like any other.
    std::vector<users::User> storedUsers() {
        std::vector<users::User> out;
        for (const auto& row : db().collection<UserIsar>().findAll()) out.push_back(row.toDomain());
        return out;
    }
    // The fixture's first opening has already seeded the administrator. A test that wants that
    // seed to run again, or to fail, has to empty the collection before it reopens.
    void clearUsers() {
        db().writeTxn([&] { db().collection<UserIsar>().clear(); });
    }
    // Stores the settings row in the older collection, where the next reopen() finds it. The text
    // is kept as given and not parsed here, which lets a test plant something that is not JSON.
    void putLegacyModules(const std::string& json) {
        db().writeTxn([&] {
            ParametresModulesIsar row{.businessId = std::string(ParametresIsar::kParametresModules),
                                      .parametresJson = json};
            db().collection<ParametresModulesIsar>().put(row);
        });
    }
    // Looks in the current settings collection only: an empty result means that nothing has been
    // moved there, whatever the older collection holds.
    std::optional<ParametresIsar> modulesRow() {
        return db()
            .collection<ParametresIsar>()
            .query()
            .where(ParametresIsar::businessIdEqualTo(ParametresIsar::kParametresModules))
            .findFirst();
    }

    // Acts only on an opening that comes after the assignment; a test sets it and then calls
    // reopen().
    bool seedPointOfSale = false;
};

// The first opening happens before a test's body runs, too early to set the flag of Seeding. Tests
// of a file seeded from the start therefore need an override that is true at once.
class SeedingWithDefaults : public Seeding {
protected:
    bool seedDefaults() const override { return true; }
};

// The body writes nothing: what it reads is the result of the fixture's own opening of an empty
// file.
TEST_F(SeedingWithDefaults, AnEmptyFileGetsTheAdministratorAndThePointOfSaleWithoutAnyEvent) {
    auto all = storedUsers();
    ASSERT_EQ(all.size(), 1u);
    const users::User& admin = all[0];
    EXPECT_EQ(admin.id, "user_admin");
    EXPECT_EQ(admin.username, "admin");
    // Compared with the settings and not with a literal, so the check holds whatever the
    // environment of the test run configures.
    EXPECT_EQ(admin.email, DeploymentSettings::adminEmail());
    EXPECT_EQ(admin.firstName, "Admin");
    EXPECT_EQ(admin.lastName, "Administrateur");
    EXPECT_EQ(admin.groupName, std::optional<std::string>("Administrateur"));
    EXPECT_EQ(admin.groupId, std::nullopt);
    EXPECT_TRUE(admin.isActive);
    EXPECT_TRUE(admin.isAdmin);
    EXPECT_FALSE(admin.mustChangePassword);
    EXPECT_TRUE(admin.directPermissions.empty());
    EXPECT_TRUE(admin.entrepotIds.empty());
    // Only a hash is stored, and it is of the configured password.
    EXPECT_NE(admin.passwordHash, DeploymentSettings::adminInitialPassword());
    EXPECT_TRUE(verifyPassword(DeploymentSettings::adminInitialPassword(), admin.passwordHash));
    EXPECT_FALSE(isLegacyPasswordHash(admin.passwordHash));

    auto warehouses = db().collection<EntrepotIsar>().findAll();
    ASSERT_EQ(warehouses.size(), 1u);
    EXPECT_EQ(warehouses[0].businessId, "DEFAULT_PDV");
    EXPECT_EQ(warehouses[0].nom, "PDV principal");
    EXPECT_EQ(warehouses[0].code, "PDV-001");
    EXPECT_EQ(warehouses[0].type, stocks::TypeEmplacement::pointVente);
    EXPECT_TRUE(warehouses[0].actif);
    EXPECT_TRUE(warehouses[0].syncPending);  // the cloud learns of it like any new warehouse
    EXPECT_TRUE(warehouses[0].updatedAt.has_value());

    auto locations = db().collection<EmplacementIsar>().findAll();
    ASSERT_EQ(locations.size(), 1u);
    // The same shape as the default location that addEntrepot creates for a new warehouse: the
    // code repeats the id, and the name is EMP 1.
    EXPECT_EQ(locations[0].businessId, "DEFAULT_EMP_DEFAULT_PDV");
    EXPECT_EQ(locations[0].code, "DEFAULT_EMP_DEFAULT_PDV");
    EXPECT_EQ(locations[0].entrepotId, "DEFAULT_PDV");
    EXPECT_EQ(locations[0].nom, "EMP 1");
    EXPECT_TRUE(locations[0].isDefault);
    EXPECT_TRUE(locations[0].actif);

    // Looked for in two places, the events the fixture reports and the stored change log, so that
    // a trace left in only one of them still fails the test.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
    EXPECT_TRUE(service->syncEventsEnabled());  // back on for the writes that follow
}

// Equal revisions prove more than equal rows: the second opening did not even write the same
// values again.
TEST_F(SeedingWithDefaults, ReopeningASeededFileChangesNothing) {
    const auto admin = db().collection<UserIsar>().findAll().at(0);
    const auto userRevision = service->collectionRevision(UserIsar::schema());
    const auto warehouseRevision = service->collectionRevision(EntrepotIsar::schema());
    const auto locationRevision = service->collectionRevision(EmplacementIsar::schema());
    reopen();
    EXPECT_EQ(service->collectionRevision(UserIsar::schema()), userRevision);
    EXPECT_EQ(service->collectionRevision(EntrepotIsar::schema()), warehouseRevision);
    EXPECT_EQ(service->collectionRevision(EmplacementIsar::schema()), locationRevision);
    auto rows = db().collection<UserIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    // Seeding the account again at each start would put the initial password back over one changed
    // since.
    EXPECT_EQ(rows[0].passwordHash, admin.passwordHash);
}

// The administrator does not depend on seedDefaults(); the warehouse and its location do.
TEST_F(Seeding, WithoutDefaultsTheAdministratorIsSeededButNoPointOfSale) {
    ASSERT_EQ(storedUsers().size(), 1u);
    EXPECT_EQ(storedUsers()[0].id, "user_admin");
    EXPECT_EQ(db().collection<EntrepotIsar>().count(), 0);
    EXPECT_EQ(db().collection<EmplacementIsar>().count(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(Seeding, AnyStoredAccountOrWarehouseStopsItsSeed) {
    // The only account is inactive and the only warehouse marked deleted:
    // the installation is set up all the same.
    clearUsers();
    db().writeTxn([&] {
        UserIsar inactive = UserIsar::fromDomain(users::User{.id = "user_1", .username = "marie", .isActive = false});
        db().collection<UserIsar>().put(inactive);
        EntrepotIsar gone = EntrepotIsar::fromDomain(stocks::Entrepot{.id = "ent_1", .nom = "Dépôt", .code = "D1"});
        gone.deletePending = true;
        db().collection<EntrepotIsar>().put(gone);
    });
    // Asked for explicitly, so that the absence of DEFAULT_PDV below is due to the stored
    // warehouse and not to the flag.
    seedPointOfSale = true;
    reopen();
    auto all = storedUsers();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, "user_1");
    auto warehouses = db().collection<EntrepotIsar>().findAll();
    ASSERT_EQ(warehouses.size(), 1u);
    EXPECT_EQ(warehouses[0].businessId, "ent_1");
    // The existing warehouse is not given a default location either: that row comes only together
    // with a seeded warehouse.
    EXPECT_EQ(db().collection<EmplacementIsar>().count(), 0);
}

TEST_F(Seeding, TheAdministratorTakesTheDeploymentSettings) {
    // A guard object, because a failing ASSERT returns from the test at once. Its destructor still
    // removes the variables, which would otherwise change the settings read by later tests in the
    // same process.
    struct Variables {
        Variables() {
            ::setenv(DeploymentSettings::kAdminEmailVariable, "Direction@Site.Example", 1);
            ::setenv(DeploymentSettings::kAdminInitialPasswordVariable, "autre-secret", 1);
        }
        ~Variables() {
            ::unsetenv(DeploymentSettings::kAdminEmailVariable);
            ::unsetenv(DeploymentSettings::kAdminInitialPasswordVariable);
        }
    } variables;
    // The administrator stored by the fixture's opening was made before the variables were set, so
    // it has to go for the seed to run under them.
    clearUsers();
    reopen();
    auto all = storedUsers();
    ASSERT_EQ(all.size(), 1u);
    // The address is stored in lower case, although the variable was given in mixed case.
    EXPECT_EQ(all[0].email, "direction@site.example");
    EXPECT_TRUE(verifyPassword("autre-secret", all[0].passwordHash));
    // Shows that the configured password replaces the default one and is not accepted beside it.
    EXPECT_FALSE(verifyPassword(DeploymentSettings::kDefaultAdminInitialPassword, all[0].passwordHash));
}

TEST_F(Seeding, TheModuleSettingsMoveOnceAndTheOldRowStays) {
    putLegacyModules(R"({"modules":[{"id":"pos","nom":"Caisse","active":true}],"hiddenModuleCodes":["crm"]})");
    ASSERT_FALSE(modulesRow());
    reopen();
    auto moved = modulesRow();
    ASSERT_TRUE(moved);
    auto modules = moved->toParametresModules();
    ASSERT_EQ(modules.modules.size(), 1u);
    EXPECT_EQ(modules.modules[0].id, "pos");
    EXPECT_EQ(modules.modules[0].nom, "Caisse");
    EXPECT_EQ(modules.hiddenModuleCodes, std::vector<std::string>{"crm"});
    EXPECT_EQ(db().collection<ParametresModulesIsar>().count(), 1);
    EXPECT_TRUE(events().empty());

    // With both rows there, the current one is the truth and stays as it is.
    putLegacyModules(R"({"modules":[{"id":"crm","nom":"Relation client"}]})");
    reopen();
    auto kept = modulesRow();
    ASSERT_TRUE(kept);
    // The same row id and the same text: the current row was neither replaced nor merged with the
    // "crm" module of the older one.
    EXPECT_EQ(kept->id, moved->id);
    EXPECT_EQ(kept->parametresJson, moved->parametresJson);
}

// What is left behind shows the order of the steps. The module settings cannot be read, so the
// opening ends there, before the administrator and the point of sale, both of which this file
// would otherwise receive.
TEST_F(Seeding, AFailingStartUpStepFailsTheOpeningAndStopsTheLaterSteps) {
    clearUsers();
    putLegacyModules("pas du JSON");
    seedPointOfSale = true;
    EXPECT_ANY_THROW(reopen());
    EXPECT_FALSE(service->isInitialized());
    EXPECT_FALSE(service->hasDatabase());
    EXPECT_TRUE(service->syncEventsEnabled());

    // The file is still open in the process: look at what the steps left.
    auto file = store::Store::open(dir.path() / "tavrin_erp.sqlite", IsarDatabaseService::allSchemas());
    EXPECT_EQ(file->collection<UserIsar>().count(), 0);
    EXPECT_EQ(file->collection<EntrepotIsar>().count(), 0);
    // The unreadable row is not half moved: no settings row was stored for it.
    EXPECT_EQ(file->collection<ParametresIsar>().count(), 0);
}

TEST_F(Seeding, AFailingAdministratorSeedTurnsEventsBackOnAndLeavesThePointOfSaleUnseeded) {
    clearUsers();
    // The file refuses any new account, as a full disk or a broken table would.
    db().writeTxn([&] {
        // The trigger becomes part of the file's schema, so it outlives this opening and still
        // refuses the insert on the connection that reopen() makes.
        db().withWriteConnection([&](SqliteConnection& c) {
            c.exec("CREATE TRIGGER \"seeding_refuse_users\" BEFORE INSERT ON " +
                   quoteIdentifier(UserIsar::schema().name()) + " BEGIN SELECT RAISE(ABORT, 'refus'); END");
        });
    });
    seedPointOfSale = true;
    EXPECT_ANY_THROW(reopen());
    EXPECT_FALSE(service->isInitialized());
    // The administrator is seeded with events switched off; a failure in the middle must not leave
    // them off for later writes.
    EXPECT_TRUE(service->syncEventsEnabled());

    auto file = store::Store::open(dir.path() / "tavrin_erp.sqlite", IsarDatabaseService::allSchemas());
    EXPECT_EQ(file->collection<UserIsar>().count(), 0);
    // The point of sale comes after the administrator and is never reached. With the test above,
    // this fixes the order: module settings, administrator, point of sale.
    EXPECT_EQ(file->collection<EntrepotIsar>().count(), 0);
}

// --- the two repairs of the server's start -----------------------------------------

StockEmplacementIsar stockRow(const std::string& id, std::optional<DateTime> updatedAt, bool syncPending) {
    return StockEmplacementIsar{.businessId = id,
                                .articleId = "art-" + id,
                                .emplacementId = "emp-1",
                                .quantite = 3,
                                .createdAt = DateTime::utc(2025, 1, 2),
                                .updatedAt = updatedAt,
                                .syncPending = syncPending};
}

TEST_F(Seeding, StockRowsWithoutUpdateTimeGetOneSharedStampAndNothingElse) {
    const DateTime kept = DateTime::utc(2025, 6, 1, 12, 0);
    db().writeTxn([&] {
        auto col = db().collection<StockEmplacementIsar>();
        // s1 and s3 lack a time and carry opposite sync marks, while s2 has a time. A repair that
        // set or cleared the mark would be caught whichever way it went.
        col.put(stockRow("s1", std::nullopt, false));
        col.put(stockRow("s2", kept, true));
        col.put(stockRow("s3", std::nullopt, true));
    });
    // The exact stamp cannot be known beforehand, so the application clock is read on both sides
    // of the call and the stamp has to lie between the two readings.
    const DateTime before = MongoSyncService::now();
    service->migrateStockEmplacementUpdatedAt();
    const DateTime after = MongoSyncService::now();

    // The checks below rely on the order of insertion: rows[0] to rows[2] are s1 to s3.
    auto rows = db().collection<StockEmplacementIsar>().findAll();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_TRUE(rows[0].updatedAt && rows[2].updatedAt);
    EXPECT_EQ(rows[0].updatedAt->microsecondsSinceEpoch(), rows[2].updatedAt->microsecondsSinceEpoch());
    EXPECT_GE(rows[0].updatedAt->microsecondsSinceEpoch(), before.microsecondsSinceEpoch());
    EXPECT_LE(rows[0].updatedAt->microsecondsSinceEpoch(), after.microsecondsSinceEpoch());
    EXPECT_EQ(rows[1].updatedAt->microsecondsSinceEpoch(), kept.microsecondsSinceEpoch());
    // Flags and the rest of each row as they were.
    EXPECT_FALSE(rows[0].syncPending);
    EXPECT_TRUE(rows[1].syncPending);
    EXPECT_TRUE(rows[2].syncPending);
    EXPECT_EQ(rows[0].quantite, 3);
    EXPECT_EQ(rows[0].createdAt.microsecondsSinceEpoch(), DateTime::utc(2025, 1, 2).microsecondsSinceEpoch());
    EXPECT_TRUE(events().empty());

    // A second run finds nothing to do and writes nothing.
    const auto revision = service->collectionRevision(StockEmplacementIsar::schema());
    service->migrateStockEmplacementUpdatedAt();
    EXPECT_EQ(service->collectionRevision(StockEmplacementIsar::schema()), revision);
}

TEST_F(Seeding, AuditEntriesOutsideTheirPossibleYearsAreRemoved) {
    // Each bound is tried with the instant itself and with the nearest millisecond outside it.
    // 1980-01-01 00:00:00 stays and 1979-12-31 23:59:59.999 goes; 2100-12-31 23:59:59 stays and
    // 23:59:59.001 already goes.
    const struct {
        const char* id;
        DateTime timestamp;
        bool kept;
    } cases[] = {
        {"first-possible", DateTime::utc(1980, 1, 1), true},
        {"a-millisecond-earlier", DateTime::utc(1979, 12, 31, 23, 59, 59, 999), false},
        {"epoch", DateTime::utc(1970, 1, 1), false},
        {"ordinary", DateTime::utc(2026, 3, 4, 10, 0), true},
        {"last-possible", DateTime::utc(2100, 12, 31, 23, 59, 59), true},
        {"a-millisecond-later", DateTime::utc(2100, 12, 31, 23, 59, 59, 1), false},
        {"far-future", DateTime::utc(9999, 1, 1), false},
    };
    db().writeTxn([&] {
        for (const auto& c : cases) {
            AuditLogIsar row;
            row.businessId = c.id;
            row.module = "ventes";
            row.timestamp = c.timestamp;
            row.createdAt = c.timestamp;
            row.updatedAt = c.timestamp;
            db().collection<AuditLogIsar>().put(row);
        }
    });
    service->cleanupCorruptedAuditTimestamps();

    std::vector<std::string> remaining;
    for (const auto& row : db().collection<AuditLogIsar>().findAll()) remaining.push_back(row.businessId);
    // Built in the order of the cases and compared as a whole list, so an entry wrongly kept and
    // one wrongly removed both fail the test.
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.kept) expected.push_back(c.id);
    EXPECT_EQ(remaining, expected);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
}

TEST_F(Seeding, OnAClientMachineTheRepairsDoNothing) {
    // From here on the service works without a database of its own, the case in which ordinary
    // operations go to the repository. The last check makes sure that the repairs do not take that
    // way.
    becomeClient();
    EXPECT_NO_THROW(service->migrateStockEmplacementUpdatedAt());
    EXPECT_NO_THROW(service->cleanupCorruptedAuditTimestamps());
    EXPECT_EQ(repo.last(), nullptr);  // nothing is forwarded either
}

}  // namespace
}  // namespace tavrin
