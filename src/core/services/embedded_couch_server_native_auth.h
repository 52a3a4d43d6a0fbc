#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>
#include <map>
#include <string>
#include <string_view>

#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// What a request's credential may do on the LAN server.
// - machine: the account a machine connects with. Either the machine's own
//   credential ("tavrin-local" and a random password made at every start,
//   from a loopback peer only: the server machine's own repository talks to
//   its server with it), or an active administrator account (the one an
//   administrator saves on a client machine when connecting it). Machine
//   accounts use the whole document API.
// - account: any other active account whose password passes the login's
//   check: it reaches the server information and the keyed operations,
//   which check its own rights.
// - refused: anything else.
// - slowed: no verdict: the peer's address gave too many wrong passwords and
//   waits (answered 503 with Retry-After, whatever the credential), so that
//   a guess during the wait learns nothing, the right password included.
enum class LanAccess { refused, account, machine, slowed };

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
        return access == LanAccess::account || access == LanAccess::machine;
    }
    // How long the address still waits before its credentials are checked
    // again, in whole seconds rounded up (0 when it does not wait).
    std::int64_t waitSecondsOf(std::string_view peerAddress) const;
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

private:
    enum class Use { peek, check, prepare };
    std::optional<LanAccess> verdictOf(std::string_view header, std::string_view peerAddress, Use use);
    LanAccess checkAccount(const std::string& user, const std::string& password);
    std::string digestOf(std::string_view header) const;
    void forget();
    void noteFailureLocked(const std::string& user, std::string_view peerAddress, std::int64_t nowUs);

    IsarDatabaseService& service_;
    mutable std::mutex mutex_;
    std::string localPassword_;
    std::string digestKey_;
    std::map<std::string, LanAccess, std::less<>> accepted_;
    // Moves at every change of the users collection; a check that began
    // before a change does not store its outcome.
    std::uint64_t generation_ = 0;
    Subscription usersWatch_;
    std::counting_semaphore<2> checks_{2};
    // Failed password checks per peer address: from the fifth on, the
    // address gets no verdict for a while (1 s, doubling, at most a minute),
    // whatever it sends, remembered credentials included; the right password
    // once the wait is over clears the count. An address, never an account:
    // the right password from another device still passes at once. Timed on
    // the device clock (microseconds), which tests drive.
    struct Failures {
        std::uint32_t count = 0;
        std::int64_t untilUs = 0;
    };
    bool waitingLocked(std::string_view peerAddress, std::int64_t nowUs) const;
    std::map<std::string, Failures, std::less<>> failures_;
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
