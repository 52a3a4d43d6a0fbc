#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/repository/lan_auto_reconnect_service.h"
#include "core/repository/posted_value_notifier.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

namespace tavrin {

// One server heard on the LAN. Two are the same server exactly when their
// machine identifiers are equal, whatever address or name they announce.
struct LanServerInfo {
    static constexpr int kDefaultPort = 8080;
    static constexpr const char* kDefaultName = "Serveur TavrinERP";

    std::string ip;
    int port = kDefaultPort;
    std::string name = kDefaultName;
    std::string machineId;
    DateTime lastSeen;

    // "http://" + ip + ":" + port.
    std::string url() const;
    // name + ":" + port.
    std::string displayUrl() const;

    friend bool operator==(const LanServerInfo& a, const LanServerInfo& b) { return a.machineId == b.machineId; }
};

// The servers heard, as published: every change gives a new version, so a
// listener is told even when only a known server's details changed.
struct LanServerList {
    std::uint64_t version = 0;
    std::vector<LanServerInfo> servers;
    friend bool operator==(const LanServerList&, const LanServerList&) = default;
};

// Where the beacon goes, and where the listener binds.
struct LanDiscoveryOptions {
    std::string broadcastAddress = "255.255.255.255";
    int port = 45678;
    // Every interface by default.
    std::string listenAddress = "0.0.0.0";
};

// Both ends of the LAN discovery: the server machine announces itself with a
// UDP datagram every 2 s; client machines listen and keep the servers heard
// in the last 8 s, in the order first heard.
//
// Thread-safe. The listener receives on a worker thread of its own; the
// periods (beacon, expiry sweep, search time-out) run on the application
// clock, so tests drive them. List listeners are called on the main thread.
class LanDiscoveryService {
public:
    static constexpr const char* kBeaconType = "tavrin_erp_server";
    static constexpr std::chrono::seconds kBroadcastPeriod{2};
    static constexpr std::chrono::seconds kSweepPeriod{3};
    static constexpr std::chrono::seconds kServerExpiry{8};
    static constexpr std::chrono::seconds kSearchTimeout{12};

    using Options = LanDiscoveryOptions;

    explicit LanDiscoveryService(Options options = {});
    ~LanDiscoveryService();
    LanDiscoveryService(const LanDiscoveryService&) = delete;
    LanDiscoveryService& operator=(const LanDiscoveryService&) = delete;

    // The process's one discovery, with the default address and port.
    static LanDiscoveryService& instance();

    // --- beacon -----------------------------------------------------------------
    // Starts (or restarts) the beacon: one datagram at once, then one every
    // 2 s. A socket failure leaves the server without a beacon, silently.
    // port: the one the server listens on, announced with its address.
    void startBroadcast(const std::string& ip, const std::string& machineId, const std::string& hostName,
                        int port = LanServerInfo::kDefaultPort);
    void stopBroadcast();
    bool isBroadcasting() const;
    // The datagram of a server: one JSON object, members in a fixed order.
    static std::string encodeBeacon(const std::string& ip, int port, const std::string& name,
                                    const std::string& machineId);

    // --- listener ---------------------------------------------------------------
    // Starts (or restarts) the listener with an empty list. A bind failure
    // leaves it deaf, silently.
    void startListening();
    // Stops the listener and publishes an empty list.
    void stopListening();
    bool isListening() const;
    // Listens until the server of this identifier is heard, at most 12 s on
    // the application clock, then stops the listener. Blocks: call it off the
    // main thread.
    std::optional<LanServerInfo> findServerByMachineId(const std::string& machineId,
                                                       Duration timeout = kSearchTimeout);
    // The LAN lookup of the start-up reconnection, through this discovery.
    LanAutoReconnectService::Finder finder();

    // The servers heard recently, in the order first heard.
    std::vector<LanServerInfo> servers() const;
    PostedValueNotifier<LanServerList>& serversNotifier() { return serversNotifier_; }

    // One received datagram: a foreign, malformed or mistyped one is dropped.
    void handleDatagram(std::string_view bytes, const std::string& senderAddress);
    // Forgets the servers last heard 8 s ago or more.
    void removeExpiredServers();

    // Datagrams the listener received since it started (dropped ones too);
    // waits at most timeout for the count to reach n.
    bool waitForDatagrams(std::uint64_t n, std::chrono::milliseconds timeout) const;

private:
    LanServerList listLocked();
    void publish(LanServerList list);
    void accept(std::string_view bytes, const std::string& senderAddress, std::optional<std::uint64_t> generation);
    void stopListeningLocked(std::unique_lock<std::mutex>& lock);
    void receiveLoop(int socket, int wakeFd, std::uint64_t generation);

    Options options_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Beacon.
    struct Socket;
    std::shared_ptr<Socket> broadcastSocket_;
    Subscription broadcastTimer_;
    // Listener.
    int listenSocket_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::thread receiver_;
    std::uint64_t generation_ = 0;
    std::uint64_t datagrams_ = 0;
    Subscription sweepTimer_;
    std::vector<LanServerInfo> servers_;
    std::uint64_t version_ = 0;
    std::mutex publishMutex_;
    std::uint64_t publishedVersion_ = 0;
    PostedValueNotifier<LanServerList> serversNotifier_;
};

}  // namespace tavrin

template <>
struct std::hash<tavrin::LanServerInfo> {
    std::size_t operator()(const tavrin::LanServerInfo& s) const noexcept {
        return std::hash<std::string>{}(s.machineId);
    }
};
