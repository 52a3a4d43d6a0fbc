#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/repository/lan_operation_key.h"

#include "features/crm/leads/models/lead.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class MessagingService;
struct RecordPatch;
}  // namespace tavrin
namespace tavrin::devis {
class DevisService;
}
namespace tavrin::notifications {
class NotificationService;
}

namespace tavrin::crm {

// What an operation has the screen show for a moment.
struct LeadPipelineMessage {
    std::string text;
    bool erreur = false;
};

class LeadService;

// The operations of the lead detail screen on its working lead. Each one
// writes what the user asked of the lead as stored: the stage by the status
// operation (refused when the lead moved meanwhile), everything else by a
// patch of the fields it changes, so that another machine's change made
// since the screen loaded stays. The lead as written becomes the working
// lead and reaches onUpdated, whose owner only shows it. Each press runs
// under its action's key, kept until it goes through, so that a press again
// after a lost answer applies once. Operations block (they may travel to the
// LAN server, a send may wait for the gateway): the screen runs them on a
// worker, one at a time, and onUpdated is called on that worker.
class LeadPipeline {
public:
    struct Services {
        IsarDatabaseService* database = nullptr;                      // null: the process's one
        devis::DevisService* devis = nullptr;                         // null: the process's one
        notifications::NotificationService* notifications = nullptr;  // null: the process's one
        const MessagingService* messaging = nullptr;                  // null: the process's one
        CrmCurrentUser currentUser{};                                 // empty: the logged-in user
        std::function<DateTime()> appClock{};                         // empty: the application clock
    };

    LeadPipeline(Lead lead, std::function<void(const Lead&)> onUpdated);
    LeadPipeline(Lead lead, std::function<void(const Lead&)> onUpdated, Services services);

    const Lead& lead() const { return lead_; }
    // A reload's answer: becomes the working lead without reaching onUpdated.
    void replaceLead(Lead lead) { lead_ = std::move(lead); }

    // Moving to qualifie with a prospect first converts it into a client
    // with an automatic quote; the message, if any, tells how that went.
    // The move, the conversion and the quote are one user action: a step that
    // failed keeps the action's key, and pressing the same stage again runs
    // only the steps not yet through, each under its key within the action,
    // so that a step whose answer was lost meets its first result.
    std::optional<LeadPipelineMessage> changeStatus(LeadStatus status);
    void changePriority(LeadPriority priorite);
    // The agent, then the notices (in-app, e-mail, WhatsApp); their failures are dropped.
    LeadPipelineMessage assignAgent(const users::User& agent);
    void toggleActivityCompletion(const LeadActivity& activite);
    void deleteActivity(const LeadActivity& activite);
    // Marks the lead's quote accepted; the lead itself is unchanged.
    LeadPipelineMessage accepterDevis();

    // The automatic quote of a qualified lead, of that id, drafted for the
    // lead's client from the lead as stored and linked to it, on this
    // machine's database in the caller's transaction (what the server's
    // operation runs); the lead linked to it already answers as it stands.
    // Throws the cause when the lead or its client is gone.
    static Lead devisAutomatiqueIci(IsarDatabaseService& db, devis::DevisService& devis, const std::string& leadId,
                                    const std::string& devisId, const std::optional<users::User>& auteur,
                                    const DateTime& at);

    // "Utilisateur inconnu" when nobody is logged in.
    std::string currentUserName() const;
    // A decimal number with at least one digit after the point: 1500 → "1500.0".
    static std::string decimalText(double v);

private:
    IsarDatabaseService& db() const;
    devis::DevisService& devisService() const;
    notifications::NotificationService& notices() const;
    const MessagingService& messaging() const;
    DateTime appNow() const;
    void check(const char* feature) const;
    LeadHistoryEvent event(const std::string& action, std::string description, Json metadata) const;
    void publish(Lead next);
    // Runs a write under the key of this action (the lead and what it asks).
    void enAction(const std::string& action, const std::function<void()>& ecrire);
    Lead patcher(const RecordPatch& patch);
    RecordPatch patch() const;
    // A stage move pressed and not yet through with all its steps: another
    // stage pressed is another action with a key of its own.
    struct MouvementEnAttente {
        LeadStatus statut{};
        std::string cle;
        LeadStatus vu{};
        std::optional<LeadHistoryEvent> evenement;
        bool deplace = false;
        // The qualification's steps: the prospect as read before its
        // conversion (gone from the store once converted), then the quote.
        std::optional<Prospect> prospect;
        bool converti = false;
        std::optional<std::string> devisId;
    };
    // Throws the cause when the prospect was not converted.
    void convertProspectToClient(MouvementEnAttente& m);
    // Throws the cause when no quote was made or linked.
    void creerDevisAutomatique(MouvementEnAttente& m);
    void notifyAgentAssignment(const users::User& agent, const std::optional<std::string>& oldAgentId);

    Lead lead_;
    std::function<void(const Lead&)> onUpdated_;
    Services services_;
    std::shared_ptr<LeadService> leads_;
    LanActionsParDocument actions_;
    std::optional<MouvementEnAttente> mouvement_;
};

}  // namespace tavrin::crm
