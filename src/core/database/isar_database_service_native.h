#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/isar_database_service_administration.h"
#include "core/database/isar_database_service_catalogue.h"
#include "core/database/isar_database_service_clients.h"
#include "core/database/isar_database_service_crm.h"
#include "core/database/isar_database_service_facturation.h"
#include "core/database/isar_database_service_personnel.h"
#include "core/database/isar_database_service_seeding.h"
#include "core/database/isar_database_service_stocks.h"
#include "core/database/isar_database_service_sync_documents.h"
#include "core/database/isar_database_service_ventes.h"
#include "core/database/store/store.h"
#include "core/sync/models/sync_event.h"
#include "platform/json.h"
#include "platform/subscription.h"

namespace tavrin {

class DataRepositoryInterface;
class Preferences;
class SyncChangeLogService;

// Raised by an operation that needs the local database on a machine that
// holds none (a client machine of the local network).
class DatabaseStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Who a write comes from. Screens and services of this machine write as
// local; the LAN server writes what client machines send as lanPeer (stored
// and reported like a local change); the cloud sync stores pulled documents
// as cloudPull: no change event, no pending flag, the pulled dates kept and
// no side effect, so that nothing pulled is ever pushed back.
enum class WriteOrigin { local, lanPeer, cloudPull };

// The owner of the local database. On the server machine it opens the file
// with every collection and serves the typed operations of every record kind
// (one family of operations per module, each in its own file); on a client
// machine it holds no database and forwards to the data repository.
// Each whole-collection list read has a count beside it (getFamilles,
// countFamilles): one COUNT query here, the size of the list the server
// sends on a client.
//
// Thread-safe: the main thread, the LAN server's handlers and the cloud sync's
// worker share one instance. A batch of change events, a suppression and a
// write origin belong to the thread that opened them and to nothing else.
class IsarDatabaseService : public IsarVentesOperations,
                            public IsarFacturationOperations,
                            public IsarCatalogueOperations,
                            public IsarStocksOperations,
                            public IsarClientsOperations,
                            public IsarCrmOperations,
                            public IsarPersonnelOperations,
                            public IsarAdministrationOperations,
                            public IsarSyncDocumentsOperations,
                            public IsarSeedingOperations {
public:
    static constexpr const char* kDatabaseName = "tavrin_erp";
    static constexpr std::int64_t kMaxSizeMiB = 1024;
    static constexpr const char* kDeviceIdPreference = "mongo_device_id";
    static constexpr const char* kClientModeMessage =
        "IsarDatabaseService: Isar non disponible en mode client. Utilisez DataRepository() pour les opérations HTTP.";
    static constexpr const char* kClientModeUnavailable = "Opération non disponible sur un poste client";

    struct Options {
        // Where the database file goes; empty: the application documents folder.
        std::filesystem::path directory{};
        // The machine's preferences (device identifier...); null: the platform's.
        Preferences* preferences = nullptr;
        // The target of forwarded calls on a client machine; null: the data repository's instance.
        DataRepositoryInterface* repository = nullptr;
        // The deletion log; null: its process-wide instance.
        SyncChangeLogService* changeLog = nullptr;
        // Tests only: commits are not flushed to disk.
        bool relaxedDurabilityForTests = false;
    };

    // The process-wide service; installDataRepository gives it its repository
    // before first use (the application's start does; tests build their own).
    static IsarDatabaseService& instance();
    static void installDataRepository(DataRepositoryInterface* repository);

    explicit IsarDatabaseService(Options options);
    ~IsarDatabaseService();
    IsarDatabaseService(const IsarDatabaseService&) = delete;
    IsarDatabaseService& operator=(const IsarDatabaseService&) = delete;

    // --- opening and modes -------------------------------------------------
    // Opens the database (or enters client mode when a LAN client connection
    // exists and local storage is not forced) and runs the start-up steps.
    // Concurrent callers share one run and its outcome.
    void initialize(bool forceLocalStorage = false, bool seedDefaults = true);
    void initializeClientMode();
    void switchToClientMode();
    void reinitialize();
    bool isInitialized() const;
    // True while a database is open (the server machine).
    bool hasDatabase() const { return database() != nullptr; }
    // Whether the database open now was opened with the first-start seeds at
    // this start (false in client mode and before any opening).
    bool openedWithSeedDefaults() const;
    // The open database; DatabaseStateError with the client-mode message when none is.
    store::Store& isar() const;
    std::shared_ptr<store::Store> database() const;
    // Tells initialize whether this machine is connected to a LAN server as a client.
    void setLanClientProbe(std::function<bool()> probe);
    DataRepositoryInterface& repository() const;
    SyncChangeLogService& changeLog() const;
    // The machine's key-value preferences (device identifier, working locations).
    Preferences& machinePreferences() const { return preferences(); }

    static std::string generateId(std::string_view prefix);

    // --- change events and the write path ----------------------------------
    // Runs write in one write transaction together with its change event
    // (none when events are off, the document is suppressed or the write is a
    // cloud pull). Joins the caller's transaction as a savepoint.
    void writeWithSyncEvent(std::string_view collection, const std::string& documentId, std::string_view operation,
                            const std::function<void()>& write, const std::optional<Json>& payload = std::nullopt);
    // The change event of a write the caller made itself; joins the caller's
    // transaction when there is one. Never fails: a failure is a diagnostic.
    void recordSyncEvent(std::string_view collection, const std::string& documentId, std::string_view operation,
                         const std::optional<Json>& payload = std::nullopt) noexcept;
    void saveSyncEvent(const SyncEvent& event);
    void saveSyncEventsBatch(const std::vector<SyncEvent>& events);
    // Runs action in one write transaction; the change events recorded on
    // this thread meanwhile are stored together at its end. Nested calls join
    // the outer batch.
    template <class F>
    auto runBatchedSyncEvents(F&& action) -> decltype(action());
    // Like runBatchedSyncEvents, but inside an outer batch the action is a
    // savepoint of its own: when it fails, its writes and the change events
    // it queued are dropped and the outer transaction goes on.
    template <class F>
    auto runBatchedSyncEventsAsSavepoint(F&& action) -> decltype(action());
    // Runs batch as one savepoint of the store (store::Store::tryAsOneSavepoint):
    // its writes open no savepoint each. When anything in it fails, its writes
    // and the change events it queued are dropped and false is returned, for
    // the caller to redo it write by write.
    bool tryAsOneSavepoint(const std::function<void()>& batch);
    // Runs action with the change events of one document suppressed on this thread.
    template <class F>
    auto runWithSyncEventSuppressedForDocument(std::string_view collection, const std::string& documentId,
                                               F&& action) -> decltype(action());
    bool isSyncEventSuppressedForDocument(std::string_view collection, const std::string& documentId) const;
    static std::string syncEventKey(std::string_view collection, const std::string& documentId);
    std::string getOrCreateMongoSyncDeviceId();
    // Events not yet marked synced, oldest first.
    std::vector<SyncEvent> getPendingSyncEvents();
    // Marks the given events synced, in one write transaction; returns how many changed.
    std::int64_t markSyncEventsSynced(const std::vector<std::string>& eventIds);
    // Removes the synced events created before olderThan (the unsynced ones
    // too when told), in one write transaction; returns how many went.
    std::int64_t pruneSyncEvents(const DateTime& olderThan, bool includeUnsynced);
    void setSystemValue(const std::string& key, const std::string& value);
    // Change events are off while the first-start seeds write.
    void setSyncEventsEnabled(bool enabled);
    bool syncEventsEnabled() const;

    // --- write origin --------------------------------------------------------
    // The origin of this thread's writes to this service while the scope lives.
    class OriginScope {
    public:
        OriginScope(IsarDatabaseService& service, WriteOrigin origin,
                    std::optional<std::int64_t> pulledModifiedAtUs = std::nullopt);
        ~OriginScope();
        OriginScope(const OriginScope&) = delete;
        OriginScope& operator=(const OriginScope&) = delete;

    private:
        IsarDatabaseService& service_;
        WriteOrigin previous_;
        std::optional<std::int64_t> previousStamp_;
    };
    WriteOrigin currentOrigin() const;
    // The modification stamp (microseconds) a cloud pull passes with its writes.
    std::optional<std::int64_t> currentPulledModifiedAt() const;
    bool isCloudPull() const { return currentOrigin() == WriteOrigin::cloudPull; }

    // --- change counters -----------------------------------------------------
    // A counter per collection kept in the file, raised by every write
    // transaction that touches the collection; read it inside the read
    // transaction of the rows it describes. Never repeats, restarts included.
    std::int64_t collectionRevision(const store::SchemaBase& schema);

    // --- row stamps ----------------------------------------------------------
    // Every mirrored row has hidden stamps (table "_row_stamps", by table and
    // storage key), set by the put step in the write's transaction: when the
    // row last changed (microseconds on the application clock, or the pulled
    // document's stamp after a cloud pull), when this machine last stored a
    // change of its own (none after a pull), and a version that every write
    // of the row moves. A removed row's stamps go with it.
    struct RowStamps {
        std::optional<std::int64_t> modifiedAt;
        std::optional<std::int64_t> changedAt;
        std::optional<std::int64_t> version;
    };
    // None for a row never stamped (older rows, or rows the put step did not write).
    std::optional<RowStamps> rowStamps(const store::SchemaBase& schema, std::int64_t key);
    // The stamps of the rows whose storage keys lie in [lower, upper].
    std::map<std::int64_t, RowStamps> rowStampsBetween(const store::SchemaBase& schema, std::int64_t lower,
                                                       std::int64_t upper);
    // The stamps of the rows whose change stamp is at or after sinceUs, by storage key.
    std::map<std::int64_t, RowStamps> rowStampsChangedSince(const store::SchemaBase& schema, std::int64_t sinceUs);
    // Stamps the row of that storage key after a put, by the current origin.
    void stampRow(const store::SchemaBase& schema, std::int64_t key);
    // Whether the collection's rows carry stamps (every mirrored collection does).
    static bool hasRowStamps(const store::SchemaBase& schema);

    // Every collection of the database, for opening.
    static std::vector<const store::SchemaBase*> allSchemas();

private:
public:
    struct ThreadScope;

private:
    static std::map<const IsarDatabaseService*, ThreadScope>& threadScopes();
    ThreadScope& threadScope() const;
    ThreadScope* findThreadScope() const;
    void releaseThreadScopeIfIdle() const;
    void storePendingBatch(std::vector<SyncEvent>& batch);
    void insertEvent(store::Store& db, const SyncEvent& event);
    std::optional<SyncEvent> buildEvent(std::string_view collection, const std::string& documentId,
                                        std::string_view operation, const std::optional<Json>& payload);
    bool eventsWanted(std::string_view collection, const std::string& documentId) const;

    void runInitialize(bool forceLocalStorage, bool seedDefaults);
    void installRevisionCounters(store::Store& db);
    void closeDatabase();
    Preferences& preferences() const;

    // Start-up steps, in the order initialize runs them (the families define them).
    void migrateLegacyParametresModulesToUnifiedCollection();
    void seedDefaultAdminUserIfNeeded();
    void seedDefaultWarehouseIfNeeded();
    void mirrorClientsToContactsIfNeeded();

    Options options_;
    mutable std::mutex mutex_;
    std::shared_ptr<store::Store> db_;
    bool initialized_ = false;
    bool openedWithSeedDefaults_ = false;
    std::optional<std::shared_future<void>> pendingInit_;
    std::function<bool()> lanClientProbe_;
    std::optional<std::string> deviceId_;
    std::atomic<bool> syncEventsEnabled_{true};
    // Keeps the sales summaries on the money grid of the decimals setting.
    Subscription decimalsWatch_;
};

// ---------------------------------------------------------------------------

struct IsarDatabaseService::ThreadScope {
    const IsarDatabaseService* owner = nullptr;
    std::optional<std::vector<SyncEvent>> batch;
    std::map<std::string, int, std::less<>> suppressed;
    WriteOrigin origin = WriteOrigin::local;
    std::optional<std::int64_t> pulledModifiedAtUs;
    int users = 0;  // open batches, suppressions and origin scopes
};

template <class F>
auto IsarDatabaseService::runBatchedSyncEvents(F&& action) -> decltype(action()) {
    ThreadScope& scope = threadScope();
    if (scope.batch) return action();  // joins the outer batch
    store::Store& db = isar();
    ++scope.users;
    scope.batch.emplace();
    struct Done {
        IsarDatabaseService* self;
        ThreadScope& scope;
        ~Done() {
            scope.batch.reset();
            --scope.users;
            self->releaseThreadScopeIfIdle();
        }
    } done{this, scope};
    return db.writeTxn([&]() -> decltype(action()) {
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            storePendingBatch(*scope.batch);
        } else {
            auto r = action();
            storePendingBatch(*scope.batch);
            return r;
        }
    });
}

template <class F>
auto IsarDatabaseService::runBatchedSyncEventsAsSavepoint(F&& action) -> decltype(action()) {
    ThreadScope& scope = threadScope();
    if (!scope.batch) return runBatchedSyncEvents(std::forward<F>(action));
    const std::size_t queued = scope.batch->size();
    try {
        return isar().writeTxn(std::forward<F>(action));
    } catch (...) {
        if (scope.batch && scope.batch->size() > queued)
            scope.batch->erase(scope.batch->begin() + static_cast<std::ptrdiff_t>(queued), scope.batch->end());
        throw;
    }
}

template <class F>
auto IsarDatabaseService::runWithSyncEventSuppressedForDocument(std::string_view collection,
                                                                const std::string& documentId, F&& action)
    -> decltype(action()) {
    ThreadScope& scope = threadScope();
    const std::string key = syncEventKey(collection, documentId);
    ++scope.users;
    ++scope.suppressed[key];
    struct Done {
        IsarDatabaseService* self;
        ThreadScope& scope;
        std::string key;
        ~Done() {
            auto it = scope.suppressed.find(key);
            if (it != scope.suppressed.end() && --it->second <= 0) scope.suppressed.erase(it);
            --scope.users;
            self->releaseThreadScopeIfIdle();
        }
    } done{this, scope, key};
    return action();
}

}  // namespace tavrin
