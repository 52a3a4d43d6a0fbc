#include "features/crm/services/crm_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/crm/leads/services/lead_pipeline.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/crm_rights.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::crm {

namespace {

// A ticket's or a lead's operation answers a rule's refusal, or arguments
// out of bounds, with their French text.
template <class F>
Json crmOperationRefusable(F&& f) {
    try {
        return f();
    } catch (const LanOperationRefused&) {
        throw;
    } catch (const LanOperationForbidden&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw LanOperationRefused(e.what());
    }
}

// The acting account of the request, refused unless it holds the right.
std::optional<users::User> crmActeurAvec(IsarDatabaseService& db, const LanOperationCaller& caller,
                                         const CrmRight& right) {
    auto acteur = users::acteurDeLOperation(db, caller);
    if (!crmUserHolds(acteur, right)) throw LanOperationRefused(kCrmPermissionRefusee);
    return acteur;
}

// The record the arguments carry under champ; refus when it cannot be read.
template <class R>
R crmLireDemande(const Json& args, const char* champ, const char* refus) {
    try {
        return R::fromJson(args.at(champ));
    } catch (const std::exception&) {
        throw LanOperationRefused(refus);
    }
}

// The full name of the stored account of that id, none without one.
std::optional<std::string> crmNomDuCompte(IsarDatabaseService& db, const std::optional<std::string>& id) {
    if (!id || id->empty()) return std::nullopt;
    for (const auto& u : db.getUsers())
        if (u.id == *id) return u.fullName();
    return std::nullopt;
}

// The identifier the arguments name under champ, bounded; refus when none.
std::string crmIdDemande(const Json& args, const char* champ, const char* refus) {
    const auto it = args.find(champ);
    if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
        it->get_ref<const std::string&>().size() > 100)
        throw LanOperationRefused(refus);
    return it->get<std::string>();
}

void registerTicketLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpCreerTicket, LanOperationRight::feature(kModuleCrmTickets, "creer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        crmActeurAvec(db, caller, crmTicketRight("creer"));
        auto demande = crmLireDemande<Ticket>(args, "ticket", "Ticket à créer illisible");
        // The agent is shown by the name its account holds.
        demande.agentNom = crmNomDuCompte(db, demande.agentId);
        return crmOperationRefusable([&] {
            return Json{{"ticket", TicketService::creerIci(db, demande, MongoSyncService::now()).toJson()}};
        });
    });
    // One operation for every change of a stored ticket: each nature asks
    // its own rights of the acting account.
    registry.add(kOpChangerTicket, LanOperationRight::module(kModuleCrmTickets),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        Json demande = args;
        users::enregistrerAuNomDeLAppelant(demande, caller, acteur, "auteurId", "auteurNom");
        if (demande.is_object() && demande.contains("agentNom"))
            demande["agentNom"] = crmNomDuCompte(db, json::optString(demande, "agentId")).value_or("");
        return crmOperationRefusable([&] {
            const ChangementTicket c = ChangementTicket::fromJson(demande);
            for (const auto& right : c.droits())
                if (!crmUserHolds(acteur, right)) throw LanOperationRefused(kCrmPermissionRefusee);
            const TicketChange fait = TicketService::changerIci(db, c, MongoSyncService::now());
            return Json{{"ticket", fait.ticket.toJson()}, {"avaitAgent", fait.avaitAgent}};
        });
    });
    registry.add(kOpSupprimerTicket, LanOperationRight::feature(kModuleCrmTickets, "supprimer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        crmActeurAvec(db, caller, crmTicketRight("supprimer"));
        TicketService::supprimerIci(db, crmIdDemande(args, "ticketId", "Ticket non précisé"));
        return Json::object();
    });
}

void registerLeadLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpCreerLead, LanOperationRight::feature(kModuleCrmLeads, "creer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        crmActeurAvec(db, caller, crmLeadRight("creer"));
        auto lead = crmLireDemande<Lead>(args, "lead", "Lead à créer illisible");
        lead.agentNom = crmNomDuCompte(db, lead.agentId);
        return crmOperationRefusable([&] { return Json{{"lead", LeadService::creerLeadIci(db, lead).toJson()}}; });
    });
    registry.add(kOpSupprimerLead, LanOperationRight::feature(kModuleCrmLeads, "supprimer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = crmActeurAvec(db, caller, crmLeadRight("supprimer"));
        const std::string id = crmIdDemande(args, "leadId", "Lead non précisé");
        // Journalled here, by the account that asked, only when this run
        // removes the lead: a press again after a lost answer writes no
        // second entry.
        return Json{{"supprime", LeadService::supprimerLeadIci(db, id, [&](const Lead& l) {
                         JournalOperationService::instance().logDelete("leads", id, acteur ? acteur->id : caller.account,
                                                                       acteur ? acteur->fullName() : caller.account, l.titre);
                     })}};
    });
}

}  // namespace

void registerCrmLanOperations(LanOperationRegistry& registry) {
    registerTicketLanOperations(registry);
    registerLeadLanOperations(registry);
    registry.add(kOpCreerProspects,
                 LanOperationRight::anyOf({LanOperationRight::feature("crm_prospects", "creer"),
                                           LanOperationRight::feature(kModuleCrmLeads, "creer")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!crmUserHolds(acteur, crmRightCreerProspect()) && !crmUserHolds(acteur, crmRightLeadCreer()))
            throw LanOperationRefused(kCrmPermissionRefusee);
        return crmOperationRefusable([&] {
            const Json& lot = args.at("prospects");
            if (!lot.is_array() || lot.size() > kProspectsParLotMax) throw LanOperationRefused("Prospects à créer illisibles");
            std::vector<Prospect> list;
            try {
                for (const auto& j : lot) list.push_back(Prospect::fromJson(j));
            } catch (const std::exception&) {
                throw LanOperationRefused("Prospects à créer illisibles");
            }
            return Json{{"ajoutes", ProspectService::creerProspectsIci(db, list)}};
        });
    });
    // The calendar, a lead's log and a client's file each make activities:
    // any of their rights.
    registry.add(kOpCreerActivite,
                 LanOperationRight::anyOf({LanOperationRight::feature("crm_calendrier", "creer_rdv"),
                                           LanOperationRight::feature(kModuleCrmLeads, "modifier"),
                                           LanOperationRight::module("clients"), LanOperationRight::module("crm_clients")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        auto a = crmLireDemande<Activite>(args, "activite", "Activité à créer illisible");
        // A till's assignee is shown by the name the account holds.
        if (!caller.machine) a.assigneParNom = crmNomDuCompte(db, a.assigneA);
        return crmOperationRefusable([&] {
            CrmActivityService::creerIci(db, a);
            return Json::object();
        });
    });
    registry.add(kOpConvertProspectToClient, LanOperationRight::anyOf({LanOperationRight::feature("crm_prospects", "convertir_client"), LanOperationRight::feature("crm_leads", "changer_statut")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                                 const Json& args) {
        // The asking account's rights, not only the client machine's own
        // check: a conversion comes from the prospects or the lead pipeline.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!crmUserHolds(acteur, crmRightConvertirClient()) && !crmUserHolds(acteur, crmRightLeadChangerStatut()))
            throw LanOperationRefused(kCrmPermissionRefusee);
        const Prospect p = Prospect::fromJson(args.at("prospect"));
        return crmOperationRefusable([&] {
            db.convertProspectToClient(p);
            const auto client = db.getClientModelById(p.id);
            return Json{{"clientId", p.id}, {"code", client ? client->code : ""}};
        });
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
    // New records never land on stored ones; the others name theirs.
    // A CRM record is made now; its later steps are its own operations'.
    // An activity names its maker by name; the name shown for its assignee
    // is the assignee's own (its operation reads it).
    lanRecordServerFields({.collection = "activites", .madeAt = {"dateCreation"}, .madeBy = {{"", "creePar"}},
                           .changedAt = {"dateModification"}, .byOperation = {"assigneParNom"},
                           .userFields = {"statut", "dateDebut", "dateFin"}});
    // Each line of a lead's history says who did what, and when.
    lanRecordServerFields({.collection = "leads", .madeAt = {"dateCreation", "history[].date"},
                           .madeBy = {{"history[].userId", "history[].userName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"dateCloture"},
                           // The agent chosen, and the name it is shown by.
                           .userFields = {"montantEstime", "status", "agentId", "activites[].date",
                                          "activites[].agentId", "activites[].agentNom"},
                           .derived = {"agentNom"}});
    lanRecordServerFields({.collection = "prospects", .madeAt = {"dateCreation"},
                           .byOperation = {"derniereActivite"},
                           .userFields = {"statut"}});
    // Its thread is its operations' own: each entry (a message, a change)
    // is written by the change that makes it, dated by the server's clock
    // and signed by the account asking.
    lanRecordServerFields({.collection = "tickets", .madeAt = {"dateCreation"},
                           .laterSteps = {"dateResolution", "dateFermeture"}, .changedAt = {"dateModification"},
                           .byOperation = {"numero", "auteurId", "auteurNom", "messages"},
                           .userFields = {"statut", "agentId"}, .derived = {"agentNom"}});
    lanOperationCreates(registry, kOpCreerTicket, {.collection = "tickets", .idArgument = "ticket.id",
                                                   .exists = "Ce ticket existe déjà", .whenGiven = true, .pressAgainAnswered = true});
    lanOperationCreates(registry, kOpCreerLead, {.collection = "leads", .idArgument = "lead.id",
                                                 .exists = "Ce lead existe déjà", .whenGiven = true, .pressAgainAnswered = true});
    lanOperationCreates(registry, kOpCreerProspects, {.collection = "prospects", .idArgument = "prospects[].id",
                                                      .exists = "Ce prospect existe déjà", .whenGiven = true, .pressAgainAnswered = true});
    lanOperationCreates(registry, kOpCreerActivite, {.collection = "activites", .idArgument = "activite.id",
                                                     .exists = "Cette activité existe déjà", .whenGiven = true, .pressAgainAnswered = true});
    // A prospect becomes a client under its own id: never over a stored client.
    lanOperationCreates(registry, kOpConvertProspectToClient,
                        {.collection = "clients", .idArgument = "prospect.id", .exists = "Ce client existe déjà"});
    const LanOperationRecord ticket{.collection = "tickets", .idArgument = "ticketId",
                                    .missing = "Ce ticket a été supprimé entre-temps"};
    registry.actsOn(kOpChangerTicket, ticket);
    registry.actsOn(kOpSupprimerTicket, ticket);
    const LanOperationRecord lead{.collection = "leads", .idArgument = "leadId", .missing = "Lead non trouvé"};
    for (const char* op : {kOpChangerStatutLead, kOpDevisAutomatiqueLead}) registry.actsOn(op, lead);
    registry.actsOn(kOpSupprimerLead,
                    {.collection = "leads", .idArgument = "leadId", .missing = "Ce lead a été supprimé entre-temps"});
}

}  // namespace tavrin::crm
