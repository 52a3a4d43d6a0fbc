#include "core/services/embedded_couch_server_native_auth.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/password_hash.h"
#include "platform/sqlite.h"

namespace tavrin {

namespace {

constexpr std::int64_t kLongestWaitUs = 60'000'000;
constexpr std::size_t kProvenKept = 1024;

std::string couchAuthRandomText(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("Source aléatoire indisponible");
    return base64Encode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// Compares two texts in a time that does not depend on where they differ
// (nor on their lengths): both are hashed first.
bool couchAuthSameSecret(std::string_view a, std::string_view b) {
    const std::string da = sha256Hex(a);
    const std::string db = sha256Hex(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

}  // namespace

LanCredentialCheck::LanCredentialCheck(IsarDatabaseService& service) : service_(service) {}

LanCredentialCheck::~LanCredentialCheck() { end(); }

void LanCredentialCheck::begin() {
    std::string password = couchAuthRandomText(24);
    std::string key = couchAuthRandomText(32);
    // Told on the committing thread right after the commit, so that a changed
    // or disabled account stops working before the write returns.
    Subscription watch = service_.watchUsers([this] { forget(); }, Dispatcher::immediate());
    // A group's rights reach its members' sessions as their own rights do.
    Subscription groups = service_.watchPermissionGroups([this] { forget(); }, Dispatcher::immediate());
    loadMachinesAndSessions();
    std::lock_guard lock(mutex_);
    localPassword_ = std::move(password);
    digestKey_ = std::move(key);
    accepted_.clear();
    prepared_.clear();
    ++generation_;
    usersWatch_ = std::move(watch);
    groupsWatch_ = std::move(groups);
}

void LanCredentialCheck::end() {
    Subscription watch;
    Subscription groups;
    {
        std::lock_guard lock(mutex_);
        watch = std::move(usersWatch_);
        groups = std::move(groupsWatch_);
        localPassword_.clear();
        digestKey_.clear();
        accepted_.clear();
        prepared_.clear();
        machines_.clear();
        sessions_.clear();
        accounts_.clear();
        accountsRead_ = false;
        upgrades_.clear();
        signInFailures_.clear();
        accountFailures_.clear();
        proven_.clear();
        ended_.clear();
        endedOrder_.clear();
        renewing_.clear();
        resetRequests_.clear();
        ++generation_;
    }
    watch.reset();  // outside the lock: a watcher call in flight takes it
    groups.reset();
}

std::string LanCredentialCheck::localPassword() const {
    std::lock_guard lock(mutex_);
    return localPassword_;
}

void LanCredentialCheck::forget() {
    {
        std::lock_guard lock(mutex_);
        accepted_.clear();
        prepared_.clear();
        sessionsToCheck_ = true;
        ++generation_;
    }
    // At once, not at the session's next request: a deactivation undone
    // before that request must not find the session still there.
    try {
        readAccounts();
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        sessionsToCheck_ = true;
        log::warning(std::string("Serveur LAN: sessions non vérifiées après un changement des comptes: ") + e.what());
    }
}

std::string LanCredentialCheck::digestOf(std::string_view header) const {
    std::string keyed = digestKey_;
    keyed.append(header);
    return sha256Hex(keyed);
}

bool LanCredentialCheck::isLoopbackAddress(std::string_view address) {
    if (address.starts_with("::ffff:")) address.remove_prefix(7);
    return address.starts_with("127.") || address == "::1";
}

LanAccess LanCredentialCheck::check(std::string_view header, std::string_view peerAddress) {
    return *verdictOf(header, peerAddress, Use::check);
}

std::optional<LanAccess> LanCredentialCheck::known(std::string_view header, std::string_view peerAddress) {
    return verdictOf(header, peerAddress, Use::peek);
}

void LanCredentialCheck::prepare(std::string_view header, std::string_view peerAddress) {
    verdictOf(header, peerAddress, Use::prepare);
}

std::optional<LanAccess> LanCredentialCheck::verdictOf(std::string_view header, std::string_view peerAddress,
                                                       Use use) {
    constexpr std::string_view kBasic = "Basic ";
    constexpr LanAccess kRefused = LanAccess::refused;
    if (!header.starts_with(kBasic)) return kRefused;
    std::string_view encoded = header.substr(kBasic.size());
    while (!encoded.empty() && encoded.back() == ' ') encoded.remove_suffix(1);
    const std::optional<std::string> decoded = base64Decode(encoded);
    if (!decoded) return kRefused;
    const std::size_t colon = decoded->find(':');
    if (colon == std::string::npos) return kRefused;
    const std::string user = decoded->substr(0, colon);
    const std::string password = decoded->substr(colon + 1);

    if (user == kLocalUser) {
        std::string expected;
        {
            std::lock_guard lock(mutex_);
            expected = localPassword_;
        }
        if (expected.empty() || !isLoopbackAddress(peerAddress)) return kRefused;
        return couchAuthSameSecret(password, expected) ? LanAccess::machine : kRefused;
    }
    // Before the address's wait: a till's own credential is never slowed by
    // the wrong passwords typed at it.
    if (user.starts_with(kMachinePrefix)) return joinedMachineVerdict(user, password);
    if (user.empty()) return kRefused;

    std::uint64_t generation = 0;
    std::string digest;
    std::string preparedKey;
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    {
        std::lock_guard lock(mutex_);
        if (digestKey_.empty()) return kRefused;
        digest = digestOf(header);
        preparedKey = digest + "\n" + std::string(peerAddress);
        // The refusal checked ahead for this very request is its verdict;
        // past it, a waiting address hears nothing of what it sends, not
        // even of a remembered credential (the one worth guessing).
        const auto prepared = prepared_.find(preparedKey);
        const bool preparedFor = use == Use::check && prepared != prepared_.end() && now < prepared->second.until;
        const auto proven = proven_.find(preparedKey);
        const bool provenBefore = proven != proven_.end() && proven->second == user;
        if (!preparedFor && (waitingLocked(peerAddress, nowUs) ||
                             (!provenBefore && waitingIn(accountFailures_, user, nowUs))))
            return LanAccess::slowed;
        if (const auto it = accepted_.find(digest); it != accepted_.end()) {
            liftAfterGood(failures_, peerAddress, accountFailures_, user);
            if (!provenBefore && proven_.size() < kProvenKept) proven_[preparedKey] = user;
            return it->second;
        }
        generation = generation_;
        if (const auto it = prepared_.find(preparedKey); it != prepared_.end()) {
            if (now >= it->second.until) {
                prepared_.erase(it);
            } else {
                // The same header from the same address while the users did
                // not change: the verdict stands, without a second hash.
                if (use == Use::check && --it->second.count == 0) prepared_.erase(it);
                else if (use == Use::prepare) ++it->second.count;
                return kRefused;
            }
        }
    }
    if (use == Use::peek) return std::nullopt;
    checks_.acquire();
    struct Release {
        std::counting_semaphore<2>& s;
        ~Release() { s.release(); }
    } release{checks_};
    {
        // Another request with the same header may have passed meanwhile.
        std::lock_guard lock(mutex_);
        if (generation == generation_)
            if (const auto it = accepted_.find(digest); it != accepted_.end()) return it->second;
    }
    const LanAccess access = checkAccount(user, password);
    std::lock_guard lock(mutex_);
    if (access == kRefused) {
        const auto at = std::chrono::steady_clock::now();
        noteFailureLocked(user, peerAddress, Clock::instance().nowMicrosecondsUtc());
        if (use == Use::prepare && generation == generation_) {
            // Kept for the request it was checked for; a request that never
            // comes (its peer left) leaves it to expire.
            constexpr std::size_t kPreparedKept = 4096;
            if (prepared_.size() >= kPreparedKept) {
                std::erase_if(prepared_, [&](const auto& p) { return p.second.until <= at; });
                if (prepared_.size() >= kPreparedKept) prepared_.clear();
            }
            Prepared& p = prepared_[preparedKey];
            ++p.count;
            p.until = at + std::chrono::minutes(2);
        }
        return kRefused;
    }
    liftAfterGood(failures_, peerAddress, accountFailures_, user);
    if (generation == generation_) accepted_[digest] = access;
    if (proven_.size() >= kProvenKept && !proven_.contains(preparedKey)) proven_.clear();
    proven_[preparedKey] = user;
    return access;
}

bool LanCredentialCheck::waitingIn(const FailureMap& failures, std::string_view key, std::int64_t nowUs) {
    const auto it = failures.find(key);
    if (it == failures.end()) return false;
    // A wait longer than any ever set means the clock went back: it is over.
    return nowUs < it->second.untilUs && it->second.untilUs - nowUs <= kLongestWaitUs;
}

std::int64_t LanCredentialCheck::waitSecondsIn(const FailureMap& failures, std::string_view key, std::int64_t nowUs) {
    if (!waitingIn(failures, key, nowUs)) return 0;
    return (failures.find(key)->second.untilUs - nowUs + 999'999) / 1'000'000;
}

std::int64_t LanCredentialCheck::waitSecondsOf(std::string_view peerAddress, std::string_view account) const {
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    std::lock_guard lock(mutex_);
    const std::int64_t byAddress = waitSecondsIn(failures_, peerAddress, nowUs);
    return account.empty() ? byAddress : std::max(byAddress, waitSecondsIn(accountFailures_, account, nowUs));
}

void LanCredentialCheck::liftAfterGood(FailureMap& byPlace, std::string_view place, FailureMap& byAccount,
                                       std::string_view account) {
    const auto it = byPlace.find(place);
    if (it == byPlace.end() || it->second.several || it->second.aimedAt != account) return;
    byPlace.erase(it);
    if (const auto a = byAccount.find(account); a != byAccount.end()) byAccount.erase(a);
}

bool LanCredentialCheck::noteFailureIn(FailureMap& failures, const std::string& key, const std::string& aimedAt,
                                       std::int64_t nowUs, std::int64_t& waitSeconds) {
    constexpr std::uint32_t kFree = 5;
    constexpr std::size_t kKeysKept = 4096;
    // Keys whose wait is over long ago are forgotten first; beyond the bound
    // every record goes (a flood of addresses gains one check each).
    if (failures.size() >= kKeysKept) {
        constexpr std::int64_t kForgottenAfterUs = 10 * 60'000'000LL;
        std::erase_if(failures, [&](const auto& f) { return f.second.untilUs + kForgottenAfterUs < nowUs; });
        if (failures.size() >= kKeysKept) failures.clear();
    }
    Failures& f = failures[key];
    // Mistypes days apart do not add up to a wait: a count whose last
    // failure is a quarter of an hour old starts again.
    constexpr std::int64_t kCountKeptUs = 15 * 60'000'000LL;
    if (f.count > 0 && nowUs - f.lastUs > kCountKeptUs && nowUs >= f.untilUs) f = Failures{};
    f.lastUs = nowUs;
    if (f.count == 0) f.aimedAt = aimedAt;
    else if (f.aimedAt != aimedAt) f.several = true;
    ++f.count;
    if (f.count < kFree) return false;
    const auto wait = std::min(std::chrono::seconds(std::int64_t(1) << std::min<std::uint32_t>(f.count - kFree, 6)),
                               std::chrono::seconds(kLongestWaitUs / 1'000'000));
    f.untilUs = nowUs + std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    waitSeconds = wait.count();
    return true;
}

void LanCredentialCheck::noteFailureLocked(const std::string& user, std::string_view peerAddress,
                                           std::int64_t nowUs) {
    std::int64_t wait = 0;
    if (noteFailureIn(accountFailures_, user, user, nowUs, wait))
        log::warning("Serveur LAN: mot de passe refusé pour « " + user + " » (" +
                     std::to_string(accountFailures_.find(user)->second.count) + " échecs) ; ce compte attend " +
                     std::to_string(wait) + " s");
    if (!noteFailureIn(failures_, std::string(peerAddress), user, nowUs, wait)) return;
    log::warning("Serveur LAN: mot de passe refusé pour « " + user + " » depuis " + std::string(peerAddress) + " (" +
                 std::to_string(failures_.find(peerAddress)->second.count) + " échecs) ; cette adresse attend " +
                 std::to_string(wait) + " s");
}

LanAccess LanCredentialCheck::checkAccount(const std::string& user, const std::string& password) {
    ++passwordChecks_;
    for (const auto& u : service_.getUsers()) {
        if (u.username != user) continue;
        if (!u.isActive || !verifyPassword(password, u.passwordHash)) return LanAccess::refused;
        // An administrator, directly or through the administrators' group.
        const bool administrator = u.isAdmin || u.groupId == std::optional<std::string>("role_admin");
        return administrator ? LanAccess::machine : LanAccess::account;
    }
    return LanAccess::refused;
}

// --- joined machines and sign-in sessions -----------------------------------------

namespace {

// Hidden beside the collections, like the operations' keys: never mirrored,
// never served. A machine keeps the digest of its secret; a session, the
// digest of its token, so that a copy of the file signs nobody in.
void couchAuthEnsureTables(SqliteConnection& c) {
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_lan_machines\" (\"id\" TEXT PRIMARY KEY, \"name\" TEXT NOT NULL, "
                    "\"joinedAt\" INTEGER NOT NULL, \"secretDigest\" TEXT NOT NULL) WITHOUT ROWID");
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_lan_sessions\" (\"tokenDigest\" TEXT PRIMARY KEY, "
                    "\"machine\" TEXT NOT NULL, \"userId\" TEXT NOT NULL, \"openedAt\" INTEGER NOT NULL, "
                    "\"lastUsedAt\" INTEGER NOT NULL DEFAULT 0, \"stamp\" TEXT NOT NULL DEFAULT '') WITHOUT ROWID");
    // A table of an earlier version kept no machine's version: its machines
    // gave none, and each gives its own at its next join or sign-in.
    bool version = false;
    auto& machineColumns = c.prepare("PRAGMA table_info(\"_lan_machines\")");
    while (machineColumns.step()) version = version || machineColumns.columnText(1) == "version";
    machineColumns.reset();
    if (!version) c.execute("ALTER TABLE \"_lan_machines\" ADD COLUMN \"version\" TEXT NOT NULL DEFAULT ''");
    // A table of an earlier version kept no last use nor stamp: its sessions
    // count from their opening, stamped at the next start.
    bool lastUsed = false;
    auto& columns = c.prepare("PRAGMA table_info(\"_lan_sessions\")");
    while (columns.step()) lastUsed = lastUsed || columns.columnText(1) == "lastUsedAt";
    columns.reset();
    if (!lastUsed) {
        c.execute("ALTER TABLE \"_lan_sessions\" ADD COLUMN \"lastUsedAt\" INTEGER NOT NULL DEFAULT 0");
        c.execute("ALTER TABLE \"_lan_sessions\" ADD COLUMN \"stamp\" TEXT NOT NULL DEFAULT ''");
    }
    // Nor the rights a session opened with: its sessions take the current
    // ones at the next start.
    bool rights = false;
    while (columns.step()) rights = rights || columns.columnText(1) == "rights";
    columns.reset();
    if (!rights) c.execute("ALTER TABLE \"_lan_sessions\" ADD COLUMN \"rights\" TEXT NOT NULL DEFAULT ''");
    // Why the latest sessions ended, so that a till that comes back after a
    // restart of the server still hears it.
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_lan_ended_sessions\" (\"tokenDigest\" TEXT PRIMARY KEY, "
                    "\"cause\" TEXT NOT NULL, \"endedAt\" INTEGER NOT NULL) WITHOUT ROWID");
}

// What a session keeps of its user's password: a digest of its hash.
std::string couchAuthPasswordStamp(const std::string& passwordHash) { return sha256Hex("session\n" + passwordHash); }

Json couchAuthPermissionsJson(const users::PermissionMap& permissions) {
    Json out = Json::array();
    for (const auto& [code, keys] : permissions) out.push_back(Json::array({code, keys}));
    return out;
}

// What a session keeps of its user's rights: a digest of what they derive
// from (the administrator flag, the group and its rights, the user's own).
std::string couchAuthRightsStamp(const users::User& user, const std::vector<users::PermissionGroup>& groups) {
    Json group = nullptr;
    if (user.groupId)
        for (const auto& g : groups)
            if (g.id == *user.groupId) {
                group = Json::array({g.id, g.isActive, couchAuthPermissionsJson(g.permissions)});
                break;
            }
    const Json what = Json::array({user.isAdmin, user.groupId ? Json(*user.groupId) : Json(nullptr), std::move(group),
                                   couchAuthPermissionsJson(user.directPermissions)});
    return sha256Hex("rights\n" + what.dump());
}

constexpr std::size_t kEndedKept = 4096;

// Runs f on the write connection in a transaction of its own, the tables there.
template <class F>
void couchAuthInTables(IsarDatabaseService& service, F&& f) {
    service.isar().writeTxn([&] {
        service.isar().withWriteConnection([&](SqliteConnection& c) {
            couchAuthEnsureTables(c);
            f(c);
        });
    });
}

}  // namespace

void LanCredentialCheck::loadMachinesAndSessions() {
    std::map<std::string, StoredMachine, std::less<>> machines;
    std::map<std::string, Session, std::less<>> sessions;
    std::map<std::string, LanSessionCause, std::less<>> ended;
    std::vector<std::string> endedOrder;
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        auto& m = c.prepare(
            "SELECT \"id\", \"name\", \"joinedAt\", \"secretDigest\", \"version\" FROM \"_lan_machines\"");
        while (m.step())
            machines[m.columnText(0)] = StoredMachine{
                {m.columnText(0), m.columnText(1), m.columnInt(2), m.columnText(4)}, m.columnText(3)};
        m.reset();
        // Sessions outlive a restart of the server (a till mid-sale stays
        // signed in), but not their idle time: it counts from their last
        // use as written, whatever the restarts in between (those over
        // meanwhile end below, with their cause).
        auto& st = c.prepare("SELECT \"tokenDigest\", \"machine\", \"userId\", \"openedAt\", \"lastUsedAt\", \"stamp\", "
                             "\"rights\" FROM \"_lan_sessions\" ORDER BY \"openedAt\"");
        std::uint64_t order = 0;
        while (st.step()) {
            const std::int64_t used = std::max(st.columnInt(3), st.columnInt(4));
            sessions[st.columnText(0)] = Session{st.columnText(1), st.columnText(2), st.columnInt(3), used, used,
                                                 st.columnText(5), st.columnText(6), ++order};
        }
        st.reset();
        auto& e = c.prepare("SELECT \"tokenDigest\", \"cause\" FROM \"_lan_ended_sessions\" ORDER BY \"endedAt\" DESC "
                            "LIMIT ?");
        e.bind(1, static_cast<std::int64_t>(kEndedKept));
        while (e.step())
            if (const auto* row = lanSessionCauseByKey(e.columnText(1))) {
                ended[e.columnText(0)] = row->cause;
                endedOrder.push_back(e.columnText(0));
            }
        e.reset();
    });
    std::reverse(endedOrder.begin(), endedOrder.end());
    {
        std::lock_guard lock(mutex_);
        machines_ = std::move(machines);
        lastOrder_ = sessions.size();
        sessions_ = std::move(sessions);
        ended_ = std::move(ended);
        endedOrder_ = std::move(endedOrder);
        signInFailures_.clear();
        accountsRead_ = false;
        sessionsToCheck_ = true;
        if (!sessions_.empty())
            log::info("Serveur LAN: " + std::to_string(sessions_.size()) + " session(s) reprise(s) au démarrage");
    }
    readAccounts();
}

// Reads the active accounts' stamps again (after a change of the users or
// the groups) and settles every session against them.
void LanCredentialCheck::readAccounts() {
    {
        std::lock_guard lock(mutex_);
        if (!sessionsToCheck_) return;
        // Cleared before the read: a change during it asks for another read.
        sessionsToCheck_ = false;
    }
    const auto groups = service_.getPermissionGroups();
    std::map<std::string, AccountStamps, std::less<>> accounts;
    for (const auto& u : service_.getUsers())
        if (u.isActive && !accounts.contains(u.id))
            accounts[u.id] = AccountStamps{couchAuthPasswordStamp(u.passwordHash), couchAuthRightsStamp(u, groups)};
    Settled settled;
    {
        std::lock_guard lock(mutex_);
        accounts_ = std::move(accounts);
        accountsRead_ = true;
        settled = settleLocked(Clock::instance().nowMicrosecondsUtc());
    }
    commitSettled(settled);
}

std::optional<LanSessionCause> LanCredentialCheck::fateLocked(const std::string& digest, const Session& session,
                                                              std::int64_t nowUs) const {
    using C = LanSessionCause;
    const std::string_view prefix = kMachinePrefix;
    if (session.machine.starts_with(prefix) && !machines_.contains(std::string_view(session.machine).substr(prefix.size())))
        return C::removed;
    if (accountsRead_) {
        const auto account = accounts_.find(session.userId);
        if (account == accounts_.end()) return C::deactivated;
        if (session.stamp != account->second.stamp) {
            // A session of an earlier version has no stamp: it takes the
            // current one, as one whose sign-in stored the same password in
            // a stronger form.
            const auto upgrade = upgrades_.find(session.userId);
            if (session.stamp.empty() ||
                (upgrade != upgrades_.end() && upgrade->second.first == session.stamp &&
                 upgrade->second.second == account->second.stamp))
                return C::hashUpgraded;
            if (std::find(renewing_.begin(), renewing_.end(), digest) != renewing_.end()) return C::renewed;
            return C::passwordChanged;
        }
        if (session.rights.empty()) return C::hashUpgraded;  // earlier version: takes the current rights
        if (session.rights != account->second.rights) return C::rightsChanged;
    }
    // One session per machine, one machine per user: the last one opened stands.
    for (const auto& [d, other] : sessions_) {
        if (other.order <= session.order) continue;
        if (other.machine == session.machine) return C::replaced;
        if (other.userId == session.userId) return C::takenOver;
    }
    if (nowUs - session.lastUsedUs > kSessionIdleUs) return C::idle;
    if (nowUs - session.openedUs > kSessionLifetimeUs) return C::lifetime;
    return std::nullopt;
}

LanCredentialCheck::Settled LanCredentialCheck::settleLocked(std::int64_t nowUs, const std::string* only) {
    std::vector<std::pair<std::string, LanSessionCause>> fates;
    for (const auto& [digest, session] : sessions_) {
        if (only && digest != *only) continue;
        if (const auto fate = fateLocked(digest, session, nowUs)) fates.emplace_back(digest, *fate);
    }
    Settled settled;
    for (const auto& [digest, cause] : fates) {
        const auto it = sessions_.find(digest);
        if (it == sessions_.end()) continue;
        if (lanSessionCause(cause).ends) {
            log::info(std::string("Serveur LAN: session de l'utilisateur ") + it->second.userId + " au poste " +
                      it->second.machine + " terminée (" + lanSessionCause(cause).key + ")");
            noteEndedLocked(digest, cause, settled);
            continue;
        }
        // Lives on under its account's current stamps.
        if (const auto account = accounts_.find(it->second.userId); account != accounts_.end()) {
            it->second.stamp = account->second.stamp;
            it->second.rights = account->second.rights;
            settled.restamped.emplace_back(digest, it->second);
        }
    }
    return settled;
}

void LanCredentialCheck::commitSettled(const Settled& settled) {
    if (settled.ended.empty() && settled.restamped.empty()) return;
    try {
        const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
        couchAuthInTables(service_, [&](SqliteConnection& c) {
            for (const auto& [digest, cause] : settled.ended) {
                c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {digest});
                c.execute("INSERT OR REPLACE INTO \"_lan_ended_sessions\" (\"tokenDigest\", \"cause\", \"endedAt\") "
                          "VALUES (?, ?, ?)",
                          {digest, std::string(lanSessionCause(cause).key), nowUs});
            }
            for (const auto& [digest, session] : settled.restamped)
                c.execute("UPDATE \"_lan_sessions\" SET \"stamp\" = ?, \"rights\" = ? WHERE \"tokenDigest\" = ?",
                          {session.stamp, session.rights, digest});
            if (!settled.ended.empty())
                c.execute("DELETE FROM \"_lan_ended_sessions\" WHERE \"tokenDigest\" NOT IN (SELECT \"tokenDigest\" "
                          "FROM \"_lan_ended_sessions\" ORDER BY \"endedAt\" DESC LIMIT ?)",
                          {static_cast<std::int64_t>(kEndedKept)});
        });
    } catch (const std::exception& e) {
        // Ended in memory all the same: refused from the next request on.
        log::warning(std::string("Serveur LAN: fin de session non enregistrée: ") + e.what());
    }
    if (!settled.machines.empty() && onSessionsEnded_) onSessionsEnded_(settled.machines);
}

std::optional<LanAccess> LanCredentialCheck::joinedMachineVerdict(const std::string& user, const std::string& secret) {
    const std::string id = user.substr(std::string_view(kMachinePrefix).size());
    std::string digest;
    {
        std::lock_guard lock(mutex_);
        const auto it = machines_.find(id);
        if (it == machines_.end()) return LanAccess::refused;
        digest = it->second.secretDigest;
    }
    return couchAuthSameSecret(sha256Hex(secret), digest) ? LanAccess::joinedMachine : LanAccess::refused;
}

LanCredentialCheck::MachineCredential LanCredentialCheck::joinMachine(const std::string& name,
                                                                     const std::string& sameMachine,
                                                                     const std::string& version) {
    MachineCredential out;
    bool again = false;
    {
        std::lock_guard lock(mutex_);
        again = !sameMachine.empty() && machines_.contains(sameMachine);
    }
    out.machine =
        LanJoinedMachine{again ? sameMachine : uuidV4(), name, Clock::instance().nowMicrosecondsUtc(), version};
    out.user = std::string(kMachinePrefix) + out.machine.id;
    out.secret = couchAuthRandomText(32);
    const std::string digest = sha256Hex(out.secret);
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        // One record per machine: joining again replaces its secret, so the
        // secret it lost opens nothing any more.
        c.execute("INSERT OR REPLACE INTO \"_lan_machines\" (\"id\", \"name\", \"joinedAt\", \"secretDigest\", "
                  "\"version\") VALUES (?, ?, ?, ?, ?)",
                  {out.machine.id, out.machine.name, out.machine.joinedAtUs, digest, out.machine.version});
    });
    std::lock_guard lock(mutex_);
    machines_[out.machine.id] = StoredMachine{out.machine, digest};
    log::info("Serveur LAN: poste « " + name + " » rejoint (" + out.machine.id + ")");
    return out;
}

void LanCredentialCheck::noteMachineVersion(std::string_view user, const std::string& version) {
    if (!user.starts_with(kMachinePrefix) || version.empty()) return;
    const std::string id(user.substr(std::string_view(kMachinePrefix).size()));
    {
        std::lock_guard lock(mutex_);
        const auto it = machines_.find(id);
        if (it == machines_.end() || it->second.machine.version == version) return;
        it->second.machine.version = version;
    }
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        c.execute("UPDATE \"_lan_machines\" SET \"version\" = ? WHERE \"id\" = ?", {version, id});
    });
    log::info("Serveur LAN: le poste " + id + " fonctionne en version " + version);
}

std::string LanCredentialCheck::machineVersion(std::string_view user) const {
    if (!user.starts_with(kMachinePrefix)) return {};
    const std::string_view id = user.substr(std::string_view(kMachinePrefix).size());
    std::lock_guard lock(mutex_);
    const auto it = machines_.find(id);
    return it == machines_.end() ? std::string() : it->second.machine.version;
}

bool LanCredentialCheck::isRemovedMachine(std::string_view user) const {
    if (!user.starts_with(kMachinePrefix)) return false;
    const std::string_view id = user.substr(std::string_view(kMachinePrefix).size());
    std::lock_guard lock(mutex_);
    return !id.empty() && !machines_.contains(id);
}

bool LanCredentialCheck::removeMachine(const std::string& id) {
    const std::string machine = std::string(kMachinePrefix) + id;
    bool removed = false;
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        c.execute("DELETE FROM \"_lan_machines\" WHERE \"id\" = ?", {id});
        removed = c.changes() > 0;
        c.execute("DELETE FROM \"_lan_sessions\" WHERE \"machine\" = ?", {machine});
    });
    Settled settled;
    {
        std::lock_guard lock(mutex_);
        removed = machines_.erase(id) > 0 || removed;
        settled = settleLocked(Clock::instance().nowMicrosecondsUtc());
    }
    commitSettled(settled);
    if (removed && onMachineRemoved_) onMachineRemoved_();
    return removed;
}

std::vector<LanJoinedMachine> LanCredentialCheck::machines() const {
    std::vector<LanJoinedMachine> out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, m] : machines_) out.push_back(m.machine);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.joinedAtUs < b.joinedAtUs; });
    return out;
}

std::string LanCredentialCheck::tokenDigestOf(std::string_view token) const { return sha256Hex(token); }

LanCredentialCheck::SignIn LanCredentialCheck::signIn(const std::string& machine, const std::string& username,
                                                      const std::string& password, bool openSession) {
    SignIn out;
    // The server machine's own screen is never kept out by guesses made at
    // other machines: only its own wrong passwords slow it.
    const bool local = machine == kLocalUser;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
        const std::int64_t wait = std::max(waitSecondsIn(signInFailures_, machine, nowUs),
                                           local ? 0 : waitSecondsIn(accountFailures_, username, nowUs));
        if (wait > 0) {
            out.outcome = SignIn::Outcome::slowed;
            out.waitSeconds = wait;
            return out;
        }
    }
    std::optional<users::User> account;
    {
        checks_.acquire();
        struct Release {
            std::counting_semaphore<2>& s;
            ~Release() { s.release(); }
        } release{checks_};
        ++passwordChecks_;
        // The first active account of the name, as the login compares them.
        for (auto& u : service_.getUsers())
            if (u.username == username && u.isActive) {
                if (verifyPassword(password, u.passwordHash)) account = std::move(u);
                break;
            }
    }
    if (!account) {
        std::lock_guard lock(mutex_);
        std::int64_t wait = 0;
        const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
        if (!username.empty() && noteFailureIn(accountFailures_, username, username, nowUs, wait))
            log::warning("Serveur LAN: connexion refusée pour « " + username + " » ; ce compte attend " +
                         std::to_string(wait) + " s");
        if (noteFailureIn(signInFailures_, machine, username, nowUs, wait))
            log::warning("Serveur LAN: connexion refusée pour « " + username + " » au poste " + machine +
                         " ; ce poste attend " + std::to_string(wait) + " s");
        return out;
    }
    if (passwordNeedsRehash(account->passwordHash)) {
        // Only the hash and the stamp move; a failure keeps the old hash,
        // which still signs in. The same password in a stronger form is no
        // change of password: the user's sessions take the new stamp. The
        // session opened below is stamped with the new hash.
        try {
            users::User rehashed = *account;
            rehashed.passwordHash = hashPassword(password);
            rehashed.updatedAt = MongoSyncService::now();
            {
                std::lock_guard lock(mutex_);
                upgrades_[account->id] = {couchAuthPasswordStamp(account->passwordHash),
                                          couchAuthPasswordStamp(rehashed.passwordHash)};
            }
            service_.updateUser(rehashed);
            account->passwordHash = rehashed.passwordHash;
        } catch (const std::exception& e) {
            log::warning(std::string("mise à jour du mot de passe impossible: ") + e.what());
        }
        readAccounts();
        std::lock_guard lock(mutex_);
        upgrades_.erase(account->id);
    }
    out.outcome = SignIn::Outcome::opened;
    out.userId = account->id;
    {
        std::lock_guard lock(mutex_);
        liftAfterGood(signInFailures_, machine, accountFailures_, username);
    }
    if (!openSession) return out;
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    out.token = openSessionFor(machine, out.userId, nowUs);
    return out;
}

std::string LanCredentialCheck::openSessionFor(const std::string& machine, const std::string& userId,
                                               std::int64_t nowUs) {
    readAccounts();
    std::string token = couchAuthRandomText(32);
    const std::string digest = tokenDigestOf(token);
    Settled settled;
    Session session{machine, userId, nowUs, nowUs, nowUs, {}, {}, 0};
    {
        std::lock_guard lock(mutex_);
        if (const auto account = accounts_.find(userId); account != accounts_.end()) {
            session.stamp = account->second.stamp;
            session.rights = account->second.rights;
        }
        session.order = ++lastOrder_;
        sessions_[digest] = session;
        // This opening ends the session the machine held (whoever its
        // user), the user's session at any other machine, and those idle too
        // long: from their next request on they are refused, saying why.
        settled = settleLocked(nowUs);
    }
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        const Session& s = session;
        c.execute("INSERT INTO \"_lan_sessions\" (\"tokenDigest\", \"machine\", \"userId\", \"openedAt\", "
                  "\"lastUsedAt\", \"stamp\", \"rights\") VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {digest, machine, userId, nowUs, nowUs, s.stamp, s.rights});
    });
    commitSettled(settled);
    if (!settled.ended.empty())
        log::info("Serveur LAN: session de l'utilisateur " + userId + " ouverte au poste " + machine + " ; " +
                  std::to_string(settled.ended.size()) + " session(s) terminée(s)");
    return token;
}

void LanCredentialCheck::noteEndedLocked(const std::string& digest, LanSessionCause cause, Settled& settled) {
    if (const auto it = sessions_.find(digest); it != sessions_.end()) {
        if (std::find(settled.machines.begin(), settled.machines.end(), it->second.machine) == settled.machines.end())
            settled.machines.push_back(it->second.machine);
        sessions_.erase(it);
    }
    if (!ended_.contains(digest)) {
        if (endedOrder_.size() >= kEndedKept) {
            ended_.erase(endedOrder_.front());
            endedOrder_.erase(endedOrder_.begin());
        }
        endedOrder_.push_back(digest);
    }
    ended_[digest] = cause;
    settled.ended.emplace_back(digest, cause);
}

std::optional<LanCredentialCheck::Ended> LanCredentialCheck::endedSession(std::string_view token) const {
    if (token.empty()) return std::nullopt;
    const std::string digest = tokenDigestOf(token);
    std::lock_guard lock(mutex_);
    const auto it = ended_.find(digest);
    if (it == ended_.end()) return std::nullopt;
    const LanSessionCauseRow& row = lanSessionCause(it->second);
    return Ended{row.text, !row.tillSignsOut};
}

bool LanCredentialCheck::isLiveSession(std::string_view token) const {
    const std::string digest = tokenDigestOf(token);
    std::lock_guard lock(mutex_);
    return sessions_.contains(digest);
}

void LanCredentialCheck::beginRenewal(std::string_view token) {
    const std::string digest = tokenDigestOf(token);
    std::lock_guard lock(mutex_);
    if (std::find(renewing_.begin(), renewing_.end(), digest) == renewing_.end()) renewing_.push_back(digest);
}

void LanCredentialCheck::cancelRenewal(std::string_view token) {
    const std::string digest = tokenDigestOf(token);
    std::lock_guard lock(mutex_);
    std::erase(renewing_, digest);
}

std::string LanCredentialCheck::renewSession(const std::string& machine, std::string_view oldToken,
                                             const std::string& userId) {
    readAccounts();
    Settled settled;
    {
        // The change's own end of the session, when the watch of the users
        // has not run yet: it is the renewal's.
        std::lock_guard lock(mutex_);
        const std::string old = tokenDigestOf(oldToken);
        std::erase(renewing_, old);
        if (!accounts_.contains(userId)) return {};
        if (sessions_.contains(old)) noteEndedLocked(old, LanSessionCause::renewed, settled);
        else if (const auto it = ended_.find(old); it != ended_.end()) it->second = LanSessionCause::renewed;
        // Told to nobody: the till holds the new session.
        settled.machines.clear();
        if (settled.ended.empty()) settled.ended.emplace_back(old, LanSessionCause::renewed);
    }
    commitSettled(settled);
    return openSessionFor(machine, userId, Clock::instance().nowMicrosecondsUtc());
}

std::int64_t LanCredentialCheck::admitResetRequest(std::string_view place, const std::string& email) {
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    const std::string byAddress = "a:" + std::string(place);
    const std::string byEmail = "m:" + email;
    std::lock_guard lock(mutex_);
    const std::int64_t wait =
        std::max(waitSecondsIn(resetRequests_, byAddress, nowUs), waitSecondsIn(resetRequests_, byEmail, nowUs));
    if (wait > 0) return wait;
    std::int64_t next = 0;
    noteFailureIn(resetRequests_, byAddress, email, nowUs, next);
    if (noteFailureIn(resetRequests_, byEmail, email, nowUs, next))
        log::warning("Serveur LAN: demandes de code de réinitialisation répétées pour une adresse ; attente de " +
                     std::to_string(next) + " s");
    return 0;
}

std::optional<std::string> LanCredentialCheck::sessionUser(const std::string& machine, std::string_view token,
                                                           bool userUse) {
    if (token.empty()) return std::nullopt;
    readAccounts();
    const std::string digest = tokenDigestOf(token);
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    std::string userId;
    bool writeUse = false;
    Settled settled;
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end() || it->second.machine != machine) return std::nullopt;
        // Over while the server runs, not only at its next start.
        settled = settleLocked(nowUs, &digest);
        const auto still = sessions_.find(digest);
        if (still != sessions_.end()) {
            userId = still->second.userId;
            if (userUse) still->second.lastUsedUs = std::max(still->second.lastUsedUs, nowUs);
            // The last use reaches the table now and then, not at every
            // request: a restart then finds the session as idle as it is,
            // give or take.
            if (userUse && still->second.lastUsedUs - still->second.storedUsedUs >= kSessionUseWrittenUs) {
                still->second.storedUsedUs = still->second.lastUsedUs;
                writeUse = true;
            }
        }
        if (!writeUse && settled.ended.empty() && settled.restamped.empty())
            return userId.empty() ? std::nullopt : std::optional(userId);
    }
    commitSettled(settled);
    if (userId.empty()) return std::nullopt;
    if (writeUse) {
        try {
            couchAuthInTables(service_, [&](SqliteConnection& c) {
                c.execute("UPDATE \"_lan_sessions\" SET \"lastUsedAt\" = ? WHERE \"tokenDigest\" = ?", {nowUs, digest});
            });
        } catch (const std::exception& e) {
            log::warning(std::string("Serveur LAN: dernière utilisation de la session non enregistrée: ") + e.what());
        }
    }
    return userId;
}

void LanCredentialCheck::endSession(const std::string& machine, std::string_view token) {
    const std::string digest = tokenDigestOf(token);
    Settled settled;
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end() || it->second.machine != machine) return;
        noteEndedLocked(digest, LanSessionCause::signedOut, settled);
        // Its own till asked: nothing to tell it.
        settled.machines.clear();
    }
    commitSettled(settled);
}

std::size_t LanCredentialCheck::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace tavrin
