#include "features/crm/leads/services/lead_service.h"

#include <algorithm>
#include <set>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "features/notifications/services/notification_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

LeadService::LeadService() : LeadService(Options{}) {}

LeadService::LeadService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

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

std::vector<Lead> LeadService::fetchLeads() const {
    try {
        return db().getLeads();
    } catch (...) {
        return {};
    }
}

void LeadService::loadLeads() { leads_ = fetchLeads(); }

void LeadService::addLead(const Lead& lead) {
    check(crmLeadRight("creer"));
    db().addLead(lead);
    leads_.push_back(lead);
}

std::vector<CrmRight> LeadService::rightsForUpdate(const Lead& before, const Lead& after) {
    const Json a = before.toJson();
    const Json b = after.toJson();
    std::set<std::string> keys;
    for (auto it = a.begin(); it != a.end(); ++it) keys.insert(it.key());
    for (auto it = b.begin(); it != b.end(); ++it) keys.insert(it.key());
    std::set<std::string> features;
    bool historique = false;
    for (const auto& k : keys) {
        if (k == "updatedAt") continue;
        const Json va = a.contains(k) ? a.at(k) : Json();
        const Json vb = b.contains(k) ? b.at(k) : Json();
        if (va == vb) continue;
        // The history records the change it comes with (a status change
        // writes its event): it asks that change's right, not another one.
        if (k == "history") historique = true;
        else if (k == "status" || k == "devisId") features.insert("changer_statut");
        else if (k == "agentId" || k == "agentNom") features.insert("assigner");
        else features.insert("modifier");
    }
    if (historique && features.empty()) features.insert("modifier");
    std::vector<CrmRight> out;
    for (const auto& f : features) out.push_back({kModuleCrmLeads, f});
    return out;
}

void LeadService::updateLead(const Lead& lead) {
    const auto at = std::find_if(leads_.begin(), leads_.end(), [&](const Lead& l) { return l.id == lead.id; });
    if (at == leads_.end()) return;
    const Lead previous = *at;
    for (const auto& right : rightsForUpdate(previous, lead)) check(right);
    Lead copy = lead;
    copy.updatedAt = appNow();
    db().updateLead(copy);
    *at = copy;
    if (lead.agentId && lead.agentId != previous.agentId) {
        try {
            notices().createNotification({.userId = *lead.agentId,
                                          .type = notifications::NotificationType::leadAssigned,
                                          .title = "Lead assigné",
                                          .message = "Lead: " + lead.titre,
                                          .targetId = lead.id,
                                          .metadata = Json{{"leadTitre", lead.titre},
                                                           {"leadMontant", lead.montantEstime},
                                                           {"leadStatus", std::string(enumName(lead.status))},
                                                           {"leadPriorite", std::string(enumName(lead.priorite))}}});
        } catch (const std::exception& e) {
            log::warning(std::string("Notification d'assignation non créée: ") + e.what());
        }
    }
}

void LeadService::ajouterActivite(const std::string& leadId, const LeadActivity& activite) {
    // A change of the log is a change of the lead: the right its update asks for.
    check(crmLeadRight("modifier"));
    RecordPatch patch{.collection = patch_collections::kLeads, .id = leadId};
    patch.listes["activites"].push_back(
        {.id = activite.id, .mode = RecordPatch::Element::Mode::ajouter, .element = activite.toJson()});
    patch.champs["updatedAt"] = Json{{"avant", nullptr}, {"apres", json::value(appNow())}};
    const auto ecrits = appliquerModifications(db(), {patch});
    if (ecrits.empty()) return;
    const Lead ecrit = Lead::fromJson(ecrits.front());
    for (auto& l : leads_)
        if (l.id == ecrit.id) l = ecrit;
}

std::optional<Lead> LeadService::getLeadById(const std::string& id) const {
    for (const auto& l : leads_)
        if (l.id == id) return l;
    return std::nullopt;
}

void LeadService::deleteLead(const std::string& id) {
    check(crmLeadRight("supprimer"));
    const auto found = getLeadById(id);
    journal().logDelete("leads", id, AuditService::currentUserId(), AuditService::currentUserName(),
                        found ? std::optional<std::string>(found->titre) : std::nullopt);
    db().deleteLead(id);
    std::erase_if(leads_, [&](const Lead& l) { return l.id == id; });
}

std::string LeadService::generateNewId(const DateTime& at) {
    // The prefix-free form of a timed identifier: the milliseconds stay first.
    return timedId("", at).substr(1);
}

}  // namespace tavrin::crm
