#pragma once

// A server machine with its LAN server on loopback and a client machine
// over the real data repository, for the CRM's LAN tests.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/crm/services/crm_lan_operations.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin::testing::crm_lan {

struct CrmServeur {
    CrmServeur() {
        crm::registerCrmLanOperations(LanOperationRegistry::instance());
        db.initialize(true, false);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        if (!server->start(false)) throw std::runtime_error("serveur LAN non démarré");
    }
    ~CrmServeur() {
        server.reset();
        db.switchToClientMode();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = dir.path(),
                            .preferences = &prefs,
                            .repository = &repo,
                            .changeLog = &changeLog,
                            .relaxedDurabilityForTests = true}};
    std::unique_ptr<EmbeddedCouchServer> server;
};

struct CrmPosteClient {
    // Signs in with the server machine's own credential, or with the given
    // account's login and password.
    explicit CrmPosteClient(CrmServeur& s, std::optional<std::pair<std::string, std::string>> login = std::nullopt)
        : core({.connection = &connection,
                .readTimeout = std::chrono::milliseconds(3000),
                .writeTimeout = std::chrono::milliseconds(5000),
                .database = &db}),
          repository(core, channels) {
        const auto credential = login ? *login : s.server->localCredential();
        connected = connection.connect(s.url(), credential.first, credential.second);
        db.initializeClientMode();
    }
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
    IsarDatabaseService db{{.directory = dir.path(), .preferences = &prefs, .repository = &repository}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
};

}  // namespace tavrin::testing::crm_lan
