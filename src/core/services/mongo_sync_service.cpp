/*
 * Runs cloud synchronisation tasks in order on one worker and holds the connection settings, log,
 * status and clock offset they use. A caller hands work to onWorker, which queues it on
 * CloudSyncWorker and returns a future; results meant for the screens go back through onMain, as
 * log and setStatus do. Dependencies left null fall back to the process-wide preferences and
 * database, and an inline worker makes each task run in its caller's thread. Shutdown drops timers
 * and watchers first, then drains the worker, and only afterwards does the destructor release the
 * store.
 */
#include "core/services/mongo_sync_service.h"

#include <condition_variable>
#include <deque>
#include <thread>

#include <unistd.h>

#include "core/database/isar_database_service_native.h"
#include "core/services/administrator_changes.h"
#include "core/services/mongo_sync_worker.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/plugins.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

// The limit in the stored unit. Cutting to whole milliseconds here and in saveClockOffset goes the
// same way, so an offset accepted on saving also passes the range check on loading.
constexpr std::int64_t kMongoMaxOffsetMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(MongoSyncService::kMaxClockOffset).count();

// Percent-encoding as for a URI component: letters, digits and -_.!~*'() stay.
std::string mongoEncodeComponent(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || std::string_view("-_.!~*'()").find(static_cast<char>(ch)) != std::string_view::npos) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

}  // namespace

// --- worker --------------------------------------------------------------------

CloudSyncWorker::CloudSyncWorker(bool runInline) : inline_(runInline) {
    if (!inline_) thread_ = std::thread([this] { run(); });
}

CloudSyncWorker::~CloudSyncWorker() { finish(); }

// Tasks already queued still run before the join. The flag is set under the mutex so that the
// worker cannot miss the wake-up between testing its condition and sleeping. A call from a task on
// the worker itself skips the join, since a thread cannot join itself.
void CloudSyncWorker::finish() {
    if (inline_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Once the worker has ended, the task runs here in the caller's thread instead of waiting in a
// queue that nobody reads. The lock is released before that, so the task may itself post.
void CloudSyncWorker::post(std::function<void()> task) {
    if (!inline_) {
        std::unique_lock lock(mutex_);
        if (!ended_) {
            queue_.push_back(std::move(task));
            lock.unlock();
            cv_.notify_one();
            return;
        }
    }
    task();
}

void CloudSyncWorker::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Reached with an empty queue only when stopping. ended_ is set under the same lock
            // that post takes, so a task is either queued in time to be run or sees the flag.
            if (queue_.empty()) {
                ended_ = true;
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so other threads can post meanwhile. An exception leaving a task here
        // would end the process; onWorker's packaged tasks keep theirs in the future.
        task();
    }
}

// --- configuration --------------------------------------------------------------

MongoSyncConfig MongoSyncConfig::load(Preferences* preferences, SecureKeyStore* secure) {
    Preferences& p = preferences ? *preferences : plugins::preferences();
    SecureKeyStore& s = secure ? *secure : plugins::secureKeyStore();
    MongoSyncConfig c;
    c.host = p.getString(kHostKey).value_or("");
    c.port = p.getInt(kPortKey).value_or(27017);
    c.database = p.getString(kDatabaseKey).value_or("");
    c.user = p.getString(kUserKey).value_or("");
    try {
        c.password = s.read(kPasswordKey).value_or("");
    } catch (const std::exception&) {
        // A key store that fails to read leaves the password empty, and the other settings still
        // load.
        c.password.clear();
    }
    c.enabled = p.getBool(kEnabledKey).value_or(false);
    c.pullAuditLogs = p.getBool(kPullAuditLogsKey).value_or(false);
    return c;
}

void MongoSyncConfig::save(Preferences* preferences, SecureKeyStore* secure) const {
    AdministratorChanges::require();  // where the whole database is mirrored to
    Preferences& p = preferences ? *preferences : plugins::preferences();
    SecureKeyStore& s = secure ? *secure : plugins::secureKeyStore();
    p.setString(kHostKey, host);
    p.setInt(kPortKey, port);
    p.setString(kDatabaseKey, database);
    p.setString(kUserKey, user);
    p.setBool(kEnabledKey, enabled);
    p.setBool(kPullAuditLogsKey, pullAuditLogs);
    s.write(kPasswordKey, password);
}

std::string MongoSyncConfig::connectionString() const {
    const std::string address = host + ":" + std::to_string(port) + "/" + database;
    // Credentials go in only when both parts are set. They are encoded because a raw "@", ":" or
    // "/" in a password would be read as a separator of the address.
    if (user.empty() || password.empty()) return "mongodb://" + address;
    return "mongodb://" + mongoEncodeComponent(user) + ":" + mongoEncodeComponent(password) + "@" + address +
           "?authSource=" + database + "&directConnection=true&replicaSet=rs0";
}

// Carries neither user nor password, unlike connectionString.
std::string MongoSyncConfig::displayString() const {
    return "mongodb://" + host + ":" + std::to_string(port) + "/" + database;
}

std::string getMachineName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even if the
    // name is cut.
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// --- the service ------------------------------------------------------------------

MongoSyncService& MongoSyncService::instance() {
    static MongoSyncService service{Dependencies{}};
    return service;
}

MongoSyncService::MongoSyncService(Preferences* preferences)
    : MongoSyncService(Dependencies{.preferences = preferences, .inlineWorker = true}) {}

MongoSyncService::MongoSyncService(Dependencies deps) : deps_(std::move(deps)) {
    // The process-wide objects the worker and the timers reach are made
    // first, so that they are destroyed after this service when the process
    // ends: the single instance is a function-local static as they are.
    (void)Dispatcher::main();
    (void)Clock::instance();
    if (!deps_.database) (void)IsarDatabaseService::instance();
    worker_ = std::make_unique<CloudSyncWorker>(deps_.inlineWorker);
}

MongoSyncService::~MongoSyncService() {
    shutdown();
    store_.reset();
}

// The mutex is released before the drain because a queued task may need it, as deviceId does;
// holding it through the join could block both threads for good.
void MongoSyncService::shutdown() {
    {
        std::lock_guard lock(sharedMutex_);
        pullTimer_.reset();
        clockTimer_.reset();
        keepAliveTimer_.reset();
        reconnectTimer_.reset();
        pushTimers_.clear();
        watchers_.clear();
    }
    stoppedByUser_ = true;
    worker_->finish();  // runs what is queued (a stop on the way out), then joins
}

Preferences& MongoSyncService::preferences() const {
    return deps_.preferences ? *deps_.preferences : plugins::preferences();
}

IsarDatabaseService& MongoSyncService::db() const {
    return deps_.database ? *deps_.database : IsarDatabaseService::instance();
}

CloudStoreFactory MongoSyncService::factory() const {
    if (deps_.storeFactory) return deps_.storeFactory;
    return [](const std::string& uri, const std::string& database, Duration timeout) {
        return openMongocCloudStore(uri, database, timeout);
    };
}

template <class R>
std::future<R> MongoSyncService::onWorker(std::function<R()> fn) {
    // std::function needs a copyable callable and packaged_task only moves, hence the shared
    // pointer. With a threaded worker, a task must not wait on the future of another task it
    // posts: that one cannot start until the first returns.
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto future = task->get_future();
    worker_->post([task] { (*task)(); });
    return future;
}

// The template's body is in this file, so a further result type used elsewhere needs its own line
// here to link.
template std::future<void> MongoSyncService::onWorker(std::function<void()>);
template std::future<bool> MongoSyncService::onWorker(std::function<bool()>);
template std::future<std::optional<bool>> MongoSyncService::onWorker(std::function<std::optional<bool>()>);
template std::future<std::optional<Json>> MongoSyncService::onWorker(std::function<std::optional<Json>()>);

void MongoSyncService::onMain(std::function<void()> fn) {
    // The weak pointer makes a call still queued when the service is gone do nothing.
    Dispatcher::main().post([alive = std::weak_ptr<int>(alive_), fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

void MongoSyncService::log(const std::string& message, SyncLogType type) {
    // The time is taken here, not when the main thread gets to the entry. The list is changed
    // there only, newest first, and trimming drops the oldest.
    SyncLogEntry entry{DateTime::now(), message, type};
    onMain([this, entry = std::move(entry)] {
        auto logs = logsNotifier.value();
        logs.insert(logs.begin(), entry);
        if (logs.size() > kMaxLogEntries) logs.resize(kMaxLogEntries);
        logsNotifier.set(std::move(logs));
    });
}

void MongoSyncService::clearLogs() { logsNotifier.set({}); }

void MongoSyncService::setStatus(MongoSyncStatus s) {
    onMain([this, s] { statusNotifier.set(s); });
}

std::optional<std::string> MongoSyncService::deviceId() const {
    std::lock_guard lock(sharedMutex_);
    return deviceId_;
}

std::vector<Json> MongoSyncService::getConflicts(std::int64_t) const { return {}; }

// --- application clock ----------------------------------------------------------------

DateTime MongoSyncService::nowMongo() const {
    return DateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMicrosecondsUtc() + offsetUs_.load(), true);
}

void MongoSyncService::loadClockOffset() {
    Preferences& prefs = preferences();
    const std::int64_t ms = prefs.getInt(kClockOffsetPreference).value_or(0);
    if (ms >= -kMongoMaxOffsetMs && ms <= kMongoMaxOffsetMs) {
        // Stored in milliseconds, used in microseconds: 1500 becomes 1500000. A value out of range
        // counts as zero and is removed.
        offsetUs_.store(ms * 1000);
        return;
    }
    offsetUs_.store(0);
    try {
        prefs.remove(kClockOffsetPreference);
    } catch (const PreferencesError&) {
        // The value is ignored at every load anyway.
    }
}

void MongoSyncService::saveClockOffset(Duration offset) {
    Preferences& prefs = preferences();
    const bool within = offset >= -kMaxClockOffset && offset <= kMaxClockOffset;
    // The offset in use keeps its microseconds while the stored one loses them: -1999 stays in
    // memory, -1 is written, and the next load gives -1000. Beyond the limit, both are dropped.
    offsetUs_.store(within ? offset.count() : 0);
    try {
        if (within)
            prefs.setInt(kClockOffsetPreference, offset.count() / 1000);  // truncates toward zero
        else
            prefs.remove(kClockOffsetPreference);
    } catch (const PreferencesError&) {
        // The offset in use is right; only the next start begins from the old value.
    }
}

}  // namespace tavrin
