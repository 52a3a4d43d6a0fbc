/*
 * Serves the CRM data of a client machine through one shared DataRepositoryCore, which the methods
 * that read or store pass a document file name and a collection key. Lists of all seven kinds are
 * read this way, but only client messages and notifications are also written this way. The writes
 * for prospects, activities, leads, tickets and campaigns throw LanWriteError without using the
 * core, so a caller must change those records through the server's operations.
 */
#pragma once

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_crm.h"

namespace tavrin {

// Prospects, activities, leads, tickets, campaigns, client messages and
// notifications over the server's collection documents.
class LanCrmOperations : public virtual DataRepositoryCrm {
public:
    // Keeps a reference to core, not a copy, so core must outlive this object.
    explicit LanCrmOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<crm::Prospect> getProspects() override;
    void addProspect(const crm::Prospect& p) override;
    void addProspects(const std::vector<crm::Prospect>& prospects) override;
    void updateProspect(const crm::Prospect& p) override;
    void deleteProspect(const std::string& id) override;
    std::vector<crm::Activite> getActivites() override;
    void addActivite(const crm::Activite& a) override;
    void updateActivite(const crm::Activite& a) override;
    void deleteActivite(const std::string& id) override;
    std::vector<crm::Lead> getLeads() override;
    void addLead(const crm::Lead& l) override;
    void updateLead(const crm::Lead& l) override;
    void deleteLead(const std::string& id) override;
    std::vector<crm::Ticket> getTickets() override;
    void addTicket(const crm::Ticket& t) override;
    void updateTicket(const crm::Ticket& t) override;
    void deleteTicket(const std::string& id) override;
    // change is never called here: the override refuses before it reads a ticket, so the caller
    // gets an exception and no result.
    crm::Ticket modifyTicket(const std::string& id,
                             const std::function<crm::Ticket(const std::optional<crm::Ticket>&)>& change) override;
    std::vector<messagerie::Campagne> getCampagnes() override;
    void addCampagne(const messagerie::Campagne& c) override;
    void updateCampagne(const messagerie::Campagne& c) override;
    void deleteCampagne(const std::string& id) override;
    std::vector<clients::Message> getMessages() override;
    void saveMessage(const clients::Message& m) override;
    void deleteMessage(const std::string& id) override;
    std::vector<notifications::AppNotification> getNotifications() override;
    // Adding an id that is already stored keeps the stored notification, whereas
    // updateNotification goes through the core's upsert.
    void addNotification(const notifications::AppNotification& n) override;
    void updateNotification(const notifications::AppNotification& n) override;
    void deleteNotification(const std::string& id) override;

private:
    DataRepositoryCore& core_;
};

}  // namespace tavrin
