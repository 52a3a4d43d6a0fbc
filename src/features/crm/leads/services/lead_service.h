#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/leads/models/lead.h"
#include "features/crm/services/crm_rights.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
}  // namespace tavrin
namespace tavrin::notifications {
class NotificationService;
}

namespace tavrin::crm {

inline constexpr const char* kModuleCrmLeads = "crm_leads";
inline CrmRight crmLeadRight(const char* feature) { return {kModuleCrmLeads, feature}; }

// The leads one screen or service works on: each owner builds its own and
// sees its own writes at once, another owner's after a reload. Operations
// block (a client machine's writes travel to the LAN server, the agent's
// notice may too), so screens call them from a worker, one at a time.
class LeadService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;                  // null: the process's one
        notifications::NotificationService* notifications = nullptr;  // null: the process's one
        JournalOperationService* journal = nullptr;               // null: the documents folder's one
        CrmCurrentUser currentUser{};                             // empty: the logged-in user
        std::function<DateTime()> appClock{};                     // empty: the application clock
    };

    LeadService();
    explicit LeadService(Options options);

    // Never fails: a failed read leaves an empty list.
    void loadLeads();
    // Stores, then appends; a failing store reaches the caller, list untouched.
    void addLead(const Lead& lead);
    // Only a lead the list holds is stored, stamped with the application
    // clock; a newly assigned agent gets an in-app notice (its failure is dropped).
    void updateLead(const Lead& lead);
    std::optional<Lead> getLeadById(const std::string& id) const;
    // Adds one entry to the lead's activity log and changes nothing else of
    // it: one write transaction over the lead as stored at that moment (on a
    // client machine the server's keyed operation), so an edit saved
    // meanwhile stays. Needs the right to modify leads; a lead gone throws
    // RecordPatchRefused and nothing is written.
    void ajouterActivite(const std::string& leadId, const LeadActivity& activite);
    // Journals, deletes, then drops every list entry of that id.
    void deleteLead(const std::string& id);

    const std::vector<Lead>& leads() const { return leads_; }
    void setLeads(std::vector<Lead> list) { leads_ = std::move(list); }
    std::vector<Lead> fetchLeads() const;  // never throws

    // The rights an update needs, by what differs: status or quote
    // "changer_statut", the agent "assigner", anything else "modifier".
    static std::vector<CrmRight> rightsForUpdate(const Lead& before, const Lead& after);
    // The milliseconds of at, "_" and eight random hexadecimal digits.
    static std::string generateNewId(const DateTime& at = DateTime::now());

private:
    IsarDatabaseService& db() const;
    notifications::NotificationService& notices() const;
    JournalOperationService& journal() const;
    DateTime appNow() const;
    void check(const CrmRight& right) const;

    Options options_;
    std::vector<Lead> leads_;
};

}  // namespace tavrin::crm
