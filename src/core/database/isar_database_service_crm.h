#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/message.h"
#include "features/conversation/models/internal_conversation.h"
#include "features/conversation/models/internal_message.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/models/activite.h"
#include "features/crm/models/prospect.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/messagerie/models/campagne.h"
#include "features/notifications/models/app_notification.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on prospects, calendar
// activities, leads, support tickets, campaigns, messages sent to clients,
// in-app notifications and the internal chat; IsarDatabaseService inherits
// them. On a client machine everything but the chat reaches the server
// through the data repository; the chat's writes are refused there (the
// chat service talks to the server itself) and its reads are empty.
class IsarCrmOperations {
public:
    // --- prospects
    Subscription watchProspects(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<crm::Prospect> getProspects();
    // As getLeadsByDateRange, on the prospects' creation date.
    std::vector<crm::Prospect> getProspectsByDateRange(const DateTime& start, const DateTime& end);
    std::int64_t countProspects();
    std::optional<crm::Prospect> getProspectById(const std::string& id);
    void addProspect(const crm::Prospect& p);
    // An import: every prospect in one transaction, without change events.
    void addProspects(const std::vector<crm::Prospect>& prospects);
    void updateProspect(const crm::Prospect& p);
    void deleteProspect(const std::string& id);
    // The prospect becomes a client of the same id with the next client
    // code, and the prospect goes. On the server machine the code, the
    // client and the removal are one transaction.
    void convertProspectToClient(const crm::Prospect& p);

    // --- activities
    Subscription watchActivites(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<crm::Activite> getActivites();
    std::int64_t countActivites();
    std::optional<crm::Activite> getActiviteById(const std::string& id);
    void addActivite(const crm::Activite& a);
    void updateActivite(const crm::Activite& a);
    void deleteActivite(const std::string& id);

    // --- leads
    Subscription watchLeads(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<crm::Lead> getLeads();
    std::int64_t countLeads();
    // Leads created between start and end, both included, newest first (ties
    // in storage order), through the creation-date index; on a client machine
    // the repository's leads filtered the same way, newest first, ties in list order.
    std::vector<crm::Lead> getLeadsByDateRange(const DateTime& start, const DateTime& end);
    void addLead(const crm::Lead& l);
    void updateLead(const crm::Lead& l);
    void deleteLead(const std::string& id);

    // --- tickets
    Subscription watchTickets(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<crm::Ticket> getTickets();
    std::int64_t countTickets();
    // As getLeadsByDateRange, on the tickets' creation date.
    std::vector<crm::Ticket> getTicketsByDateRange(const DateTime& start, const DateTime& end);
    void addTicket(const crm::Ticket& t);
    void updateTicket(const crm::Ticket& t);
    void deleteTicket(const std::string& id);
    // Read-modify-write of one ticket: change gets the stored ticket (none
    // when absent) and returns the one to store, or throws to refuse
    // (nothing written). On the server machine both run in one write
    // transaction; on a client machine on the server's document, again on a
    // fresh copy after a concurrent write. A message or a status stored by
    // another writer meanwhile is thus never erased. Returns what was stored.
    using TicketChange = std::function<crm::Ticket(const std::optional<crm::Ticket>&)>;
    crm::Ticket modifyTicket(const std::string& id, const TicketChange& change);

    // --- campaigns
    Subscription watchCampagnes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<messagerie::Campagne> getCampagnes();
    std::int64_t countCampagnes();
    void addCampagne(const messagerie::Campagne& c);
    void updateCampagne(const messagerie::Campagne& c);
    void deleteCampagne(const std::string& id);

    // --- messages sent to clients
    Subscription watchMessages(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<clients::Message> getMessages();
    std::int64_t countMessages();
    std::vector<clients::Message> getMessagesByClient(const std::string& clientId);
    void addMessage(const clients::Message& m);
    void updateMessage(const clients::Message& m);
    void deleteMessage(const std::string& id);

    // --- in-app notifications
    Subscription watchNotifications(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<notifications::AppNotification> getNotifications();
    std::int64_t countNotifications();
    void addNotification(const notifications::AppNotification& n);
    void updateNotification(const notifications::AppNotification& n);
    void deleteNotification(const std::string& id);

    // --- internal chat
    Subscription watchConversations(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<conversation::InternalConversation> getConversations();
    std::vector<conversation::InternalConversation> getConversationsForUser(const std::string& userId);
    // None when no conversation has the id (and on a client machine, which keeps none).
    std::optional<conversation::InternalConversation> getConversationById(const std::string& id);
    void addConversation(const conversation::InternalConversation& c);
    void updateConversation(const conversation::InternalConversation& c);
    void deleteConversation(const std::string& id);
    // Oldest first.
    Subscription watchChatMessages(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<conversation::InternalMessage> getChatMessagesByConversation(const std::string& conversationId);
    // None when no message has the id (and on a client machine, which keeps none).
    std::optional<conversation::InternalMessage> getChatMessageById(const std::string& id);
    void addChatMessage(const conversation::InternalMessage& m);
    void deleteChatMessage(const std::string& id);

protected:
    IsarCrmOperations() = default;
    ~IsarCrmOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
