#include "features/crm/services/crm_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/crm/leads/services/lead_pipeline.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"
#include "features/crm/services/prospect_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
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
    registry.add(kOpChangerStatutLead, LanOperationRight::feature(kModuleCrmLeads, "changer_statut"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!crmUserHolds(acteur, crmLeadRight("changer_statut"))) throw LanOperationRefused(kCrmPermissionRefusee);
        const auto statut = enumFromName<LeadStatus>(json::requireString(args, "statut"));
        const auto vu = enumFromName<LeadStatus>(json::requireString(args, "vu"));
        if (!statut || !vu) throw LanOperationRefused("Statut de lead inconnu");
        LeadHistoryEvent evenement = LeadHistoryEvent::fromJson(args.at("evenement"));
        // The history names who moved it: the asking account, not what its machine wrote.
        if (!caller.machine && acteur) {
            evenement.userId = acteur->id;
            evenement.userName = acteur->fullName();
        }
        try {
            return Json{{"lead", db.runBatchedSyncEvents([&] {
                             return LeadService::changerStatutIci(db, json::requireString(args, "leadId"), *vu, *statut,
                                                                  evenement, MongoSyncService::now());
                         }).toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
    registry.add(kOpDevisAutomatiqueLead, LanOperationRight::feature(kModuleCrmLeads, "changer_statut"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The quote rides on the stage move: drafted by whoever may move the lead, as that account.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!crmUserHolds(acteur, crmLeadRight("changer_statut"))) throw LanOperationRefused(kCrmPermissionRefusee);
        comptabilite::ComptabiliteService compta(db);
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        devis::DevisService devis(devis::DevisService::Options{.database = &db, .facturation = &fs});
        try {
            return Json{{"lead", LeadPipeline::devisAutomatiqueIci(db, devis, json::requireString(args, "leadId"),
                                                                   json::requireString(args, "devisId"), acteur,
                                                                   MongoSyncService::now())
                                     .toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
}

}  // namespace tavrin::crm
