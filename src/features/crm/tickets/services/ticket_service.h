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
class RecordPatchSession;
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

// The ticket's creation under the identifier its dialog drew, which a client
// machine has the server machine run once for its key: {"ticket": the new
// ticket's fields}, answered {"ticket"} as stored (the one stored under that
// identifier already, when a first press went through).
inline constexpr const char* kOpCreerTicket = "crm.creerTicket";
// One change of a stored ticket (ChangementTicket), answered {"ticket",
// "avaitAgent"}.
inline constexpr const char* kOpChangerTicket = "crm.changerTicket";
// The ticket's removal: {"ticketId"}, answered {} (a ticket already gone too).
inline constexpr const char* kOpSupprimerTicket = "crm.supprimerTicket";

// What one user action changes of a ticket, worked out on the ticket as
// stored by the machine holding it: a reply or a note, an assignment or its
// removal, a priority, a status move from the one the user saw. Each but the
// removal of the agent writes its entry in the thread.
struct ChangementTicket {
    enum class Nature { message, assignation, desassignation, priorite, statut };
    Nature nature = Nature::message;
    std::string ticketId;
    std::string auteurId;
    std::string auteurNom;
    std::string contenu;  // message
    bool estPublic = true;
    std::string agentId;  // assignation
    std::string agentNom;
    AssignationVoie voie = AssignationVoie::directe;
    PrioriteTicket priorite = PrioriteTicket::normal;  // priorite
    StatutTicket vu = StatutTicket::nouveau;           // statut: the one the user saw
    StatutTicket statut = StatutTicket::nouveau;

    Json toJson() const;
    // Throws std::runtime_error for a change it cannot read or out of bounds.
    static ChangementTicket fromJson(const Json& j);
    // The rights the change asks of the acting user.
    std::vector<CrmRight> droits() const;
};

struct TicketChange {
    Ticket ticket;
    bool avaitAgent = false;  // the stored ticket had an agent before the change
};

// The support tickets of the process, loaded once and kept in memory, and
// every change made to one. Each change is worked out on the stored ticket
// in one write where the ticket is kept (the server's keyed operation on a
// client machine, under the caller's action key), so that a message or a
// status stored by another machine since the last load is kept and a retry
// applies once; the loaded list then takes what was stored. Operations block (a client machine's writes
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

    // Stored under id (drawn once per dialog: nouvelIdTicket) and numbered
    // from the database's "TICK" counter, both by the server's keyed
    // operation on a client machine; the ticket already stored under id is
    // answered as it stands. Appended to the list.
    Ticket creerTicket(const NouveauTicket& n, const std::string& id);
    Ticket creerTicket(const NouveauTicket& n) { return creerTicket(n, nouvelIdTicket(now())); }
    // An edit: what changed from the ticket as opened to the edited one is
    // applied to the ticket as stored now, stamped now, in one write (on a
    // client machine through the server's keyed operation): its status, its
    // thread and its dates are never written by it. A field changed meanwhile
    // and by the edit too throws RecordPatchConflict, kept in the session for
    // the next save. Needs "modifier". Returns the ticket as stored.
    Ticket modifierTicket(const Ticket& ouvert, const Ticket& edite, RecordPatchSession& session);
    void ajouterMessage(const std::string& id, const std::string& auteurId, const std::string& auteurNom,
                        const std::string& contenu, bool estPublic);
    // Stores the agent (nouveau becomes enCours), then tells the agent by
    // e-mail and in-app notice; those failures are dropped.
    void assignerTicket(const std::string& id, const std::string& agentId, const std::string& agentNom,
                        const std::string& auteurId, const std::string& auteurNom,
                        AssignationVoie voie = AssignationVoie::directe);
    void changerPriorite(const std::string& id, PrioriteTicket priorite, const std::string& auteurId,
                         const std::string& auteurNom);
    // From vu, the status the user saw: a ticket moved meanwhile is refused
    // with a French message and nothing is written.
    void changerStatut(const std::string& id, StatutTicket vu, StatutTicket statut, const std::string& auteurId,
                       const std::string& auteurNom);
    // Removes the agent (nothing for a ticket without one). Needs "assigner".
    void desassignerTicket(const std::string& id, const std::string& auteurId, const std::string& auteurNom);
    // A ticket already gone is no failure.
    void deleteTicket(const std::string& id);

    // The steps the server machine runs for a client machine's operations,
    // on this machine's database: each reads the stored ticket in one write.
    // A change of a ticket gone, or refused by its stored status, throws
    // std::runtime_error with the French text and writes nothing.
    static TicketChange changerIci(IsarDatabaseService& db, const ChangementTicket& c, const DateTime& at);
    static Ticket creerIci(IsarDatabaseService& db, const Ticket& demande, const DateTime& at);
    static void supprimerIci(IsarDatabaseService& db, const std::string& id);
    // A fresh ticket identifier: the milliseconds of at and a random part.
    static std::string nouvelIdTicket(const DateTime& at);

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
    // Runs the change where the ticket is stored and puts the result in the list.
    TicketChange appliquer(const ChangementTicket& c);
    void remplacer(const Ticket& t);
    void notifierAgent(const Ticket& ticket, bool avaitAgent, const std::string& auteurNom);

    Options options_;
    mutable std::mutex mutex_;
    std::vector<Ticket> tickets_;
};

}  // namespace tavrin::crm
