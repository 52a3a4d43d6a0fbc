#pragma once

// The server machine of the client screens' tests, a real file behind the
// real LAN server on loopback (with the lossy proxy in front), and machines
// that work on it: the server machine itself or a client machine.

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <stdexcept>
#include <string>

#include "off_gui_thread.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/image_sync_service.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/users/services/user_service.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "gateway_stand_in.h"
#include "lan_lossy_proxy.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"
#include "temp_dir.h"

namespace tavrin::testing::client_screens {

struct ClientsServeur : LanSiteServer {
    ClientsServeur() {
        // The keyed operation a client machine's edit forms save through, as the application registers it.
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        // And the deposit on a client's account, which a client machine sends as one operation.
        tresorerie::registerDepotCompteClientLanOperation(LanOperationRegistry::instance());
        // And the directory's own: creations, messages, groups.
        clients::registerClientDirectoryLanOperations(LanOperationRegistry::instance());
        proxy = std::make_unique<LanLossyProxy>(server->port());
    }
    std::unique_ptr<LanLossyProxy> proxy;
};

// One machine: the server's own database when `serveur` is given (the
// server machine), else a client-mode database of its own that forwards to
// its repository. Connected to `url`, with its own users, settings, gateway
// client and refresh counter.
struct ClientsPoste {
    ClientsPoste(ClientsServeur& s, bool machineServeur, const std::string& url)
        : core({.connection = &connection,
                .readTimeout = std::chrono::milliseconds(3000),
                .writeTimeout = std::chrono::milliseconds(3000),
                .database = machineServeur ? &s.db : &ownDb}),
          repository(core, channels),
          db(machineServeur ? s.db : ownDb) {
        const auto credential = s.server->localCredential();
        // A machine may join while the test's screens are shown: off their thread.
        connected = offGuiThread([&] { return connection.connect(url, credential.first, credential.second); });
        if (!machineServeur) ownDb.initializeClientMode();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = &db});
        parametres = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = &db, .connection = &connection});
        messaging = std::make_unique<MessagingService>(MessagingService::Options{.baseUrl = gateway.url(), .database = &db});
        images = std::make_unique<ImageSyncService>(
            ImageSyncService::Options{.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path()});
    }
    ~ClientsPoste() {
        clients::ClientFormScreen::waitForGreetings();
        ventes::LatestLoad::waitForTests();
        if (&db == &ownDb) ownDb.switchToClientMode();
    }
    clients::ClientScreensServices services() {
        return {.repository = &repository,
                .database = &db,
                .users = users.get(),
                .parametres = parametres.get(),
                .messaging = messaging.get(),
                .images = images.get(),
                .refreshCounter = &refresh};
    }
    void loginAdmin() { users->setCurrentUser(users::User{.id = "u1", .firstName = "Awa", .lastName = "Diop", .isAdmin = true}); }

    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
    IsarDatabaseService ownDb{{.directory = dir.path(), .preferences = &prefs, .repository = &repository}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
    IsarDatabaseService& db;
    GatewayStandIn gateway;
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<parametres::ParametresService> parametres;
    std::unique_ptr<MessagingService> messaging;
    std::unique_ptr<ImageSyncService> images;
};

// Money handed in on a client's account by the signed-in administrator
// (ClientsPoste::loginAdmin), as the deposit dialog records it: the credit
// movement, its settlement and entry, and the cash-in, in one transaction.
inline clients::MouvementCompteClient deposerSurLeCompte(IsarDatabaseService& db, const std::string& clientId,
                                                         double montant) {
    return tresorerie::enregistrerDepotCompteClient(
        db, {.mouvement = clients::MouvementCompteClient::nouveau({.clientId = clientId,
                                                                   .type = clients::TypeMouvementCompte::credit,
                                                                   .montant = montant,
                                                                   .origine = clients::OrigineM::depot,
                                                                   .createdBy = "u1",
                                                                   .createdByName = "Awa Diop"})});
}

inline void clientScreensAttendre() {
    for (int i = 0; i < 5; ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
}

}  // namespace tavrin::testing::client_screens
