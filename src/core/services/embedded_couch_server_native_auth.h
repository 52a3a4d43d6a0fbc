#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/repository/lan_session_causes.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// What a request's credential may do on the LAN server.
// - machine: the server machine's own credential ("tavrin-local" and a
//   random password made at every start, from a loopback peer only: the
//   server machine's own repository talks to its server with it), or an
//   active administrator account (a client machine of an earlier version
//   connects with one). Both use the whole document API; an administrator's
//   operations run for that administrator only.
// - joinedMachine: a client machine's own credential, given to it when an
//   administrator joined it ("poste-<id>" and its secret): it reads and
//   follows the document API without any secret, asks the server to sign a
//   user in, and runs an operation only for the user signed in at it.
// - account: any other active account whose password passes the login's
//   check: it reaches the server information and the keyed operations,
//   which check its own rights.
// - refused: anything else.
// - slowed: no verdict: the peer's address, or the account the credential
//   names, gave too many wrong passwords and waits (answered 503 with
//   Retry-After, whatever the credential), so that a guess during the wait
//   learns nothing, the right password included.
//   A joined machine's secret is never slowed: it is drawn at random, too
//   long to guess, so a cashier's mistyped passwords never stop its till.
enum class LanAccess { refused, account, machine, slowed, joinedMachine };

// A client machine an administrator joined to this server.
struct LanJoinedMachine {
    std::string id;
    std::string name;
    std::int64_t joinedAtUs = 0;
    // The version it runs, as it gave it at its join or its last sign-in;
    // empty for a machine of an earlier version, which gives none.
    std::string version;
};

// Who may use the LAN document API. Only "Authorization: Basic" carries
// credentials.
// A header that passed is remembered (as a keyed digest, never the text)
// until the users collection changes, so that a till polling every few
// seconds does not pay an Argon2 check each time; failures are not
// remembered beyond the request they were checked for. At most two
// password checks run at once, so that a burst of bad logins cannot take
// all the memory; the server runs them ahead of the request (prepare), off
// the workers that answer requests.
//
// Thread-safe: the server's handlers call it from their pool.
class LanCredentialCheck {
public:
    static constexpr const char* kLocalUser = "tavrin-local";
    // The user name of a joined machine's credential: this, then its id.
    static constexpr const char* kMachinePrefix = "poste-";
    // A sign-in session its user left unused for this long is over (the
    // till's own pings, polls and lease renewals are not its user's use).
    static constexpr std::int64_t kSessionIdleUs = 12LL * 3600 * 1'000'000;
    // However used, a session is over this long after it opened.
    static constexpr std::int64_t kSessionLifetimeUs = 7LL * 24 * 3600 * 1'000'000;

    explicit LanCredentialCheck(IsarDatabaseService& service);
    ~LanCredentialCheck();
    LanCredentialCheck(const LanCredentialCheck&) = delete;
    LanCredentialCheck& operator=(const LanCredentialCheck&) = delete;

    // A new loopback password and a new digest key, an empty cache, and the
    // watch of the users collection that empties it.
    void begin();
    // Drops the watch, the cache and the loopback password.
    void end();

    // The loopback credential's password of this start; empty while stopped.
    std::string localPassword() const;

    // What the value of an "Authorization" header lets the peer at that
    // address do.
    LanAccess check(std::string_view authorizationHeader, std::string_view peerAddress);
    // Whether it lets the peer in at all.
    bool accepts(std::string_view authorizationHeader, std::string_view peerAddress) {
        const LanAccess access = check(authorizationHeader, peerAddress);
        return access == LanAccess::account || access == LanAccess::machine || access == LanAccess::joinedMachine;
    }
    // How long the address (and the account the request names, when given)
    // still waits before its credentials are checked again, in whole seconds
    // rounded up (0 when neither waits).
    std::int64_t waitSecondsOf(std::string_view peerAddress, std::string_view account = {}) const;
    // The verdict when it needs no password hash (a remembered header, a
    // slowed address, a malformed header, a refusal prepared for this
    // request); nullopt when check() would hash. Consumes nothing.
    std::optional<LanAccess> known(std::string_view authorizationHeader, std::string_view peerAddress);
    // Runs the password check a request of that peer is about to need: an
    // acceptance is remembered as always, a refusal for the next check() of
    // that header from that address, so that the request itself never
    // hashes.
    void prepare(std::string_view authorizationHeader, std::string_view peerAddress);

    // How many password checks ran (cache misses that reached the hash);
    // lets tests see that the cache works and is dropped.
    std::int64_t passwordChecks() const { return passwordChecks_.load(); }

    static bool isLoopbackAddress(std::string_view address);

    // --- joined machines --------------------------------------------------------
    // Records a client machine and draws its secret, answered once: the
    // server keeps only its digest. user is the credential's user name.
    struct MachineCredential {
        LanJoinedMachine machine;
        std::string user;
        std::string secret;
    };
    // sameMachine: the id of a machine joined before that joins again (its
    // key store lost its secret): its record stays, its secret replaced.
    // An id not joined here (removed, or never) joins as a new machine.
    MachineCredential joinMachine(const std::string& name, const std::string& sameMachine = {},
                                  const std::string& version = {});
    // Keeps the version a joined machine gives at a sign-in (user: its
    // credential's user name); nothing for any other credential.
    void noteMachineVersion(std::string_view user, const std::string& version);
    // The version the machine of that credential last gave; empty for one
    // that gave none (an earlier version) and for any other credential.
    std::string machineVersion(std::string_view user) const;
    // Whether the user name is a joined machine's credential whose machine
    // is no longer recorded here (removed from this server).
    bool isRemovedMachine(std::string_view user) const;
    // Forgets the machine and ends its sessions: its credential is refused
    // from the next request on. False when it was not joined.
    bool removeMachine(const std::string& id);
    // Runs after each removal, outside the check's lock: the server answers
    // the change polls held for that machine at once, so that it hears of
    // its removal as soon as it would hear of a price. Set before serving.
    void setOnMachineRemoved(std::function<void()> fn) { onMachineRemoved_ = std::move(fn); }
    std::vector<LanJoinedMachine> machines() const;

    // --- sign-in sessions ---------------------------------------------------------
    // A user signed in at a machine (machine: the credential's user name,
    // "tavrin-local" or "poste-<id>"). The password is checked as the login
    // does, wrong ones slowed per machine and per account aimed at, as wrong
    // credentials are per address and account; the session's token is
    // answered once and kept as a digest. A session ends after
    // kSessionIdleUs unused (its last use is kept in the table, so a restart
    // of the server does not revive it), when its user's password changes,
    // and when the user is deactivated or removed.
    struct SignIn {
        enum class Outcome { opened, refused, slowed } outcome = Outcome::refused;
        std::string token;
        std::string userId;
        std::int64_t waitSeconds = 0;
    };
    // openSession false: the password checked, no session kept (the server
    // machine's own screens, which name their user themselves).
    // A session opened at a machine ends the one that machine held (whoever
    // its user), and the one its user held at any other machine (taken
    // over): both are refused from their next request on, and their tills
    // hear it at once (their held change polls are answered).
    SignIn signIn(const std::string& machine, const std::string& username, const std::string& password,
                  bool openSession = true);
    // The id of the user a session of that machine is for; none for a token
    // unknown, ended, or another machine's. userUse: the request is its
    // user's doing (not the till's own ping, poll or lease renewal), so the
    // session's idle time starts again.
    std::optional<std::string> sessionUser(const std::string& machine, std::string_view token, bool userUse = true);
    // The user signed out at the machine.
    void endSession(const std::string& machine, std::string_view token);

    // Why a session ended, for the till that still sends its token: told in
    // French, so that it says so and offers the sign-in. renewed: ended by
    // its own user's password change made through it, which answered the
    // session that follows it (the till is not signed out). Kept across
    // restarts of the server; none for a token never seen.
    struct Ended {
        std::string reason;
        bool renewed = false;
    };
    std::optional<Ended> endedSession(std::string_view token) const;
    // Whether the token is a live session of some machine (a session sent
    // from another machine than its own has not ended).
    bool isLiveSession(std::string_view token) const;
    static constexpr const char* kEndedGeneric = kLanSessionEndedGeneric;
    // Runs after sessions ended, outside the check's lock, with the machines
    // that held them: the server answers their held change polls, so that
    // their next request hears why. Set before serving.
    void setOnSessionsEnded(std::function<void(const std::vector<std::string>&)> fn) {
        onSessionsEnded_ = std::move(fn);
    }

    // A user's own password change made at a machine: the change ends the
    // user's sessions like any change of password, and the machine's own is
    // followed by a new one, answered to it (beginRenewal before the change,
    // renewSession after it; cancelRenewal when the change failed).
    void beginRenewal(std::string_view token);
    void cancelRenewal(std::string_view token);
    // The token of the machine's new session for the user; empty when the
    // user is no longer active.
    std::string renewSession(const std::string& machine, std::string_view oldToken, const std::string& userId);

    // Requests for a password reset code, counted per place (a joined
    // machine, else a peer address) and per e-mail address asked for, like
    // wrong passwords: 0 when this one may go on (and is counted), else the
    // seconds still to wait.
    std::int64_t admitResetRequest(std::string_view place, const std::string& email);
    // How many sessions are open (tests see the sign-outs and the restarts).
    std::size_t sessionCount() const;

private:
    enum class Use { peek, check, prepare };
    std::optional<LanAccess> verdictOf(std::string_view header, std::string_view peerAddress, Use use);
    LanAccess checkAccount(const std::string& user, const std::string& password);
    std::string digestOf(std::string_view header) const;
    void forget();
    void noteFailureLocked(const std::string& user, std::string_view peerAddress, std::int64_t nowUs);
    std::string tokenDigestOf(std::string_view token) const;

    IsarDatabaseService& service_;
    mutable std::mutex mutex_;
    std::string localPassword_;
    std::string digestKey_;
    std::map<std::string, LanAccess, std::less<>> accepted_;
    // The headers that once passed from an address (by digest and address),
    // with the account they name, kept across changes of the users: the
    // account's wait after guesses made elsewhere does not hold up the
    // machine that has been using that credential (it is still checked);
    // the same credential from anywhere else waits. Bounded; dropped when
    // the server stops.
    std::map<std::string, std::string, std::less<>> proven_;
    std::function<void()> onMachineRemoved_;
    // Moves at every change of the users collection; a check that began
    // before a change does not store its outcome.
    std::uint64_t generation_ = 0;
    Subscription usersWatch_;
    Subscription groupsWatch_;
    std::counting_semaphore<2> checks_{2};
    // Failed password checks per peer address and per account aimed at:
    // from the fifth on, the address gets no verdict for a while (1 s,
    // doubling, at most a minute), whatever it sends, remembered credentials
    // included, and so does any request naming the account. A good
    // credential lifts only what its own account earned: the account's
    // count, and the address's when every failure counted there aimed at
    // that account (a mistype of one's own password). A good credential of
    // another account between guesses lifts neither. A count left a quarter
    // of an hour without a failure starts again. Timed on the device clock
    // (microseconds), which tests drive.
    struct Failures {
        std::uint32_t count = 0;
        std::int64_t untilUs = 0;
        std::int64_t lastUs = 0;  // the last failure counted
        // The account every failure counted aimed at, while there is one.
        std::string aimedAt;
        bool several = false;
    };
    using FailureMap = std::map<std::string, Failures, std::less<>>;
    static bool waitingIn(const FailureMap& failures, std::string_view key, std::int64_t nowUs);
    bool waitingLocked(std::string_view peerAddress, std::int64_t nowUs) const {
        return waitingIn(failures_, peerAddress, nowUs);
    }
    // Counts one more failure of the key; true when the key waits from now on.
    static bool noteFailureIn(FailureMap& failures, const std::string& key, const std::string& aimedAt,
                              std::int64_t nowUs, std::int64_t& waitSeconds);
    // Forgets the count of the account and of the place of a good
    // credential when that place's failures all aimed at the account (a
    // mistype of one's own password there); a good credential elsewhere
    // lifts nothing, so that another machine's good requests never reset a
    // guesser's count.
    static void liftAfterGood(FailureMap& byPlace, std::string_view place, FailureMap& byAccount,
                              std::string_view account);
    static std::int64_t waitSecondsIn(const FailureMap& failures, std::string_view key, std::int64_t nowUs);
    FailureMap failures_;
    // Wrong sign-in passwords per machine, kept apart from the addresses'.
    FailureMap signInFailures_;
    // Wrong passwords per account aimed at, whatever the road (a request's
    // credential or a till's sign-in).
    FailureMap accountFailures_;

    std::optional<LanAccess> joinedMachineVerdict(const std::string& user, const std::string& secret);
    void loadMachinesAndSessions();
    struct StoredMachine {
        LanJoinedMachine machine;
        std::string secretDigest;
    };
    std::map<std::string, StoredMachine, std::less<>> machines_;
    struct Session {
        std::string machine;
        std::string userId;
        std::int64_t openedUs = 0;
        std::int64_t lastUsedUs = 0;
        // The last use as written in the table (written again once it is
        // kSessionUseWrittenUs old, not at every request).
        std::int64_t storedUsedUs = 0;
        // The digest of the user's password hash when the session opened: a
        // changed password ends the session.
        std::string stamp;
        // The digest of the user's rights when the session opened.
        std::string rights;
        // Which of two sessions opened last.
        std::uint64_t order = 0;
    };
    static constexpr std::int64_t kSessionUseWrittenUs = 60'000'000;
    // By the token's digest.
    std::map<std::string, Session, std::less<>> sessions_;
    std::uint64_t lastOrder_ = 0;
    // What the sessions are checked against: the active accounts' password
    // and rights stamps, by user id, read again at each change of the users
    // or the groups.
    struct AccountStamps {
        std::string stamp;
        std::string rights;
    };
    std::map<std::string, AccountStamps, std::less<>> accounts_;
    bool accountsRead_ = false;
    // Set by every change of the users or groups: read again at the next use.
    bool sessionsToCheck_ = false;
    // A sign-in storing its user's password in a stronger form: the old
    // stamp, then the new one, by user id, while the write runs.
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> upgrades_;
    void readAccounts();
    // The one place a session's life is decided, over the table of causes:
    // what ends it, or changes it without ending it, as the accounts, the
    // machines and the other sessions stand now; none while it lives on.
    std::optional<LanSessionCause> fateLocked(const std::string& digest, const Session& session,
                                              std::int64_t nowUs) const;
    struct Settled {
        std::vector<std::pair<std::string, LanSessionCause>> ended;
        std::vector<std::pair<std::string, Session>> restamped;
        std::vector<std::string> machines;
    };
    // Caller holds mutex_. Applies fateLocked to every session (or to the
    // one digest given), ending or restamping them in memory.
    Settled settleLocked(std::int64_t nowUs, const std::string* only = nullptr);
    // Caller holds no lock: writes what settleLocked did to the tables and
    // tells the machines whose sessions ended.
    void commitSettled(const Settled& settled);
    // Caller holds mutex_. Forgets the session and keeps why it ended.
    void noteEndedLocked(const std::string& digest, LanSessionCause cause, Settled& settled);
    // Why the latest sessions ended, by token digest, oldest first out;
    // kept in the table of ended sessions across restarts.
    std::map<std::string, LanSessionCause, std::less<>> ended_;
    std::vector<std::string> endedOrder_;
    std::function<void(const std::vector<std::string>&)> onSessionsEnded_;
    // The sessions whose user's own password change is under way through them.
    std::vector<std::string> renewing_;
    // Writes a new session row and keeps it; caller holds no lock.
    std::string openSessionFor(const std::string& machine, const std::string& userId, std::int64_t nowUs);
    FailureMap resetRequests_;
    // Refusals prepared ahead of their requests, by header digest and
    // address: how many requests each still answers, and until when.
    struct Prepared {
        std::uint32_t count = 0;
        std::chrono::steady_clock::time_point until;
    };
    std::map<std::string, Prepared, std::less<>> prepared_;
    std::atomic<std::int64_t> passwordChecks_{0};
};

}  // namespace tavrin
