#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sync/cloud_store.h"
#include "platform/date_time.h"
#include "platform/json.h"
#include "platform/subscription.h"
#include "platform/value_notifier.h"

namespace tavrin {

class IsarDatabaseService;
class Preferences;
class SecureKeyStore;
class CloudSyncWorker;

// The cloud connection settings, kept in the preferences and, for the
// password, in the secure key store.
struct MongoSyncConfig {
    static constexpr const char* kHostKey = "mongo_host";
    static constexpr const char* kPortKey = "mongo_port";
    static constexpr const char* kDatabaseKey = "mongo_database";
    static constexpr const char* kUserKey = "mongo_user";
    static constexpr const char* kPasswordKey = "mongo_password_secure";
    static constexpr const char* kEnabledKey = "mongo_enabled";
    static constexpr const char* kPullAuditLogsKey = "mongo_pull_audit_logs";

    std::string host;
    std::int64_t port = 27017;
    std::string database;
    std::string user;
    std::string password;
    bool enabled = false;
    bool pullAuditLogs = false;

    // Null stores: the platform's preferences and secure key store.
    static MongoSyncConfig load(Preferences* preferences = nullptr, SecureKeyStore* secure = nullptr);
    void save(Preferences* preferences = nullptr, SecureKeyStore* secure = nullptr) const;

    // Carries the password: only ever given to the client library.
    std::string connectionString() const;
    // The only form of the address ever shown or logged.
    std::string displayString() const;
};

enum class MongoSyncStatus { disconnected, connecting, connected, syncing, error, reconnecting };
enum class SyncLogType { info, push, pull, deleteOp, error, warning };

struct SyncLogEntry {
    DateTime time;  // the machine's local clock
    std::string message;
    SyncLogType type = SyncLogType::info;
    friend bool operator==(const SyncLogEntry&, const SyncLogEntry&) = default;
};

// The machine's host name, or "" when it cannot be read.
std::string getMachineName();

// Mirrors the local database with a MongoDB database in both directions, on
// the server machine of a site: local changes are pushed as they happen,
// remote ones pulled every 30 s with last-writer-wins, deletions travel both
// ways, and it carries the application clock that every record is stamped
// with (the machine's UTC time plus the offset measured against the server).
//
// One worker thread owns the connection and runs every step that talks to the
// server; the observable values and the log change on the main thread; the
// periods run on the platform clock (drivable in tests).
class MongoSyncService {
public:
    static constexpr const char* kClockOffsetPreference = "mongo_clock_offset_ms";
    static constexpr const char* kPullCursorPrefix = "mongo_lpt3_";
    static constexpr const char* kPushCursorPrefix = "mongo_push_lpt_";
    static constexpr const char* kPendingDeletePrefix = "mongo_pending_del_";
    // A larger offset is taken for a wrong measurement.
    static constexpr Duration kMaxClockOffset = std::chrono::hours(24);
    static constexpr std::int64_t kPullOverlapMs = 120000;
    static constexpr std::size_t kBulkSize = 500;
    static constexpr std::size_t kMaxLogEntries = 150;
    static constexpr Duration kPullPeriod = std::chrono::seconds(30);
    static constexpr Duration kClockPeriod = std::chrono::seconds(600);
    static constexpr Duration kKeepAlivePeriod = std::chrono::seconds(120);
    static constexpr Duration kPushDebounce = std::chrono::milliseconds(500);
    // The bounds of one write transaction of a pull: a local write waits at
    // most this long (plus a commit) while a pull applies what it read.
    static constexpr std::size_t kPullApplyChunk = 100;
    static constexpr auto kPullApplySliceTime = std::chrono::milliseconds(10);

    struct Dependencies {
        Preferences* preferences = nullptr;        // null: the platform's
        IsarDatabaseService* database = nullptr;   // null: the process-wide service
        SecureKeyStore* secureStore = nullptr;     // null: the platform's
        CloudStoreFactory storeFactory = nullptr;  // null: libmongoc
        // Tests: every worker step runs at once on the calling thread.
        bool inlineWorker = false;
        // How long the remote-data check waits for its count of "articles".
        Duration remoteCountLimit = std::chrono::seconds(4);
    };

    static MongoSyncService& instance();
    // Over the given preferences only (the clock); the single instance uses the platform's.
    explicit MongoSyncService(Preferences* preferences = nullptr);
    explicit MongoSyncService(Dependencies deps);
    ~MongoSyncService();
    // The end of the process: no timer or change watcher starts more work,
    // what is queued (a stop on the way out) runs, and the worker thread is
    // joined; later steps run on the caller's thread. Called before the
    // application object and the other services go.
    void shutdown();
    MongoSyncService(const MongoSyncService&) = delete;
    MongoSyncService& operator=(const MongoSyncService&) = delete;

    // --- application clock ---------------------------------------------------
    DateTime nowMongo() const;
    static DateTime now() { return instance().nowMongo(); }
    Duration clockOffset() const { return Duration(offsetUs_.load()); }
    // The stored offset becomes the current one; a stored value beyond 24 h
    // is discarded (offset zero, preference removed).
    void loadClockOffset();
    // Keeps an offset within 24 h and stores it in whole milliseconds
    // (truncated toward zero); a larger one gives zero and removes the preference.
    void saveClockOffset(Duration offset);

    // --- life cycle ------------------------------------------------------------
    std::future<void> startIfEnabled();
    std::future<void> start(const MongoSyncConfig& config);
    std::future<void> stop(bool userInitiated = true);
    // When connected: a full pull, then a push of every collection.
    std::future<void> syncNow();
    std::future<void> pullAllFromMongo() { return syncNow(); }
    // A push of every document of every collection.
    std::future<void> pushAllToMongo();
    // Forgets every cursor and pending deletion, then syncNow.
    std::future<void> resetAndSync();
    // One-shot checks on their own connection; the service's state is untouched.
    std::future<bool> testConnection(const MongoSyncConfig& config);
    std::future<std::optional<bool>> hasRemoteDataIfEnabled();
    std::vector<Json> getConflicts(std::int64_t offset = 0) const;
    void refreshDebugCounters() {}
    void clearLogs();

    // Runs a step of the session lock on this connection, on the worker; none
    // when the service is not connected. The step's own errors go to the caller.
    std::future<std::optional<Json>> runOnConnection(std::function<Json(CloudStore&)> step);

    // The delays of the successive reconnection attempts: 5, 10, ..., 30 s.
    static Duration reconnectDelay(int attempt);
    // Maps a failure text to what the user reads; never shows credentials.
    static std::string friendlyError(const std::string& text, const MongoSyncConfig& config);
    static bool isConnectionError(const CloudStoreError& error);
    static bool isConnectionErrorText(const std::string& text);

    // --- observable values (main thread) -------------------------------------
    ValueNotifier<MongoSyncStatus> statusNotifier{MongoSyncStatus::disconnected};
    ValueNotifier<std::optional<std::string>> lastErrorNotifier;
    ValueNotifier<std::optional<DateTime>> lastSyncNotifier;
    ValueNotifier<std::optional<double>> pullProgressNotifier;
    ValueNotifier<std::optional<std::string>> modeNotifier;
    ValueNotifier<std::map<std::string, DateTime>> currentOpsNotifier;
    ValueNotifier<std::int64_t> pendingLocalNotifier{0};
    ValueNotifier<std::int64_t> compactionNotifier{0};
    ValueNotifier<std::int64_t> lastPullCountNotifier{0};
    ValueNotifier<std::int64_t> lastSeqIdNotifier{0};
    ValueNotifier<std::int64_t> conflictCountNotifier{0};
    ValueNotifier<std::map<std::string, DateTime>> watcherActivityNotifier;
    ValueNotifier<std::vector<SyncLogEntry>> logsNotifier;

    bool isConnected() const { return connected_.load(); }
    int reconnectAttempts() const { return reconnectAttempts_.load(); }
    std::optional<std::string> deviceId() const;

    // --- conversions of the documents (pure) ----------------------------------
    static Json cleanForMongo(const Json& map);
    static Json cleanValue(const Json& value);
    static Json mapToObject(const Json& map);
    static Json cleanDoc(const Json& pulled);
    // Whether a held document and a pulled copy carry the same record.
    static bool sameContent(const Json& held, const Json& pulled);
    static Json normalizeIntFields(const Json& map, const std::vector<std::string>& fields);
    static std::optional<DateTime> parseDateTime(const Json& value);
    // A stamp field ("_ts", "_modifiedAt") as an integer. This system writes
    // them as Int64; a server or another client may hand them back as a
    // double holding a whole number, which reads the same.
    static std::optional<std::int64_t> stampField(const Json& doc, const char* key);
    // The integer fields of the staff records, made integers before decoding.
    static const std::vector<std::string>* intFieldsOf(std::string_view collection);

private:
    friend class MongoSyncServiceTestAccess;

    Preferences& preferences() const;
    IsarDatabaseService& db() const;
    SecureKeyStore* secure() const { return deps_.secureStore; }
    CloudStoreFactory factory() const;
    template <class R>
    std::future<R> onWorker(std::function<R()> fn);
    void onMain(std::function<void()> fn);
    void log(const std::string& message, SyncLogType type = SyncLogType::info);
    void setStatus(MongoSyncStatus s);

    // life cycle (worker)
    void doStart(const MongoSyncConfig& config);
    void doStop(bool userInitiated);
    void closeClient();
    void scheduleReconnect();
    void handleConnectionLost();
    bool isMongoConnected() const;
    void startTimers();
    void cancelTimers();
    void pullTick();
    void keepAliveTick();
    void pruneChangeEvents(bool cloudEnabled);
    void getOrCreateDeviceId();
    // This installation's site number, asked of the cloud once (the ranges
    // of integer identifiers, so that two sites never draw the same one).
    void ensureSiteNumber();

    // clock (worker)
    void syncClockWithMongo();

    // push (worker)
    void loadPushCursors();
    void savePushCursor(const std::string& c, const DateTime& t);
    void setupWatchers();
    void schedulePush(const std::string& c);
    void pushCollection(const std::string& c);
    void pushAll();
    static Json olderCopyFilter(const std::string& id, std::optional<std::int64_t> stamp, const std::string& site);
    static CloudUpdateOne documentUpdate(const Json& doc, const std::string& id, std::optional<std::int64_t> stamp,
                                         std::int64_t ts, const std::string& site);
    static CloudUpdateOne documentUpdate(Json&& doc, const std::string& id, std::optional<std::int64_t> stamp,
                                         std::int64_t ts, const std::string& site);
    static CloudUpdateOne deletionMarkUpdate(const std::string& id, std::optional<std::int64_t> stamp,
                                             std::int64_t ts, const std::string& site);

    // pull (worker)
    void loadPullCursors();
    void savePullCursor(const std::string& c, std::int64_t ms);
    void updateLastSyncNotifier();
    void pullAll();
    void pullCollection(const std::string& c, std::int64_t& received);
    // One pulled document or deletion mark, its "_id" keys already dropped
    // (cleanDoc); whether it changed the local copy.
    bool applyPulled(const std::string& c, const Json& d);
    // Inside a slice of applyPulledBatch, past the first document: true once
    // the slice's time is spent, and the document is then left for the next
    // slice (pullSliceDeferred_), its write not begun.
    bool pullSliceSpent();
    bool applyDocument(const std::string& c, const Json& d);
    void rememberPulledSite(const std::string& c, const Json& raw, std::int64_t keepFromMs);
    std::string localSiteOf(const std::string& c, const std::string& id);
    // After a push refused by the stamp condition: the server's copies read
    // back and applied like pulled ones.
    void adoptServerCopies(const std::string& c, const std::vector<std::string>& ids);
    // Applies pulled documents in short write transactions; how many changed the local copy.
    std::int64_t applyPulledBatch(const std::string& c, const std::vector<Json>& docs, std::int64_t keepSitesFromMs);
    void storeDocument(const std::string& c, const Json& d);
    void applyParametresDocument(const Json& d);

    // deletions (worker)
    void scanSyncEventsForDeletions();
    void loadPendingDeletes();
    void savePendingDeletes(const std::string& c);
    void sanitizePendingDeletes();
    bool applyRemoteDeletion(const std::string& c, const Json& d);
    std::optional<std::int64_t> pendingDeleteStamp(const std::string& c, const std::string& id) const;
    void forgetPendingDeletes(const std::string& c, const std::set<std::string>& ids);
    void dropLostDeletion(const std::string& c, const std::string& id);
    void applyDelete(const std::string& c, const std::string& id);
    void restoreLostDeletions();

    // collections (worker)
    void ensureIndexes();

    Dependencies deps_;
    std::atomic<std::int64_t> offsetUs_{0};
    std::unique_ptr<CloudSyncWorker> worker_;

    // Worker-owned state.
    std::unique_ptr<CloudStore> store_;
    std::optional<MongoSyncConfig> config_;
    std::map<std::string, std::int64_t> pullCursors_;
    std::map<std::string, DateTime> pushCursors_;
    // Cursors to store, written together at the end of a pull or a full push
    // (one write of the preferences instead of one per collection).
    std::vector<std::pair<std::string, std::int64_t>> unsavedPullCursors_;
    std::optional<std::vector<std::pair<std::string, std::string>>> unsavedPushCursors_;
    void flushPullCursors();
    std::map<std::string, std::set<std::string>> pendingDeletes_;
    // When each pending deletion was made (microseconds, application clock).
    std::map<std::string, std::map<std::string, std::int64_t>> pendingDeleteStamps_;
    // Date-selected rows the server acknowledged, by id: the stamp pushed and
    // when (microseconds); the overlap of the next selection reads them again
    // without sending them.
    std::map<std::string, std::map<std::string, std::pair<std::int64_t, std::int64_t>>> pushedStamps_;
    // The writing site of the copies pulled within the overlap, by id, with their "_ts".
    std::map<std::string, std::map<std::string, std::pair<std::string, std::int64_t>>> pulledSites_;
    // The end of the running pull slice's time (worker thread only).
    std::optional<std::chrono::steady_clock::time_point> pullSliceUntil_;
    // The clock the write slices' times are read on (a test steps it).
    using SliceClock = std::chrono::steady_clock::time_point (*)();
    SliceClock sliceNow_ = [] { return std::chrono::steady_clock::now(); };
    bool pullSliceDeferred_ = false;
    // The next push selects from the epoch (every row), not from the first own write.
    bool fullPush_ = false;
    std::map<std::string, std::set<std::string>> restoreIds_;

    // Shared between the main thread (timers, watchers) and the worker.
    std::atomic<bool> connected_{false};
    std::atomic<bool> stoppedByUser_{false};
    std::atomic<bool> pulling_{false};
    std::atomic<int> reconnectAttempts_{0};
    mutable std::mutex sharedMutex_;
    // What onMain posts runs only while the service lives: a service
    // destroyed with notices still queued (its stop posts some) drops them.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::set<std::string> deferredPushes_;
    std::map<std::string, Subscription> pushTimers_;
    std::vector<Subscription> watchers_;
    Subscription pullTimer_, clockTimer_, keepAliveTimer_, reconnectTimer_;
    std::optional<std::string> deviceId_;
};

}  // namespace tavrin
