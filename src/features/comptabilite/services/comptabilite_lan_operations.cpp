// The server machine's side of the accounting operations asked by client
// machines, on the server's database for the asking account.
#include "features/comptabilite/services/comptabilite_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::comptabilite {

void registerComptabiliteLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpEnregistrerEcriture, [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                            const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!caller.machine && (!acteur || !acteur->hasAccessToModule("comptabilite")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        ComptabiliteService compta(db);
        try {
            return Json{{"ecriture", compta.enregistrerEcriture(Ecriture::fromJson(args.at("ecriture"))).toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
}

}  // namespace tavrin::comptabilite
