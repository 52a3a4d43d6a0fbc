#include "features/clients/services/client_directory_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/json.h"

namespace tavrin::clients {

namespace {

void cdloSupprimer(IsarDatabaseService& db, const std::string& id) {
    db.runInWriteTransaction([&] {
        db.deleteClientModel(id);
        db.deleteContact(id);
    });
}

}  // namespace

void registerClientDirectoryLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpSupprimerClientAnnuaire, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The server checks the right itself: a client machine's controls are not a guard.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || acteur->hasFeaturePermission("crm_clients", "supprimer")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "clientId");
        cdloSupprimer(db, id);
        return Json{{"clientId", id}};
    });
}

void supprimerClientEtFiche(IsarDatabaseService& db, const std::string& clientId) {
    if (db.hasDatabase()) return cdloSupprimer(db, clientId);
    db.repository().runOperation(kOpSupprimerClientAnnuaire, lanOperationKey(kOpSupprimerClientAnnuaire),
                                 Json{{"clientId", clientId}});
}

}  // namespace tavrin::clients
