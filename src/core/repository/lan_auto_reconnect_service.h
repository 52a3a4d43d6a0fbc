#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/repository/posted_value_notifier.h"

namespace tavrin {

class DadudService;

// awaitingConfirmation: the paired server announces itself at another
// address; nothing is sent there before someone agrees (confirmMove).
enum class AutoReconnectState { idle, connectingKnownUrl, scanningLan, reconnecting, connected, failed,
                                awaitingConfirmation };

// A server heard on the LAN: where it answers now.
struct LanFoundServer {
    std::string ip;
    int port = 0;
    std::string machineId;
};

// The paired server (its machine identifier and the address it was paired
// at) heard at another address.
struct LanMovedServer {
    std::string machineId;
    std::string pairedUrl;
    std::string newUrl;
};

// The start-up connection of a client machine: the saved URL first, else the
// last chosen server looked up on the LAN by its machine identifier (it may
// have moved to a new address since). Any device can announce that
// identifier: the saved credentials go to a new address only once the user
// agreed (confirmMove); until then the machine stays unconnected.
class LanAutoReconnectService {
public:
    // Looks for the server with this machine identifier, waiting at most timeout.
    using Finder = std::function<std::optional<LanFoundServer>(const std::string& machineId,
                                                               std::chrono::milliseconds timeout)>;

    static constexpr std::chrono::milliseconds kScanTimeout{12000};

    // Null connection: the process-wide one. Without a finder nothing is found on the LAN.
    explicit LanAutoReconnectService(DadudService* connection = nullptr, Finder finder = {});
    static LanAutoReconnectService& instance();
    // The LAN lookup; the discovery service installs its own.
    void setFinder(Finder finder) { finder_ = std::move(finder); }

    bool connectOnStartup();
    // The move connectOnStartup is waiting on, if any.
    std::optional<LanMovedServer> pendingMove() const;
    // Connects to the new address with the saved credentials, saves it as
    // the paired one; false when nothing waits or the connection fails.
    bool confirmMove();
    PostedValueNotifier<AutoReconnectState>& stateNotifier() { return state_; }

private:
    DadudService& connection() const;

    DadudService* connection_;
    Finder finder_;
    mutable std::mutex mutex_;
    std::optional<LanMovedServer> pending_;
    PostedValueNotifier<AutoReconnectState> state_{AutoReconnectState::idle};
};

}  // namespace tavrin
