#include "core/database/isar_database_service_native.h"

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/catalogue/formule_famille_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/database/isar_models/catalogue/groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"
#include "core/database/isar_models/catalogue/variante_isar.h"
#include "core/database/isar_models/clients/champ_personnalise_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/database/isar_models/clients/groupe_client_isar.h"
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/clients/regle_couverture_isar.h"
#include "core/database/isar_models/clients/tiers_payant_isar.h"
#include "core/database/isar_models/commentaires/commentaire_isar.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"
#include "core/database/isar_models/comptabilite/journal_isar.h"
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"
#include "core/database/isar_models/conversation/chat_message_isar.h"
#include "core/database/isar_models/conversation/conversation_chat_isar.h"
#include "core/database/isar_models/crm/activite_isar.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/facturation/avoir_isar.h"
#include "core/database/isar_models/facturation/condition_paiement_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/facturation/sequence_facturation_isar.h"
#include "core/database/isar_models/facturation/taxe_isar.h"
#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/messagerie/campagne_isar.h"
#include "core/database/isar_models/messagerie/message_isar.h"
#include "core/database/isar_models/notifications/notification_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/parametres/parametres_modules_isar.h"
#include "core/database/isar_models/personnel/competence_isar.h"
#include "core/database/isar_models/personnel/conge_isar.h"
#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/bon_stock_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/stocks/stock_entrepot_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_models/tpe/tpe_transaction_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/users/permission_group_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/sync/models/sync_event.h"
#include "core/repository/data_repository_interface.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "platform/app_folders.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

DataRepositoryInterface*& installedRepository() {
    static DataRepositoryInterface* repository = nullptr;
    return repository;
}

// The stock screen sums every live stock row of the active warehouses'
// locations at each load, article by article. This index holds all that
// read takes, in article order, so that the load never visits the rows
// themselves nor sorts them; after the article comes the row key, so that an
// article's rows come as stored, the order of the store's whole reads (which
// the sums and the "last threshold wins" rule follow). The row key cannot be
// named in a schema's composite index, hence the statement here.
void installStockScreenIndex(store::Store& db) {
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            c.exec("CREATE INDEX IF NOT EXISTS \"StockEmplacementIsar_articleId_lignes\" ON "
                   "\"StockEmplacementIsar\" (\"articleId\", \"id\", \"deletePending\", \"emplacementId\", "
                   "\"varianteId\", \"quantite\", \"seuilAlerte\")");
        });
    });
}

}  // namespace

std::vector<const store::SchemaBase*> IsarDatabaseService::allSchemas() {
    return {
        &ActiviteIsar::schema(),
        &ArticleEntrepotIsar::schema(),
        &ArticleGroupePrixIsar::schema(),
        &ArticleIsar::schema(),
        &ArticleVarianteIsar::schema(),
        &AuditLogIsar::schema(),
        &AvoirIsar::schema(),
        &BonStockIsar::schema(),
        &CampagneIsar::schema(),
        &CategorieFournisseurIsar::schema(),
        &CategorieIsar::schema(),
        &ChampPersonnaliseIsar::schema(),
        &ChatMessageIsar::schema(),
        &ClientIsar::schema(),
        &CommandeIsar::schema(),
        &CommentaireIsar::schema(),
        &CompetenceIsar::schema(),
        &CompteIsar::schema(),
        &CompteTresorerieIsar::schema(),
        &ConditionPaiementIsar::schema(),
        &CongeIsar::schema(),
        &ContactIsar::schema(),
        &ConversationChatIsar::schema(),
        &DepartmentIsar::schema(),
        &DevisFacturationIsar::schema(),
        &DevisIsar::schema(),
        &EcheanceIsar::schema(),
        &EcritureIsar::schema(),
        &EmplacementIsar::schema(),
        &EntrepotIsar::schema(),
        &ExerciceComptableIsar::schema(),
        &ExpressionBesoinIsar::schema(),
        &FactureIsar::schema(),
        &FamilleIsar::schema(),
        &FichePaieIsar::schema(),
        &FormuleCategorieIsar::schema(),
        &FormuleFamilleIsar::schema(),
        &FormuleIsar::schema(),
        &FournisseurIsar::schema(),
        &GroupeClientIsar::schema(),
        &GroupePrixIsar::schema(),
        &JournalIsar::schema(),
        &LeadIsar::schema(),
        &MessageIsar::schema(),
        &MouvementCompteClientIsar::schema(),
        &MouvementStockIsar::schema(),
        &NotificationIsar::schema(),
        &OperationTresorerieIsar::schema(),
        &ParametresIsar::schema(),
        &ParametresModulesIsar::schema(),
        &PermissionGroupIsar::schema(),
        &PersonnelCompetenceIsar::schema(),
        &PersonnelIsar::schema(),
        &PointageIsar::schema(),
        &PosteIsar::schema(),
        &PromotionIsar::schema(),
        &ProspectIsar::schema(),
        &RegleCouvertureIsar::schema(),
        &ReglementIsar::schema(),
        &SequenceComptaIsar::schema(),
        &SequenceFacturationIsar::schema(),
        &SessionCaisseIsar::schema(),
        &StockEmplacementIsar::schema(),
        &StockEntrepotIsar::schema(),
        &SyncChangeLogIsar::schema(),
        &SyncEvent::schema(),
        &TaxeIsar::schema(),
        &TicketIsar::schema(),
        &TiersPayantIsar::schema(),
        &TpeTransactionIsar::schema(),
        &UserIsar::schema(),
        &VarianteIsar::schema(),
        &VenteIsar::schema(),
    };
}

// --- the service object -------------------------------------------------------

IsarDatabaseService& IsarDatabaseService::instance() {
    static IsarDatabaseService service(Options{});
    return service;
}

void IsarDatabaseService::installDataRepository(DataRepositoryInterface* repository) {
    installedRepository() = repository;
}

IsarDatabaseService::IsarDatabaseService(Options options) : options_(std::move(options)) {
    // The sales summaries count on the grid the sales count in: the decimals
    // setting, read after the file opens or switched later, moves them too.
    decimalsWatch_ = AppConstants::showDecimalsNotifier.addListener([this](const bool& decimals) {
        const auto db = database();
        if (!db) return;
        try {
            summaries::alignMoneyGrid(*db, decimals);
        } catch (const std::exception& e) {
            // The summaries stay as they were; the next switch or start tries again.
            log::warning(std::string("Synthèses des ventes non alignées sur les décimales : ") + e.what());
        }
    });
}

IsarDatabaseService::~IsarDatabaseService() = default;

DataRepositoryInterface& IsarDatabaseService::repository() const {
    DataRepositoryInterface* r = options_.repository ? options_.repository : installedRepository();
    if (!r) throw DatabaseStateError("Aucun dépôt de données n'est disponible sur ce poste");
    return *r;
}

SyncChangeLogService& IsarDatabaseService::changeLog() const {
    return options_.changeLog ? *options_.changeLog : SyncChangeLogService::instance();
}

Preferences& IsarDatabaseService::preferences() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}

std::shared_ptr<store::Store> IsarDatabaseService::database() const {
    std::lock_guard lock(mutex_);
    return db_;
}

store::Store& IsarDatabaseService::isar() const {
    std::lock_guard lock(mutex_);
    if (!db_) throw DatabaseStateError(kClientModeMessage);
    return *db_;
}

bool IsarDatabaseService::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void IsarDatabaseService::setLanClientProbe(std::function<bool()> probe) {
    std::lock_guard lock(mutex_);
    lanClientProbe_ = std::move(probe);
}

std::string IsarDatabaseService::generateId(std::string_view prefix) { return tavrin::generateId(prefix); }

// --- opening and modes ----------------------------------------------------------

void IsarDatabaseService::initialize(bool forceLocalStorage, bool seedDefaults) {
    std::shared_future<void> pending;
    std::promise<void> promise;
    {
        std::lock_guard lock(mutex_);
        if (initialized_ && (!forceLocalStorage || db_)) return;
        if (pendingInit_) {
            pending = *pendingInit_;
        } else {
            pendingInit_ = promise.get_future().share();
        }
    }
    if (pending.valid()) {
        pending.get();  // the running initialisation's outcome, its failure too
        return;
    }
    try {
        runInitialize(forceLocalStorage, seedDefaults);
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            initialized_ = false;
            // The store stays open under its path: the next attempt takes it up again.
            db_.reset();
            pendingInit_.reset();
        }
        promise.set_exception(std::current_exception());
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        initialized_ = true;
        pendingInit_.reset();
    }
    promise.set_value();
}

void IsarDatabaseService::runInitialize(bool forceLocalStorage, bool seedDefaults) {
    std::function<bool()> probe;
    {
        std::lock_guard lock(mutex_);
        probe = lanClientProbe_;
    }
    {
        std::lock_guard lock(mutex_);
        openedWithSeedDefaults_ = false;
    }
    if (!forceLocalStorage && probe && probe()) {
        initializeClientMode();
        return;
    }
    const std::filesystem::path dir = options_.directory.empty() ? documentsDirectory() : options_.directory;
    closeDatabase();
    store::Store::Options storeOptions{.maxSizeMiB = kMaxSizeMiB};
    if (options_.relaxedDurabilityForTests) storeOptions.durability = store::Store::Durability::relaxedForTests;
    auto db = store::Store::open(dir / (std::string(kDatabaseName) + ".sqlite"), allSchemas(), storeOptions);
    installRevisionCounters(*db);
    installStockScreenIndex(*db);
    summaries::install(*db);
    {
        std::lock_guard lock(mutex_);
        db_ = db;
    }
    migrateLegacyParametresModulesToUnifiedCollection();
    changeLog().setDatabase(db);
    seedDefaultAdminUserIfNeeded();
    if (seedDefaults) seedDefaultWarehouseIfNeeded();
    mirrorClientsToContactsIfNeeded();
    alignerFiguresSurLesLignes();
    std::lock_guard lock(mutex_);
    openedWithSeedDefaults_ = seedDefaults;
}

bool IsarDatabaseService::openedWithSeedDefaults() const {
    std::lock_guard lock(mutex_);
    return openedWithSeedDefaults_ && db_ != nullptr;
}

void IsarDatabaseService::initializeClientMode() {
    std::lock_guard lock(mutex_);
    initialized_ = true;
}

void IsarDatabaseService::closeDatabase() {
    std::shared_ptr<store::Store> db;
    {
        std::lock_guard lock(mutex_);
        db = std::move(db_);
        db_.reset();
    }
    if (db) {
        if (changeLog().database() == db) changeLog().setDatabase(nullptr);
        db->close();
    }
}

void IsarDatabaseService::switchToClientMode() {
    closeDatabase();
    {
        std::lock_guard lock(mutex_);
        initialized_ = false;
    }
    initializeClientMode();
}

void IsarDatabaseService::reinitialize() {
    closeDatabase();
    {
        std::lock_guard lock(mutex_);
        initialized_ = false;
    }
    initialize(true, true);
}

// --- change counters --------------------------------------------------------------

// Each table's counter is raised by triggers, so that every write of a row,
// whatever path it takes, moves it inside its own transaction.
void IsarDatabaseService::installRevisionCounters(store::Store& db) {
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            c.exec("CREATE TABLE IF NOT EXISTS \"_collection_revisions\" (\"name\" TEXT PRIMARY KEY, "
                   "\"revision\" INTEGER NOT NULL) WITHOUT ROWID");
            c.exec("CREATE TABLE IF NOT EXISTS \"_row_stamps\" (\"tbl\" TEXT NOT NULL, \"key\" INTEGER NOT NULL, "
                   "\"modifiedAt\" INTEGER, \"changedAt\" INTEGER, \"version\" INTEGER, "
                   "PRIMARY KEY (\"tbl\", \"key\")) WITHOUT ROWID");
            c.exec("CREATE INDEX IF NOT EXISTS \"_row_stamps_changedAt\" ON \"_row_stamps\" (\"tbl\", \"changedAt\")");
            for (const store::SchemaBase* s : allSchemas()) {
                const std::string& table = s->name();
                c.execute("INSERT OR IGNORE INTO \"_collection_revisions\" (\"name\", \"revision\") VALUES (?, 0)",
                          {table});
                // Table names come from the schemas only, never from outside.
                const std::string bump = " BEGIN UPDATE \"_collection_revisions\" SET \"revision\" = \"revision\" + 1 "
                                         "WHERE \"name\" = '" + table + "'; END";
                for (const char* op : {"INSERT", "UPDATE"}) {
                    c.exec("CREATE TRIGGER IF NOT EXISTS \"_rev_" + table + "_" + op + "\" AFTER " + op + " ON " +
                           quoteIdentifier(table) + bump);
                }
                // A removed row takes its stamps with it, whatever removed it.
                c.exec("CREATE TRIGGER IF NOT EXISTS \"_rev_" + table + "_DELETE\" AFTER DELETE ON " +
                       quoteIdentifier(table) +
                       " BEGIN UPDATE \"_collection_revisions\" SET \"revision\" = \"revision\" + 1 WHERE \"name\" = '" +
                       table + "'; DELETE FROM \"_row_stamps\" WHERE \"tbl\" = '" + table + "' AND \"key\" = OLD.\"id\"; END");
            }
        });
    });
}

std::int64_t IsarDatabaseService::collectionRevision(const store::SchemaBase& schema) {
    std::int64_t revision = 0;
    isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"revision\" FROM \"_collection_revisions\" WHERE \"name\" = ?");
        st.bindAll({schema.name()});
        if (st.step()) revision = st.columnInt(0);
        st.reset();
    });
    return revision;
}

// --- row stamps -------------------------------------------------------------------

bool IsarDatabaseService::hasRowStamps(const store::SchemaBase& schema) {
    // Local bookkeeping that never leaves the machine.
    static const std::set<std::string, std::less<>> unstamped = {
        SyncEvent::schema().name(),          SyncChangeLogIsar::schema().name(),
        SequenceFacturationIsar::schema().name(), SequenceComptaIsar::schema().name(),
        ParametresModulesIsar::schema().name(), StockEntrepotIsar::schema().name(),
    };
    return !unstamped.count(schema.name());
}

void IsarDatabaseService::stampRow(const store::SchemaBase& schema, std::int64_t key) {
    if (!hasRowStamps(schema)) return;
    std::optional<std::int64_t> modifiedAt;
    std::optional<std::int64_t> changedAt;
    if (isCloudPull()) {
        modifiedAt = currentPulledModifiedAt();
    } else {
        modifiedAt = MongoSyncService::now().microsecondsSinceEpoch();
        changedAt = modifiedAt;
    }
    auto value = [](const std::optional<std::int64_t>& v) { return v ? SqlValue{*v} : SqlValue{}; };
    // The version comes from the collection's change counter, which the put
    // has just raised: unique for every write of the collection. One
    // statement, all or nothing by itself: no savepoint of its own.
    isar().withWriteStatement([&](SqliteConnection& c) {
        c.execute("INSERT INTO \"_row_stamps\" (\"tbl\", \"key\", \"modifiedAt\", \"changedAt\", \"version\") "
                  "VALUES (?1, ?2, ?3, ?4, (SELECT \"revision\" FROM \"_collection_revisions\" WHERE \"name\" = ?1)) "
                  "ON CONFLICT (\"tbl\", \"key\") DO UPDATE SET \"modifiedAt\" = excluded.\"modifiedAt\", "
                  "\"changedAt\" = excluded.\"changedAt\", \"version\" = excluded.\"version\"",
                  {schema.name(), key, value(modifiedAt), value(changedAt)});
    });
}

namespace {

std::optional<std::int64_t> serviceIntColumn(SqliteStatement& st, int i) {
    auto v = st.column(i);
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    return std::nullopt;
}

}  // namespace

std::optional<IsarDatabaseService::RowStamps> IsarDatabaseService::rowStamps(const store::SchemaBase& schema,
                                                                           std::int64_t key) {
    auto all = rowStampsBetween(schema, key, key);
    if (all.empty()) return std::nullopt;
    return all.begin()->second;
}

std::map<std::int64_t, IsarDatabaseService::RowStamps> IsarDatabaseService::rowStampsBetween(
    const store::SchemaBase& schema, std::int64_t lower, std::int64_t upper) {
    std::map<std::int64_t, RowStamps> out;
    isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"key\", \"modifiedAt\", \"changedAt\", \"version\" FROM \"_row_stamps\" "
                             "WHERE \"tbl\" = ? AND \"key\" BETWEEN ? AND ?");
        st.bindAll({schema.name(), lower, upper});
        while (st.step())
            out[st.columnInt(0)] = RowStamps{serviceIntColumn(st, 1), serviceIntColumn(st, 2), serviceIntColumn(st, 3)};
        st.reset();
    });
    return out;
}

std::map<std::int64_t, IsarDatabaseService::RowStamps> IsarDatabaseService::rowStampsChangedSince(
    const store::SchemaBase& schema, std::int64_t sinceUs) {
    std::map<std::int64_t, RowStamps> out;
    isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"key\", \"modifiedAt\", \"changedAt\", \"version\" FROM \"_row_stamps\" "
                             "WHERE \"tbl\" = ? AND \"changedAt\" >= ?");
        st.bindAll({schema.name(), sinceUs});
        while (st.step())
            out[st.columnInt(0)] = RowStamps{serviceIntColumn(st, 1), serviceIntColumn(st, 2), serviceIntColumn(st, 3)};
        st.reset();
    });
    return out;
}

// --- thread scopes ------------------------------------------------------------------

IsarDatabaseService::ThreadScope& IsarDatabaseService::threadScope() const {
    return threadScopes()[this];
}

IsarDatabaseService::ThreadScope* IsarDatabaseService::findThreadScope() const {
    auto& scopes = threadScopes();
    auto it = scopes.find(this);
    return it == scopes.end() ? nullptr : &it->second;
}

void IsarDatabaseService::releaseThreadScopeIfIdle() const {
    auto& scopes = threadScopes();
    auto it = scopes.find(this);
    if (it != scopes.end() && it->second.users <= 0) scopes.erase(it);
}

std::map<const IsarDatabaseService*, IsarDatabaseService::ThreadScope>& IsarDatabaseService::threadScopes() {
    thread_local std::map<const IsarDatabaseService*, ThreadScope> scopes;
    return scopes;
}

IsarDatabaseService::OriginScope::OriginScope(IsarDatabaseService& service, WriteOrigin origin,
                                              std::optional<std::int64_t> pulledModifiedAtUs)
    : service_(service) {
    ThreadScope& scope = service_.threadScope();
    previous_ = scope.origin;
    previousStamp_ = scope.pulledModifiedAtUs;
    scope.origin = origin;
    scope.pulledModifiedAtUs = pulledModifiedAtUs;
    ++scope.users;
}

IsarDatabaseService::OriginScope::~OriginScope() {
    ThreadScope& scope = service_.threadScope();
    scope.origin = previous_;
    scope.pulledModifiedAtUs = previousStamp_;
    --scope.users;
    service_.releaseThreadScopeIfIdle();
}

WriteOrigin IsarDatabaseService::currentOrigin() const {
    const ThreadScope* scope = findThreadScope();
    return scope ? scope->origin : WriteOrigin::local;
}

std::optional<std::int64_t> IsarDatabaseService::currentPulledModifiedAt() const {
    const ThreadScope* scope = findThreadScope();
    return scope ? scope->pulledModifiedAtUs : std::nullopt;
}

// --- change events ----------------------------------------------------------------------

std::string IsarDatabaseService::syncEventKey(std::string_view collection, const std::string& documentId) {
    return std::string(collection) + "::" + documentId;
}

bool IsarDatabaseService::isSyncEventSuppressedForDocument(std::string_view collection,
                                                           const std::string& documentId) const {
    const ThreadScope* scope = findThreadScope();
    if (!scope) return false;
    auto it = scope->suppressed.find(syncEventKey(collection, documentId));
    return it != scope->suppressed.end() && it->second > 0;
}

void IsarDatabaseService::setSyncEventsEnabled(bool enabled) { syncEventsEnabled_.store(enabled); }
bool IsarDatabaseService::syncEventsEnabled() const { return syncEventsEnabled_.load(); }

bool IsarDatabaseService::eventsWanted(std::string_view collection, const std::string& documentId) const {
    return syncEventsEnabled_.load() && currentOrigin() != WriteOrigin::cloudPull &&
           !isSyncEventSuppressedForDocument(collection, documentId);
}

std::string IsarDatabaseService::getOrCreateMongoSyncDeviceId() {
    {
        std::lock_guard lock(mutex_);
        if (deviceId_) return *deviceId_;
    }
    Preferences& prefs = preferences();
    std::string id = prefs.getString(kDeviceIdPreference).value_or("");
    if (id.empty()) {
        id = uuidV4();
        prefs.setString(kDeviceIdPreference, id);
    }
    std::lock_guard lock(mutex_);
    if (!deviceId_) deviceId_ = id;
    return *deviceId_;
}

std::optional<SyncEvent> IsarDatabaseService::buildEvent(std::string_view collection, const std::string& documentId,
                                                         std::string_view operation,
                                                         const std::optional<Json>& payload) {
    if (!eventsWanted(collection, documentId)) return std::nullopt;
    return SyncEvent::create(std::string(collection), documentId, operation, payload, getOrCreateMongoSyncDeviceId(),
                             DateTime::now());
}

void IsarDatabaseService::insertEvent(store::Store& db, const SyncEvent& event) {
    ThreadScope* scope = findThreadScope();
    if (scope && scope->batch) {
        scope->batch->push_back(event);
        return;
    }
    db.collection<SyncEvent>().put(event);
}

bool IsarDatabaseService::tryAsOneSavepoint(const std::function<void()>& batch) {
    auto db = database();
    if (!db) {
        batch();
        return true;
    }
    ThreadScope* scope = findThreadScope();
    const std::size_t queued = scope && scope->batch ? scope->batch->size() : 0;
    if (db->tryAsOneSavepoint(batch)) return true;
    if (scope && scope->batch && scope->batch->size() > queued) scope->batch->resize(queued);
    return false;
}

void IsarDatabaseService::writeWithSyncEvent(std::string_view collection, const std::string& documentId,
                                             std::string_view operation, const std::function<void()>& write,
                                             const std::optional<Json>& payload) {
    auto db = database();
    if (!db) return;
    auto event = buildEvent(collection, documentId, operation, payload);
    db->writeTxn([&] {
        write();
        if (event) insertEvent(*db, *event);
    });
}

void IsarDatabaseService::recordSyncEvent(std::string_view collection, const std::string& documentId,
                                          std::string_view operation, const std::optional<Json>& payload) noexcept {
    try {
        auto db = database();
        if (!db) return;
        auto event = buildEvent(collection, documentId, operation, payload);
        if (!event) return;
        db->writeTxn([&] { insertEvent(*db, *event); });
    } catch (const std::exception& e) {
        log::warning(std::string("Événement de synchronisation non enregistré : ") + e.what());
    } catch (...) {
        log::warning("Événement de synchronisation non enregistré");
    }
}

void IsarDatabaseService::saveSyncEvent(const SyncEvent& event) {
    auto db = database();
    if (!db) return;
    db->writeTxn([&] { db->collection<SyncEvent>().put(event); });
}

void IsarDatabaseService::saveSyncEventsBatch(const std::vector<SyncEvent>& events) {
    auto db = database();
    if (!db || events.empty()) return;
    db->writeTxn([&] {
        auto col = db->collection<SyncEvent>();
        for (const auto& e : events) col.put(e);
    });
}

void IsarDatabaseService::storePendingBatch(std::vector<SyncEvent>& batch) {
    if (batch.empty()) return;
    std::vector<SyncEvent> events = std::move(batch);
    batch.clear();
    auto db = database();
    if (!db) return;
    // Runs as the last step of the batch's own write transaction, whose
    // failure undoes everything: each put joins it as one statement. A
    // savepoint around the events would add nothing but an in-memory
    // sub-journal that SQLite walks again at the end of every insert, so that
    // a large batch cost the square of its length.
    auto col = db->collection<SyncEvent>();
    for (auto& e : events) col.put(e);
}

std::vector<SyncEvent> IsarDatabaseService::getPendingSyncEvents() {
    auto db = database();
    if (!db) return {};
    return db->collection<SyncEvent>()
        .query()
        .where(SyncEvent::syncedEqualTo(false))
        .sortBy(SyncEvent::sortByCreatedAt())
        .findAll();
}

std::int64_t IsarDatabaseService::markSyncEventsSynced(const std::vector<std::string>& eventIds) {
    auto db = database();
    if (!db || eventIds.empty()) return 0;
    return db->writeTxn([&] {
        auto col = db->collection<SyncEvent>();
        std::int64_t n = 0;
        for (auto& e : col.query().where(SyncEvent::eventIdAnyOf(eventIds)).where(SyncEvent::syncedEqualTo(false)).findAll()) {
            e.synced = true;
            col.put(e);
            ++n;
        }
        return n;
    });
}

std::int64_t IsarDatabaseService::pruneSyncEvents(const DateTime& olderThan, bool includeUnsynced) {
    auto db = database();
    if (!db) return 0;
    // Naming the synced states lets the (synced, createdAt) index seek to the
    // old events of each state; a bare date condition would walk the index
    // over every event, and start-up waits on this.
    std::vector<store::FilterValue> states{true};
    if (includeUnsynced) states.emplace_back(false);
    return db->collection<SyncEvent>()
        .query()
        .where(store::Filter::anyOf("synced", std::move(states)) && store::Filter::lessThan("createdAt", olderThan))
        .deleteAll();
}

void IsarDatabaseService::setSystemValue(const std::string& key, const std::string& value) {
    auto db = database();
    if (!db) return;
    const std::string rowKey = ParametresIsar::systemValueKey(key);
    Json doc = Json::object();
    doc["value"] = value;
    doc["updatedAt"] = MongoSyncService::now().toIso8601String();
    db->writeTxn([&] {
        auto col = db->collection<ParametresIsar>();
        auto row = ParametresIsar::fromJsonMap(doc, rowKey);
        row.updatedAt = MongoSyncService::now();
        if (auto found = col.query().where(ParametresIsar::businessIdEqualTo(rowKey)).findFirst()) row.id = found->id;
        col.put(row);
    });
}

}  // namespace tavrin

// --- summaries ------------------------------------------------------------------
// Kept by triggers like the revision counters above.

namespace tavrin::summaries {

namespace {

// One summary: its bucket keys, its summed amounts, and the rows one
// document puts in (prefix names the document: NEW., OLD. or d.).
struct SummaryDefinition {
    const char* name;
    // Raised whenever what a summary holds or how it files it changes: the
    // file's copy is then rebuilt from the documents.
    int version;
    std::string source;  // the document table
    std::vector<std::pair<std::string, std::string>> keys;  // name, SQL type
    std::vector<std::string> amounts;
    // The columns whose change moves the summary: an update touching none of
    // them (a push acknowledgement's flags) leaves it alone.
    std::vector<std::string> watched;
    // The bucket keys, amounts and count (1) that the document named by p
    // puts in, then the FROM and WHERE that give its rows; docFrom is the
    // document table's FROM item when the rows are read for a rebuild, empty
    // inside a trigger.
    struct Rows {
        std::vector<std::string> columns;
        std::string fromWhere;
    };
    std::function<Rows(const std::string& p, const std::string& docFrom)> rows;
};

std::string summaryFrom(const std::string& docFrom, const std::string& more) {
    if (docFrom.empty()) return more.empty() ? "" : " FROM " + more;
    return " FROM " + docFrom + (more.empty() ? "" : ", " + more);
}

const char* const kSummaryPosted = "IN ('validee', 'cloturee')";

std::string summaryAmount(const std::string& json) {
    return "CAST(ROUND(IFNULL(" + json + ", 0) * " + std::to_string(kSummaryUnits) + ") AS INTEGER)";
}

std::string saleLinesSql(const std::string& p) {
    const std::string l = p + "\"lignes\"";
    return "CASE WHEN json_valid(" + l + ") THEN " + l + " ELSE '[]' END";
}

// A line's member; an element of the list that is not an object (a stored
// oddity the window read takes as an empty line) has none.
std::string saleLineMember(const std::string& alias, const std::string& field) {
    return "(CASE WHEN " + alias + ".type = 'object' THEN json_extract(" + alias + ".value, '$." + field + "') END)";
}

std::string saleLineField(const std::string& alias, const std::string& field) {
    return "IFNULL(" + saleLineMember(alias, field) + ", 0)";
}

// The window read skips a sale without date or global discount, and leaves
// out one whose lines are text that is not JSON.
std::string saleReadableSql(const std::string& p) {
    return "(" + p + "\"date\" IS NOT NULL AND " + p + "\"remiseGlobale\" IS NOT NULL AND NOT (typeof(" + p +
           "\"lignes\") = 'text' AND NOT json_valid(" + p + "\"lignes\")))";
}

// The money grid the sales count in, read by the triggers as they run
// (1: whole francs; 100: hundredths, when decimals are shown): the setting is
// known only once the settings are read, after the summaries are installed,
// and the owner may switch it at any time.
constexpr const char* kSummaryMoneyTable = "_summary_money";
const std::string& moneyUnitsSql() {
    static const std::string sql = std::string("(SELECT \"units\" FROM \"") + kSummaryMoneyTable + "\")";
    return sql;
}

// An amount of money as the sale counts it (ventes::arrondiMontant, in SQL):
// on the grid above, a computed 1250.4999999 read as the half it was typed as.
std::string moneySql(const std::string& amount) {
    // Kept shallow: these nest inside the summaries' triggers, and SQLite's
    // parser has a bounded depth.
    const std::string& u = moneyUnitsSql();
    return "(ROUND((" + amount + ")*" + u + "+1e-7*SIGN(" + amount + "))/" + u + ")";
}

// A line's amount as the sale counts it (ventes::LigneVente::montantHT): the
// unit price as read, times the quantity, less the line's discount, rounded.
std::string saleLineAmountSql(const std::string& alias) {
    // A price is a typed figure: a plain ROUND gives it as the sale reads it.
    const std::string& u = moneyUnitsSql();
    const std::string x = "(ROUND(" + saleLineField(alias, "prixUnitaireHT") + "*" + u + ")/" + u + " * " +
                          saleLineField(alias, "quantite") + ")";
    return moneySql(x + " - " + saleLineField(alias, "remise") + " / 100.0 * " + x);
}

// The lines' sum less the global discount, each rounded as the sale rounds it.
std::string saleAmountSql(const std::string& p) {
    const std::string sum =
        "(SELECT TOTAL(" + saleLineAmountSql("sl") + ") FROM json_each(" + saleLinesSql(p) + ") AS sl)";
    return "(" + sum + " - " + moneySql(sum + " * (" + p + "\"remiseGlobale\" / 100.0)") + ")";
}

// The sale's lines' amounts without tax as the sale's parts make them
// (ventes::partsDesLignes, in SQL), one row each, column "ht": the global
// discount made once on the lines' sum and split over them in proportion to
// their amounts (each part whole steps of the grid, the steps left to the
// largest remainders, the first line on a tie; all to the last line when no
// line weighs), then the VAT each net holds made once, and the rest. So the
// summaries' amount without tax is what the books credit to the sales.
std::string saleLinesWithoutTaxSql(const std::string& p) {
    // Three levels only (the summaries' triggers nest these, and SQLite's
    // parser has a bounded depth): the lines' amounts; each line's whole
    // steps of the discount and what is left of its quota; its rank among
    // those left, its net, its VAT and the rest.
    const std::string& u = moneyUnitsSql();
    const std::string lignes = "SELECT sl.key AS k, " + saleLineAmountSql("sl") + " AS a, " +
                               saleLineField("sl", "tva") + " AS t FROM json_each(" + saleLinesSql(p) + ") AS sl";
    // The weights in hundredths, whole: a quota that is a whole number of
    // steps reads as one, not a step less.
    const std::string w = "SUM(MAX(ROUND(a * 100), 0)) OVER ()";
    const std::string n =
        "ROUND(" + moneySql("SUM(a) OVER () * (" + p + "\"remiseGlobale\" / 100.0)") + " * " + u + ")";
    const std::string q = "(CASE WHEN " + w + " > 0 AND a > 0 THEN ABS(" + n + ") * ROUND(a * 100) / " + w +
                          " ELSE 0 END)";
    const std::string quotas = "SELECT k, a, t, " + n + " AS n, " + w + " AS w, MAX(k) OVER () AS kmax, CAST(" + q +
                               " AS INTEGER) AS e, CASE WHEN " + w + " > 0 AND a > 0 THEN " + q + " - CAST(" + q +
                               " AS INTEGER) ELSE -1 END AS fr FROM (" + lignes + ")";
    const std::string net = "(a - SIGN(n) * 1.0 * (CASE WHEN w > 0 THEN e + (ROW_NUMBER() OVER (ORDER BY fr DESC, k) "
                            "<= ABS(n) - SUM(e) OVER ()) ELSE (k = kmax) * ABS(n) END) / " + u + ")";
    return "SELECT " + net + " - (CASE WHEN t > 0 THEN " + moneySql(net + " * t / (t + 100)") +
           " ELSE 0 END) AS ht FROM (" + quotas + ")";
}

// A line's purchase cost (kpi::coutLigne, in SQL): its recorded unit cost,
// else a set menu's components at the catalogue's purchase prices.
std::string saleLineCostSql() {
    const std::string lignes = "f.\"lignesJson\"";
    const std::string formule =
        "(SELECT TOTAL(IFNULL(json_extract(fl.value, '$.quantite'), 1) * IFNULL(a.\"prixAchat\", 0)) FROM " +
        quoteIdentifier(FormuleIsar::schema().name()) + " AS f, json_each(CASE WHEN json_valid(" + lignes + ") THEN " +
        lignes + " ELSE '[]' END) AS fl LEFT JOIN " + quoteIdentifier(ArticleIsar::schema().name()) +
        " AS a ON a.\"businessId\" = json_extract(fl.value, '$.articleId') WHERE f.\"businessId\" = " +
        saleLineMember("sl", "formuleId") + ")";
    return "(IFNULL(" + saleLineMember("sl", "prixAchat") + ", " + formule + ") * " + saleLineField("sl", "quantite") +
           ")";
}

std::string saleWithoutTaxSql(const std::string& p) {
    return "(SELECT TOTAL(ht) FROM (" + saleLinesWithoutTaxSql(p) + "))";
}

// The gross margin: the lines' amounts without tax less what they cost.
std::string saleMarginSql(const std::string& p) {
    return "(" + saleWithoutTaxSql(p) + " - (SELECT TOTAL(" + saleLineCostSql() + ") FROM json_each(" +
           saleLinesSql(p) + ") AS sl))";
}

// What the payer organisation's payments cover, within 0 and the sale's
// amount (ventes::partTiersPayant, in SQL): the client's own share is the
// amount less it.
std::string salePayerShareSql(const std::string& p) {
    const std::string pay = p + "\"paiements\"";
    const std::string tiers =
        "(SELECT TOTAL(IFNULL(json_extract(sp.value, '$.montant'), 0)) FROM json_each(CASE WHEN json_valid(" + pay +
        ") THEN " + pay + " ELSE '[]' END) AS sp WHERE sp.type = 'object' AND "
        "lower(trim(json_extract(sp.value, '$.nomMode'), ' ' || char(9, 10, 13))) = 'tiers payant')";
    // min(max(t, 0), max(a, 0)) is the same clamp one call shallower.
    return "MIN(MAX(" + tiers + ", 0), MAX(" + saleAmountSql(p) + ", 0))";
}

std::string saleLineCountSql(const std::string& p) {
    return "IFNULL(json_array_length(" + saleLinesSql(p) + "), 0)";
}

const std::vector<SummaryDefinition>& summaryDefinitions() {
    static const std::vector<SummaryDefinition> defs = [] {
        std::vector<SummaryDefinition> d;
        // The posted entries' lines by day and account, as the trial balance
        // groups them. A lines column that is not JSON puts nothing here but
        // counts in the unreadable summary, so that the reports refuse the
        // period rather than leave its amounts out unseen.
        d.push_back(SummaryDefinition{
            .name = kEntryLines,
            .version = 1,
            .source = EcritureIsar::schema().name(),
            .keys = {{"day", "INTEGER"}, {"compteId", "TEXT"}, {"compteNumero", "TEXT"}, {"compteLibelle", "TEXT"}},
            .amounts = {"debit", "credit"},
            .watched = {"date", "statut", "lignes"},
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    const std::string lignes = p + "\"lignes\"";
                    return SummaryDefinition::Rows{
                        {localDaySql(p + "\"date\""), "IFNULL(json_extract(l.value, '$.compteId'), '')",
                         "IFNULL(json_extract(l.value, '$.compteNumero'), '')",
                         "IFNULL(json_extract(l.value, '$.compteLibelle'), '')",
                         summaryAmount("json_extract(l.value, '$.debit')"),
                         summaryAmount("json_extract(l.value, '$.credit')"), "1"},
                        summaryFrom(docFrom, "json_each(CASE WHEN json_valid(" + lignes + ") THEN " + lignes +
                                                 " ELSE '[]' END) AS l") +
                            " WHERE " + p + "\"statut\" " + kSummaryPosted};
                },
        });
        d.push_back(SummaryDefinition{
            .name = kEntriesUnreadable,
            .version = 1,
            .source = EcritureIsar::schema().name(),
            .keys = {{"day", "INTEGER"}},
            .amounts = {},
            .watched = {"date", "statut", "lignes"},
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{
                        {localDaySql(p + "\"date\""), "1"},
                        summaryFrom(docFrom, "") + " WHERE " + p + "\"statut\" " + kSummaryPosted +
                            " AND NOT json_valid(" + p + "\"lignes\")"};
                },
        });
        // Served articles by category (a category's family is applied at
        // read time, so moving a category keeps the counts exact).
        d.push_back(SummaryDefinition{
            .name = kArticlesByCategory,
            .version = 1,
            .source = ArticleIsar::schema().name(),
            .keys = {{"categorieId", "TEXT"}},
            .amounts = {},
            .watched = {"categorieId", "deletePending"},
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{{"IFNULL(" + p + "\"categorieId\", '')", "1"},
                                                   summaryFrom(docFrom, "") + " WHERE " + p + "\"deletePending\" = 0"};
                },
        });
        // Sales. A sale whose lines are text but not JSON is left out of every
        // figure (as the window read leaves it out); its amount is its lines'
        // sum less the global discount, kept per sale in ten-thousandths.
        // The hour and day buckets are small enough for any period; sellers,
        // clients and articles are kept by month, as a day of a busy shop
        // meets most of them.
        const std::string vente = VenteIsar::schema().name();
        const std::vector<std::string> venteWatched = {"date", "statut", "lignes", "remiseGlobale",
                                                       "createdByName", "clientId", "clientNom"};
        d.push_back(SummaryDefinition{
            .name = kSalesByHour,
            // 2: the margin leaves out the tax and counts a set menu's components;
            // 3: lines and discount in whole francs, as the sale counts them;
            // 4: on the money grid the file keeps, whole francs or hundredths;
            // 5: the amount without tax as the sale's parts make it.
            .version = 5,
            .source = vente,
            .keys = {{"day", "INTEGER"}, {"hour", "INTEGER"}, {"statut", "TEXT"}},
            .amounts = {"montant", "marge", "lignes", "montantHT"},
            .watched = venteWatched,
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{
                        {localDaySql(p + "\"date\""), localHourSql(p + "\"date\""), "IFNULL(" + p + "\"statut\", '')",
                         summaryAmount(saleAmountSql(p)), summaryAmount(saleMarginSql(p)), saleLineCountSql(p),
                         summaryAmount(saleWithoutTaxSql(p)), "1"},
                        summaryFrom(docFrom, "") + " WHERE " + saleReadableSql(p)};
                },
        });
        d.push_back(SummaryDefinition{
            .name = kSalesBySeller,
            .version = 3,
            .source = vente,
            .keys = {{"month", "INTEGER"}, {"statut", "TEXT"}, {"vendeur", "TEXT"}},
            .amounts = {"montant"},
            .watched = venteWatched,
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{
                        {localMonthSql(p + "\"date\""), "IFNULL(" + p + "\"statut\", '')",
                         "IFNULL(" + p + "\"createdByName\", '')", summaryAmount(saleAmountSql(p)), "1"},
                        summaryFrom(docFrom, "") + " WHERE " + saleReadableSql(p)};
                },
        });
        // Paid sales naming a client (by id, by name or both), at the
        // client's own share: what a payer organisation covers is the payer's.
        std::vector<std::string> clientWatched = venteWatched;
        clientWatched.push_back("paiements");
        d.push_back(SummaryDefinition{
            .name = kSalesByClient,
            .version = 4,
            .source = vente,
            .keys = {{"month", "INTEGER"}, {"hasId", "INTEGER"}, {"clientId", "TEXT"}, {"hasNom", "INTEGER"},
                     {"clientNom", "TEXT"}},
            .amounts = {"montant"},
            .watched = clientWatched,
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{
                        {localMonthSql(p + "\"date\""), "(" + p + "\"clientId\" IS NOT NULL)",
                         "IFNULL(" + p + "\"clientId\", '')", "(" + p + "\"clientNom\" IS NOT NULL)",
                         "IFNULL(" + p + "\"clientNom\", '')",
                         summaryAmount("(" + saleAmountSql(p) + " - " + salePayerShareSql(p) + ")"), "1"},
                        summaryFrom(docFrom, "") + " WHERE " + saleReadableSql(p) + " AND " + p +
                            "\"statut\" = 'payee' AND (" + p + "\"clientId\" IS NOT NULL OR " + p +
                            "\"clientNom\" IS NOT NULL)"};
                },
        });
        // The sales' lines by article: gross (price times quantity), net of the
        // line discount, and quantity.
        d.push_back(SummaryDefinition{
            .name = kSalesByArticle,
            .version = 3,
            .source = vente,
            .keys = {{"month", "INTEGER"}, {"statut", "TEXT"}, {"articleId", "TEXT"}, {"articleNom", "TEXT"}},
            .amounts = {"brut", "net", "quantite"},
            .watched = venteWatched,
            .rows =
                [](const std::string& p, const std::string& docFrom) {
                    const std::string x = "(" + saleLineField("l", "prixUnitaireHT") + " * " +
                                          saleLineField("l", "quantite") + ")";
                    return SummaryDefinition::Rows{
                        {localMonthSql(p + "\"date\""), "IFNULL(" + p + "\"statut\", '')",
                         "IFNULL(" + saleLineMember("l", "articleId") + ", '')",
                         "IFNULL(" + saleLineMember("l", "articleNom") + ", '')", summaryAmount(x),
                         summaryAmount(saleLineAmountSql("l")),
                         summaryAmount(saleLineField("l", "quantite")), "1"},
                        summaryFrom(docFrom, "json_each(" + saleLinesSql(p) + ") AS l") + " WHERE " +
                            saleReadableSql(p)};
                },
        });
        // Stock movements by day and type (how many), and their lines by day,
        // type and article (quantity, and value at the line's own price). The
        // value curve prices each line at its article's price of the read, so
        // only quantities are kept per article and the price is applied then;
        // the line's own value serves for an article no longer stored. A
        // movement whose lines cannot be read as a list is left out, as the
        // period read leaves it out.
        const std::string mouvement = MouvementStockIsar::schema().name();
        const auto mouvementLisible = [](const std::string& p) {
            const std::string l = p + "\"lignesJson\"";
            return "(" + p + "\"date\" IS NOT NULL AND json_valid(" + l + ") AND json_type(" + l + ") = 'array')";
        };
        d.push_back(SummaryDefinition{
            .name = kStockMoves,
            .version = 1,
            .source = mouvement,
            .keys = {{"day", "INTEGER"}, {"type", "TEXT"}},
            .amounts = {},
            .watched = {"date", "type", "lignesJson"},
            .rows =
                [mouvementLisible](const std::string& p, const std::string& docFrom) {
                    return SummaryDefinition::Rows{{localDaySql(p + "\"date\""), "IFNULL(" + p + "\"type\", '')", "1"},
                                                   summaryFrom(docFrom, "") + " WHERE " + mouvementLisible(p)};
                },
        });
        d.push_back(SummaryDefinition{
            .name = kStockMoveLines,
            // 2: a delivery's line counts what was received, not what was ordered.
            .version = 2,
            .source = mouvement,
            .keys = {{"day", "INTEGER"}, {"type", "TEXT"}, {"articleId", "TEXT"}},
            .amounts = {"quantite", "valeur"},
            .watched = {"date", "type", "lignesJson"},
            .rows =
                [mouvementLisible](const std::string& p, const std::string& docFrom) {
                    const std::string l = p + "\"lignesJson\"";
                    const std::string q =
                        "IFNULL(" + saleLineMember("ml", "quantiteRecue") + ", " + saleLineField("ml", "quantite") + ")";
                    return SummaryDefinition::Rows{
                        {localDaySql(p + "\"date\""), "IFNULL(" + p + "\"type\", '')",
                         "IFNULL(" + saleLineMember("ml", "articleId") + ", '')", summaryAmount(q),
                         summaryAmount(q + " * " + saleLineField("ml", "prixUnitaire")), "1"},
                        summaryFrom(docFrom, "json_each(CASE WHEN json_valid(" + l + ") THEN " + l +
                                                 " ELSE '[]' END) AS ml") +
                            " WHERE " + mouvementLisible(p)};
                },
        });
        return d;
    }();
    return defs;
}

std::string summaryColumns(const SummaryDefinition& s) {
    std::string out;
    for (const auto& [k, t] : s.keys) out += (out.empty() ? "" : ", ") + quoteIdentifier(k);
    for (const auto& a : s.amounts) out += ", " + quoteIdentifier(a);
    return out + ", \"n\"";
}

std::string summaryKeyList(const SummaryDefinition& s) {
    std::string out;
    for (const auto& [k, t] : s.keys) out += (out.empty() ? "" : ", ") + quoteIdentifier(k);
    return out;
}

// The document's rows, their columns named c0, c1...
std::string summaryRowsSql(const SummaryDefinition& s, const std::string& p, const std::string& docFrom) {
    const auto rows = s.rows(p, docFrom);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < rows.columns.size(); ++i)
        sql += (i ? ", " : "") + rows.columns[i] + " AS c" + std::to_string(i);
    return sql + rows.fromWhere;
}

// Adds (sign +1) or takes out (sign -1) the rows of the document named by p.
std::string summaryApply(const SummaryDefinition& s, const std::string& p, int sign) {
    const std::string table = quoteIdentifier(s.name);
    const std::size_t width = s.keys.size() + s.amounts.size() + 1;
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < width; ++i)
        select += (i ? ", " : "") + std::string(i < s.keys.size() || sign > 0 ? "" : "-") + "c" + std::to_string(i);
    std::string sql = "INSERT INTO " + table + " (" + summaryColumns(s) + ") " + select + " FROM (" +
                      summaryRowsSql(s, p, "") + ") WHERE 1 ON CONFLICT(" + summaryKeyList(s) + ") DO UPDATE SET ";
    for (const auto& a : s.amounts)
        sql += quoteIdentifier(a) + " = " + quoteIdentifier(a) + " + excluded." + quoteIdentifier(a) + ", ";
    sql += "\"n\" = \"n\" + excluded.\"n\";";
    if (sign < 0) sql += " DELETE FROM " + table + " WHERE \"n\" = 0;";
    return sql;
}

std::string summaryRebuildSelect(const SummaryDefinition& s) {
    const std::size_t width = s.keys.size() + s.amounts.size() + 1;
    std::string select, group;
    for (std::size_t j = 0; j < width; ++j) {
        const std::string c = "c" + std::to_string(j);
        select += (j ? ", " : "") + (j < s.keys.size() ? c : "SUM(" + c + ")");
        if (j < s.keys.size()) group += (j ? ", " : "") + c;
    }
    return "SELECT " + select + " FROM (" + summaryRowsSql(s, "d.", quoteIdentifier(s.source) + " AS d") +
           ") GROUP BY " + group;
}

void summaryCreate(SqliteConnection& c, const SummaryDefinition& s, bool replace) {
    const std::string table = quoteIdentifier(s.name);
    const std::string source = quoteIdentifier(s.source);
    const std::string trigger = "_sum_" + std::string(s.name) + "_";
    if (replace) {
        c.exec("DROP TABLE IF EXISTS " + table);
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) c.exec("DROP TRIGGER IF EXISTS " + quoteIdentifier(trigger + op));
    }
    std::string ddl = "CREATE TABLE IF NOT EXISTS " + table + " (";
    for (const auto& [k, t] : s.keys) ddl += quoteIdentifier(k) + " " + t + " NOT NULL, ";
    for (const auto& a : s.amounts) ddl += quoteIdentifier(a) + " INTEGER NOT NULL, ";
    ddl += "\"n\" INTEGER NOT NULL, PRIMARY KEY (" + summaryKeyList(s) + ")) WITHOUT ROWID";
    c.exec(ddl);
    // Emptied buckets are found through their own small index.
    c.exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(std::string(s.name) + "_empty") + " ON " + table +
           " (\"n\") WHERE \"n\" = 0");
    c.exec("CREATE TRIGGER IF NOT EXISTS " + quoteIdentifier(trigger + "INSERT") + " AFTER INSERT ON " + source +
           " BEGIN " + summaryApply(s, "NEW.", 1) + " END");
    c.exec("CREATE TRIGGER IF NOT EXISTS " + quoteIdentifier(trigger + "DELETE") + " AFTER DELETE ON " + source +
           " BEGIN " + summaryApply(s, "OLD.", -1) + " END");
    std::string changed;
    for (const auto& w : s.watched)
        changed += (changed.empty() ? "" : " OR ") + std::string("OLD.") + quoteIdentifier(w) + " IS NOT NEW." +
                   quoteIdentifier(w);
    c.exec("CREATE TRIGGER IF NOT EXISTS " + quoteIdentifier(trigger + "UPDATE") + " AFTER UPDATE ON " + source +
           " WHEN " + changed + " BEGIN " + summaryApply(s, "OLD.", -1) + " " + summaryApply(s, "NEW.", 1) + " END");
}

// Day buckets follow the local time zone: a summary filed under another
// zone's rules is stale like one of an older version. The zone is known by
// its offsets from UTC over the years the books may cover.
std::int64_t summaryZoneFingerprint() {
    std::uint32_t h = 2166136261u;
    for (int year = 2000; year <= 2040; ++year)
        for (int month : {0, 6}) {
            std::tm utc{};
            utc.tm_year = year - 1900;
            utc.tm_mon = month;
            utc.tm_mday = 1;
            utc.tm_hour = 12;
            const std::time_t t = timegm(&utc);
            std::tm local{};
            localtime_r(&t, &local);
            for (long v = local.tm_gmtoff, i = 0; i < 4; ++i, v >>= 8) h = (h ^ static_cast<std::uint8_t>(v)) * 16777619u;
        }
    return static_cast<std::int64_t>(h & 0x7fffffffu);
}

// The version a summary must carry to be read: the code's, under this zone.
std::int64_t summaryCurrentVersion(const SummaryDefinition& s) {
    return (static_cast<std::int64_t>(s.version) << 32) | summaryZoneFingerprint();
}

std::int64_t summaryStoredVersion(SqliteConnection& c, const std::string& name) {
    auto& st = c.prepare("SELECT \"version\" FROM \"_summary_versions\" WHERE \"name\" = ?");
    st.bind(1, name);
    std::int64_t v = st.step() ? st.columnInt(0) : -1;
    st.reset();
    return v;
}

void summarySetVersion(SqliteConnection& c, const std::string& name, std::int64_t version) {
    c.execute("INSERT INTO \"_summary_versions\" (\"name\", \"version\") VALUES (?, ?) "
              "ON CONFLICT(\"name\") DO UPDATE SET \"version\" = excluded.\"version\"",
              {name, version});
}

bool summarySourceEmpty(SqliteConnection& c, const SummaryDefinition& s) {
    auto& st = c.prepare("SELECT EXISTS (SELECT 1 FROM " + quoteIdentifier(s.source) + ")");
    const bool any = st.step() && st.columnInt(0) != 0;
    st.reset();
    return !any;
}

void summaryEnsureVersionsTable(SqliteConnection& c) {
    c.exec("CREATE TABLE IF NOT EXISTS \"_summary_versions\" (\"name\" TEXT PRIMARY KEY, \"version\" INTEGER NOT NULL) "
           "WITHOUT ROWID");
    // One row: the money grid. A new file starts on the grid shown now; the
    // settings, once read, align it (alignMoneyGrid).
    c.exec(std::string("CREATE TABLE IF NOT EXISTS \"") + kSummaryMoneyTable +
           "\" (\"one\" INTEGER PRIMARY KEY CHECK (\"one\" = 1), \"units\" REAL NOT NULL)");
    c.execute(std::string("INSERT OR IGNORE INTO \"") + kSummaryMoneyTable + "\" (\"one\", \"units\") VALUES (1, ?)",
              {AppConstants::showDecimals ? 100.0 : 1.0});
}

}  // namespace

std::int64_t localDay(const DateTime& instant) {
    // As SQLite's 'localtime' modifier reads it: whole seconds, the C library's zone.
    const std::time_t seconds = static_cast<std::time_t>(instant.microsecondsSinceEpoch() / 1000000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return (tm.tm_year + 1900) * 10000LL + (tm.tm_mon + 1) * 100LL + tm.tm_mday;
}

std::string localDaySql(const std::string& micros) {
    return "CAST(strftime('%Y%m%d', (" + micros + ") / 1000000, 'unixepoch', 'localtime') AS INTEGER)";
}

std::string localHourSql(const std::string& micros) {
    return "CAST(strftime('%H', (" + micros + ") / 1000000, 'unixepoch', 'localtime') AS INTEGER)";
}

std::string localMonthSql(const std::string& micros) {
    return "CAST(strftime('%Y%m', (" + micros + ") / 1000000, 'unixepoch', 'localtime') AS INTEGER)";
}

PeriodSplit splitPeriodByMonth(const DateTime& start, const DateTime& end) {
    PeriodSplit out;
    if (end < start) return out;
    const auto monthStart = [](std::int64_t month) {
        return DateTime::local(static_cast<int>(month / 100), static_cast<int>(month % 100), 1);
    };
    const auto nextMonth = [](std::int64_t month) { return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1; };
    const std::int64_t m0 = localDay(start) / 100;
    const std::int64_t first = monthStart(m0).microsecondsSinceEpoch() == start.microsecondsSinceEpoch() ? m0 : nextMonth(m0);
    const std::int64_t mEnd = localDay(end) / 100;
    const std::int64_t afterEnd = nextMonth(mEnd);
    // The whole months are [first, stop).
    const std::int64_t stop = monthStart(afterEnd).microsecondsSinceEpoch() == end.microsecondsSinceEpoch() + 1 ? afterEnd : mEnd;
    if (first >= stop) {
        out.edges.emplace_back(start, end);
        return out;
    }
    out.hasWholeDays = true;
    out.firstDay = first;
    out.lastDay = stop % 100 == 1 ? (stop / 100 - 1) * 100 + 12 : stop - 1;
    const DateTime firstStart = monthStart(first), stopStart = monthStart(stop);
    if (start < firstStart)
        out.edges.emplace_back(start, DateTime::fromMicrosecondsSinceEpoch(firstStart.microsecondsSinceEpoch() - 1));
    if (!(end < stopStart)) out.edges.emplace_back(stopStart, end);
    return out;
}

DateTime startOfLocalDay(std::int64_t day) {
    return DateTime::local(static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100), static_cast<int>(day % 100));
}

std::int64_t nextLocalDay(std::int64_t day) {
    const DateTime next = DateTime::local(static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100),
                                          static_cast<int>(day % 100) + 1);
    return next.year() * 10000LL + next.month() * 100LL + next.day();
}

PeriodSplit splitPeriod(const DateTime& start, const DateTime& end) {
    PeriodSplit out;
    if (end < start) return out;
    const std::int64_t d0 = localDay(start);
    const std::int64_t first =
        startOfLocalDay(d0).microsecondsSinceEpoch() == start.microsecondsSinceEpoch() ? d0 : nextLocalDay(d0);
    const std::int64_t dEnd = localDay(end);
    const std::int64_t afterEnd = nextLocalDay(dEnd);
    const DateTime endPlus = DateTime::fromMicrosecondsSinceEpoch(end.microsecondsSinceEpoch() + 1);
    // The whole days are [first, stop).
    const std::int64_t stop =
        startOfLocalDay(afterEnd).microsecondsSinceEpoch() == endPlus.microsecondsSinceEpoch() ? afterEnd : dEnd;
    if (first >= stop) {
        out.edges.emplace_back(start, end);
        return out;
    }
    out.hasWholeDays = true;
    out.firstDay = first;
    const DateTime stopStart = startOfLocalDay(stop);
    out.lastDay = localDay(DateTime::fromMicrosecondsSinceEpoch(stopStart.microsecondsSinceEpoch() - 1));
    const DateTime firstStart = startOfLocalDay(first);
    if (start < firstStart)
        out.edges.emplace_back(start, DateTime::fromMicrosecondsSinceEpoch(firstStart.microsecondsSinceEpoch() - 1));
    if (!(end < stopStart)) out.edges.emplace_back(stopStart, end);
    return out;
}

void install(store::Store& db) {
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            summaryEnsureVersionsTable(c);
            for (const auto& s : summaryDefinitions()) {
                const std::int64_t stored = summaryStoredVersion(c, s.name);
                if (stored == summaryCurrentVersion(s)) {
                    summaryCreate(c, s, false);
                    continue;
                }
                summaryCreate(c, s, true);
                // Nothing to sum yet: ready as it is. Otherwise the rebuild fills it.
                summarySetVersion(c, s.name, summarySourceEmpty(c, s) ? summaryCurrentVersion(s) : 0);
            }
        });
    });
}

void rebuild(store::Store& db, bool force) {
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            summaryEnsureVersionsTable(c);
            for (const auto& s : summaryDefinitions()) {
                if (!force && summaryStoredVersion(c, s.name) == summaryCurrentVersion(s)) continue;
                summaryCreate(c, s, false);
                c.exec("DELETE FROM " + quoteIdentifier(s.name));
                c.exec("INSERT INTO " + quoteIdentifier(s.name) + " (" + summaryColumns(s) + ") " +
                       summaryRebuildSelect(s));
                summarySetVersion(c, s.name, summaryCurrentVersion(s));
            }
        });
    });
}

bool alignMoneyGrid(store::Store& db, bool decimals) {
    const double units = decimals ? 100.0 : 1.0;
    bool changed = false;
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            summaryEnsureVersionsTable(c);
            auto& st = c.prepare(std::string("SELECT \"units\" FROM \"") + kSummaryMoneyTable + "\"");
            changed = !st.step() || st.columnDouble(0) != units;
            st.reset();
            if (!changed) return;
            c.execute(std::string("UPDATE \"") + kSummaryMoneyTable + "\" SET \"units\" = ?", {units});
        });
        // What the sales summaries hold was counted on the other grid.
        if (changed) rebuild(db, true);
    });
    return changed;
}

void rewriteWithSummariesRebuilt(store::Store& db, const std::string& source, const std::function<void()>& write) {
    std::vector<const SummaryDefinition*> kept;
    for (const auto& s : summaryDefinitions())
        if (s.source == source) kept.push_back(&s);
    db.writeTxn([&] {
        db.withWriteConnection([&](SqliteConnection& c) {
            summaryEnsureVersionsTable(c);
            for (const SummaryDefinition* s : kept)
                for (const char* op : {"INSERT", "UPDATE", "DELETE"})
                    c.exec("DROP TRIGGER IF EXISTS " + quoteIdentifier("_sum_" + std::string(s->name) + "_" + op));
        });
        write();
        db.withWriteConnection([&](SqliteConnection& c) {
            for (const SummaryDefinition* s : kept) {
                summaryCreate(c, *s, true);
                c.exec("INSERT INTO " + quoteIdentifier(s->name) + " (" + summaryColumns(*s) + ") " +
                       summaryRebuildSelect(*s));
                summarySetVersion(c, s->name, summaryCurrentVersion(*s));
            }
        });
    });
}

void rebuildInBackground(std::shared_ptr<store::Store> db) {
    if (!db || allReady(*db)) return;
    std::thread([db = std::move(db)] {
        try {
            if (db->isOpen()) rebuild(*db);
        } catch (const std::exception& e) {
            // The reports go on reading the documents; the next session tries again.
            log::warning(std::string("Reconstruction des synthèses impossible : ") + e.what());
        }
    }).detach();
}

bool isReady(store::Store& db, const std::string& summary) {
    std::int64_t version = -1;
    for (const auto& s : summaryDefinitions())
        if (summary == s.name) version = summaryCurrentVersion(s);
    bool ready = false;
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"version\" FROM \"_summary_versions\" WHERE \"name\" = ?");
        st.bind(1, summary);
        ready = st.step() && st.columnInt(0) == version;
        st.reset();
    });
    return ready;
}

bool allReady(store::Store& db) {
    for (const auto& s : summaryDefinitions())
        if (!isReady(db, s.name)) return false;
    return true;
}

std::unordered_map<std::string, int> articlesByCategory(IsarDatabaseService& service) {
    std::unordered_map<std::string, int> out;
    if (!service.hasDatabase()) {
        for (const auto& a : service.getArticles()) ++out[a.categorieId];
        return out;
    }
    auto& db = service.isar();
    const std::string sql =
        isReady(db, kArticlesByCategory)
            ? "SELECT \"categorieId\", \"n\" FROM " + quoteIdentifier(kArticlesByCategory)
            : "SELECT IFNULL(\"categorieId\", ''), COUNT(*) FROM " + quoteIdentifier(ArticleIsar::schema().name()) +
                  " WHERE \"deletePending\" = 0 GROUP BY 1";
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        while (st.step()) out[st.columnText(0)] += static_cast<int>(st.columnInt(1));
        st.reset();
    });
    return out;
}

std::vector<std::string> differingFromDocuments(store::Store& db) {
    std::vector<std::string> out;
    db.readTxn([&] {
        db.withReadConnection([&](SqliteConnection& c) {
            for (const auto& s : summaryDefinitions()) {
                const std::string kept = "SELECT " + summaryColumns(s) + " FROM " + quoteIdentifier(s.name);
                const std::string again = summaryRebuildSelect(s);
                auto& st = c.prepare("SELECT (SELECT COUNT(*) FROM (" + kept + " EXCEPT " + again +
                                     ")) + (SELECT COUNT(*) FROM (" + again + " EXCEPT " + kept + "))");
                const std::int64_t n = st.step() ? st.columnInt(0) : -1;
                st.reset();
                if (n != 0) out.push_back(s.name);
            }
        });
    });
    return out;
}

}  // namespace tavrin::summaries
