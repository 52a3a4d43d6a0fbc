#pragma once

// The machines of a site in a test: its server machine, and one client
// machine connected to the site's real LAN server on loopback: no database of its own; the data repository over the LAN client
// core and the local database service in client mode forwarding to it. A
// test adds the services it drives by deriving from one of the two shapes
// below (`using LanClientMachine::LanClientMachine;`); they are built over a
// database already in client mode.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "off_gui_thread.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/parametres/services/parametres_lan_operation.h"
#include "core/services/sync_change_log_service.h"
#include "platform/json.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin::testing {

// The server machine: a real database file whose local repository records,
// and its LAN server on 127.0.0.1 at a free port; throws when the server
// does not start. The operations its tests call are registered by them.
struct LanSiteServer {
    LanSiteServer() { start(); }
    ~LanSiteServer() { stop(); }
    LanSiteServer(const LanSiteServer&) = delete;
    LanSiteServer& operator=(const LanSiteServer&) = delete;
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

    // The server machine's application stopped, then started again on its
    // data folder: the LAN server and the database close; the database
    // opens again and the LAN server listens on the same port.
    void stopMachine() {
        port_ = server->port();
        stop();
    }
    void startMachineAgain() {
        db.initialize(true, false);
        started_ = true;
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port_});
        if (!server->start(false)) throw std::runtime_error("serveur LAN non redémarré");
    }

protected:
    // A machine whose own services are members built over the database
    // before it starts: its constructor calls start() once they exist, and
    // its destructor stop() before they go.
    struct StartLater {};
    explicit LanSiteServer(StartLater) {}
    // Starts the database, lets seed write the machine's records, then the
    // LAN server.
    void start(const std::function<void()>& seed = {}) {
        db.initialize(true, false);
        started_ = true;
        // Every client machine's settings screens save through it, as the application registers it.
        parametres::registerParametresLanOperations(LanOperationRegistry::instance());
        if (seed) seed();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        if (!server->start(false)) throw std::runtime_error("serveur LAN non démarré");
    }
    // Ends the LAN server, then the database; once.
    void stop() {
        server.reset();
        if (started_) db.switchToClientMode();
        started_ = false;
    }

private:
    bool started_ = false;
    int port_ = 0;
};

// Connects a client machine as the application does: the server machine's
// loopback credential (or a joined machine's own) as it is; an
// administrator's account joins the machine with it, as the join form does,
// and signs that user in at it, as the sign-in page does, so that the
// machine's operations run for that user. Blocks: call it off the GUI thread.
inline bool lanTillConnect(DadudService& connection, const std::string& url,
                           const std::pair<std::string, std::string>& credential) {
    if (credential.first == LanCredentialCheck::kLocalUser || DadudService::isMachineCredential(credential.first))
        return connection.connect(url, credential.first, credential.second);
    const LanEndpoint admin{url, credential.first, credential.second};
    const auto ask = [&](const LanEndpoint& e, const std::string& path, const Json& body) {
        const LanResponse r = lanRequest(e, "POST", path, body.dump(), std::chrono::milliseconds(10000));
        const Json a = Json::parse(r.body, nullptr, /*allow_exceptions=*/false);
        return r.status == 200 && a.is_object() ? a : Json();
    };
    const Json joined = ask(admin, "/tavrin_erp/_machines", Json{{"name", "poste de test"}});
    if (!joined.is_object()) return connection.connect(url, credential.first, credential.second);
    const std::string user = joined.value("user", "");
    const std::string secret = joined.value("secret", "");
    if (!connection.connect(url, user, secret)) return false;
    const Json session = ask(LanEndpoint{url, user, secret}, "/tavrin_erp/_session",
                             Json{{"username", credential.first}, {"password", credential.second}});
    if (session.is_object()) connection.setSession(session.value("token", ""));
    return true;
}

// The machine's preferences and connection, connected in construction
// (connected says whether the server took the credential).
struct LanClientConnection {
    LanClientConnection(const std::string& url, const std::pair<std::string, std::string>& credential,
                        const std::filesystem::path& folder)
        : prefs(folder / "preferences.json") {
        // A machine may join while the test's screens are shown: off their thread.
        connected = offGuiThread([&] { return lanTillConnect(connection, url, credential); });
    }
    Preferences prefs;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
};

// The repository a machine's database forwards to: the real one over the
// core and its channels, or a test's stand-in built over the core alone.
template <typename Repository>
Repository lanClientRepository(DataRepositoryCore& core, DataRepositoryChannels& channels) {
    if constexpr (std::is_constructible_v<Repository, DataRepositoryCore&, DataRepositoryChannels&>)
        return Repository(core, channels);
    else
        return Repository(core);
}

// Its preferences in a folder the test names; its core reads no local database.
template <typename Repository = DataRepository>
struct LanClientMachine : LanClientConnection {
    LanClientMachine(const std::string& url, const std::pair<std::string, std::string>& credential,
                     const std::filesystem::path& folder)
        : LanClientConnection(url, credential, folder) {
        db.initializeClientMode();
    }
    DataRepositoryCore core{{.connection = &connection}};
    DataRepositoryChannels channels;
    Repository repository = lanClientRepository<Repository>(core, channels);
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.preferences = &prefs, .repository = &repository, .changeLog = &changeLog}};
};

// Its preferences and database folder in a folder of its own, removed with
// it; its core knows its database. coreOptions: the core's time-outs (its
// connection and database are the machine's).
template <typename Repository = DataRepository>
struct LanClientMachineInTempDir {
    LanClientMachineInTempDir(const std::string& url, const std::pair<std::string, std::string>& credential,
                              DataRepositoryCore::Options coreOptions = {})
        : core(machineCoreOptions(coreOptions)), repository(lanClientRepository<Repository>(core, channels)) {
        // A machine may join while the test's screens are shown: off their thread.
        connected = offGuiThread([&] { return lanTillConnect(connection, url, credential); });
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
    Repository repository;

private:
    DataRepositoryCore::Options machineCoreOptions(DataRepositoryCore::Options options) {
        options.connection = &connection;
        options.database = &db;
        return options;
    }
};

// The shorter time-outs of the tests whose lost or refused answers must end quickly.
inline DataRepositoryCore::Options lanClientShortTimeouts() {
    return {.readTimeout = std::chrono::milliseconds(3000), .writeTimeout = std::chrono::milliseconds(5000)};
}

}  // namespace tavrin::testing
