#include "features/crm/services/crm_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"
#include "features/crm/services/prospect_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::crm {

void registerCrmLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpConvertProspectToClient, LanOperationRight::anyOf({LanOperationRight::feature("crm_prospects", "convertir_client"), LanOperationRight::feature("crm_leads", "changer_statut")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                                 const Json& args) {
        // The asking account's rights, not only the client machine's own
        // check: a conversion comes from the prospects or the lead pipeline.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!crmUserHolds(acteur, crmRightConvertirClient()) && !crmUserHolds(acteur, crmRightLeadChangerStatut()))
            throw LanOperationRefused(kCrmPermissionRefusee);
        const Prospect p = Prospect::fromJson(args.at("prospect"));
        db.convertProspectToClient(p);
        const auto client = db.getClientModelById(p.id);
        return Json{{"clientId", p.id}, {"code", client ? client->code : ""}};
    });
}

}  // namespace tavrin::crm
