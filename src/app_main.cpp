#include "app_main.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/screens/initialization_page.h"

namespace tavrin {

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
    installLanClient();
    auto* page = new InitializationPage(parent);
    page->setObjectName(QStringLiteral("rootView"));
    return page;
}

}  // namespace tavrin
