#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::crm {

enum class TypeTicket { question, incident, probleme, demandeFonctionnalite, sav };
constexpr auto enumTable(TypeTicket) {
    return EnumTable<TypeTicket, 5>{"TypeTicket", {"question", "incident", "probleme", "demandeFonctionnalite", "sav"}};
}
std::string_view typeTicketLabel(TypeTicket t);
std::uint32_t typeTicketColor(TypeTicket t);
std::string_view typeTicketIcon(TypeTicket t);

// Ticket priority (distinct from the calendar's and the leads' priorities).
enum class PrioriteTicket { faible, normal, eleve, urgent, critique };
constexpr auto enumTable(PrioriteTicket) {
    return EnumTable<PrioriteTicket, 5>{"PrioriteTicket", {"faible", "normal", "eleve", "urgent", "critique"}};
}
std::string_view prioriteTicketLabel(PrioriteTicket p);
std::uint32_t prioriteTicketColor(PrioriteTicket p);
std::string_view prioriteTicketIcon(PrioriteTicket p);
// 1 (faible) to 5 (critique): tickets are listed by descending level.
constexpr int prioriteTicketNiveau(PrioriteTicket p) { return static_cast<int>(p) + 1; }
// Hours after which an open ticket of this priority is late.
std::int64_t prioriteTicketSeuilHeures(PrioriteTicket p);

enum class StatutTicket { nouveau, enCours, enAttente, resolu, ferme, annule };
constexpr auto enumTable(StatutTicket) {
    return EnumTable<StatutTicket, 6>{"StatutTicket", {"nouveau", "enCours", "enAttente", "resolu", "ferme", "annule"}};
}
std::string_view statutTicketLabel(StatutTicket s);
std::uint32_t statutTicketColor(StatutTicket s);
std::string_view statutTicketIcon(StatutTicket s);
constexpr bool statutTicketEstFinal(StatutTicket s) {
    return s == StatutTicket::resolu || s == StatutTicket::ferme || s == StatutTicket::annule;
}
constexpr bool statutTicketEstActif(StatutTicket s) { return !statutTicketEstFinal(s); }

// Kind of an entry in a ticket's thread.
enum class TypeMessage { message, noteInterne, changementStatut, assignation };
constexpr auto enumTable(TypeMessage) {
    return EnumTable<TypeMessage, 4>{"TypeMessage", {"message", "noteInterne", "changementStatut", "assignation"}};
}
std::string_view typeMessageLabel(TypeMessage t);
std::string_view typeMessageIcon(TypeMessage t);

struct TicketMessage {
    std::string id;
    DateTime date;
    std::string auteurId;
    std::string auteurNom;
    std::string contenu;
    bool estPublic = true;
    TypeMessage type = TypeMessage::message;

    Json toJson() const;
    // A missing "estPublic" reads public; an unknown "type" reads message.
    static TicketMessage fromJson(const Json& j);
};

// A support request of a client or a lead.
struct Ticket {
    std::string id;
    std::string numero;
    std::string sujet;
    std::string description;
    std::string typeId;  // a TypeTicket value name, or "default_question"
    PrioriteTicket priorite = PrioriteTicket::normal;
    StatutTicket statut = StatutTicket::nouveau;
    std::optional<std::string> clientId;
    std::optional<std::string> clientNom;
    std::optional<std::string> leadId;
    std::optional<std::string> leadTitre;
    std::optional<std::string> agentId;
    std::optional<std::string> agentNom;
    std::optional<std::string> equipeId;
    std::optional<std::string> equipeNom;
    DateTime dateCreation;
    DateTime dateModification;
    std::optional<DateTime> dateResolution;
    std::optional<DateTime> dateFermeture;
    std::optional<std::string> emailContact;
    std::optional<std::string> telContact;
    std::vector<std::string> tags;
    std::vector<TicketMessage> messages;

    Json toJson() const;
    // Strict: required keys and exact priority and status names. A missing
    // "typeId" takes "type", then "default_question".
    static Ticket fromJson(const Json& j);

    // Whole hours from creation to now (the machine clock), truncated toward zero.
    std::int64_t heuresDepuisCreation() const;
    std::int64_t heuresDepuisCreation(const DateTime& now) const;
    // Open and older than its priority's threshold, strictly.
    bool estEnRetard() const;
    bool estEnRetard(const DateTime& now) const;
    // Whole hours from creation to resolution; none without a resolution time.
    std::optional<std::int64_t> tempsResolution() const;

    struct Changes {
        std::optional<std::string> sujet;
        std::optional<std::string> description;
        std::optional<std::string> typeId;
        std::optional<PrioriteTicket> priorite;
        std::optional<StatutTicket> statut;
        std::optional<std::string> agentId;
        std::optional<std::string> agentNom;
        std::optional<DateTime> dateModification;
        std::optional<DateTime> dateResolution;
        std::optional<DateTime> dateFermeture;
        std::optional<std::vector<std::string>> tags;
        std::optional<std::vector<TicketMessage>> messages;
    };
    // A field not given keeps its value; nothing can be cleared, nothing is stamped.
    Ticket copyWith(const Changes& c) const;
};

}  // namespace tavrin::crm
