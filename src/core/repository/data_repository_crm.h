#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/message.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/models/activite.h"
#include "features/crm/models/prospect.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/messagerie/models/campagne.h"
#include "features/notifications/models/app_notification.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for prospects, activities, leads, tickets, campaigns,
// client messages and notifications. Same arguments and results as the
// service's operations of the same names; the messages' add and update both
// go to saveMessage. Internal chat has no part here: a client machine's chat
// goes through the LAN document API.
class DataRepositoryCrm {
public:
    virtual ~DataRepositoryCrm() = default;

    virtual std::vector<crm::Prospect> getProspects() = 0;
    virtual void addProspect(const crm::Prospect& p) = 0;
    virtual void addProspects(const std::vector<crm::Prospect>& prospects) = 0;
    virtual void updateProspect(const crm::Prospect& p) = 0;
    virtual void deleteProspect(const std::string& id) = 0;

    virtual std::vector<crm::Activite> getActivites() = 0;
    virtual void addActivite(const crm::Activite& a) = 0;
    virtual void updateActivite(const crm::Activite& a) = 0;
    virtual void deleteActivite(const std::string& id) = 0;

    virtual std::vector<crm::Lead> getLeads() = 0;
    virtual void addLead(const crm::Lead& l) = 0;
    virtual void updateLead(const crm::Lead& l) = 0;
    virtual void deleteLead(const std::string& id) = 0;

    virtual std::vector<crm::Ticket> getTickets() = 0;
    virtual void addTicket(const crm::Ticket& t) = 0;
    virtual void updateTicket(const crm::Ticket& t) = 0;
    virtual void deleteTicket(const std::string& id) = 0;
    // change gets the stored ticket of id (none when absent) and gives the
    // one to store, or throws to refuse (nothing written); re-applied to a
    // fresh copy when another writer got there first. Returns what was stored.
    virtual crm::Ticket modifyTicket(const std::string& id,
                                     const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>& change) = 0;

    virtual std::vector<messagerie::Campagne> getCampagnes() = 0;
    virtual void addCampagne(const messagerie::Campagne& c) = 0;
    virtual void updateCampagne(const messagerie::Campagne& c) = 0;
    virtual void deleteCampagne(const std::string& id) = 0;

    virtual std::vector<clients::Message> getMessages() = 0;
    // Replaces the message with the same id or appends it.
    virtual void saveMessage(const clients::Message& m) = 0;
    virtual void deleteMessage(const std::string& id) = 0;

    virtual std::vector<notifications::AppNotification> getNotifications() = 0;
    virtual void addNotification(const notifications::AppNotification& n) = 0;
    virtual void updateNotification(const notifications::AppNotification& n) = 0;
    virtual void deleteNotification(const std::string& id) = 0;
};

}  // namespace tavrin
