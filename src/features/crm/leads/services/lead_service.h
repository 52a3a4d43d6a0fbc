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
struct RecordPatch;
}  // namespace tavrin
namespace tavrin::notifications {
class NotificationService;
}

namespace tavrin::crm {

inline constexpr const char* kModuleCrmLeads = "crm_leads";
inline CrmRight crmLeadRight(const char* feature) { return {kModuleCrmLeads, feature}; }

// A lead's stage move, which a client machine has the server machine run
// once for its key: {"leadId", "vu", "statut", "evenement"}, answered {"lead"}.
inline constexpr const char* kOpChangerStatutLead = "crm.changerStatutLead";
// The automatic quote of a lead just qualified, drafted by the server machine
// from the lead and its client as stored, once for its key and its id:
// {"leadId", "devisId"}, answered {"lead"} linked to it.
inline constexpr const char* kOpDevisAutomatiqueLead = "crm.devisAutomatiqueLead";
// A new lead under the identifier its dialog drew: {"lead"}, answered
// {"lead"} as stored (the one stored under it already, when a first press
// went through).
inline constexpr const char* kOpCreerLead = "crm.creerLead";
// A lead's removal: {"leadId"}, answered {"supprime": whether it was stored}.
inline constexpr const char* kOpSupprimerLead = "crm.supprimerLead";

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
    // Stores under the lead's identifier (the server's keyed operation on a
    // client machine), then appends what is stored: a lead already stored
    // under it (a first press that went through) is answered as it stands.
    // A failing store reaches the caller, list untouched.
    void addLead(const Lead& lead);
    // What the user changed of one lead, applied to the lead as stored in one
    // transaction (the server's keyed operation on a client machine), so that
    // a change made meanwhile elsewhere stays; stamped with the application
    // clock. Needs the rights of the fields it names; its stage is never
    // patched. Returns the lead as written, which replaces the listed one;
    // RecordPatchConflict or RecordPatchRefused and nothing is written.
    Lead modifierLead(const RecordPatch& patch);
    // Moves the lead from the stage the user saw (vu) to statut, with its
    // history event, reading the stage as stored: a lead moved meanwhile is
    // refused with a French message and nothing is written. The same move
    // pressed again once it went through (the stored history holds its
    // event) answers the lead as it stands. Needs "changer_statut".
    Lead changerStatut(const std::string& leadId, LeadStatus vu, LeadStatus statut, const LeadHistoryEvent& evenement);
    // The same on this machine's database, in the caller's transaction: what
    // the server's operation runs.
    static Lead changerStatutIci(IsarDatabaseService& db, const std::string& leadId, LeadStatus vu, LeadStatus statut,
                                 const LeadHistoryEvent& evenement, const DateTime& at);
    std::optional<Lead> getLeadById(const std::string& id) const;
    // Adds one entry to the lead's activity log and changes nothing else of
    // it: one write transaction over the lead as stored at that moment (on a
    // client machine the server's keyed operation), so an edit saved
    // meanwhile stays. Needs the right to modify leads; a lead gone throws
    // RecordPatchRefused and nothing is written.
    void ajouterActivite(const std::string& leadId, const LeadActivity& activite);
    // Deletes (the server's keyed operation on a client machine), then drops
    // every list entry of that id. A lead already gone is no failure. The
    // journal entry is written where the lead is removed, only when it was
    // stored: on a client machine the server journals it, so a press again
    // after a lost answer writes no second one.
    void deleteLead(const std::string& id);
    // The steps the server machine runs for a client machine's creation and
    // removal, on this machine's database. supprimerLeadIci tells whether
    // the lead was stored; journaliser gets it, in the removal.
    static Lead creerLeadIci(IsarDatabaseService& db, const Lead& lead);
    static bool supprimerLeadIci(IsarDatabaseService& db, const std::string& id,
                                 const std::function<void(const Lead&)>& journaliser = {});

    const std::vector<Lead>& leads() const { return leads_; }
    void setLeads(std::vector<Lead> list) { leads_ = std::move(list); }
    std::vector<Lead> fetchLeads() const;  // never throws

    // The rights an update needs, by what differs: status or quote
    // "changer_statut", the agent "assigner", anything else "modifier".
    static std::vector<CrmRight> rightsForUpdate(const Lead& before, const Lead& after);
    // The same for the fields and lists a patch names.
    static std::vector<CrmRight> rightsForPatch(const RecordPatch& patch);
    // The milliseconds of at, "_" and eight random hexadecimal digits.
    static std::string generateNewId(const DateTime& at = DateTime::now());

private:
    IsarDatabaseService& db() const;
    notifications::NotificationService& notices() const;
    JournalOperationService& journal() const;
    DateTime appNow() const;
    void check(const CrmRight& right) const;
    void remplacer(const Lead& ecrit);

    Options options_;
    std::vector<Lead> leads_;
};

}  // namespace tavrin::crm
