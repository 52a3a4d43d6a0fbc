#pragma once

#include <functional>
#include <optional>
#include <string>

#include "features/crm/leads/models/lead.h"
#include "features/crm/services/crm_rights.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class MessagingService;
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

// The operations of the lead detail screen on its working lead. The lead is
// never stored here: each change replaces the working lead by a copy and
// hands it to onUpdated, whose owner stores it. Only the prospect's
// conversion, the automatic quote, the quote's acceptance and the notices
// write directly. Operations block (conversion and quote may travel to the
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
    std::optional<LeadPipelineMessage> changeStatus(LeadStatus status);
    void changePriority(LeadPriority priorite);
    // The agent, then the notices (in-app, e-mail, WhatsApp); their failures are dropped.
    LeadPipelineMessage assignAgent(const users::User& agent);
    void toggleActivityCompletion(const LeadActivity& activite);
    void deleteActivity(const LeadActivity& activite);
    // Marks the lead's quote accepted; the lead itself is unchanged.
    LeadPipelineMessage accepterDevis();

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
    LeadPipelineMessage convertProspectToClient();
    // The quote's id; throws the cause when none was made.
    std::string creerDevisAutomatique();
    void notifyAgentAssignment(const users::User& agent, const std::optional<std::string>& oldAgentId);

    Lead lead_;
    std::function<void(const Lead&)> onUpdated_;
    Services services_;
};

}  // namespace tavrin::crm
