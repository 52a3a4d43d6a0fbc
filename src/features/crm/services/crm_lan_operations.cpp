#include "features/crm/services/crm_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "features/crm/models/prospect.h"

namespace tavrin::crm {

void registerCrmLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpConvertProspectToClient, [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        const Prospect p = Prospect::fromJson(args.at("prospect"));
        db.convertProspectToClient(p);
        const auto client = db.getClientModelById(p.id);
        return Json{{"clientId", p.id}, {"code", client ? client->code : ""}};
    });
}

}  // namespace tavrin::crm
