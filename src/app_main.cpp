#include "app_main.h"

#include <mutex>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/screens/initialization_page.h"
#include "core/screens/module_screen_registry.h"
#include "features/audit/screens/audit_screens_registration.h"
#include "features/facturation/screens/facturation_screens_registration.h"
#include "features/journaux_caisse/screens/journaux_caisse_screen.h"
#include "features/parametres/screens/parametres_screen_registration.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/screens/users_screens_registration.h"
#include "features/ventes/services/document_settings.h"

namespace tavrin {

namespace {

// Every module's screens, once per process, before the shells list them.
void registerModuleScreens() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = ModuleScreenRegistry::instance();
        users::registerUsersScreens(registry);
        audit::registerAuditScreens(registry);
        parametres::registerParametresScreens(registry);
        journaux_caisse::registerJournauxCaisseScreens(registry);
        facturation::registerFacturationScreens(registry);
    });
}

// The printed documents read the general settings as last loaded.
void installDocumentSettings() {
    ventes::setDocumentSettingsSource([] { return parametres::ParametresService::instance().parametresGeneraux(); });
}

}  // namespace

void installLanClient() {
    // On a client machine the local database service holds no database and
    // forwards every operation to the repository.
    IsarDatabaseService::installDataRepository(&DataRepository::instance());
    // A connection to another machine's server makes this machine a client;
    // the server machine's connection to its own server does not.
    IsarDatabaseService::instance().setLanClientProbe([] {
        DadudService& connection = DadudService::instance();
        if (!connection.isInitialized()) return false;
        return connection.baseUrl() != std::optional<std::string>{DadudService::kLocalServerUrl};
    });
}

QWidget* createRootView(QWidget* parent) {
    registerModuleScreens();
    installLanClient();
    installDocumentSettings();
    auto* page = new InitializationPage(parent);
    page->setObjectName(QStringLiteral("rootView"));
    return page;
}

}  // namespace tavrin
