#include "features/pointage/services/pointage_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "features/pointage/services/pointage_import_operation.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::pointage {

void registerPointageLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpImporterPointagesLot, LanOperationRight::feature("pointage", "importer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto actor = users::acteurDeLOperation(db, caller);
        if (!PointageImportOperation::peutImporter(actor))
            throw LanOperationRefused(PointageImportOperation::kPermissionRefusee);
        std::vector<Pointage> lot;
        for (const auto& j : args.at("pointages")) lot.push_back(Pointage::fromJson(j));
        const auto r = PointageImportOperation::ecrireLotServeur(db, lot);
        return Json{{"importes", r.importes}, {"erreurs", r.erreurs}};
    });
}

}  // namespace tavrin::pointage
