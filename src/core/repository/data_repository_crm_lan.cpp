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
}  // namespace

std::vector<crm::Prospect> LanCrmOperations::getProspects() {
    return core_.readAll<crm::Prospect>(kCrmLanProspectFile, kCrmLanProspectKey);
}

void LanCrmOperations::addProspect(const crm::Prospect& p) {
    core_.guardedAdd(kCrmLanProspectFile, kCrmLanProspectKey, p);
}

void LanCrmOperations::addProspects(const std::vector<crm::Prospect>& prospects) {
    if (prospects.empty()) return;
    // One save for the whole import; a prospect already there is replaced.
    core_.modifyList<crm::Prospect>(kCrmLanProspectFile, kCrmLanProspectKey, &crm::Prospect::fromJson,
                                    [](const crm::Prospect& p) { return p.toJson(); },
                                    [&](std::vector<crm::Prospect>& list) {
                                        for (const auto& p : prospects) {
                                            auto it = std::find_if(list.begin(), list.end(),
                                                                   [&](const crm::Prospect& r) { return r.id == p.id; });
                                            if (it != list.end()) {
                                                *it = p;
                                            } else {
                                                list.push_back(p);
                                            }
                                        }
                                        return true;
                                    });
}

void LanCrmOperations::updateProspect(const crm::Prospect& p) {
    core_.upsert(kCrmLanProspectFile, kCrmLanProspectKey, p);
}

void LanCrmOperations::deleteProspect(const std::string& id) {
    core_.deleteById<crm::Prospect>(kCrmLanProspectFile, kCrmLanProspectKey, id);
}

std::vector<crm::Activite> LanCrmOperations::getActivites() {
    return core_.readAll<crm::Activite>(kCrmLanActiviteFile, kCrmLanActiviteKey);
}

void LanCrmOperations::addActivite(const crm::Activite& a) {
    core_.guardedAdd(kCrmLanActiviteFile, kCrmLanActiviteKey, a);
}

void LanCrmOperations::updateActivite(const crm::Activite& a) {
    core_.upsert(kCrmLanActiviteFile, kCrmLanActiviteKey, a);
}

void LanCrmOperations::deleteActivite(const std::string& id) {
    core_.deleteById<crm::Activite>(kCrmLanActiviteFile, kCrmLanActiviteKey, id);
}

std::vector<crm::Lead> LanCrmOperations::getLeads() {
    return core_.readAll<crm::Lead>(kCrmLanLeadFile, kCrmLanLeadKey);
}

void LanCrmOperations::addLead(const crm::Lead& l) {
    core_.guardedAdd(kCrmLanLeadFile, kCrmLanLeadKey, l);
}

void LanCrmOperations::updateLead(const crm::Lead& l) {
    core_.upsert(kCrmLanLeadFile, kCrmLanLeadKey, l);
}

void LanCrmOperations::deleteLead(const std::string& id) {
    core_.deleteById<crm::Lead>(kCrmLanLeadFile, kCrmLanLeadKey, id);
}

std::vector<crm::Ticket> LanCrmOperations::getTickets() {
    return core_.readAll<crm::Ticket>(kCrmLanTicketFile, kCrmLanTicketKey);
}

void LanCrmOperations::addTicket(const crm::Ticket& t) {
    core_.guardedAdd(kCrmLanTicketFile, kCrmLanTicketKey, t);
}

void LanCrmOperations::updateTicket(const crm::Ticket& t) {
    core_.upsert(kCrmLanTicketFile, kCrmLanTicketKey, t);
}

void LanCrmOperations::deleteTicket(const std::string& id) {
    core_.deleteById<crm::Ticket>(kCrmLanTicketFile, kCrmLanTicketKey, id);
}

crm::Ticket LanCrmOperations::modifyTicket(const std::string& id,
                                           const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>& change) {
    crm::Ticket stored;
    auto essai = [&] {
        core_.modifyList<crm::Ticket>(
            kCrmLanTicketFile, kCrmLanTicketKey, &crm::Ticket::fromJson, [](const crm::Ticket& t) { return t.toJson(); },
            [&](std::vector<crm::Ticket>& list) {
                auto it = std::find_if(list.begin(), list.end(), [&](const crm::Ticket& t) { return t.id == id; });
                std::optional<crm::Ticket> current;
                if (it != list.end()) current = *it;
                stored = change(current);
                if (it != list.end())
                    *it = stored;
                else
                    list.push_back(stored);
                return true;
            });
    };
    // The first read may be the repository's copy, behind the server's: a
    // refusal stands only once the server's own copy refuses too.
    const bool avaitCopie = core_.cachedBody(kCrmLanTicketFile).has_value();
    try {
        essai();
    } catch (const LanWriteError&) {
        throw;
    } catch (...) {
        if (!avaitCopie) throw;
        core_.forget(kCrmLanTicketFile);
        essai();
    }
    return stored;
}

std::vector<messagerie::Campagne> LanCrmOperations::getCampagnes() {
    return core_.readAll<messagerie::Campagne>(kCrmLanCampagneFile, kCrmLanCampagneKey);
}

void LanCrmOperations::addCampagne(const messagerie::Campagne& c) {
    core_.guardedAdd(kCrmLanCampagneFile, kCrmLanCampagneKey, c);
}

void LanCrmOperations::updateCampagne(const messagerie::Campagne& c) {
    core_.upsert(kCrmLanCampagneFile, kCrmLanCampagneKey, c);
}

void LanCrmOperations::deleteCampagne(const std::string& id) {
    core_.deleteById<messagerie::Campagne>(kCrmLanCampagneFile, kCrmLanCampagneKey, id);
}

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
