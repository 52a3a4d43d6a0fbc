#include "core/database/isar_database_service_seeding.h"

#include "core/database/isar_database_service_family.h"
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "platform/sqlite.h"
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
        .lastName = "Administrateur",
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

// Seeded rows are stamped at the epoch, older than any real edit: every site
// seeds the same records, so the first real edit made anywhere wins on every
// site, whatever the machine clocks said at the first start (the seed runs
// before any calibration). Called inside the seed's transaction.
void stampSeededRowAtEpoch(IsarDatabaseService& s, const store::SchemaBase& schema, const std::string& businessId) {
    // Table names come from the schemas only.
    s.isar().withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"_row_stamps\" SET \"modifiedAt\" = 0 WHERE \"tbl\" = ?1 AND \"key\" IN (SELECT \"id\" FROM " +
                      quoteIdentifier(schema.name()) + " WHERE \"businessId\" = ?2)",
                  {schema.name(), businessId});
    });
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
        addUser(admin);
        stampSeededRowAtEpoch(*this, UserIsar::schema(), admin.id);
    });
}

void IsarDatabaseService::seedDefaultWarehouseIfNeeded() {
    auto db = database();
    if (!db) return;
    SeedingEventsOff eventsOff(*this);
    db->writeTxn([&] {
        // Any warehouse, even one marked deleted, means the installation has chosen its own.
        if (db->collection<EntrepotIsar>().count() > 0) return;
        const stocks::Entrepot pointOfSale = seedingPointOfSale();
        addEntrepot(pointOfSale);
        stampSeededRowAtEpoch(*this, EntrepotIsar::schema(), pointOfSale.id);
        stampSeededRowAtEpoch(*this, EmplacementIsar::schema(), stocks::Emplacement::defaultIdFor(pointOfSale.id));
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

namespace {

constexpr const char* kMigrationVenteLignesPrixAchat = "vente_lignes_prix_achat";
constexpr const char* kMigrationClientsTotalAchats = "clients_total_achats_part_client";

// The data migrations done on this file, kept in the file itself so that a
// copied or restored database carries what was done to it; never mirrored.
void ensureMigrationsTable(SqliteConnection& c) {
    c.exec("CREATE TABLE IF NOT EXISTS \"_data_migrations\" (\"name\" TEXT PRIMARY KEY, \"doneAt\" INTEGER NOT NULL) "
           "WITHOUT ROWID");
}

bool migrationDone(store::Store& db, const std::string& name) {
    bool done = false;
    db.withWriteConnection([&](SqliteConnection& c) {
        ensureMigrationsTable(c);
        auto& st = c.prepare("SELECT 1 FROM \"_data_migrations\" WHERE \"name\" = ?");
        st.bind(1, name);
        done = st.step();
        st.reset();
    });
    return done;
}

void markMigrationDone(store::Store& db, const std::string& name) {
    db.withWriteConnection([&](SqliteConnection& c) {
        ensureMigrationsTable(c);
        c.execute("INSERT OR IGNORE INTO \"_data_migrations\" (\"name\", \"doneAt\") VALUES (?, ?)",
                  {name, DateTime::now().microsecondsSinceEpoch()});
    });
}

}  // namespace

bool IsarSeedingOperations::runDataMigrationOnce(const std::string& name, const std::function<void()>& step) {
    auto db = service().database();
    if (!db) return false;
    return db->writeTxn([&] {
        if (migrationDone(*db, name)) return false;
        step();
        markMigrationDone(*db, name);
        return true;
    });
}

void IsarSeedingOperations::migrateVenteLignesPrixAchat() {
    auto db = service().database();
    if (!db) return;
    db->writeTxn([&] {
        if (migrationDone(*db, kMigrationVenteLignesPrixAchat)) return;
        std::unordered_map<std::string, double> prixAchat;
        for (const auto& a : db->collection<ArticleIsar>().findAll()) prixAchat.emplace(a.businessId, a.prixAchat);
        // Pages by storage key, so that a large history is never held whole.
        summaries::rewriteWithSummariesRebuilt(*db, VenteIsar::schema().name(), [&] {
            constexpr std::int64_t kPage = 2000;
            auto col = db->collection<VenteIsar>();
            for (std::int64_t from = std::numeric_limits<std::int64_t>::min() + 1;;) {
                auto rows = col.query()
                                .where(store::Filter::keyBetween(from, std::numeric_limits<std::int64_t>::max()))
                                .limit(kPage)
                                .findAll();
                for (auto& row : rows) {
                    bool filled = false;
                    for (auto& l : row.lignes) {
                        if (l.prixAchat) continue;
                        const auto a = prixAchat.find(l.articleId);
                        if (a == prixAchat.end()) continue;
                        l.prixAchat = a->second;
                        filled = true;
                    }
                    if (filled) col.put(row);
                }
                if (static_cast<std::int64_t>(rows.size()) < kPage) break;
                from = rows.back().id + 1;
            }
        });
        markMigrationDone(*db, kMigrationVenteLignesPrixAchat);
    });
}

void IsarSeedingOperations::migrateClientsTotalAchats() {
    auto db = service().database();
    if (!db) return;
    db->writeTxn([&] {
        if (migrationDone(*db, kMigrationClientsTotalAchats)) return;
        // A client's purchases as the sales count them live: each validated
        // sale adds the client's share, its cancellation takes it back. Only
        // clients with a sale covered by a payer organisation can hold a
        // payer's share; the others keep their figure as stored (a total
        // brought in by the client import included).
        struct Achats {
            double total = 0;
            bool couvert = false;
        };
        std::unordered_map<std::string, Achats> parClient;
        constexpr std::int64_t kPage = 2000;
        auto ventesCol = db->collection<VenteIsar>();
        for (std::int64_t from = std::numeric_limits<std::int64_t>::min() + 1;;) {
            const auto rows = ventesCol.query()
                                  .where(store::Filter::keyBetween(from, std::numeric_limits<std::int64_t>::max()))
                                  .limit(kPage)
                                  .findAll();
            for (const auto& row : rows) {
                if (!row.clientId || row.clientId->empty()) continue;
                const ventes::Vente v = row.toDomain();
                Achats& a = parClient[*v.clientId];
                a.couvert = a.couvert || (v.tiersPayantId && !v.tiersPayantId->empty()) ||
                            std::any_of(v.paiements.begin(), v.paiements.end(),
                                        [](const ventes::Paiement& p) { return p.estTiersPayant(); });
                if (v.statut == ventes::StatutVente::validee || v.statut == ventes::StatutVente::payee)
                    a.total += v.partClient();
            }
            if (static_cast<std::int64_t>(rows.size()) < kPage) break;
            from = rows.back().id + 1;
        }
        auto clientsCol = db->collection<ClientIsar>();
        for (const auto& [clientId, achats] : parClient) {
            if (!achats.couvert) continue;
            auto client = clientsCol.getBy("businessId", clientId);
            if (!client) continue;
            // An absolute figure, never a correction: a second site, or a
            // copy of this file, working it out again from the same sales
            // writes the same value.
            const double total = std::max(0.0, achats.total);
            if (client->totalAchats == total) continue;
            client->totalAchats = total;
            clientsCol.put(*client);
        }
        markMigrationDone(*db, kMigrationClientsTotalAchats);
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
