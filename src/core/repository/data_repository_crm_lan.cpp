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
constexpr const char* kCrmLanCampagneParLeServeur = "la campagne n'est écrite que par ses opérations";
constexpr const char* kCrmLanProspectParLeServeur = "le prospect n'est écrit que par ses opérations";
constexpr const char* kCrmLanActiviteParLeServeur = "l'activité n'est écrite que par ses opérations";
constexpr const char* kCrmLanLeadParLeServeur = "le lead n'est écrit que par ses opérations";
constexpr const char* kCrmLanTicketParLeServeur = "le ticket n'est écrit que par ses opérations";
}  // namespace

std::vector<crm::Prospect> LanCrmOperations::getProspects() {
    return core_.readAll<crm::Prospect>(kCrmLanProspectFile, kCrmLanProspectKey);
}

// Prospects are created by the server's keyed operation, converted by its
// conversion: nothing here writes a whole prospect list back.
void LanCrmOperations::addProspect(const crm::Prospect&) { refuseLanWholeWrite(kCrmLanProspectParLeServeur); }

void LanCrmOperations::addProspects(const std::vector<crm::Prospect>&) {
    refuseLanWholeWrite(kCrmLanProspectParLeServeur);
}

void LanCrmOperations::updateProspect(const crm::Prospect&) { refuseLanWholeWrite(kCrmLanProspectParLeServeur); }

void LanCrmOperations::deleteProspect(const std::string&) { refuseLanWholeWrite(kCrmLanProspectParLeServeur); }

std::vector<crm::Activite> LanCrmOperations::getActivites() {
    return core_.readAll<crm::Activite>(kCrmLanActiviteFile, kCrmLanActiviteKey);
}

// An activity is created by the server's keyed operation and edited by
// patches the server applies to the activity as stored.
void LanCrmOperations::addActivite(const crm::Activite&) { refuseLanWholeWrite(kCrmLanActiviteParLeServeur); }

void LanCrmOperations::updateActivite(const crm::Activite&) { refuseLanWholeWrite(kCrmLanActiviteParLeServeur); }

void LanCrmOperations::deleteActivite(const std::string&) { refuseLanWholeWrite(kCrmLanActiviteParLeServeur); }

std::vector<crm::Lead> LanCrmOperations::getLeads() {
    return core_.readAll<crm::Lead>(kCrmLanLeadFile, kCrmLanLeadKey);
}

// A lead is created and removed by the server's keyed operations, edited by
// patches and moved by its stage operation, each on the lead as stored.
void LanCrmOperations::addLead(const crm::Lead&) { refuseLanWholeWrite(kCrmLanLeadParLeServeur); }

void LanCrmOperations::updateLead(const crm::Lead&) { refuseLanWholeWrite(kCrmLanLeadParLeServeur); }

void LanCrmOperations::deleteLead(const std::string&) { refuseLanWholeWrite(kCrmLanLeadParLeServeur); }

std::vector<crm::Ticket> LanCrmOperations::getTickets() {
    return core_.readAll<crm::Ticket>(kCrmLanTicketFile, kCrmLanTicketKey);
}

// A ticket is created, changed and removed by the server's keyed operations
// on the ticket as stored: a whole-ticket write from here would put back a
// stale copy over another machine's reply or status, and repeat itself on a
// retry.
void LanCrmOperations::addTicket(const crm::Ticket&) { refuseLanWholeWrite(kCrmLanTicketParLeServeur); }

void LanCrmOperations::updateTicket(const crm::Ticket&) { refuseLanWholeWrite(kCrmLanTicketParLeServeur); }

void LanCrmOperations::deleteTicket(const std::string&) { refuseLanWholeWrite(kCrmLanTicketParLeServeur); }

crm::Ticket LanCrmOperations::modifyTicket(const std::string&,
                                           const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>&) {
    refuseLanWholeWrite(kCrmLanTicketParLeServeur);
}

std::vector<messagerie::Campagne> LanCrmOperations::getCampagnes() {
    return core_.readAll<messagerie::Campagne>(kCrmLanCampagneFile, kCrmLanCampagneKey);
}

// A campaign is created, edited, sent and removed by the server's keyed
// operations on the campaign as stored.
void LanCrmOperations::addCampagne(const messagerie::Campagne&) { refuseLanWholeWrite(kCrmLanCampagneParLeServeur); }

void LanCrmOperations::updateCampagne(const messagerie::Campagne&) {
    refuseLanWholeWrite(kCrmLanCampagneParLeServeur);
}

void LanCrmOperations::deleteCampagne(const std::string&) { refuseLanWholeWrite(kCrmLanCampagneParLeServeur); }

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
