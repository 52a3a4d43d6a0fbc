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
    loadMachinesAndSessions();
    std::lock_guard lock(mutex_);
    localPassword_ = std::move(password);
    digestKey_ = std::move(key);
    accepted_.clear();
    prepared_.clear();
    ++generation_;
    usersWatch_ = std::move(watch);
}

void LanCredentialCheck::end() {
    Subscription watch;
    {
        std::lock_guard lock(mutex_);
        watch = std::move(usersWatch_);
        localPassword_.clear();
        digestKey_.clear();
        accepted_.clear();
        prepared_.clear();
        machines_.clear();
        sessions_.clear();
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
        checkSessionsAgainstUsers();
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
}

// What a session keeps of its user's password: a digest of its hash.
std::string couchAuthPasswordStamp(const std::string& passwordHash) { return sha256Hex("session\n" + passwordHash); }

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
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        auto& m = c.prepare(
            "SELECT \"id\", \"name\", \"joinedAt\", \"secretDigest\", \"version\" FROM \"_lan_machines\"");
        while (m.step())
            machines[m.columnText(0)] = StoredMachine{
                {m.columnText(0), m.columnText(1), m.columnInt(2), m.columnText(4)}, m.columnText(3)};
        m.reset();
        // Sessions outlive a restart of the server (a till mid-sale stays
        // signed in), but not their idle time: it counts from their last
        // use as written, whatever the restarts in between.
        c.execute("DELETE FROM \"_lan_sessions\" WHERE \"openedAt\" < ? OR "
                  "(CASE WHEN \"lastUsedAt\" > \"openedAt\" THEN \"lastUsedAt\" ELSE \"openedAt\" END) < ?",
                  {nowUs - kSessionLifetimeUs, nowUs - kSessionIdleUs});
        auto& st = c.prepare("SELECT \"tokenDigest\", \"machine\", \"userId\", \"openedAt\", \"lastUsedAt\", \"stamp\" "
                             "FROM \"_lan_sessions\"");
        while (st.step()) {
            const std::int64_t used = std::max(st.columnInt(3), st.columnInt(4));
            sessions[st.columnText(0)] =
                Session{st.columnText(1), st.columnText(2), st.columnInt(3), used, used, st.columnText(5)};
        }
        st.reset();
    });
    {
        std::lock_guard lock(mutex_);
        machines_ = std::move(machines);
        sessions_ = std::move(sessions);
        signInFailures_.clear();
        sessionsToCheck_ = true;
    }
    checkSessionsAgainstUsers();
}

// Ends the sessions whose user is gone, inactive, or has another password
// than when they opened.
void LanCredentialCheck::checkSessionsAgainstUsers() {
    {
        std::lock_guard lock(mutex_);
        if (!sessionsToCheck_) return;
        // Cleared before the read: a change during it asks for another check.
        sessionsToCheck_ = false;
    }
    std::map<std::string, std::string, std::less<>> stamps;  // the active users' stamps, by id
    for (const auto& u : service_.getUsers())
        if (u.isActive) stamps[u.id] = couchAuthPasswordStamp(u.passwordHash);
    std::vector<std::string> ended;
    std::vector<std::pair<std::string, std::string>> restamped;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            Session& session = it->second;
            const auto user = stamps.find(session.userId);
            if (user != stamps.end() && session.stamp.empty()) {
                // A session of an earlier version has no stamp: it takes the
                // current one.
                session.stamp = user->second;
                restamped.emplace_back(it->first, session.stamp);
            }
            if (user == stamps.end() || session.stamp != user->second) {
                log::info("Serveur LAN: session de l'utilisateur " + session.userId + " au poste " + session.machine +
                          " terminée (mot de passe changé ou compte désactivé)");
                const std::string digest = it->first;
                ++it;
                const bool renewing = std::find(renewing_.begin(), renewing_.end(), digest) != renewing_.end();
                noteEndedLocked(digest, renewing               ? EndCause::renewed
                                        : user == stamps.end() ? EndCause::deactivated
                                                               : EndCause::passwordChanged);
                ended.push_back(digest);
            } else {
                ++it;
            }
        }
    }
    if (ended.empty() && restamped.empty()) return;
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        for (const auto& digest : ended)
            c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {digest});
        for (const auto& [digest, stamp] : restamped)
            c.execute("UPDATE \"_lan_sessions\" SET \"stamp\" = ? WHERE \"tokenDigest\" = ?", {stamp, digest});
    });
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
    {
        std::lock_guard lock(mutex_);
        removed = machines_.erase(id) > 0 || removed;
        std::vector<std::string> ending;
        for (const auto& [d, session] : sessions_)
            if (session.machine == machine) ending.push_back(d);
        for (const auto& d : ending) noteEndedLocked(d, EndCause::removed);
    }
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
        // which still signs in. The session opened below is stamped with the
        // new hash.
        try {
            users::User rehashed = *account;
            rehashed.passwordHash = hashPassword(password);
            rehashed.updatedAt = MongoSyncService::now();
            service_.updateUser(rehashed);
            account->passwordHash = rehashed.passwordHash;
        } catch (const std::exception& e) {
            log::warning(std::string("mise à jour du mot de passe impossible: ") + e.what());
        }
    }
    out.outcome = SignIn::Outcome::opened;
    out.userId = account->id;
    {
        std::lock_guard lock(mutex_);
        liftAfterGood(signInFailures_, machine, accountFailures_, username);
    }
    if (!openSession) return out;
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    out.token = openSessionFor(machine, out.userId, couchAuthPasswordStamp(account->passwordHash), nowUs);
    return out;
}

std::string LanCredentialCheck::openSessionFor(const std::string& machine, const std::string& userId,
                                                  const std::string& stamp, std::int64_t nowUs) {
    std::string token = couchAuthRandomText(32);
    const std::string digest = tokenDigestOf(token);
    // Ended with this opening: the session the machine held, whoever its
    // user (one machine, one session), and those idle too long. The user's
    // session at any other machine is taken over: it ends at its till's next
    // check (her lease follows her; that till signs her out).
    std::vector<std::pair<std::string, EndCause>> ending;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [d, session] : sessions_) {
            if (session.machine == machine) ending.emplace_back(d, EndCause::replaced);
            else if (nowUs - session.lastUsedUs > kSessionIdleUs) ending.emplace_back(d, EndCause::idle);
        }
    }
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        c.execute("INSERT INTO \"_lan_sessions\" (\"tokenDigest\", \"machine\", \"userId\", \"openedAt\", "
                  "\"lastUsedAt\", \"stamp\") VALUES (?, ?, ?, ?, ?, ?)",
                  {digest, machine, userId, nowUs, nowUs, stamp});
        // The user's session at another machine leaves the table now: it
        // lives on in memory only until its till's next check, and a restart
        // of the server meanwhile does not bring it back.
        c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" <> ? AND (\"machine\" = ? OR \"userId\" = ?)",
                  {digest, machine, userId});
        for (const auto& [d, cause] : ending)
            if (cause == EndCause::idle) c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {d});
    });
    std::lock_guard lock(mutex_);
    for (const auto& [d, cause] : ending) noteEndedLocked(d, cause);
    // One opened meanwhile by another request for the machine.
    std::vector<std::string> raced;
    for (auto& [d, session] : sessions_) {
        if (session.machine == machine) raced.push_back(d);
        else if (session.userId == userId) session.takenOver = true;
    }
    for (const auto& d : raced) noteEndedLocked(d, EndCause::replaced);
    sessions_[digest] = Session{machine, userId, nowUs, nowUs, nowUs, stamp};
    if (!ending.empty())
        log::info("Serveur LAN: session de l'utilisateur " + userId + " ouverte au poste " + machine + " ; " +
                  std::to_string(ending.size()) + " session(s) terminée(s)");
    return token;
}

void LanCredentialCheck::noteEndedLocked(const std::string& digest, EndCause cause) {
    sessions_.erase(digest);
    constexpr std::size_t kEndedKept = 4096;
    if (!ended_.contains(digest)) {
        if (endedOrder_.size() >= kEndedKept) {
            ended_.erase(endedOrder_.front());
            endedOrder_.erase(endedOrder_.begin());
        }
        endedOrder_.push_back(digest);
    }
    ended_[digest] = cause;
}

std::optional<LanCredentialCheck::Ended> LanCredentialCheck::endedSession(std::string_view token) const {
    if (token.empty()) return std::nullopt;
    const std::string digest = tokenDigestOf(token);
    std::lock_guard lock(mutex_);
    const auto it = ended_.find(digest);
    if (it == ended_.end()) return std::nullopt;
    switch (it->second) {
        case EndCause::replaced:
            return Ended{"Une autre connexion a été ouverte sur ce poste : votre session a pris fin."};
        case EndCause::takenOver:
            return Ended{"Votre session a été reprise sur un autre poste."};
        case EndCause::passwordChanged:
            return Ended{"Le mot de passe de votre compte a changé : reconnectez-vous avec le nouveau."};
        case EndCause::deactivated:
            return Ended{"Votre compte a été désactivé ou supprimé : votre session a pris fin."};
        case EndCause::idle:
            return Ended{"Votre session a pris fin après 12 h sans activité : reconnectez-vous."};
        case EndCause::lifetime:
            return Ended{"Votre session a atteint sa durée maximale de 7 jours : reconnectez-vous."};
        case EndCause::renewed:
            return Ended{"Votre session a été renouvelée après le changement de votre mot de passe.", true};
        case EndCause::removed:
            return Ended{"Ce poste a été retiré du serveur : votre session a pris fin."};
    }
    return Ended{kEndedGeneric};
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
    cancelRenewal(oldToken);
    std::string stamp;
    for (const auto& u : service_.getUsers())
        if (u.id == userId && u.isActive) stamp = couchAuthPasswordStamp(u.passwordHash);
    if (stamp.empty()) return {};
    {
        // The change's own end of the session, when the watch of the users
        // has not run yet: it is the renewal's.
        std::lock_guard lock(mutex_);
        const std::string old = tokenDigestOf(oldToken);
        if (sessions_.contains(old)) noteEndedLocked(old, EndCause::renewed);
        else if (const auto it = ended_.find(old); it != ended_.end()) it->second = EndCause::renewed;
    }
    return openSessionFor(machine, userId, stamp, Clock::instance().nowMicrosecondsUtc());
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
    checkSessionsAgainstUsers();
    const std::string digest = tokenDigestOf(token);
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    std::string userId;
    bool over = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end() || it->second.machine != machine) return std::nullopt;
        // Over while the server runs, not only at its next start.
        const bool idle = nowUs - it->second.lastUsedUs > kSessionIdleUs;
        over = idle || nowUs - it->second.openedUs > kSessionLifetimeUs;
        if (over) noteEndedLocked(digest, idle ? EndCause::idle : EndCause::lifetime);
        else if (!userUse) return it->second.userId;
    }
    if (over) {
        try {
            couchAuthInTables(service_, [&](SqliteConnection& c) {
                c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {digest});
            });
        } catch (const std::exception& e) {
            log::warning(std::string("Serveur LAN: session terminée non effacée: ") + e.what());
        }
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end()) return std::nullopt;
        it->second.lastUsedUs = std::max(it->second.lastUsedUs, nowUs);
        userId = it->second.userId;
        // The last use reaches the table now and then, not at every request:
        // a restart then finds the session as idle as it is, give or take.
        if (it->second.lastUsedUs - it->second.storedUsedUs < kSessionUseWrittenUs) return userId;
        it->second.storedUsedUs = it->second.lastUsedUs;
    }
    try {
        couchAuthInTables(service_, [&](SqliteConnection& c) {
            c.execute("UPDATE \"_lan_sessions\" SET \"lastUsedAt\" = ? WHERE \"tokenDigest\" = ?", {nowUs, digest});
        });
    } catch (const std::exception& e) {
        log::warning(std::string("Serveur LAN: dernière utilisation de la session non enregistrée: ") + e.what());
    }
    return userId;
}

bool LanCredentialCheck::confirmSession(const std::string& machine, std::string_view token) {
    const std::string digest = tokenDigestOf(token);
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end() || it->second.machine != machine) return false;
        if (!it->second.takenOver) return true;
        noteEndedLocked(digest, EndCause::takenOver);
    }
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {digest});
    });
    return false;
}

void LanCredentialCheck::endSession(const std::string& machine, std::string_view token) {
    const std::string digest = tokenDigestOf(token);
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(digest);
        if (it == sessions_.end() || it->second.machine != machine) return;
        sessions_.erase(it);
    }
    couchAuthInTables(service_, [&](SqliteConnection& c) {
        c.execute("DELETE FROM \"_lan_sessions\" WHERE \"tokenDigest\" = ?", {digest});
    });
}

std::size_t LanCredentialCheck::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace tavrin
