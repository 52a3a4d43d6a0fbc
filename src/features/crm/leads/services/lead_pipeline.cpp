/*
 * Carries out the actions on one lead: stage, priority, agent, activities and acceptance of its
 * quote. The object keeps its own copy of the lead; a change to the lead is written first, and the
 * lead that comes back from the write replaces the copy and is passed to the callback. A move to
 * qualifie also turns the prospect into a client and creates a quote. Progress through these steps
 * is kept in mouvement_, so that a repeated press resumes where the last one stopped.
 */
#include "features/crm/leads/services/lead_pipeline.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/contact.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/devis/services/devis_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

LeadPipeline::LeadPipeline(Lead lead, std::function<void(const Lead&)> onUpdated)
    : LeadPipeline(std::move(lead), std::move(onUpdated), Services{}) {}

LeadPipeline::LeadPipeline(Lead lead, std::function<void(const Lead&)> onUpdated, Services services)
    : lead_(std::move(lead)), onUpdated_(std::move(onUpdated)), services_(std::move(services)) {
    // Filled in once here, so the other methods can call currentUser without testing it. The other
    // services stay null when not given and are resolved at each use by the accessors below.
    if (!services_.currentUser) services_.currentUser = crmLoggedInUser();
    leads_ = std::make_shared<LeadService>(LeadService::Options{.database = services_.database,
                                                                .notifications = services_.notifications,
                                                                .currentUser = services_.currentUser,
                                                                .appClock = services_.appClock});
}

IsarDatabaseService& LeadPipeline::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
devis::DevisService& LeadPipeline::devisService() const {
    return services_.devis ? *services_.devis : devis::DevisService::instance();
}
notifications::NotificationService& LeadPipeline::notices() const {
    return services_.notifications ? *services_.notifications : notifications::NotificationService::instance();
}
const MessagingService& LeadPipeline::messaging() const {
    return services_.messaging ? *services_.messaging : MessagingService::instance();
}
// This clock gives the quote and its lead their updatedAt; the dates a user reads on them come
// from DateTime::now().
DateTime LeadPipeline::appNow() const { return services_.appClock ? services_.appClock() : MongoSyncService::now(); }
// The methods that change the lead call this before they build or write anything.
void LeadPipeline::check(const char* feature) const { requireCrmRight(services_.currentUser, crmLeadRight(feature)); }

std::string LeadPipeline::currentUserName() const {
    const auto u = services_.currentUser();
    return u ? u->fullName() : "Utilisateur inconnu";
}

// Gives whole amounts a decimal part: 1500 becomes "1500.0", while 1234.5 stays as it is. The
// searched letters also catch exponents, inf and nan, to which ".0" must not be added.
// std::to_chars writes no terminating zero, so the string is cut at r.ptr.
std::string LeadPipeline::decimalText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
    return s;
}

LeadHistoryEvent LeadPipeline::event(const std::string& action, std::string description, Json metadata) const {
    // Read once, so the id and the date of the event come from the same instant.
    const DateTime local = DateTime::now();
    // The milliseconds alone would let two events of one millisecond share an id.
    return LeadHistoryEvent{.id = LeadService::generateNewId(local),
                            .action = action,
                            .description = std::move(description),
                            .date = local,
                            .userId = std::nullopt,
                            .userName = currentUserName(),
                            .metadata = std::move(metadata)};
}

// The copy is replaced before the callback runs, so a listener that asks the pipeline for
// something already meets the new state. An empty callback is allowed.
void LeadPipeline::publish(Lead next) {
    lead_ = std::move(next);
    if (onUpdated_) onUpdated_(lead_);
}

// The name joins the lead, the kind of change and its target, as in "l1/agent/u_paul". Choosing
// another agent is thus another action, while choosing the same one again has the same name.
void LeadPipeline::enAction(const std::string& action, const std::function<void()>& ecrire) {
    actions_.executer(lead_.id + "/" + action, {}, ecrire);
}

RecordPatch LeadPipeline::patch() const { return RecordPatch{.collection = patch_collections::kLeads, .id = lead_.id}; }

// The lead returned by the write is what callers publish, rather than their own copy with the
// change applied.
Lead LeadPipeline::patcher(const RecordPatch& p) { return leads_->modifierLead(p); }

// Runs up to three steps: move the stage, convert the prospect, create the quote. A failed move
// leaves as an exception, whereas failures in the later steps are returned as messages, because
// the stage has already changed by then. A plain move returns nothing. If the quote fails, for
// example, deplace and converti are both set, and the next press of qualifie goes straight to the
// quote.
std::optional<LeadPipelineMessage> LeadPipeline::changeStatus(LeadStatus status) {
    check("changer_statut");
    // The same stage pressed again is the same action, until it went through.
    // A lead shown at another stage since (moved elsewhere meanwhile) makes it a new one.
    if (!mouvement_ || mouvement_->statut != status || (mouvement_->deplace && lead_.status != status))
        mouvement_ = MouvementEnAttente{.statut = status, .cle = newLanOperationKey()};
    MouvementEnAttente& m = *mouvement_;
    // The scope lasts until the method returns, so the conversion and the quote run under the key
    // of the press as well, and a repeat brings back the same key.
    const LanOperationKeyScope action(m.cle);
    if (!m.deplace) {
        // A press again from the stage it was pressed from keeps its event:
        // the server knows the move by it.
        if (!m.evenement || m.vu != lead_.status) {
            // The stage seen at the press is used for the event's text, its metadata and the
            // expected old stage given to changerStatut, so the three agree.
            m.vu = lead_.status;
            m.evenement = event("status_changed",
                                "Statut changé de \"" + std::string(leadStatusLabel(m.vu)) + "\" à \"" +
                                    std::string(leadStatusLabel(status)) + "\"",
                                Json{{"oldStatus", std::string(enumName(m.vu))},
                                     {"newStatus", std::string(enumName(status))}});
        }
        Lead ecrit = leads_->changerStatut(lead_.id, m.vu, status, *m.evenement);
        // Set once the write has returned and before publish: a throw from the write leaves the
        // move to be tried again, a throw from the callback does not.
        m.deplace = true;
        publish(std::move(ecrit));
    }
    // The stage went through: only then is the prospect made a client.
    if (status != LeadStatus::qualifie || !lead_.prospectId) {
        // Nothing more to do for another stage or a lead without a prospect, so the next press
        // starts a new action.
        mouvement_.reset();
        return std::nullopt;
    }
    if (!m.converti) {
        try {
            convertProspectToClient(m);
        } catch (const std::exception& e) {
            // mouvement_ is kept with converti still false, so a repeat skips the move and tries
            // the conversion again.
            return LeadPipelineMessage{std::string("Erreur lors de la conversion: ") + e.what(), true};
        }
    }
    try {
        creerDevisAutomatique(m);
    } catch (const std::exception& e) {
        // The flag is false because the conversion stands; mouvement_ stays, and a repeat asks for
        // the quote alone.
        return LeadPipelineMessage{std::string("Prospect converti en client (devis non créé : ") + e.what() + ")", false};
    }
    mouvement_.reset();
    return LeadPipelineMessage{"Prospect converti en client et devis créé avec succès", false};
}

// Needs lead_.prospectId, which changeStatus has tested. The prospect is read once and kept, so a
// repeat hands over the same record even if the stored one has changed or gone since. The right
// passed along is the one for changing a lead's stage, as that is the action the user took.
void LeadPipeline::convertProspectToClient(MouvementEnAttente& m) {
    if (!m.prospect) {
        const auto prospect = db().getProspectById(*lead_.prospectId);
        if (!prospect) throw std::runtime_error("Prospect non trouvé");
        m.prospect = *prospect;
    }
    ProspectService({.database = services_.database, .currentUser = services_.currentUser})
        .convertirEnClient(*m.prospect, crmRightLeadChangerStatut());
    m.converti = true;
}

// With no local database the work is sent as a named operation carrying just the two ids, and the
// changed lead is read from the answer. Otherwise it is done here, inside one batch of sync
// events. Either way a failure leaves as an exception, which changeStatus turns into its message.
void LeadPipeline::creerDevisAutomatique(MouvementEnAttente& m) {
    // Drawn once: a press again asks for this very quote, which is made once.
    if (!m.devisId) m.devisId = timedId("dev", DateTime::now());
    Lead ecrit;
    if (!db().hasDatabase()) {
        try {
            ecrit = Lead::fromJson(db().repository()
                                       .runOperation(kOpDevisAutomatiqueLead, lanOperationKey(kOpDevisAutomatiqueLead),
                                                     Json{{"leadId", lead_.id}, {"devisId", *m.devisId}})
                                       .at("lead"));
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    } else {
        const auto auteur = services_.currentUser();
        const DateTime at = appNow();
        ecrit = db().runBatchedSyncEvents(
            [&] { return devisAutomatiqueIci(db(), devisService(), lead_.id, *m.devisId, auteur, at); });
    }
    publish(std::move(ecrit));
}

// Works from the stored lead and its arguments, not from lead_, which may be older. The quote is
// created before the lead is written, so if its creation throws, the lead does not point to a
// missing quote.
Lead LeadPipeline::devisAutomatiqueIci(IsarDatabaseService& db, devis::DevisService& devisService,
                                       const std::string& leadId, const std::string& devisId,
                                       const std::optional<users::User>& auteur, const DateTime& at) {
    const auto& kind = RecordPatchKinds::instance().get(patch_collections::kLeads);
    const auto stocke = kind.lire(db, leadId);
    if (!stocke) throw std::runtime_error("Ce lead a été supprimé entre-temps");
    Lead lead = Lead::fromJson(*stocke);
    // Tested ahead of the stage, so a repeated request gets its lead back even if the lead has
    // left qualifie since the quote was made.
    if (lead.devisId == devisId) return lead;  // made at a press whose answer was lost
    if (lead.status != LeadStatus::qualifie)
        throw std::runtime_error("Ce lead est passé au statut « " + std::string(leadStatusLabel(lead.status)) +
                                 " » entre-temps : son devis n'a pas été créé");
    // The client is looked for under the prospect's id, so the conversion has to come first. A
    // lead without a prospect matches no client and ends in the exception below.
    const auto clients = db.getClients();
    const auto client = std::find_if(clients.begin(), clients.end(), [&](const clients::Contact& c) {
        return lead.prospectId && c.id == *lead.prospectId;
    });
    if (client == clients.end()) throw std::runtime_error("Client non trouvé");
    const DateTime local = DateTime::now();
    std::string telephone;
    // An empty first number counts as missing: with "" and a filled second number, the second is
    // used. With neither, the quote carries an empty string.
    if (client->telephone1 && !client->telephone1->empty()) telephone = *client->telephone1;
    else if (client->telephone2) telephone = *client->telephone2;
    // The validity date and the duration must agree: 2592000 seconds is 30 days of 86400 seconds.
    // Changing one means changing the other.
    devisService.creerDevis(devis::Devis{
        .id = devisId,
        .type = devis::TypeDevis::devis,
        .clientId = client->id,
        .clientNom = client->nomComplet(),
        .clientEmail = client->email.value_or(""),
        .clientTelephone = telephone,
        .dateDevis = local,
        .dateValidite = local + std::chrono::seconds(2592000),
        .dureeValidite = 30,
        .remiseGlobale = 0,
        .remiseGlobaleType = "pourcentage",
        .statut = devis::StatutDevis::brouillon,
        .devise = "XAF",
        .tauxChange = 1,
        .notes = "Devis créé automatiquement depuis le lead: " + lead.titre,
        .notesInternes = "Lead ID: " + lead.id + "\nMontant estimé: " + decimalText(lead.montantEstime) + " XAF",
        .createdBy = auteur ? auteur->id : "system",
        .createdByName = auteur ? auteur->fullName() : "Système",
        .createdAt = local,
        .updatedAt = at,
    });
    // This id on the stored lead is what the test at the top recognises when the same request
    // comes again.
    lead.devisId = devisId;
    lead.updatedAt = at;
    kind.ecrire(db, lead.toJson());
    return lead;
}

// The new priority and its history event travel in one patch, so the two are written by the same
// call. If the write throws, publish is not reached and the shown lead stays as it was.
void LeadPipeline::changePriority(LeadPriority priorite) {
    check("modifier");
    const auto e = event("priority_changed",
                         "Priorité changée de \"" + std::string(leadPriorityLabel(lead_.priorite)) + "\" à \"" +
                             std::string(leadPriorityLabel(priorite)) + "\"",
                         Json{{"oldPriority", std::string(enumName(lead_.priorite))},
                              {"newPriority", std::string(enumName(priorite))}});
    RecordPatch p = patch();
    // The patch names the old value beside the new one, taken from the copy the user was looking
    // at.
    p.champs["priorite"] = Json{{"avant", std::string(enumName(lead_.priorite))}, {"apres", std::string(enumName(priorite))}};
    p.listes["history"].push_back({.id = e.id, .mode = RecordPatch::Element::Mode::ajouter, .element = e.toJson()});
    Lead ecrit;
    enAction("priorite/" + std::string(enumName(priorite)), [&] { ecrit = patcher(p); });
    publish(std::move(ecrit));
}

LeadPipelineMessage LeadPipeline::assignAgent(const users::User& agent) {
    check("assigner");
    // Copied now, because publish replaces lead_ and the notice needs the former agent.
    const auto oldAgent = lead_.agentId;
    // A missing value becomes JSON null, which keeps "no agent" distinct from an empty string.
    const auto valeur = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(); };
    RecordPatch p = patch();
    p.champs["agentId"] = Json{{"avant", valeur(lead_.agentId)}, {"apres", agent.id}};
    p.champs["agentNom"] = Json{{"avant", valeur(lead_.agentNom)}, {"apres", agent.fullName()}};
    Lead ecrit;
    enAction("agent/" + agent.id, [&] { ecrit = patcher(p); });
    publish(std::move(ecrit));
    // The assignment is already stored at this point, so a failure while notifying is logged and
    // does not reach the caller.
    try {
        notifyAgentAssignment(agent, oldAgent);
    } catch (const std::exception& e) {
        log::warning(std::string("Notification d'assignation interrompue: ") + e.what());
    }
    return {"Nouvel agent notifié: " + agent.fullName(), false};
}

// Called after publish, so lead_ already carries the new agent. The in-app notice comes first; if
// creating it throws, the e-mail and the WhatsApp message are not attempted.
void LeadPipeline::notifyAgentAssignment(const users::User& agent, const std::optional<std::string>& oldAgentId) {
    notices().createNotification({.userId = agent.id,
                                  .type = notifications::NotificationType::leadAssigned,
                                  .title = "Lead assigné",
                                  .message = "Vous avez été assigné au lead: " + lead_.titre,
                                  .targetId = lead_.id,
                                  .metadata = Json{{"leadId", lead_.id},
                                                   {"oldAgentId", oldAgentId ? Json(*oldAgentId) : Json()},
                                                   {"newAgentId", agent.id}}});
    // The company name is an extra: when the lookup throws, finds nothing or gives an empty name,
    // the e-mail goes out without it.
    std::optional<std::string> entreprise;
    if (lead_.prospectId) {
        try {
            const auto p = db().getProspectById(*lead_.prospectId);
            if (p && !p->entreprise.empty()) entreprise = p->entreprise;
        } catch (...) {
        }
    }
    const LeadNotificationExtension sends(messaging());
    // An agent with no e-mail address can still get the WhatsApp message, and the reverse. The
    // probability is cut to a whole number, so 52.9 is sent as 52.
    if (!agent.email.empty())
        sends.sendLeadAssignmentEmail({.email = agent.email,
                                       .firstName = agent.firstName,
                                       .lastName = agent.lastName,
                                       .description = lead_.description.value_or(""),
                                       .priorite = std::string(leadPriorityLabel(lead_.priorite)),
                                       .source = std::string(leadSourceLabel(lead_.source)),
                                       .montantEstime = lead_.montantEstime,
                                       .statut = std::string(leadStatusLabel(lead_.status)),
                                       .titre = lead_.titre,
                                       .probabilite = static_cast<int>(lead_.probabilite),
                                       .entreprise = entreprise,
                                       .prospect = lead_.prospectNom});
    if (agent.phone && !agent.phone->empty())
        sends.sendLeadAssignmentWhatsApp(agent.firstName, *agent.phone, std::string(leadPriorityLabel(lead_.priorite)),
                                         lead_.titre, lead_.prospectNom, lead_.montantEstime);
}

void LeadPipeline::toggleActivityCompletion(const LeadActivity& activite) {
    check("modifier");
    // The activity passed in may be an older copy, so its state is taken from lead_ when the id is
    // found there; the argument serves otherwise. An open activity gives avant false, apres true
    // and an action ending in "/terminer"; a finished one is reopened.
    bool terminee = activite.terminee;
    for (const auto& a : lead_.activites)
        if (a.id == activite.id) terminee = a.terminee;
    RecordPatch p = patch();
    p.listes["activites"].push_back({.id = activite.id,
                                     .mode = RecordPatch::Element::Mode::modifier,
                                     .champs = Json{{"terminee", Json{{"avant", terminee}, {"apres", !terminee}}}}});
    Lead ecrit;
    enAction("activite/" + activite.id + (terminee ? "/rouvrir" : "/terminer"), [&] { ecrit = patcher(p); });
    publish(std::move(ecrit));
}

void LeadPipeline::deleteActivity(const LeadActivity& activite) {
    check("modifier");
    RecordPatch p = patch();
    // The id is enough to remove an element, so the rest of the activity passed in is not used.
    p.listes["activites"].push_back({.id = activite.id, .mode = RecordPatch::Element::Mode::retirer});
    Lead ecrit;
    enAction("activite/" + activite.id + "/retirer", [&] { ecrit = patcher(p); });
    publish(std::move(ecrit));
}

// Failures come back as an error message instead of an exception, including a lead without a
// quote, which throws inside the try for that purpose. The lead is neither changed nor published
// here.
LeadPipelineMessage LeadPipeline::accepterDevis() {
    try {
        if (!lead_.devisId) throw std::runtime_error("Devis non trouvé");
        // The rights check is handed to the quote service to run, and a refusal thrown from it
        // ends in the catch below.
        const auto accepte = devisService().accepterDevis(*lead_.devisId, [this] { check("convertir_devis"); });
        return {"Devis accepté : " + accepte.numero, false};
    } catch (const std::exception& e) {
        return {std::string("Erreur: ") + e.what(), true};
    }
}

}  // namespace tavrin::crm
