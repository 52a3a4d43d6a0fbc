#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/repository/posted_value_notifier.h"

namespace tavrin {

class DadudService;

enum class AutoReconnectState { idle, connectingKnownUrl, scanningLan, reconnecting, connected, failed };

// A server heard on the LAN: where it answers now.
struct LanFoundServer {
    std::string ip;
    int port = 0;
    std::string machineId;
};

// The start-up connection of a client machine: the saved URL first, else the
// last chosen server looked up on the LAN by its machine identifier (it may
// have moved to a new address since).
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
    PostedValueNotifier<AutoReconnectState>& stateNotifier() { return state_; }

private:
    DadudService& connection() const;

    DadudService* connection_;
    Finder finder_;
    PostedValueNotifier<AutoReconnectState> state_{AutoReconnectState::idle};
};

}  // namespace tavrin
