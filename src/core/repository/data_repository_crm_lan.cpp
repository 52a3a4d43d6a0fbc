#include "core/repository/data_repository_crm_lan.h"

#include <algorithm>

namespace tavrin {

namespace {
const std::string kCrmLanProspectFile = "prospects.json";
const std::string kCrmLanProspectKey = "prospects";
const std::string kCrmLanActiviteFile = "activites.json";
const std::string kCrmLanActiviteKey = "activites";
const std::string kCrmLanLeadFile = "leads.json";
const std::string kCrmLanLeadKey = "leads";
const std::string kCrmLanTicketFile = "tickets.json";
const std::string kCrmLanTicketKey = "tickets";
const std::string kCrmLanCampagneFile = "campagnes.json";
const std::string kCrmLanCampagneKey = "campagnes";
const std::string kCrmLanMessageFile = "messages.json";
const std::string kCrmLanMessageKey = "messages";
const std::string kCrmLanNotificationFile = "notifications.json";
const std::string kCrmLanNotificationKey = "notifications";
constexpr const char* kCrmLanCampagneParLeServeur =
    "Cette modification passe par le serveur : la campagne n'est écrite que par ses opérations";
constexpr const char* kCrmLanProspectParLeServeur =
    "Cette modification passe par le serveur : le prospect n'est écrit que par ses opérations";
constexpr const char* kCrmLanActiviteParLeServeur =
    "Cette modification passe par le serveur : l'activité n'est écrite que par ses opérations";
constexpr const char* kCrmLanLeadParLeServeur =
    "Cette modification passe par le serveur : le lead n'est écrit que par ses opérations";
constexpr const char* kCrmLanTicketParLeServeur =
    "Cette modification passe par le serveur : le ticket n'est écrit que par ses opérations";
}  // namespace

std::vector<crm::Prospect> LanCrmOperations::getProspects() {
    return core_.readAll<crm::Prospect>(kCrmLanProspectFile, kCrmLanProspectKey);
}

// Prospects are created by the server's keyed operation, converted by its
// conversion: nothing here writes a whole prospect list back.
void LanCrmOperations::addProspect(const crm::Prospect&) { throw LanWriteError(kCrmLanProspectParLeServeur); }

void LanCrmOperations::addProspects(const std::vector<crm::Prospect>&) {
    throw LanWriteError(kCrmLanProspectParLeServeur);
}

void LanCrmOperations::updateProspect(const crm::Prospect&) { throw LanWriteError(kCrmLanProspectParLeServeur); }

void LanCrmOperations::deleteProspect(const std::string&) { throw LanWriteError(kCrmLanProspectParLeServeur); }

std::vector<crm::Activite> LanCrmOperations::getActivites() {
    return core_.readAll<crm::Activite>(kCrmLanActiviteFile, kCrmLanActiviteKey);
}

// An activity is created by the server's keyed operation and edited by
// patches the server applies to the activity as stored.
void LanCrmOperations::addActivite(const crm::Activite&) { throw LanWriteError(kCrmLanActiviteParLeServeur); }

void LanCrmOperations::updateActivite(const crm::Activite&) { throw LanWriteError(kCrmLanActiviteParLeServeur); }

void LanCrmOperations::deleteActivite(const std::string&) { throw LanWriteError(kCrmLanActiviteParLeServeur); }

std::vector<crm::Lead> LanCrmOperations::getLeads() {
    return core_.readAll<crm::Lead>(kCrmLanLeadFile, kCrmLanLeadKey);
}

// A lead is created and removed by the server's keyed operations, edited by
// patches and moved by its stage operation, each on the lead as stored.
void LanCrmOperations::addLead(const crm::Lead&) { throw LanWriteError(kCrmLanLeadParLeServeur); }

void LanCrmOperations::updateLead(const crm::Lead&) { throw LanWriteError(kCrmLanLeadParLeServeur); }

void LanCrmOperations::deleteLead(const std::string&) { throw LanWriteError(kCrmLanLeadParLeServeur); }

std::vector<crm::Ticket> LanCrmOperations::getTickets() {
    return core_.readAll<crm::Ticket>(kCrmLanTicketFile, kCrmLanTicketKey);
}

// A ticket is created, changed and removed by the server's keyed operations
// on the ticket as stored: a whole-ticket write from here would put back a
// stale copy over another machine's reply or status, and repeat itself on a
// retry.
void LanCrmOperations::addTicket(const crm::Ticket&) { throw LanWriteError(kCrmLanTicketParLeServeur); }

void LanCrmOperations::updateTicket(const crm::Ticket&) { throw LanWriteError(kCrmLanTicketParLeServeur); }

void LanCrmOperations::deleteTicket(const std::string&) { throw LanWriteError(kCrmLanTicketParLeServeur); }

crm::Ticket LanCrmOperations::modifyTicket(const std::string&,
                                           const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>&) {
    throw LanWriteError(kCrmLanTicketParLeServeur);
}

std::vector<messagerie::Campagne> LanCrmOperations::getCampagnes() {
    return core_.readAll<messagerie::Campagne>(kCrmLanCampagneFile, kCrmLanCampagneKey);
}

// A campaign is created, edited, sent and removed by the server's keyed
// operations on the campaign as stored.
void LanCrmOperations::addCampagne(const messagerie::Campagne&) { throw LanWriteError(kCrmLanCampagneParLeServeur); }

void LanCrmOperations::updateCampagne(const messagerie::Campagne&) {
    throw LanWriteError(kCrmLanCampagneParLeServeur);
}

void LanCrmOperations::deleteCampagne(const std::string&) { throw LanWriteError(kCrmLanCampagneParLeServeur); }

std::vector<clients::Message> LanCrmOperations::getMessages() {
    return core_.readAll<clients::Message>(kCrmLanMessageFile, kCrmLanMessageKey);
}

void LanCrmOperations::saveMessage(const clients::Message& m) {
    core_.upsert(kCrmLanMessageFile, kCrmLanMessageKey, m);
}

void LanCrmOperations::deleteMessage(const std::string& id) {
    core_.deleteById<clients::Message>(kCrmLanMessageFile, kCrmLanMessageKey, id);
}

std::vector<notifications::AppNotification> LanCrmOperations::getNotifications() {
    return core_.readAll<notifications::AppNotification>(kCrmLanNotificationFile, kCrmLanNotificationKey);
}

void LanCrmOperations::addNotification(const notifications::AppNotification& n) {
    core_.guardedAdd(kCrmLanNotificationFile, kCrmLanNotificationKey, n);
}

void LanCrmOperations::updateNotification(const notifications::AppNotification& n) {
    core_.upsert(kCrmLanNotificationFile, kCrmLanNotificationKey, n);
}

void LanCrmOperations::deleteNotification(const std::string& id) {
    core_.deleteById<notifications::AppNotification>(kCrmLanNotificationFile, kCrmLanNotificationKey, id);
}

}  // namespace tavrin
