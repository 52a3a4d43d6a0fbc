#include "core/database/isar_database_service_seeding.h"

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/parametres/parametres_modules_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/deployment_settings.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/models/user.h"
#include "platform/password_hash.h"

namespace tavrin {

namespace {

constexpr const char* kSeedingAdminId = "user_admin";
constexpr const char* kSeedingPointOfSaleId = "DEFAULT_PDV";

struct SeedingUserKind {
    using Record = users::User;
    using Row = UserIsar;
    static constexpr std::string_view collection = "users";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
    static Json payload(const Record& r) { return users::stripUserSecrets(r.toJson()); }
};

struct SeedingEntrepotKind {
    using Record = stocks::Entrepot;
    using Row = EntrepotIsar;
    static constexpr std::string_view collection = "entrepots";
    static constexpr family::WritePath writePath = family::WritePath::eventAfterWrite;
    static constexpr family::Removal removal = family::Removal::soft;
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct SeedingEmplacementKind {
    using Record = stocks::Emplacement;
    using Row = EmplacementIsar;
    static constexpr std::string_view collection = "emplacements";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::soft;
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Change events stay off while a seed writes, and come back as they were
// whether the seed succeeded or threw.
class SeedingEventsOff {
public:
    explicit SeedingEventsOff(IsarDatabaseService& s) : service_(s), previous_(s.syncEventsEnabled()) {
        service_.setSyncEventsEnabled(false);
    }
    ~SeedingEventsOff() { service_.setSyncEventsEnabled(previous_); }
    SeedingEventsOff(const SeedingEventsOff&) = delete;
    SeedingEventsOff& operator=(const SeedingEventsOff&) = delete;

private:
    IsarDatabaseService& service_;
    bool previous_;
};

users::User seedingAdministrator() {
    return users::User{
        .id = kSeedingAdminId,
        .username = "admin",
        .email = DeploymentSettings::adminEmail(),
        .passwordHash = hashPassword(DeploymentSettings::adminInitialPassword()),
        .firstName = "Admin",
        .lastName = "Administrator",
        .groupName = "Administrateur",
        .isActive = true,
        .isAdmin = true,
        .createdAt = DateTime::now(),
        .mustChangePassword = false,
    };
}

stocks::Entrepot seedingPointOfSale() {
    return stocks::Entrepot{
        .id = kSeedingPointOfSaleId,
        .nom = "PDV principal",
        .code = "PDV-001",
        .type = stocks::TypeEmplacement::pointVente,
        .actif = true,
        .createdAt = DateTime::now(),
    };
}

// A seeded record is stored through its kind's own add when the service
// offers one, so that it takes every step of that add; the plain writes
// after it store the same rows where the service has none.
template <class Service>
void seedingStoreUser(Service& s, const users::User& user) {
    if constexpr (requires { s.addUser(user); }) {
        s.addUser(user);
    } else {
        family::add<SeedingUserKind>(s, user);
    }
}

// A warehouse with its default location ("EMP 1"), unless it has one.
template <class Service>
void seedingStoreEntrepot(Service& s, const stocks::Entrepot& entrepot) {
    if constexpr (requires { s.addEntrepot(entrepot); }) {
        s.addEntrepot(entrepot);
    } else {
        stocks::Entrepot record = entrepot;
        if (!record.updatedAt) record.updatedAt = MongoSyncService::now();
        store::Store& db = s.isar();
        db.writeTxn([&] {
            family::add<SeedingEntrepotKind>(s, record);
            const bool hasDefault = db.collection<EmplacementIsar>()
                                        .query()
                                        .where(EmplacementIsar::entrepotIdEqualTo(record.id) &&
                                               EmplacementIsar::isDefaultEqualTo(true))
                                        .findFirst()
                                        .has_value();
            if (hasDefault) return;
            const std::string locationId = stocks::Emplacement::defaultIdFor(record.id);
            const stocks::Emplacement location{
                .id = locationId,
                .entrepotId = record.id,
                .code = locationId,
                .nom = "EMP 1",
                .isDefault = true,
                .actif = true,
                .createdAt = DateTime::now(),
                .updatedAt = MongoSyncService::now(),
            };
            auto row = EmplacementIsar::fromDomain(location);
            // The location is made here, not edited by anyone: nothing to push for it.
            family::putRow<SeedingEmplacementKind>(s, row, family::RowMark::asConverted);
        });
    }
}

}  // namespace

// --- start-up steps run by initialize ---------------------------------------------

void IsarDatabaseService::migrateLegacyParametresModulesToUnifiedCollection() {
    auto db = database();
    if (!db) return;
    // Checks for the new row and copies the old one in one write transaction;
    // the old row stays, and an unreadable one fails the opening.
    ParametresModulesIsar::carryOverToParametres(*db);
}

void IsarDatabaseService::seedDefaultAdminUserIfNeeded() {
    store::Store& db = isar();
    // Any account, active or not, means the installation is already set up.
    if (db.collection<UserIsar>().count() > 0) return;
    // Hashing is slow on purpose: done before the write transaction opens.
    const users::User admin = seedingAdministrator();
    SeedingEventsOff eventsOff(*this);
    db.writeTxn([&] {
        if (db.collection<UserIsar>().count() > 0) return;
        seedingStoreUser(*this, admin);
    });
}

void IsarDatabaseService::seedDefaultWarehouseIfNeeded() {
    auto db = database();
    if (!db) return;
    SeedingEventsOff eventsOff(*this);
    db->writeTxn([&] {
        // Any warehouse, even one marked deleted, means the installation has chosen its own.
        if (db->collection<EntrepotIsar>().count() > 0) return;
        seedingStoreEntrepot(*this, seedingPointOfSale());
    });
}

// --- start-up repairs run after the LAN server is up ------------------------------

IsarDatabaseService& IsarSeedingOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

void IsarSeedingOperations::migrateStockEmplacementUpdatedAt() {
    auto db = service().database();
    if (!db) return;
    db->writeTxn([&] {
        auto rows = db->collection<StockEmplacementIsar>().query().where(store::Filter::isNull("updatedAt")).findAll();
        if (rows.empty()) return;
        // One stamp for the whole repair, so the repaired rows read as one change.
        const DateTime stamp = MongoSyncService::now();
        auto col = db->collection<StockEmplacementIsar>();
        for (auto& row : rows) {
            row.updatedAt = stamp;
            col.put(row);
        }
    });
}

void IsarSeedingOperations::cleanupCorruptedAuditTimestamps() noexcept {
    try {
        auto db = service().database();
        if (!db) return;
        const auto removed =
            db->collection<AuditLogIsar>().query().where(AuditLogIsar::timestampOutsideSafeRange()).deleteAll();
        if (removed > 0)
            log::info("Journal d'audit : " + std::to_string(removed) + " entrée(s) à la date impossible supprimée(s)");
    } catch (const std::exception& e) {
        log::warning(std::string("Nettoyage du journal d'audit impossible : ") + e.what());
    } catch (...) {
        log::warning("Nettoyage du journal d'audit impossible");
    }
}

}  // namespace tavrin
