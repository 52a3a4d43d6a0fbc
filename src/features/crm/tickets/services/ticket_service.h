#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/services/crm_rights.h"
#include "features/crm/tickets/models/ticket.h"

namespace tavrin {
class IsarDatabaseService;
class MessagingService;
}  // namespace tavrin
namespace tavrin::notifications {
class NotificationService;
}
namespace tavrin::users {
class UserService;
}

namespace tavrin::crm {

inline constexpr const char* kModuleCrmTickets = "crm_tickets";
inline CrmRight crmTicketRight(const char* feature) { return {kModuleCrmTickets, feature}; }

// What a new ticket is made of; the service gives the rest.
struct NouveauTicket {
    std::string sujet;
    std::string description;
    std::string typeId = "question";
    PrioriteTicket priorite = PrioriteTicket::normal;
    std::vector<std::string> tags{};
    std::optional<std::string> agentId{};
    std::optional<std::string> agentNom{};
};

// Who an assignment comes from: the detail screen's own ("assigner"), or
// the form's right after it created the ticket, which "creer" covers.
enum class AssignationVoie { directe, apresCreation };

// The support tickets of the process, loaded once and kept in memory, and
// every change made to one. Each change is worked out on the stored ticket
// inside the database's read-modify-write, so that a message or a status
// stored by another machine since the last load is kept; the loaded list
// then takes what was stored. Operations block (a client machine's writes
// travel to the LAN server, the assignment's e-mail to the gateway), so
// screens call them from a worker; the loaded list is guarded and may be
// read from any thread.
class TicketService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;                      // null: the process's one
        notifications::NotificationService* notifications = nullptr;  // null: the process's one
        const MessagingService* messaging = nullptr;                  // null: the process's one
        users::UserService* users = nullptr;                          // null: the process's one
        CrmCurrentUser currentUser{};                                 // empty: the logged-in user
        std::function<DateTime()> clock{};                            // empty: the machine's local clock
    };

    static TicketService& instance();
    explicit TicketService(Options options);
    TicketService(const TicketService&) = delete;
    TicketService& operator=(const TicketService&) = delete;

    // Replaces the list with the stored tickets, newest first; a failed read
    // leaves it as it was.
    void loadTickets();
    // A copy of the loaded list, in its order.
    std::vector<Ticket> tickets() const;
    // The loaded ticket of that id; the database is never read.
    std::optional<Ticket> getTicketById(const std::string& id) const;

    // Numbered from the database's "TICK" counter (the server's on a client
    // machine), stored, then appended to the list.
    Ticket creerTicket(const NouveauTicket& n);
    // Only a loaded ticket is stored: what differs from the loaded copy is
    // applied to the stored one, stamped now.
    void updateTicket(const Ticket& ticket);
    void ajouterMessage(const std::string& id, const std::string& auteurId, const std::string& auteurNom,
                        const std::string& contenu, bool estPublic);
    // Stores the agent (nouveau becomes enCours), then tells the agent by
    // e-mail and in-app notice; those failures are dropped.
    void assignerTicket(const std::string& id, const std::string& agentId, const std::string& agentNom,
                        const std::string& auteurId, const std::string& auteurNom,
                        AssignationVoie voie = AssignationVoie::directe);
    void changerPriorite(const std::string& id, PrioriteTicket priorite, const std::string& auteurId,
                         const std::string& auteurNom);
    void changerStatut(const std::string& id, StatutTicket statut, const std::string& auteurId,
                       const std::string& auteurNom);
    void deleteTicket(const std::string& id);

    // total, actifs, resolus, fermes, enRetard, critiques, urgents,
    // tempsMoyenResolutionHeures over the loaded list.
    std::map<std::string, std::int64_t> getStatistiques() const;
    static std::map<std::string, std::int64_t> statistiques(const std::vector<Ticket>& list, const DateTime& now);

    // "TICK-" + year + "-" + the number padded to four digits, never cut.
    static std::string numeroTicket(int year, std::int64_t n);
    // The e-mail's body, as sent to the agent of `ticket` (already assigned).
    static std::string corpsEmailAssignation(const Ticket& ticket, const std::string& firstName);

private:
    IsarDatabaseService& db() const;
    notifications::NotificationService& notices() const;
    const MessagingService& messaging() const;
    users::UserService& userService() const;
    DateTime now() const;
    void check(const char* feature) const;
    // Runs change on the stored ticket (the loaded one when none is
    // stored) and puts the result in the list; nothing for a ticket not loaded.
    std::optional<Ticket> modifier(const std::string& id, const std::function<Ticket(const Ticket&)>& change);
    void notifierAgent(const Ticket& ticket, bool avaitAgent, const std::string& auteurNom);

    Options options_;
    mutable std::mutex mutex_;
    std::vector<Ticket> tickets_;
};

}  // namespace tavrin::crm
