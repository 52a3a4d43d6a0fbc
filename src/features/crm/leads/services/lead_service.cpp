/*
 * Keeps a list of leads in memory and writes leads either on this machine's database or, when
 * there is none, through operations run by the server. Public writes check the user's right first,
 * then bring the list in line with the lead as written. The functions ending in Ici work on the
 * database they are given and check no right, so that is left to their caller. Field changes
 * travel as patches, while a stage move has its own path, which compares the stage the user saw
 * with the stored one.
 */
#include "features/crm/leads/services/lead_service.h"

#include <algorithm>
#include <set>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "features/notifications/services/notification_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

LeadService::LeadService() : LeadService(Options{}) {}

// A user source is always set after this, so check() can use it without testing for null. The
// other options may stay null.
LeadService::LeadService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

// The fallback is chosen at each call, not at construction, so building a LeadService does not
// touch the process's instances. The same holds for the two accessors and the clock below.
IsarDatabaseService& LeadService::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
notifications::NotificationService& LeadService::notices() const {
    return options_.notifications ? *options_.notifications : notifications::NotificationService::instance();
}
JournalOperationService& LeadService::journal() const {
    return options_.journal ? *options_.journal : JournalOperationService::instance();
}
DateTime LeadService::appNow() const { return options_.appClock ? options_.appClock() : MongoSyncService::now(); }
void LeadService::check(const CrmRight& right) const { requireCrmRight(options_.currentUser, right); }

// An exception during the read gives an empty list, so the caller cannot tell it from a store
// without leads.
std::vector<Lead> LeadService::fetchLeads() const {
    try {
        return db().getLeads();
    } catch (...) {
        return {};
    }
}

void LeadService::loadLeads() { leads_ = fetchLeads(); }

namespace {

// The server's answer of a lead operation; a refusal comes back with its text.
Json leadSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationRefused& e) {
        // Rethrown as the type the local path throws for its own refusals, so callers handle both
        // paths alike.
        throw std::runtime_error(e.what());
    }
}

}  // namespace

// Creating twice under one id is harmless: the second call returns the lead already stored and
// ignores the new content. Lengths are in bytes, so in UTF-8 an é counts for two; a title of 500
// bytes passes and one of 501 is refused.
Lead LeadService::creerLeadIci(IsarDatabaseService& db, const Lead& lead) {
    if (lead.id.empty() || lead.id.size() > 100) throw std::runtime_error("Identifiant de création invalide");
    if (lead.titre.empty()) throw std::runtime_error("Le titre est obligatoire");
    if (lead.titre.size() > 500) throw std::runtime_error("Titre trop long");
    return db.runBatchedSyncEvents([&] {
        // The search and the insertion share one batch, so that the answer rests on the same state
        // as the write.
        for (auto& l : db.getLeads())
            if (l.id == lead.id) return l;
        db.addLead(lead);
        return lead;
    });
}

// Returns false when no lead has this id, in which case journaliser is not called.
bool LeadService::supprimerLeadIci(IsarDatabaseService& db, const std::string& id,
                                   const std::function<void(const Lead&)>& journaliser) {
    return db.runBatchedSyncEvents([&] {
        for (const auto& l : db.getLeads())
            if (l.id == id) {
                db.deleteLead(id);
                // l belongs to the list read before the deletion, so its content can still be
                // journalled.
                if (journaliser) journaliser(l);
                return true;
            }
        return false;
    });
}

void LeadService::addLead(const Lead& lead) {
    check(crmLeadRight("creer"));
    // Both branches yield the lead as stored, which may differ from the argument when the id
    // already existed.
    const Lead stocke = db().hasDatabase()
                            ? creerLeadIci(db(), lead)
                            : Lead::fromJson(leadSurServeur(db(), kOpCreerLead, Json{{"lead", lead.toJson()}}).at("lead"));
    // A repeated creation returns a lead the list may already hold; the test prevents a duplicate.
    if (!getLeadById(stocke.id)) leads_.push_back(stocke);
}

namespace {

// The rights of a change by the lead's fields it touches.
std::vector<CrmRight> leadRightsFor(const std::set<std::string>& keys) {
    // A set, so that a right is asked once however many fields need it. Status with history gives
    // changer_statut alone; agentId, agentNom and priorite give assigner and modifier.
    std::set<std::string> features;
    bool historique = false;
    for (const auto& k : keys) {
        // The timestamp accompanies other changes, so it asks for no right; a change of updatedAt
        // alone yields an empty list.
        if (k == "updatedAt") continue;
        // The history records the change it comes with (a status change
        // writes its event): it asks that change's right, not another one.
        if (k == "history") historique = true;
        else if (k == "status" || k == "devisId") features.insert("changer_statut");
        else if (k == "agentId" || k == "agentNom") features.insert("assigner");
        else features.insert("modifier");
    }
    // History changed with no other field to justify it counts as an ordinary modification.
    if (historique && features.empty()) features.insert("modifier");
    std::vector<CrmRight> out;
    for (const auto& f : features) out.push_back({kModuleCrmLeads, f});
    return out;
}

std::string leadStatusText(LeadStatus s) { return std::string(leadStatusLabel(s)); }

// A conflict names the stored value as the screen shows it: the priority's
// and the stage's labels, the agent by name (the agent's id and name change
// together: the name alone tells it).
std::vector<RecordPatchConflit> leadConflitsLisibles(const std::vector<RecordPatchConflit>& conflits,
                                                     const std::function<std::optional<Lead>()>& stocke) {
    // Computed before the loop because the id's conflict may come ahead of the name's.
    const bool nomAgent = std::any_of(conflits.begin(), conflits.end(),
                                      [](const RecordPatchConflit& c) { return c.chemin == "agentNom"; });
    std::vector<RecordPatchConflit> out;
    for (RecordPatchConflit c : conflits) {
        const Json& v = c.valeurEnregistree;
        if (c.chemin == "agentId") {
            if (nomAgent) continue;
            // Only the id is in conflict: the name is fetched from the stored lead, a read made in
            // this case alone. Without a lead or a name, the value shown is null.
            const auto lead = stocke();
            c.valeurEnregistree = lead && lead->agentNom ? Json(*lead->agentNom) : Json();
        } else if (c.chemin == "priorite" && v.is_string()) {
            // A value that is not a known enum name keeps its raw text instead of being lost.
            if (const auto p = enumFromName<LeadPriority>(v.get<std::string>()))
                c.valeurEnregistree = std::string(leadPriorityLabel(*p));
        } else if (c.chemin == "source" && v.is_string()) {
            if (const auto s = enumFromName<LeadSource>(v.get<std::string>()))
                c.valeurEnregistree = std::string(leadSourceLabel(*s));
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

std::vector<CrmRight> LeadService::rightsForUpdate(const Lead& before, const Lead& after) {
    const Json a = before.toJson();
    const Json b = after.toJson();
    std::set<std::string> keys;
    // Keys of both sides are gathered, so a field that appears or disappears is compared too. An
    // absent field equals an explicit null and is not a change.
    for (auto it = a.begin(); it != a.end(); ++it) keys.insert(it.key());
    for (auto it = b.begin(); it != b.end(); ++it) keys.insert(it.key());
    std::set<std::string> changed;
    for (const auto& k : keys) {
        const Json va = a.contains(k) ? a.at(k) : Json();
        const Json vb = b.contains(k) ? b.at(k) : Json();
        if (va != vb) changed.insert(k);
    }
    return leadRightsFor(changed);
}

std::vector<CrmRight> LeadService::rightsForPatch(const RecordPatch& patch) {
    std::set<std::string> keys;
    // Fields named by the patch count even if their value stays the same, unlike in
    // rightsForUpdate, which compares values. A list without elements touches nothing and is
    // skipped.
    for (auto it = patch.champs.begin(); it != patch.champs.end(); ++it) keys.insert(it.key());
    for (const auto& [liste, elements] : patch.listes)
        if (!elements.empty()) keys.insert(liste);
    return leadRightsFor(keys);
}

// Updates a lead already in the list; one that is not there is not added.
void LeadService::remplacer(const Lead& ecrit) {
    for (auto& l : leads_)
        if (l.id == ecrit.id) l = ecrit;
}

Lead LeadService::modifierLead(const RecordPatch& patch) {
    if (patch.collection != patch_collections::kLeads || patch.mode != RecordPatch::Mode::modifier)
        throw RecordPatchRefused("Modification de lead invalide");
    // Rights are judged on the patch as received, before status is taken out, so a patch naming
    // status still asks for changer_statut.
    for (const auto& right : rightsForPatch(patch)) check(right);
    RecordPatch stamped = patch;
    // The stage is not written by this road: changerStatut does it, with its comparison against
    // the stage seen.
    stamped.champs.erase("status");
    // Replaces any updatedAt the caller supplied with this service's clock.
    stamped.champs["updatedAt"] = Json{{"avant", nullptr}, {"apres", json::value(appNow())}};
    std::vector<Json> ecrits;
    try {
        ecrits = appliquerModifications(db(), {stamped});
    } catch (const RecordPatchConflict& e) {
        // The same conflict goes on to the screen with readable values. The lookup is passed as a
        // function so that leads are read only if the agent's name is needed.
        throw RecordPatchConflict(leadConflitsLisibles(e.conflits(), [&]() -> std::optional<Lead> {
            for (auto& l : fetchLeads())
                if (l.id == patch.id) return l;
            return std::nullopt;
        }));
    }
    if (ecrits.empty()) throw RecordPatchRefused("Lead non trouvé");
    const Lead ecrit = Lead::fromJson(ecrits.front());
    remplacer(ecrit);
    return ecrit;
}

// Reads, compares and writes without opening a batch itself: the caller provides one, as
// changerStatut does, so that no other write slips between the comparison and the save.
Lead LeadService::changerStatutIci(IsarDatabaseService& db, const std::string& leadId, LeadStatus vu, LeadStatus statut,
                                   const LeadHistoryEvent& evenement, const DateTime& at) {
    const auto& kind = RecordPatchKinds::instance().get(patch_collections::kLeads);
    const auto stocke = kind.lire(db, leadId);
    if (!stocke) throw std::runtime_error("Ce lead a été supprimé entre-temps");
    Lead lead = Lead::fromJson(*stocke);
    // The event's id identifies the press. Say a move from contactEtabli to negociation was stored
    // with event e1: a repeat carrying e1 finds it and returns the lead, with no second event.
    // Without this test the stage seen, contactEtabli, would no longer match and the repeat would
    // be refused.
    const bool dejaFait = std::any_of(lead.history.begin(), lead.history.end(),
                                      [&](const LeadHistoryEvent& e) { return e.id == evenement.id; });
    // The move already went through (its answer was lost): it stands.
    if (dejaFait && lead.status == statut) return lead;
    if (lead.status != vu) {
        // Two refusals: somebody else already made this very move, or the lead went to another
        // stage.
        if (lead.status == statut)
            throw std::runtime_error("Ce lead est déjà au statut « " + leadStatusText(statut) + " »");
        throw std::runtime_error("Ce lead est passé au statut « " + leadStatusText(lead.status) +
                                 " » entre-temps : le passage à « " + leadStatusText(statut) +
                                 " » n'est plus possible");
    }
    // Only these three fields change on the lead just read, so other fields saved meanwhile by
    // someone else are kept.
    lead.status = statut;
    lead.history.push_back(evenement);
    lead.updatedAt = at;
    kind.ecrire(db, lead.toJson());
    return lead;
}

Lead LeadService::changerStatut(const std::string& leadId, LeadStatus vu, LeadStatus statut,
                                const LeadHistoryEvent& evenement) {
    check(crmLeadRight("changer_statut"));
    Lead ecrit;
    if (!db().hasDatabase()) {
        // The stage seen travels with the request, since the comparison must be made against the
        // server's stored lead.
        const Json args{{"leadId", leadId},
                        {"vu", std::string(enumName(vu))},
                        {"statut", std::string(enumName(statut))},
                        {"evenement", evenement.toJson()}};
        try {
            ecrit = Lead::fromJson(
                db().repository().runOperation(kOpChangerStatutLead, lanOperationKey(kOpChangerStatutLead), args).at("lead"));
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    } else {
        const DateTime at = appNow();
        ecrit = db().runBatchedSyncEvents([&] { return changerStatutIci(db(), leadId, vu, statut, evenement, at); });
    }
    remplacer(ecrit);
    return ecrit;
}

void LeadService::ajouterActivite(const std::string& leadId, const LeadActivity& activite) {
    // A change of the log is a change of the lead: the right its update asks for.
    check(crmLeadRight("modifier"));
    RecordPatch patch{.collection = patch_collections::kLeads, .id = leadId};
    // Adds one element rather than sending the whole list, so activities recorded elsewhere are
    // not overwritten.
    patch.listes["activites"].push_back(
        {.id = activite.id, .mode = RecordPatch::Element::Mode::ajouter, .element = activite.toJson()});
    patch.champs["updatedAt"] = Json{{"avant", nullptr}, {"apres", json::value(appNow())}};
    const auto ecrits = appliquerModifications(db(), {patch});
    // A lead that is no longer there ends the call quietly, whereas modifierLead throws.
    if (ecrits.empty()) return;
    remplacer(Lead::fromJson(ecrits.front()));
}

// Searches the list in memory, not the store: a lead absent since the last load is not found. The
// result is a copy.
std::optional<Lead> LeadService::getLeadById(const std::string& id) const {
    for (const auto& l : leads_)
        if (l.id == id) return l;
    return std::nullopt;
}

void LeadService::deleteLead(const std::string& id) {
    check(crmLeadRight("supprimer"));
    if (db().hasDatabase()) {
        // The journal entry is written only if a lead was really deleted, and takes its title from
        // the stored record.
        supprimerLeadIci(db(), id, [&](const Lead& l) {
            journal().logDelete("leads", id, AuditService::currentUserId(), AuditService::currentUserName(), l.titre);
        });
    } else {
        if (id.empty()) throw std::runtime_error("Lead non précisé");
        leadSurServeur(db(), kOpSupprimerLead, Json{{"leadId", id}});
    }
    // Runs even when the local store no longer had the lead, so a stale entry leaves the list as
    // well.
    std::erase_if(leads_, [&](const Lead& l) { return l.id == id; });
}

// Gives ids of the form 1780000000000_abcdef01; substr(1) removes the separator that follows the
// prefix.
std::string LeadService::generateNewId(const DateTime& at) {
    // The prefix-free form of a timed identifier: the milliseconds stay first.
    return timedId("", at).substr(1);
}

}  // namespace tavrin::crm
