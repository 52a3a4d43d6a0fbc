/*
 * Keeps one lease per user in a shared store and turns the loss of that lease into a sign-out.
 * tryLock writes the lease at sign-in, startHeartbeat then runs tick on a timer, and each tick
 * hands its network work to a worker that posts the verdict back to onTickResult through the main
 * dispatcher. A generation counter, raised at each start and stop, ties a verdict to the heartbeat
 * that asked for it. Store failures lean towards letting the user stay, and beginUnlock ends the
 * heartbeat before the lease is removed.
 */
#include "features/users/services/user_session_lock_service.h"

#include "features/users/services/mongo_session_lease_backend.h"

#include <thread>

#include "core/audit/audit_service.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin::users {

namespace {

// The lease times are the machine's own UTC clock, not the application
// clock: every device compares them with its own clock.
DateTime machineNowUtc() { return DateTime::nowUtc(); }

// Malformed JSON and valid JSON that is not an object, such as [1], both come back as nullopt, so
// callers need a single check before reading members.
std::optional<Json> parseObject(const std::string& body) {
    try {
        Json j = Json::parse(body);
        if (j.is_object()) return j;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A missing member and one of another type both read as "", which callers treat as absent: a
// numeric _rev, for instance, counts as no revision.
std::string textMember(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// --- LAN backend -----------------------------------------------------------------

std::string LanSessionLeaseBackend::documentPath(const std::string& userId) {
    return "/tavrin_erp/user_session_lock:" + userId;
}

// Reads the document first because CouchDB accepts an overwrite only with the current _rev. The
// holder found there is not looked at, which is what lets a new sign-in take the lease over.
SessionLeaseBackend::WriteOutcome LanSessionLeaseBackend::write(const std::string& userId,
                                                                const std::string& deviceId,
                                                                const DateTime& lockedAt,
                                                                const DateTime& expiresAt) {
    const auto endpoint = connection_.endpoint();
    // Unreachable rather than refused: tryLock turns the first into a permitted sign-in and the
    // second into a denied one.
    if (!endpoint || endpoint->baseUrl.empty()) return WriteOutcome::unreachable;
    const std::string path = documentPath(userId);
    // Stays empty when the GET finds no document, for example on a 404, and the PUT then creates
    // one.
    std::optional<std::string> rev;
    try {
        const LanResponse got = lanRequest(*endpoint, "GET", path, "", timeout_);
        if (got.status == 200)
            if (const auto doc = parseObject(got.body)) {
                const std::string r = textMember(*doc, "_rev");
                if (!r.empty()) rev = r;
            }
    } catch (const std::exception&) {
        // Giving up here spares the caller a second wait of up to timeout_ on the PUT.
        return WriteOutcome::unreachable;
    }
    Json doc{{"_id", "user_session_lock:" + userId},
             {"type", "user_session_lock"},
             {"userId", userId},
             {"deviceId", deviceId},
             {"lockedAt", lockedAt.toUtc().toIso8601String()},
             {"expiresAt", expiresAt.toUtc().toIso8601String()}};
    if (rev) doc["_rev"] = *rev;
    try {
        const LanResponse put = lanRequest(*endpoint, "PUT", path, json::dumpCompact(doc), timeout_);
        // Any other status is a refusal, including the 409 CouchDB returns when another write
        // lands between the GET and this PUT.
        return put.status == 200 || put.status == 201 ? WriteOutcome::taken : WriteOutcome::refused;
    } catch (const std::exception&) {
        return WriteOutcome::unreachable;
    }
}

// Answers true only on positive proof: a readable document, a named holder other than this device,
// and an expiry still ahead. Exceptions from the request pass through to tick, which counts them
// as not evicted.
bool LanSessionLeaseBackend::heldByAnother(const std::string& userId, const std::string& deviceId,
                                           const DateTime& nowUtc) {
    const auto endpoint = connection_.endpoint();
    if (!endpoint || endpoint->baseUrl.empty()) return false;
    const LanResponse got = lanRequest(*endpoint, "GET", documentPath(userId), "", timeout_);
    if (got.status != 200) return false;
    const auto doc = parseObject(got.body);
    if (!doc) return false;
    const std::string holder = textMember(*doc, "deviceId");
    if (holder.empty() || holder == deviceId) return false;
    // A lease its holder let lapse no longer counts: the next refresh takes it.
    const auto expires = DateTime::tryParse(textMember(*doc, "expiresAt"));
    // With expiresAt 09:15, a check at 09:04 returns true and one at exactly 09:15 returns false.
    // An unreadable date also gives false.
    return expires && expires->isAfter(nowUtc);
}

void LanSessionLeaseBackend::release(const std::string& userId, const std::string& deviceId) {
    const auto endpoint = connection_.endpoint();
    if (!endpoint || endpoint->baseUrl.empty()) return;
    try {
        const std::string path = documentPath(userId);
        const LanResponse got = lanRequest(*endpoint, "GET", path, "", timeout_);
        if (got.status != 200) return;
        const auto doc = parseObject(got.body);
        if (!doc || textMember(*doc, "deviceId") != deviceId) return;
        const std::string rev = textMember(*doc, "_rev");
        if (rev.empty()) return;
        // Passing the revision just read makes CouchDB reject the delete if another device has
        // rewritten the lease since the GET.
        lanRequest(*endpoint, "DELETE", path + "?rev=" + rev, "", timeout_);
    } catch (const std::exception&) {
        // A lease left behind expires on its own.
    }
}

// --- the lock service ------------------------------------------------------------

UserSessionLockService& UserSessionLockService::instance() {
    static UserSessionLockService service(Options{});
    return service;
}

UserSessionLockService::UserSessionLockService(Options options) : options_(std::move(options)) {}

UserSessionLockService::~UserSessionLockService() {
    *alive_ = false;
    heartbeat_.reset();
}

Preferences& UserSessionLockService::preferences() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}

AuditService& UserSessionLockService::audit() const {
    return options_.audit ? *options_.audit : AuditService::instance();
}

DadudService& UserSessionLockService::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}

Dispatcher& UserSessionLockService::mainDispatcher() const {
    return options_.mainDispatcher ? *options_.mainDispatcher : Dispatcher::main();
}

// Resolved afresh at each call, so the store can change between two ticks as connections come and
// go. A null result means there is no store, and callers then skip the lease work.
std::shared_ptr<SessionLeaseBackend> UserSessionLockService::backend() const {
    if (options_.backend) return options_.backend();
    // The site's MongoDB database when it can be reached, else its LAN server.
    if (mongoLeaseAvailable()) return std::make_shared<MongoSessionLeaseBackend>(mongoLeaseRunner());
    auto& connection = DadudService::instance();
    const auto url = connection.baseUrl();
    if (!url || url->empty()) return nullptr;
    return std::make_shared<LanSessionLeaseBackend>(connection);
}

// Looks in the cached member, then in the preferences, and creates an id only when both are empty.
// The new id is saved because a device that changed ids would see its own earlier lease as another
// device's.
std::string UserSessionLockService::deviceId() {
    if (deviceId_ && !deviceId_->empty()) return *deviceId_;
    Preferences& prefs = preferences();
    std::string id = prefs.getString(kDeviceIdPreference).value_or("");
    if (id.empty()) {
        id = uuidV4();
        prefs.setString(kDeviceIdPreference, id);
    }
    deviceId_ = id;
    return id;
}

// Swallows audit failures with a warning, so a lease already taken or released keeps its outcome
// even when the entry cannot be written.
void UserSessionLockService::journal(const char* actionKey, const std::string& userId, const std::string& deviceId,
                                     const char* mode) {
    try {
        audit().logSystem({.actionKey = actionKey,
                           .after = Json{{"deviceId", deviceId}, {"mode", mode}},
                           .collection = "users",
                           .module = "auth",
                           .recordId = userId});
    } catch (const std::exception& e) {
        log::warning(std::string("verrou de session: journal non écrit: ") + e.what());
    }
}

bool UserSessionLockService::tryLock(const std::string& userId) {
    if (userId.empty()) return true;
    try {
        const std::string device = deviceId();
        const auto store = backend();
        if (!store) return true;
        const DateTime now = machineNowUtc();
        // The lease outlasts several missed renewals: taken at 09:00 it runs to 09:15, while ticks
        // fall at 09:04, 09:08 and 09:12.
        switch (store->write(userId, device, now, now.add(kLease))) {
            case SessionLeaseBackend::WriteOutcome::refused:
                return false;
            case SessionLeaseBackend::WriteOutcome::unreachable:
                return true;
            case SessionLeaseBackend::WriteOutcome::taken:
                journal("session_lock_acquired", userId, device, store->mode());
                return true;
        }
    } catch (const std::exception&) {
        // Fails open: an unreachable store never blocks a sign-in.
    }
    return true;
}

void UserSessionLockService::startHeartbeat(const std::string& userId) {
    std::string device;
    try {
        device = deviceId();
    } catch (const std::exception&) {
        device = deviceId_.value_or("");
    }
    streak_ = 0;
    stopHeartbeat();
    // stopHeartbeat has already raised the counter once, so a first start goes from 0 to 2. Work
    // begun under an earlier number no longer matches.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    heartbeat_ = Clock::instance().startTimer(kHeartbeat, true, [this, alive, userId, device, generation] {
        if (!alive.lock() || generation != generation_) return;
        tick(userId, device);
    });
}

void UserSessionLockService::tick(const std::string& userId, const std::string& deviceId) {
    // One tick at a time: a tick still waiting for the network makes the next one skip.
    if (tickRunning_->exchange(true)) return;
    // Stays null when no store can be resolved; the worker then still checks the session but
    // leaves the lease alone.
    std::shared_ptr<SessionLeaseBackend> store;
    try {
        store = backend();
    } catch (const std::exception&) {
    }
    const std::uint64_t generation = generation_;
    // Shared ownership lets the worker clear the flag even if the service has been destroyed
    // meanwhile.
    auto running = tickRunning_;
    std::weak_ptr<bool> alive = alive_;
    Dispatcher* main = &mainDispatcher();
    DadudService* lan = &connection();
    auto work = [this, store, userId, deviceId, generation, running, alive, main, lan] {
        // The session the server holds for this machine's user: one ended
        // (taken over at another till, a password changed, the account
        // disabled, idle or too old) is told by the connection, which signs
        // the user out with the reason.
        lan->checkSession();
        bool evicted = false;
        if (store) {
            try {
                // The check must come before the write: write takes the lease from whoever holds
                // it, so renewing first would erase the other device's takeover and no eviction
                // would ever be seen.
                evicted = store->heldByAnother(userId, deviceId, machineNowUtc());
            } catch (const std::exception&) {
                evicted = false;  // a failed check counts as not evicted
            }
            if (!evicted) {
                try {
                    const DateTime now = machineNowUtc();
                    store->write(userId, deviceId, now, now.add(kLease));
                } catch (const std::exception&) {
                }
            }
        }
        running->store(false);
        // The streak and the notifier are changed through the main dispatcher, not on the worker.
        // The weak pointer no longer locks once the service is gone, and the verdict is dropped.
        main->post([this, alive, userId, evicted, generation] {
            if (alive.lock()) onTickResult(userId, evicted, generation);
        });
    };
    if (options_.worker) {
        options_.worker(std::move(work));
    } else {
        std::thread(std::move(work)).detach();
    }
}

void UserSessionLockService::onTickResult(const std::string& userId, bool evicted, std::uint64_t generation) {
    // Drops a late verdict: a tick started under generation 2 that reports after a stop, when the
    // counter is 3, must not count against the next user.
    if (generation != generation_ || !heartbeat_.active()) return;
    if (!evicted) {
        streak_ = 0;
        return;
    }
    // The first sighting raises the streak to 1 and returns; a second in a row reaches 2 and goes
    // on to the sign-out. A clean tick in between starts the count again.
    if (++streak_ < kEvictionTicks) return;
    // Stopped before the notifier is set, so listeners find the heartbeat already inactive.
    stopHeartbeat();
    streak_ = 0;
    forcedLogout_.set(userId);
}

void UserSessionLockService::stopHeartbeat() {
    heartbeat_.reset();
    // Raised even when no timer is running, so that a tick still on a worker is disowned too.
    ++generation_;
}

void UserSessionLockService::unlock(const std::string& userId) {
    if (auto release = beginUnlock(userId)) release();
}

// The returned function is empty when there is no user or no device id, so callers must test it
// before calling, as unlock does.
std::function<void()> UserSessionLockService::beginUnlock(const std::string& userId) {
    stopHeartbeat();
    std::string device;
    try {
        device = deviceId();
    } catch (const std::exception&) {
    }
    // Forgets the cached id, so the next sign-in reads the preference again; the closure below
    // keeps its own copy for the release.
    deviceId_.reset();
    if (userId.empty() || device.empty()) return {};
    return [this, userId, device] {
        try {
            const auto store = backend();
            if (!store) return;
            store->release(userId, device);
            // Written once release returns, also when the lease belonged to another device and was
            // left in place.
            journal("session_lock_released", userId, device, store->mode());
        } catch (const std::exception&) {
            // Never fails: the lease expires by itself.
        }
    };
}

}  // namespace tavrin::users
