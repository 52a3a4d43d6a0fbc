/*
 * Brings a client machine back to its paired server and publishes each stage through state_.
 * connectOnStartup tries the saved connection, then searches the LAN by machine identifier; a
 * server found at the paired address is reconnected at once, while one at another address is
 * parked in pending_ until confirmMove. The mutex guards pending_ only and is not held while
 * connecting.
 */
#include "core/repository/lan_auto_reconnect_service.h"

#include "core/repository/dadud_service.h"

#include <utility>

namespace tavrin {

LanAutoReconnectService::LanAutoReconnectService(DadudService* connection, Finder finder)
    : connection_(connection), finder_(std::move(finder)) {}

LanAutoReconnectService& LanAutoReconnectService::instance() {
    // Built on first use, once even if several threads arrive together, with no finder until
    // setFinder is called.
    static LanAutoReconnectService service;
    return service;
}

DadudService& LanAutoReconnectService::connection() const {
    return connection_ ? *connection_ : DadudService::instance();
}

bool LanAutoReconnectService::connectOnStartup() {
    DadudService& lan = connection();
    state_.set(AutoReconnectState::connectingKnownUrl);
    if (lan.initialize()) {
        state_.set(AutoReconnectState::connected);
        return true;
    }
    const std::string machineId = lan.getLastServerMachineId().value_or("");
    // Without an identifier there is no way to recognise the server, so the scan is skipped.
    if (machineId.empty()) {
        state_.set(AutoReconnectState::failed);
        return false;
    }
    state_.set(AutoReconnectState::scanningLan);
    // With no finder installed this is nullopt and the attempt ends as failed.
    const std::optional<LanFoundServer> found = finder_ ? finder_(machineId, kScanTimeout) : std::nullopt;
    if (!found) {
        state_.set(AutoReconnectState::failed);
        return false;
    }
    const std::string url = "http://" + found->ip + ":" + std::to_string(found->port);
    const std::string paired = lan.savedUrl();
    // A plain text comparison: a change of port alone also counts as a move and waits for
    // confirmation.
    if (url != paired) {
        {
            // The move is stored before the state changes, so whoever reacts to
            // awaitingConfirmation finds it in pendingMove; the lock is released first, since that
            // call takes it too.
            std::lock_guard lock(mutex_);
            pending_ = LanMovedServer{found->machineId, paired, url};
        }
        state_.set(AutoReconnectState::awaitingConfirmation);
        return false;
    }
    state_.set(AutoReconnectState::reconnecting);
    const bool ok = lan.saveAndConnect(url, lan.savedUserName(), lan.savedPasswordForReconnect(), found->machineId);
    state_.set(ok ? AutoReconnectState::connected : AutoReconnectState::failed);
    return ok;
}

std::optional<LanMovedServer> LanAutoReconnectService::pendingMove() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

bool LanAutoReconnectService::confirmMove() {
    std::optional<LanMovedServer> move;
    {
        std::lock_guard lock(mutex_);
        // Taking and clearing the move under one lock lets only one caller act on it. A failed
        // connection does not put it back, so calling again returns false until connectOnStartup
        // records another move.
        move = std::exchange(pending_, std::nullopt);
    }
    if (!move) return false;
    DadudService& lan = connection();
    state_.set(AutoReconnectState::reconnecting);
    const bool ok = lan.saveAndConnect(move->newUrl, lan.savedUserName(), lan.savedPasswordForReconnect(),
                                       move->machineId);
    state_.set(ok ? AutoReconnectState::connected : AutoReconnectState::failed);
    return ok;
}

}  // namespace tavrin
