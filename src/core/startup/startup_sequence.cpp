/*
 * Each run creates a shared result, hands the work to a worker and returns at once. The worker
 * takes the run lock, performs the steps in order and ends the result, which wakes blocked waiters
 * and posts queued callbacks to the main thread. The steps first settle whether default records
 * may be created, then try the LAN server, then follow either a server path or a client path. The
 * decisions travel in one outcome value, and a thrown failure becomes text in it. Once the local
 * database is initialised, a further run returns without doing anything.
 */
#include "core/startup/startup_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_auto_reconnect_service.h"
#include "core/screens/initialization_page.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/mongo_sync_service.h"
#include "platform/dispatcher.h"
#include "platform/preferences.h"

namespace tavrin {

// --- result ---------------------------------------------------------------------

Dispatcher& StartupResult::mainThread() const { return mainThread_ ? *mainThread_ : Dispatcher::main(); }

bool StartupResult::isDone() const {
    std::lock_guard lock(mutex_);
    return done_;
}

// Before the end this is the default outcome (ran false, role none), so it means something only
// once isDone or waitFor has said true.
StartupOutcome StartupResult::outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}

// The test of done_ and the queueing share one lock with finish: a callback is either queued
// before finish empties the list or posted here, so none is lost between the two.
void StartupResult::whenDone(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            waiting_.push_back(std::move(fn));
            return;
        }
    }
    mainThread().post(std::move(fn));
}

bool StartupResult::waitFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wake-ups and returns true at once when the run ended before
    // the call.
    return doneChanged_.wait_for(lock, limit, [this] { return done_; });
}

void StartupResult::finish(StartupOutcome outcome) {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(mutex_);
        if (done_) return;
        done_ = true;
        outcome_ = std::move(outcome);
        // Taken out under the lock and posted after it is released, in the order they were
        // registered, so a callback that calls back into this result cannot deadlock.
        waiting.swap(waiting_);
    }
    doneChanged_.notify_all();
    for (auto& fn : waiting) mainThread().post(std::move(fn));
}

// --- sequence -------------------------------------------------------------------

StartupSequence::StartupSequence(Options options) : options_(std::move(options)) {}

StartupSequence::~StartupSequence() {
    *alive_ = false;
    // A run still going uses this object: let it end first.
    if (const StartupHandle run = pending()) run->waitFor(std::chrono::minutes(2));
}

IsarDatabaseService& StartupSequence::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
DadudService& StartupSequence::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}
LanAutoReconnectService& StartupSequence::reconnect() const {
    return options_.reconnect ? *options_.reconnect : LanAutoReconnectService::instance();
}
MongoSyncService& StartupSequence::sync() const { return options_.sync ? *options_.sync : MongoSyncService::instance(); }
AuditService& StartupSequence::audit() const { return options_.audit ? *options_.audit : AuditService::instance(); }
DataRepositoryFeed& StartupSequence::feed() const {
    return options_.feed ? *options_.feed : DataRepositoryFeed::instance();
}
Preferences& StartupSequence::preferences() const {
    return options_.preferences ? *options_.preferences : database().machinePreferences();
}

StartupHandle StartupSequence::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

StartupHandle StartupSequence::run() {
    auto result = std::make_shared<StartupResult>(options_.mainThread);
    {
        std::lock_guard lock(mutex_);
        // Stored before the worker starts, so pending() already returns this run even if the
        // worker hook executes the work inline.
        pending_ = result;
    }
    auto work = [this, result] {
        StartupOutcome outcome;
        {
            // A second run waits here; if the first initialised the database, perform then returns
            // with ran still false.
            std::lock_guard serial(runMutex_);
            try {
                outcome = perform();
            } catch (...) {
                // perform catches what the steps throw; nothing may escape a worker.
            }
        }
        // The worker's last act, on the shared result alone and not on the sequence: the
        // destructor, which waits for it, may go on as soon as it returns.
        result->finish(std::move(outcome));
    };
    if (options_.worker) {
        options_.worker(std::move(work));
    } else {
        std::thread(std::move(work)).detach();
    }
    return result;
}

void StartupSequence::publish(const std::string& text) {
    if (options_.publish) return options_.publish(text);
    Dispatcher& main = options_.mainThread ? *options_.mainThread : Dispatcher::main();
    // The text is captured by copy because the post may run after the caller's string is gone.
    main.post([text] { InitializationPage::stepNotifier().set(text); });
}

void StartupSequence::print(const std::string& line) {
    if (options_.console) return options_.console(line);
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

StartupOutcome StartupSequence::perform() {
    StartupOutcome out;
    IsarDatabaseService& db = database();
    // Both the server path and the client path leave the service initialised, so only a run that
    // failed before that point can be repeated.
    if (db.isInitialized()) return out;
    out.ran = true;
    try {
        publish(kStarting);
        publish(kCheckingRemote);

        // Seeding the default administrator and point of sale on a site whose
        // accounts live in the cloud would push a fresh administrator over
        // the real one: seed only when the cloud is off or known to be empty.
        const std::optional<bool> remoteHasData = sync().hasRemoteDataIfEnabled().get();
        // An empty answer from the remote check has two meanings, cloud off or cloud unreachable,
        // and this switch tells them apart. Remote data gives no seeding, an empty remote gives
        // seeding, no answer with the switch off keeps the default true, and no answer with it on
        // gives false.
        const bool cloudOn = preferences().getBool(MongoSyncConfig::kEnabledKey).value_or(false);
        bool seedDefaults = true;
        if (remoteHasData) {
            seedDefaults = !*remoteHasData;
        } else if (cloudOn) {
            seedDefaults = false;
            print("⚠️ Base distante injoignable : démarrage sans créer l'administrateur ni le point de vente par "
                  "défaut (ils existent peut-être déjà dans le cloud)");
        }

        EmbeddedCouchServer* server = options_.server;
        // The seeding choice must be settled before this call. This sequence opens no database
        // itself on the server path, hence the hasDatabase check further down.
        const bool running = server && server->startIfEnabled(seedDefaults);
        bool serverMachine = running;
        // A missing server switch counts as on, so a new machine whose port is taken stays a
        // server. A machine locked as client, or with the switch off, falls through to the client
        // path.
        if (!running && server && !EmbeddedCouchServer::isClientModeLocked(preferences()) &&
            preferences().getBool(EmbeddedCouchServer::kServerEnabledKey).value_or(true)) {
            // Meant to be the server but it could not start (its port taken,
            // most often): this machine stays the server over its own database
            // rather than turning into a client of nobody.
            const std::string failure = server->lastError().value_or("échec du démarrage");
            out.serverStartFailure = server->lastError();
            print("❌ Serveur LAN non démarré: " + failure);
            // Without an open database there is nothing to serve. The throw lands in the handler
            // below, so the role stays none while the error and the start failure are both set.
            if (!db.hasDatabase()) throw std::runtime_error(failure);
            serverMachine = true;
        }

        if (serverMachine) {
            out.role = StartupOutcome::Role::server;
            publish(kConnectingDatabase);
            // With the server down there is nothing to log in to; the watchers and migrations
            // below work on the local database and run either way.
            if (running) {
                const auto [user, password] = server->localCredential();
                connection().connectLocal(user, password);
            }
            publish(kConfiguring);
            feed().setupIsarWatchers();
            publish(kSyncing);
            db.migrateStockEmplacementUpdatedAt();
            db.migrateVenteLignesPrixAchat();
            db.migrateClientsTotalAchats();
            // Has its own handler so that a failed announcement does not skip the clock check, the
            // cloud sync and the audit clean-up after it.
            if (options_.serverReady) try {
                    options_.serverReady();
                } catch (const std::exception& e) {
                    print(std::string("⚠️ ") + e.what());
                }
            // Done before the sync starts, so an offset beyond the limit has already left the
            // preferences by then.
            verifyAndFixClockOffset(preferences(), [this](const std::string& line) { print(line); });
            sync().startIfEnabled().get();
            audit().cleanupCorruptedAudits();
        } else {
            out.role = StartupOutcome::Role::client;
            publish(kConnectingRemote);
            if (!reconnect().connectOnStartup()) {
                out.clientAccountRefused = connection().lastRefusal();
                out.movedServer = reconnect().pendingMove();
                // Refused because the server removed it: said so, with the
                // way to join again, rather than "server unreachable".
                if (connection().removedFromServer()) out.clientMustJoin = DadudService::kRemoved;
            } else if (const auto standing = connection().standing(); standing != DadudService::Standing::ok) {
                out.clientMustJoin = standing == DadudService::Standing::removed ? DadudService::kRemoved
                                                                                 : DadudService::kRejoinRequired;
            }
            // Reached whether or not a server answered. It marks the service initialised, so a
            // later restart does nothing even when this run found no server.
            db.initializeClientMode();
        }
    } catch (const std::exception& e) {
        // Fields filled before the throw are kept, so an outcome can carry both the server role
        // and an error.
        out.error = e.what();
        print(std::string(kFailurePrefix) + e.what());
    } catch (...) {
        out.error = "erreur inconnue";
        print(std::string(kFailurePrefix) + *out.error);
    }
    return out;
}

void StartupSequence::verifyAndFixClockOffset(Preferences& preferences,
                                              const std::function<void(const std::string&)>& console) {
    try {
        const std::optional<std::int64_t> offset = preferences.getInt(MongoSyncService::kClockOffsetPreference);
        console("📊 _verifyAndFixClockOffset():");
        if (!offset) {
            console("  ✅ Pas d'offset sauvegardé (premier démarrage ou déjà nettoyé)");
            return;
        }
        console("  Offset actuel: " + std::to_string(*offset) + " ms");
        // Unsigned, so that the most negative value has a magnitude too.
        const std::uint64_t magnitude =
            *offset < 0 ? 0 - static_cast<std::uint64_t>(*offset) : static_cast<std::uint64_t>(*offset);
        const auto day = static_cast<std::uint64_t>(kMaxClockOffsetMs);
        // The limit itself is kept: 86400000 ms passes and 86400001 ms is removed.
        if (magnitude > day) {
            // Whole days, rounded down: 86400001 / 86400000 prints 1.
            console("  ⚠️ OFFSET CORROMPU: " + std::to_string(magnitude / day) + " jours!");
            console("  🧹 Suppression de mongo_clock_offset_ms");
            // Removed rather than set to zero, so the next start takes the branch for no saved
            // offset.
            preferences.remove(MongoSyncService::kClockOffsetPreference);
            console("  ✅ Offset réinitialisé à 0 (heure locale utilisée à la place)");
        } else {
            // Whole minutes without the sign: -90000 ms has magnitude 90000 and prints ±1.
            console("  ✅ Offset valide: ±" + std::to_string(magnitude / 60000) + " minutes");
        }
    } catch (...) {
        // A start-up check: whatever goes wrong here must not stop the start.
    }
}

}  // namespace tavrin
