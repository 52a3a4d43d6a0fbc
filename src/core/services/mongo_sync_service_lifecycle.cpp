// The cloud sync's life cycle: start, stop, reconnection, keep-alive, the
// periodic timers, the one-shot checks and the full resynchronisation.
#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/services/administrator_changes.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/mongo_sync_worker.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

using namespace std::chrono_literals;

constexpr Duration kStartTimeout = 15s;
constexpr Duration kTestTimeout = 10s;
constexpr Duration kRemoteDataTimeout = 5s;
constexpr auto kChangeEventRetention = std::chrono::hours(24 * 30);

std::string lifecycleLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

template <class T>
std::future<T> lifecycleReady(T value) {
    std::promise<T> p;
    p.set_value(std::move(value));
    return p.get_future();
}

// The stored switch of the cloud sync, read without the key store.
bool syncSwitchedOn(Preferences& preferences) {
    return preferences.getBool(MongoSyncConfig::kEnabledKey).value_or(false);
}

}  // namespace

// Five seconds more at each attempt, held between 5 and 30: attempt 1 waits 5 s, attempt 3 waits
// 15 s, and from attempt 6 on it stays at 30 s.
Duration MongoSyncService::reconnectDelay(int attempt) {
    return std::chrono::seconds(std::clamp(5 * attempt, 5, 30));
}

bool MongoSyncService::isConnectionErrorText(const std::string& text) {
    const std::string t = lifecycleLower(text);
    for (const char* needle :
         {"socket", "connection closed", "connection refused", "no master", "timeout", "closed", "broken pipe"})
        if (t.find(needle) != std::string::npos) return true;
    return false;
}

// The error's domain decides first, as it does not depend on wording; other domains fall back to
// the search in the text. ensureSiteNumber uses the answer to choose between giving up the start
// and going on.
bool MongoSyncService::isConnectionError(const CloudStoreError& error) {
    switch (error.domain()) {
        case CloudStoreError::kDomainStream:
        case CloudStoreError::kDomainProtocol:
        case CloudStoreError::kDomainServerSelection: return true;
        default: return isConnectionErrorText(error.what());
    }
}

std::string MongoSyncService::friendlyError(const std::string& text, const MongoSyncConfig& config) {
    // The order counts, as the first match wins: a text with both "connection refused" and
    // "timeout" is reported as an unreachable server.
    if (text.find("ECONNREFUSED") != std::string::npos || text.find("Connection refused") != std::string::npos ||
        text.find("connection refused") != std::string::npos)
        return "Impossible de joindre " + config.displayString();
    if (text.find("Authentication failed") != std::string::npos) return "Identifiants MongoDB incorrects";
    if (text.find("timeout") != std::string::npos || text.find("Timed out") != std::string::npos)
        return "Délai d'attente dépassé — vérifiez la connectivité réseau";
    // The driver may quote the address it failed on: never the credentials.
    std::string shown = text;
    if (!config.password.empty())
        for (std::size_t at; (at = shown.find(config.password)) != std::string::npos;)
            shown.replace(at, config.password.size(), "***");
    // The limit is in bytes and comes after the masking: cut first, a password lying across the
    // limit would no longer match, and its beginning would show.
    if (shown.size() <= 120) return shown;
    // A byte of the form 10xxxxxx continues a UTF-8 character. If a two-byte letter takes bytes
    // 119 and 120, the cut moves back from 120 to 119 and the letter is left out whole.
    std::size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return shown.substr(0, cut) + "…";
}

// Needs an open store; while connected_ is set, the store's own answer is not asked for.
bool MongoSyncService::isMongoConnected() const { return store_ && (connected_ || store_->isConnected()); }

std::future<void> MongoSyncService::startIfEnabled() {
    return onWorker<void>([this] {
        if (!db().hasDatabase()) return;
        // The switch alone decides: with sync off the start-up reads no secret.
        const bool enabled = syncSwitchedOn(preferences());
        pruneChangeEvents(enabled);
        if (enabled) doStart(MongoSyncConfig::load(&preferences(), secure()));
    });
}

std::future<void> MongoSyncService::start(const MongoSyncConfig& config) {
    AdministratorChanges::require();
    return onWorker<void>([this, config] { doStart(config); });
}

std::future<void> MongoSyncService::stop(bool userInitiated) {
    // Stopping on the way out is the program's own; a user's stop is an administrator's.
    if (userInitiated) AdministratorChanges::require();
    if (userInitiated) {
        // At once, so that a reconnection due meanwhile does not start.
        stoppedByUser_ = true;
        std::lock_guard lock(sharedMutex_);
        reconnectTimer_.reset();
    }
    return onWorker<void>([this, userInitiated] { doStop(userInitiated); });
}

void MongoSyncService::pruneChangeEvents(bool cloudEnabled) {
    try {
        db().pruneSyncEvents(nowMongo().subtract(kChangeEventRetention), !cloudEnabled);
    } catch (const std::exception&) {
        // Pruning only saves room; the next start tries again.
    }
}

void MongoSyncService::getOrCreateDeviceId() {
    auto id = db().getOrCreateMongoSyncDeviceId();
    std::lock_guard lock(sharedMutex_);
    deviceId_ = std::move(id);
}

// Runs its requests only until a positive number is in the machine's preferences. deviceId_ must
// be set before, as this site's entry in _sites is keyed by it.
void MongoSyncService::ensureSiteNumber() {
    Preferences& prefs = db().machinePreferences();
    const char* key = IsarDatabaseService::kSiteNumberPreference;
    if (prefs.getInt(key).value_or(0) > 0) return;
    const std::string device = deviceId().value_or("");
    try {
        // A site whose earlier request was answered but not kept finds its number again.
        const Json mine{{"_id", "device:" + device}};
        std::int64_t site = 0;
        if (auto found = store_->findAndModify("_sites", mine, Json{{"$set", Json{{"device", device}}}}, false))
            site = stampField(*found, "site").value_or(0);
        if (site <= 0) {
            // One atomic step on the server: two sites never take the same number.
            auto counter = store_->findAndModify("_sites", Json{{"_id", "counter"}},
                                                 Json{{"$inc", Json{{"last", 1}}}}, true);
            site = counter ? stampField(*counter, "last").value_or(0) : 0;
            // The number is tied to the device in the cloud before it is kept locally. If the
            // program stops between the two, the next start finds this entry and takes the same
            // number instead of drawing another.
            if (site > 0)
                store_->findAndModify("_sites", mine, Json{{"$set", Json{{"device", device}, {"site", site}}}}, true);
        }
        if (site < 1 || site > IsarDatabaseService::kMaxSiteNumber) {
            log("Numéro de site invalide reçu du cloud : " + std::to_string(site), SyncLogType::error);
            return;
        }
        prefs.setInt(key, site);
        log("Numéro de site attribué par le cloud : " + std::to_string(site));
    } catch (const CloudStoreError& e) {
        // A lost connection goes up to doStart, which plans a reconnection; for any other refusal
        // the sync starts without a number.
        if (isConnectionError(e)) throw;
        log(std::string("Numéro de site non obtenu (nouvel essai au prochain démarrage) : ") + e.what(),
            SyncLogType::error);
    }
}

// Opens a session and runs the first exchange. The order matters: the store is opened before the
// steps that use it, the device id is known before ensureSiteNumber, and the cursors and pending
// deletions are loaded before pullAll. Timers and watchers start only once that exchange has gone
// through. An exception on the way closes the session and leads to scheduleReconnect.
void MongoSyncService::doStart(const MongoSyncConfig& config) {
    if (!db().hasDatabase()) return;  // a client machine of the LAN never syncs
    // handleConnectionLost leaves connected_ set, so a reconnection passes here and first clears
    // what remains of the old session.
    if (connected_) doStop(false);
    config_ = config;
    stoppedByUser_ = false;
    setStatus(MongoSyncStatus::connecting);
    onMain([this] { lastErrorNotifier.set(std::nullopt); });
    try {
        store_ = factory()(config.connectionString(), config.database, kStartTimeout);
        connected_ = true;
        reconnectAttempts_ = 0;
        getOrCreateDeviceId();
        ensureIndexes();
        ensureSiteNumber();
        loadPullCursors();
        loadPushCursors();
        loadPendingDeletes();
        sanitizePendingDeletes();
        loadClockOffset();
        syncClockWithMongo();
        pruneChangeEvents(true);
        scanSyncEventsForDeletions();
        // Also true with no cursor at all, as all_of is on an empty map; it decides the log line
        // only.
        if (std::all_of(pullCursors_.begin(), pullCursors_.end(), [](const auto& kv) { return kv.second == 0; }))
            log("Première connexion : récupération complète depuis MongoDB vers la base locale");
        pullAll();
        pushAll();
        startTimers();
        setupWatchers();
        onMain([this] { modeNotifier.set(std::string("polling-10s")); });
        setStatus(MongoSyncStatus::connected);
        log("Connecté · polling 10s actif · curseur _ts (deviceId: " + deviceId().value_or("") + ")");
    } catch (const std::exception& e) {
        connected_ = false;
        {
            std::lock_guard lock(sharedMutex_);
            keepAliveTimer_.reset();
            pullTimer_.reset();
            watchers_.clear();
        }
        closeClient();
        // The same test as in scheduleReconnect, so that "reconnecting" is shown when an attempt
        // will be planned. A user's stop() during the start gives "error" instead.
        setStatus(!stoppedByUser_ && config_ ? MongoSyncStatus::reconnecting : MongoSyncStatus::error);
        const std::string friendly = friendlyError(e.what(), config);
        onMain([this, friendly] { lastErrorNotifier.set(friendly); });
        log("Erreur connexion: " + friendly, SyncLogType::error);
        scheduleReconnect();
    }
}

void MongoSyncService::closeClient() { store_.reset(); }

// Ends the session but keeps config_. With userInitiated false, a reconnection already planned
// stays in place.
void MongoSyncService::doStop(bool userInitiated) {
    if (userInitiated) {
        // Set here as well as in stop(): a doStart that ran in between has put the flag back to
        // false.
        stoppedByUser_ = true;
        reconnectAttempts_ = 0;
    }
    connected_ = false;
    {
        std::lock_guard lock(sharedMutex_);
        if (userInitiated) reconnectTimer_.reset();
        pullTimer_.reset();
        clockTimer_.reset();
        keepAliveTimer_.reset();
        deferredPushes_.clear();
        watchers_.clear();
        pushTimers_.clear();
    }
    closeClient();
    onMain([this] { pullProgressNotifier.set(std::nullopt); });
    setStatus(MongoSyncStatus::disconnected);
    log("Sync arrêtée");
}

// Each failed doStart comes back here, which makes the chain of attempts until one succeeds or the
// user stops it. The flag is tested when planning, when the timer fires and again on the worker,
// because stop() may set it from another thread in between.
void MongoSyncService::scheduleReconnect() {
    if (stoppedByUser_ || !config_) return;
    const int attempt = ++reconnectAttempts_;
    const Duration delay = reconnectDelay(attempt);
    log("Reconnexion dans " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(delay).count()) +
        "s (tentative " + std::to_string(attempt) + ")…");
    const MongoSyncConfig config = *config_;
    std::lock_guard lock(sharedMutex_);
    reconnectTimer_ = Clock::instance().startTimer(delay, false, [this, config] {
        if (stoppedByUser_) return;
        worker_->post([this, config] {
            if (!stoppedByUser_) doStart(config);
        });
    });
}

// connected_ is left set, so that doStart clears the old session. The pull timer goes at once:
// further failing ticks would each raise the attempt count and replace the planned reconnection
// with a later one.
void MongoSyncService::handleConnectionLost() {
    if (!connected_ || stoppedByUser_) return;
    {
        std::lock_guard lock(sharedMutex_);
        pullTimer_.reset();
        watchers_.clear();
    }
    setStatus(MongoSyncStatus::reconnecting);
    scheduleReconnect();
}

// The callbacks do no sync work themselves; they post it to the worker, where the starts and stops
// run too. The lock covers the timer fields, which stop() and doStop also reach.
void MongoSyncService::startTimers() {
    std::lock_guard lock(sharedMutex_);
    pullTimer_ = Clock::instance().startTimer(kPullPeriod, true, [this] {
        // A tick while a pull runs is skipped: the running pull covers it.
        if (pulling_) return;
        worker_->post([this] { pullTick(); });
    });
    clockTimer_ = Clock::instance().startTimer(kClockPeriod, true, [this] {
        worker_->post([this] {
            // Asks the store itself, since isMongoConnected would answer from connected_ alone.
            if (connected_ && store_ && store_->isConnected()) syncClockWithMongo();
        });
    });
    keepAliveTimer_ = Clock::instance().startTimer(kKeepAlivePeriod, true, [this] {
        worker_->post([this] { keepAliveTick(); });
    });
}

void MongoSyncService::pullTick() {
    if (!connected_ || !isMongoConnected()) return;
    try {
        scanSyncEventsForDeletions();
        pullAll();
    } catch (const std::exception& e) {
        log(std::string("Erreur pull: ") + e.what(), SyncLogType::error);
        // Only the text is at hand here, hence the search by words. After any other error the
        // timer stays and the next tick tries again.
        if (isConnectionErrorText(e.what())) handleConnectionLost();
    }
}

void MongoSyncService::keepAliveTick() {
    if (!isMongoConnected()) return;
    try {
        store_->find("_ping", std::nullopt, 1)->nextBatch();
    } catch (const std::exception&) {
        // The next pull notices a lost connection.
    }
}

std::future<void> MongoSyncService::syncNow() {
    return onWorker<void>([this] {
        if (!connected_ || !isMongoConnected()) return;
        // Local deletions first, so that the pull does not bring them back.
        scanSyncEventsForDeletions();
        pullAll();
        pushAll();
    });
}

std::future<void> MongoSyncService::pushAllToMongo() {
    return onWorker<void>([this] {
        if (!connected_ || !isMongoConnected()) return;
        // pushAll then starts with no record of what was already sent.
        pushCursors_.clear();
        pushedStamps_.clear();
        fullPush_ = true;
        pushAll();
        fullPush_ = false;
    });
}

// Forgets the sync's progress, then pulls and pushes anew. The preferences have to be cleared as
// well as the memory, or the next start would load the old cursors again. Nothing here deletes
// local documents.
std::future<void> MongoSyncService::resetAndSync() {
    return onWorker<void>([this] {
        pullCursors_.clear();
        pushCursors_.clear();
        pendingDeletes_.clear();
        pendingDeleteStamps_.clear();
        pushedStamps_.clear();
        pulledSites_.clear();
        Preferences& prefs = preferences();
        for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
            const std::string n(name);
            try {
                prefs.remove(kPullCursorPrefix + n);
                prefs.remove(kPushCursorPrefix + n);
                prefs.remove(kPendingDeletePrefix + n);
            } catch (const PreferencesError&) {
            }
        }
        // Tested only after the clearing, so a reset made without a connection still counts at the
        // next start.
        if (!connected_ || !isMongoConnected()) return;
        pullAll();
        pushAll();
    });
}

// Opens a connection of its own and leaves store_ alone, so a running sync is not touched. The
// future comes from std::async, so its destructor waits for the task: a caller that drops it at
// once blocks until the test ends.
std::future<bool> MongoSyncService::testConnection(const MongoSyncConfig& config) {
    auto open = factory();
    return std::async(std::launch::async, [open, config] {
        try {
            auto store = open(config.connectionString(), config.database, kTestTimeout);
            return store && store->isConnected();
        } catch (const std::exception&) {
            return false;
        }
    });
}

// nullopt means that the answer is not known: sync off, no connection, a failed count or one past
// the limit. False is given only when the count came back as 0, so the two must not be treated
// alike.
std::future<std::optional<bool>> MongoSyncService::hasRemoteDataIfEnabled() {
    // Off, the key store is left alone: a secret costs a keyring round trip.
    if (!syncSwitchedOn(preferences())) return lifecycleReady<std::optional<bool>>(std::nullopt);
    const auto config = MongoSyncConfig::load(&preferences(), secure());
    if (!config.enabled) return lifecycleReady<std::optional<bool>>(std::nullopt);
    auto open = factory();
    const Duration countLimit = deps_.remoteCountLimit;
    return std::async(std::launch::async, [open, config, countLimit]() -> std::optional<bool> {
        std::shared_ptr<CloudStore> store;
        try {
            store = open(config.connectionString(), config.database, kRemoteDataTimeout);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!store) return std::nullopt;
        // The count runs on its own thread, which owns the connection and
        // closes it when the count returns: a server that stalls the count
        // must not hold the start-up sequence past the limit, and nobody
        // waits for that close.
        auto answer = std::make_shared<std::promise<std::optional<bool>>>();
        auto result = answer->get_future();
        // The promise is shared because, past the limit, the task returns while the count still
        // runs, and the thread must find it alive when it answers.
        std::thread([store = std::move(store), answer]() mutable {
            std::optional<bool> found;
            try {
                found = store->count("articles") > 0;
            } catch (const std::exception&) {
            }
            // Answered before the connection is closed, so that a slow close does not delay the
            // caller.
            answer->set_value(found);
            store.reset();
        }).detach();
        if (result.wait_for(countLimit) != std::future_status::ready) return std::nullopt;
        return result.get();
    });
}

// Without a connection, step is not called and the result is nullopt. step must not keep the
// reference it is given, as a later stop or reconnection drops the store.
std::future<std::optional<Json>> MongoSyncService::runOnConnection(std::function<Json(CloudStore&)> step) {
    return onWorker<std::optional<Json>>([this, step = std::move(step)]() -> std::optional<Json> {
        if (!connected_ || !isMongoConnected()) return std::nullopt;
        return step(*store_);
    });
}

}  // namespace tavrin
