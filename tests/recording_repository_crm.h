/*
 * Lets a test drive code that needs CRM and messaging storage and then check which operations it
 * asked for. A call writes its name and JSON arguments to the inherited log first, and a list read
 * then returns a copy of a public vector that the test filled beforehand. Writes and deletes stop
 * at the log, so a later read still shows the test's own data. Both bases are virtual, so an
 * object that joins this part with other repository parts holds a single RecordingLog.
 */
#pragma once

#include "core/repository/data_repository_crm.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's CRM and messaging part: every
// call is logged with its arguments; reads answer what the test put in.
class RecordingRepositoryCrm : public virtual DataRepositoryCrm, public virtual RecordingLog {
public:
    std::vector<crm::Prospect> prospects;
    std::vector<crm::Activite> activites;
    std::vector<crm::Lead> leads;
    std::vector<crm::Ticket> tickets;
    std::vector<messagerie::Campagne> campagnes;
    std::vector<clients::Message> messages;
    std::vector<notifications::AppNotification> notificationsList;

    // Reads are logged too, so a test that compares the whole log must count them.
    std::vector<crm::Prospect> getProspects() override {
        record("getProspects");
        return prospects;
    }
    void addProspect(const crm::Prospect& p) override { record("addProspect", Json::array({p.toJson()})); }
    // A batch becomes one log entry whose single argument is the list: two prospects give [[p1,
    // p2]], not two addProspect entries. An empty batch is still logged, as [[]].
    void addProspects(const std::vector<crm::Prospect>& list) override {
        Json all = Json::array();
        for (const auto& p : list) all.push_back(p.toJson());
        record("addProspects", Json::array({all}));
    }
    void updateProspect(const crm::Prospect& p) override { record("updateProspect", Json::array({p.toJson()})); }
    void deleteProspect(const std::string& id) override { record("deleteProspect", Json::array({id})); }

    std::vector<crm::Activite> getActivites() override {
        record("getActivites");
        return activites;
    }
    void addActivite(const crm::Activite& a) override { record("addActivite", Json::array({a.toJson()})); }
    void updateActivite(const crm::Activite& a) override { record("updateActivite", Json::array({a.toJson()})); }
    void deleteActivite(const std::string& id) override { record("deleteActivite", Json::array({id})); }

    std::vector<crm::Lead> getLeads() override {
        record("getLeads");
        return leads;
    }
    void addLead(const crm::Lead& l) override { record("addLead", Json::array({l.toJson()})); }
    void updateLead(const crm::Lead& l) override { record("updateLead", Json::array({l.toJson()})); }
    void deleteLead(const std::string& id) override { record("deleteLead", Json::array({id})); }

    std::vector<crm::Ticket> getTickets() override {
        record("getTickets");
        return tickets;
    }
    void addTicket(const crm::Ticket& t) override { record("addTicket", Json::array({t.toJson()})); }
    void updateTicket(const crm::Ticket& t) override { record("updateTicket", Json::array({t.toJson()})); }
    void deleteTicket(const std::string& id) override { record("deleteTicket", Json::array({id})); }
    // Hands the current ticket to change and returns what change makes of it. The result is
    // neither stored in tickets nor logged: the entry holds the id alone, and it is written before
    // change runs, so it remains even if change throws.
    crm::Ticket modifyTicket(const std::string& id,
                             const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>& change) override {
        record("modifyTicket", Json::array({id}));
        std::optional<crm::Ticket> current;
        // The loop has no break, so the last ticket with this id wins: with ids T1, T2, T1, asking
        // for T1 picks the third. With no match, current stays empty and change receives nullopt.
        for (const auto& t : tickets)
            if (t.id == id) current = t;
        return change(current);
    }

    std::vector<messagerie::Campagne> getCampagnes() override {
        record("getCampagnes");
        return campagnes;
    }
    void addCampagne(const messagerie::Campagne& c) override { record("addCampagne", Json::array({c.toJson()})); }
    void updateCampagne(const messagerie::Campagne& c) override {
        record("updateCampagne", Json::array({c.toJson()}));
    }
    void deleteCampagne(const std::string& id) override { record("deleteCampagne", Json::array({id})); }

    std::vector<clients::Message> getMessages() override {
        record("getMessages");
        return messages;
    }
    void saveMessage(const clients::Message& m) override { record("saveMessage", Json::array({m.toJson()})); }
    void deleteMessage(const std::string& id) override { record("deleteMessage", Json::array({id})); }

    std::vector<notifications::AppNotification> getNotifications() override {
        record("getNotifications");
        return notificationsList;
    }
    void addNotification(const notifications::AppNotification& n) override {
        record("addNotification", Json::array({n.toJson()}));
    }
    void updateNotification(const notifications::AppNotification& n) override {
        record("updateNotification", Json::array({n.toJson()}));
    }
    void deleteNotification(const std::string& id) override { record("deleteNotification", Json::array({id})); }
};

}  // namespace tavrin::testing
