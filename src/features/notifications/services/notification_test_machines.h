#pragma once

// The site's LAN server on loopback at a free port over a real database
// file, and machines connected to it with connections of their own, for the
// tests of the services that read and write its documents themselves.

#include <memory>
#include <stdexcept>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"
#include "temp_dir.h"

namespace tavrin::testing::notif_lan {

using SiteServer = LanSiteServer;

// A machine's LAN connection: to the site server with its own credential, or
// to any URL (a stand-in) without one.
struct SiteConnection {
    explicit SiteConnection(SiteServer& s) {
        const auto credential = s.server->localCredential();
        if (!connection.connect(s.url(), credential.first, credential.second))
            throw std::runtime_error("connexion LAN refusée");
    }
    explicit SiteConnection(const std::string& url) {
        if (!connection.connect(url, "poste", "")) throw std::runtime_error("connexion LAN refusée");
    }
    SiteConnection() = default;

    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

// Emissions land here; a test drains them as the main loop would.
struct ManualMainLoop {
    ManualMainLoop() { Dispatcher::setMain(dispatcher); }
    ~ManualMainLoop() {
        dispatcher->drain();
        Dispatcher::setMain(nullptr);
    }
    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
};

}  // namespace tavrin::testing::notif_lan
