#include "features/pointage/services/pointage_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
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
        // A client machine sends kLot records at most: more is no lot of ours.
        const auto it = args.find("pointages");
        if (it == args.end() || !it->is_array()) throw LanOperationRefused("Lot de pointages illisible");
        if (it->size() > PointageImportOperation::kLot) throw LanOperationRefused("Lot de pointages trop grand");
        std::vector<Pointage> lot;
        try {
            for (const auto& j : *it) lot.push_back(Pointage::fromJson(j));
        } catch (const std::exception&) {
            throw LanOperationRefused("Lot de pointages illisible");
        }
        const auto r = PointageImportOperation::ecrireLotServeur(db, lot);
        return Json{{"importes", r.importes}, {"erreurs", r.erreurs}};
    });
    // Each record is a stored member's: a new one gets an id drawn here, one
    // of a member's day already stored is merged into it.
    registry.actsOn(kOpImporterPointagesLot, {.collection = "personnels", .idArgument = "pointages[].personnelId",
                                              .missing = "Cet employé a été supprimé entre-temps"});
}

}  // namespace tavrin::pointage
