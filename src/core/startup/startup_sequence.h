#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_auto_reconnect_service.h"

namespace tavrin {

class AuditService;
class DadudService;
class DataRepositoryFeed;
class Dispatcher;
class EmbeddedCouchServer;
class IsarDatabaseService;
class LanAutoReconnectService;
class MongoSyncService;
class Preferences;

// What one run of the start-up sequence decided.
struct StartupOutcome {
    enum class Role { none, server, client };
    // False when the local database service was already initialised: the run did nothing.
    bool ran = false;
    Role role = Role::none;
    // The LAN server's own failure text when it could not start on a machine
    // that remains the server (its port taken, for one).
    std::optional<std::string> serverStartFailure;
    // A client machine whose saved account the server refuses for the
    // document API (not an administrator's): the server's reason.
    std::optional<std::string> clientAccountRefused;
    // A client machine connected but that must join its server again before
    // anyone signs in at it (joined the earlier way, or removed): what the
    // sign-in page says at once.
    std::optional<std::string> clientMustJoin;
    // A client machine whose paired server announces itself at another
    // address: the question the sign-in page asks before anything is sent.
    std::optional<LanMovedServer> movedServer;
    // The failure that cut the run short, as printed.
    std::optional<std::string> error;
};

// A running or finished start-up sequence. The worker ends it once; the
// main thread waits on it through whenDone. It never ends with an error.
class StartupResult {
public:
    // mainThread: where whenDone's callbacks run; null: Dispatcher::main().
    explicit StartupResult(Dispatcher* mainThread = nullptr) : mainThread_(mainThread) {}

    bool isDone() const;
    StartupOutcome outcome() const;
    // Calls fn on the main thread once the sequence has ended (posted at once
    // when it has already ended).
    void whenDone(std::function<void()> fn);
    // Blocks the calling thread (tests, the benchmark); true when done in time.
    bool waitFor(std::chrono::milliseconds limit) const;

    // Ends the result; the first call counts.
    void finish(StartupOutcome outcome);

private:
    Dispatcher& mainThread() const;

    Dispatcher* mainThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable doneChanged_;
    bool done_ = false;
    StartupOutcome outcome_;
    std::vector<std::function<void()>> waiting_;
};

using StartupHandle = std::shared_ptr<StartupResult>;

// The start-up sequence: decides whether this machine is the site's server
// (the embedded LAN server over the local database, perhaps mirrored to the
// cloud) or a client of another machine's server, and publishes each step's
// text for the initialisation page.
//
// Every step blocks (database opening, HTTP, MongoDB), so the whole sequence
// runs on a worker thread; step texts and the end are posted to the main
// thread. Steps are strictly sequential.
class StartupSequence {
public:
    static constexpr const char* kStarting = "Démarrage du serveur local...";
    static constexpr const char* kCheckingRemote = "Verification des donnees distantes...";
    static constexpr const char* kConnectingDatabase = "Connexion à la base de données...";
    static constexpr const char* kConfiguring = "Configuration des données...";
    static constexpr const char* kSyncing = "Synchronisation au serveur distant...";
    static constexpr const char* kConnectingRemote = "Connexion au serveur distant...";
    static constexpr const char* kFailurePrefix = "❌ Erreur lors de l'initialisation: ";
    static constexpr std::int64_t kMaxClockOffsetMs = 86400000;

    struct Options {
        // Null: the process-wide ones.
        IsarDatabaseService* database = nullptr;
        DadudService* connection = nullptr;
        LanAutoReconnectService* reconnect = nullptr;
        MongoSyncService* sync = nullptr;
        AuditService* audit = nullptr;
        DataRepositoryFeed* feed = nullptr;
        // The preferences that hold the machine's role, the cloud switch and
        // the clock offset; null: the local database service's.
        Preferences* preferences = nullptr;
        // This machine's LAN server; null: none, the machine is a client.
        EmbeddedCouchServer* server = nullptr;
        // Where whenDone and the default publish run; null: Dispatcher::main().
        Dispatcher* mainThread = nullptr;
        // Receives each step text, on the worker thread; null: posted to
        // InitializationPage::stepNotifier().
        std::function<void(const std::string&)> publish{};
        // Console lines; null: the standard error stream.
        std::function<void(const std::string&)> console{};
        // Runs the sequence away from the main thread; null: a thread of its own.
        std::function<void(std::function<void()>)> worker{};
        // The server machine's one-time announcements, once its database is
        // migrated; a failure stops nothing.
        std::function<void()> serverReady{};
    };

    explicit StartupSequence(Options options);
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    // Starts a run without waiting for it; it becomes the pending result.
    StartupHandle run();
    // The restart operation of the initialisation page: a new run, which
    // does nothing once an earlier run has initialised the local database.
    StartupHandle restartInitialization() { return run(); }
    StartupHandle pending() const;

    // The stored cloud clock offset: kept when within a day, removed when
    // beyond (a corrupted measurement); prints what it finds. Never fails.
    static void verifyAndFixClockOffset(Preferences& preferences,
                                        const std::function<void(const std::string&)>& console);

private:
    StartupOutcome perform();
    void publish(const std::string& text);
    void print(const std::string& line);

    IsarDatabaseService& database() const;
    DadudService& connection() const;
    LanAutoReconnectService& reconnect() const;
    MongoSyncService& sync() const;
    AuditService& audit() const;
    DataRepositoryFeed& feed() const;
    Preferences& preferences() const;

    Options options_;
    mutable std::mutex mutex_;
    StartupHandle pending_;
    // Runs do not overlap: a restart while one runs waits for it.
    std::mutex runMutex_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
