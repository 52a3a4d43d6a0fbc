#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/subscription.h"
#include "platform/value_notifier.h"

namespace tavrin {
class AuditService;
class DadudService;
class Dispatcher;
class Preferences;
}  // namespace tavrin

namespace tavrin::users {

// Where the leases of a site live: the site's MongoDB database when one is
// reachable, else the LAN server. Every call blocks; a call that cannot
// reach its store throws, and the lock service decides what that means
// (as a rule: fail open).
class SessionLeaseBackend {
public:
    enum class WriteOutcome { taken, refused, unreachable };

    virtual ~SessionLeaseBackend() = default;
    // "mongodb" or "couchdb", as the journal names the mode.
    virtual const char* mode() const = 0;
    // Takes the user's lease for this device, whoever held it.
    virtual WriteOutcome write(const std::string& userId, const std::string& deviceId, const DateTime& lockedAt,
                               const DateTime& expiresAt) = 0;
    // Whether another device holds the user's lease, by the store's own rule.
    virtual bool heldByAnother(const std::string& userId, const std::string& deviceId, const DateTime& nowUtc) = 0;
    // Removes the user's lease when this device holds it; another device's stays.
    virtual void release(const std::string& userId, const std::string& deviceId) = 0;
};

// The lease document "user_session_lock:<user id>" of the LAN server,
// reached with the connection's credentials. Every request has a 5 s limit.
class LanSessionLeaseBackend : public SessionLeaseBackend {
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};
    explicit LanSessionLeaseBackend(DadudService& connection, std::chrono::milliseconds timeout = kTimeout)
        : connection_(connection), timeout_(timeout) {}
    const char* mode() const override { return "couchdb"; }
    WriteOutcome write(const std::string& userId, const std::string& deviceId, const DateTime& lockedAt,
                       const DateTime& expiresAt) override;
    bool heldByAnother(const std::string& userId, const std::string& deviceId, const DateTime& nowUtc) override;
    void release(const std::string& userId, const std::string& deviceId) override;

    static std::string documentPath(const std::string& userId);

private:
    DadudService& connection_;
    std::chrono::milliseconds timeout_;
};

// Keeps each account signed in on one device at a time: a sign-in takes
// the user's lease over, a heartbeat renews it every 240 s, and a device
// that finds another device's lease on two ticks in a row signs its user
// out (forcedLogout). It fails open on purpose: an unreachable store never
// blocks a sign-in; only a LAN server that refuses the write does.
class UserSessionLockService {
public:
    static constexpr const char* kDeviceIdPreference = "mongo_device_id";
    static constexpr std::chrono::seconds kLease{900};
    static constexpr std::chrono::seconds kHeartbeat{240};
    static constexpr int kEvictionTicks = 2;

    // The backend to use now, or none when there is none (no MongoDB
    // settings, no LAN connection).
    using BackendProvider = std::function<std::shared_ptr<SessionLeaseBackend>()>;
    // Runs blocking work away from the main thread.
    using WorkerRunner = std::function<void(std::function<void()>)>;

    struct Options {
        Preferences* preferences = nullptr;  // null: the platform's
        BackendProvider backend{};           // null: MongoDB when available, else the LAN connection's
        AuditService* audit = nullptr;       // null: the process-wide one
        WorkerRunner worker{};               // null: a detached thread per tick
        Dispatcher* mainDispatcher = nullptr;  // null: Dispatcher::main()
        // The LAN connection whose session each tick checks (an ended one
        // signs the user out at that tick); null: the process-wide one.
        DadudService* connection = nullptr;
    };

    static UserSessionLockService& instance();
    explicit UserSessionLockService(Options options);
    ~UserSessionLockService();
    UserSessionLockService(const UserSessionLockService&) = delete;
    UserSessionLockService& operator=(const UserSessionLockService&) = delete;

    // Blocking. False only when the LAN server refused the lease.
    bool tryLock(const std::string& userId);
    // Starts (or restarts) the heartbeat; the first tick comes 240 s later.
    void startHeartbeat(const std::string& userId);
    // Blocking. Stops the heartbeat and removes this device's lease; never fails.
    void unlock(const std::string& userId);
    // The same in two halves, for a sign-out that must not hold the window:
    // the heartbeat stops now, and the lease's removal (a round trip) is
    // returned to run on a worker.
    std::function<void()> beginUnlock(const std::string& userId);

    // Holds a user id when that user must be signed out on this device.
    ValueNotifier<std::optional<std::string>>& forcedLogout() { return forcedLogout_; }

    bool heartbeatRunning() const { return heartbeat_.active(); }
    int evictionStreak() const { return streak_; }

private:
    struct TickState;
    std::string deviceId();
    std::shared_ptr<SessionLeaseBackend> backend() const;
    void journal(const char* actionKey, const std::string& userId, const std::string& deviceId, const char* mode);
    void tick(const std::string& userId, const std::string& deviceId);
    void onTickResult(const std::string& userId, bool evicted, std::uint64_t generation);
    void stopHeartbeat();
    Preferences& preferences() const;
    AuditService& audit() const;
    Dispatcher& mainDispatcher() const;
    DadudService& connection() const;

    Options options_;
    std::optional<std::string> deviceId_;
    Subscription heartbeat_;
    int streak_ = 0;
    // A tick's result belongs to the heartbeat that started it.
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> tickRunning_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ValueNotifier<std::optional<std::string>> forcedLogout_{std::nullopt};
};

}  // namespace tavrin::users
