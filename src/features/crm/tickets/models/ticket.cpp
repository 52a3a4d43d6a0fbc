/*
 * Turns tickets and their thread messages into JSON and back, and supplies the French labels,
 * icons, colours and lateness limits shown for them. The display values come from constant tables
 * indexed by the enum value, so table order and enum order have to agree. Reading checks the
 * required keys while it builds the object, and a ticket hands its messages to their own pair of
 * methods. Lateness combines the status, the age in whole hours and the priority's limit.
 */
#include "features/crm/tickets/models/ticket.h"

#include <array>

#include "features/crm/models/crm_strict_enum.h"

namespace tavrin::crm {

namespace {
struct TicketStyle {
    std::string_view label;
    std::uint32_t color;
    std::string_view icon;
};
// Rows follow the declaration order of TypeTicket: probleme has value 2 and so reads the third
// row, "Problème". Reordering rows without the enum mixes up the looks with no compile error, and
// a table given fewer rows than its size still compiles, with empty ones at the end.
constexpr std::array<TicketStyle, 5> kTypeTicketStyles = {{
    {"Question", 0xFF2196F3, "help_outline"},
    {"Incident", 0xFFF44336, "report_problem"},
    {"Problème", 0xFFFF9800, "bug_report"},
    {"Demande de fonctionnalité", 0xFF9C27B0, "lightbulb"},
    {"SAV", 0xFF009688, "build"},
}};
constexpr std::array<TicketStyle, 5> kPrioriteTicketStyles = {{
    {"Faible", 0xFF9E9E9E, "arrow_downward"},
    {"Normal", 0xFF2196F3, "remove"},
    {"Élevé", 0xFFFF9800, "arrow_upward"},
    {"Urgent", 0xFFF44336, "priority_high"},
    {"Critique", 0xFF880E4F, "warning"},
}};
// Hours, in the order of PrioriteTicket: faible (0) gives 120 and critique (4) gives 4, so the
// limit shrinks as the priority rises.
constexpr std::array<std::int64_t, 5> kPrioriteTicketSeuils = {120, 48, 24, 8, 4};
constexpr std::array<TicketStyle, 6> kStatutTicketStyles = {{
    {"Nouveau", 0xFF2196F3, "fiber_new"},
    {"En cours", 0xFFFF9800, "autorenew"},
    {"En attente", 0xFF9E9E9E, "hourglass_empty"},
    {"Résolu", 0xFF4CAF50, "check_circle"},
    {"Fermé", 0xFF607D8B, "lock"},
    {"Annulé", 0xFFF44336, "cancel"},
}};
constexpr std::array<TicketStyle, 4> kTypeMessageStyles = {{
    {"Message", 0, "chat"},
    {"Note interne", 0, "sticky_note_2"},
    {"Changement de statut", 0, "swap_horiz"},
    {"Assignation", 0, "person_add"},
}};
// N is deduced, so one lookup serves tables of 4, 5 and 6 rows. The value is used as the index as
// it comes, so v has to be a declared enumerator.
template <class E, std::size_t N>
const TicketStyle& ticketStyleOf(const std::array<TicketStyle, N>& t, E v) {
    return t[static_cast<std::size_t>(v)];
}
constexpr std::int64_t kTicketMicrosPerHour = 3'600'000'000LL;
}  // namespace

std::string_view typeTicketLabel(TypeTicket t) { return ticketStyleOf(kTypeTicketStyles, t).label; }
std::uint32_t typeTicketColor(TypeTicket t) { return ticketStyleOf(kTypeTicketStyles, t).color; }
std::string_view typeTicketIcon(TypeTicket t) { return ticketStyleOf(kTypeTicketStyles, t).icon; }
std::string_view prioriteTicketLabel(PrioriteTicket p) { return ticketStyleOf(kPrioriteTicketStyles, p).label; }
std::uint32_t prioriteTicketColor(PrioriteTicket p) { return ticketStyleOf(kPrioriteTicketStyles, p).color; }
std::string_view prioriteTicketIcon(PrioriteTicket p) { return ticketStyleOf(kPrioriteTicketStyles, p).icon; }
std::int64_t prioriteTicketSeuilHeures(PrioriteTicket p) { return kPrioriteTicketSeuils[static_cast<std::size_t>(p)]; }
std::string_view statutTicketLabel(StatutTicket s) { return ticketStyleOf(kStatutTicketStyles, s).label; }
std::uint32_t statutTicketColor(StatutTicket s) { return ticketStyleOf(kStatutTicketStyles, s).color; }
std::string_view statutTicketIcon(StatutTicket s) { return ticketStyleOf(kStatutTicketStyles, s).icon; }
std::string_view typeMessageLabel(TypeMessage t) { return ticketStyleOf(kTypeMessageStyles, t).label; }
std::string_view typeMessageIcon(TypeMessage t) { return ticketStyleOf(kTypeMessageStyles, t).icon; }

Json TicketMessage::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["date"] = json::value(date);
    j["auteurId"] = auteurId;
    j["auteurNom"] = auteurNom;
    j["contenu"] = contenu;
    j["estPublic"] = estPublic;
    j["type"] = json::value(type);
    return j;
}

// The object check comes first because the key lookups need an object. The initialisers run in the
// order written, so when several keys are bad, the first of them is the one that fails the read.
TicketMessage TicketMessage::fromJson(const Json& j) {
    json::requireObject(j);
    return TicketMessage{
        .id = json::requireString(j, "id"),
        .date = json::requireDate(j, "date"),
        .auteurId = json::requireString(j, "auteurId"),
        .auteurNom = json::requireString(j, "auteurNom"),
        .contenu = json::requireString(j, "contenu"),
        .estPublic = json::boolOr(j, "estPublic", true),
        .type = json::enumOr(j, "type", TypeMessage::message),
    };
}

// The optional fields go through json::value, which writes an empty date as an explicit null
// instead of dropping the key. The type goes out under "typeId" only, so a ticket that was read
// from "type" changes key when it is written again.
Json Ticket::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["sujet"] = sujet;
    j["description"] = description;
    j["typeId"] = typeId;
    j["priorite"] = json::value(priorite);
    j["statut"] = json::value(statut);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["leadId"] = json::value(leadId);
    j["leadTitre"] = json::value(leadTitre);
    j["agentId"] = json::value(agentId);
    j["agentNom"] = json::value(agentNom);
    j["equipeId"] = json::value(equipeId);
    j["equipeNom"] = json::value(equipeNom);
    j["dateCreation"] = json::value(dateCreation);
    j["dateModification"] = json::value(dateModification);
    j["dateResolution"] = json::value(dateResolution);
    j["dateFermeture"] = json::value(dateFermeture);
    j["emailContact"] = json::value(emailContact);
    j["telContact"] = json::value(telContact);
    j["tags"] = json::value(tags);
    j["messages"] = json::listValue(messages, [](const TicketMessage& m) { return m.toJson(); });
    return j;
}

Ticket Ticket::fromJson(const Json& j) {
    json::requireObject(j);
    // The type stays text and is not compared with the TypeTicket names here, so an unknown name
    // survives a read and a write. A null counts as absent: a null "typeId" beside "type":
    // "incident" gives "incident".
    std::string typeId;
    if (auto t = json::optString(j, "typeId")) typeId = *t;
    else typeId = json::optString(j, "type").value_or("default_question");
    return Ticket{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .sujet = json::requireString(j, "sujet"),
        .description = json::requireString(j, "description"),
        .typeId = std::move(typeId),
        .priorite = crmStrictEnum<PrioriteTicket>(j, "priorite"),
        .statut = crmStrictEnum<StatutTicket>(j, "statut"),
        .clientId = json::optString(j, "clientId"),
        .clientNom = json::optString(j, "clientNom"),
        .leadId = json::optString(j, "leadId"),
        .leadTitre = json::optString(j, "leadTitre"),
        .agentId = json::optString(j, "agentId"),
        .agentNom = json::optString(j, "agentNom"),
        .equipeId = json::optString(j, "equipeId"),
        .equipeNom = json::optString(j, "equipeNom"),
        .dateCreation = json::requireDate(j, "dateCreation"),
        .dateModification = json::requireDate(j, "dateModification"),
        .dateResolution = json::optDate(j, "dateResolution"),
        .dateFermeture = json::optDate(j, "dateFermeture"),
        .emailContact = json::optString(j, "emailContact"),
        .telContact = json::optString(j, "telContact"),
        .tags = json::stringList(j, "tags"),
        .messages = json::listOf(j, "messages", &TicketMessage::fromJson),
    };
}

// A time before the creation gives zero or a negative count: 30 minutes early is 0, 90 minutes
// early is -1.
std::int64_t Ticket::heuresDepuisCreation(const DateTime& now) const {
    // Integer division truncates toward zero, as the count of whole hours must.
    return now.difference(dateCreation).count() / kTicketMicrosPerHour;
}
std::int64_t Ticket::heuresDepuisCreation() const { return heuresDepuisCreation(DateTime::now()); }

// A final status is never late, however old the ticket. Otherwise whole hours are compared: with
// normal and its limit of 48, an age of 48 h 59 counts as 48 and is not late, while 49 h 00 is.
bool Ticket::estEnRetard(const DateTime& now) const {
    if (statutTicketEstFinal(statut)) return false;
    return heuresDepuisCreation(now) > prioriteTicketSeuilHeures(priorite);
}
bool Ticket::estEnRetard() const { return estEnRetard(DateTime::now()); }

// Depends on dateResolution alone, not on the status: a ticket marked resolu without that date
// still has no resolution time. An hour and a half gives 1.
std::optional<std::int64_t> Ticket::tempsResolution() const {
    if (!dateResolution) return std::nullopt;
    return dateResolution->difference(dateCreation).count() / kTicketMicrosPerHour;
}

// Starting from a full copy means that fields with no entry in Changes, such as id, numero and
// dateCreation, are carried over unchanged.
Ticket Ticket::copyWith(const Changes& c) const {
    Ticket t = *this;
    if (c.sujet) t.sujet = *c.sujet;
    if (c.description) t.description = *c.description;
    if (c.typeId) t.typeId = *c.typeId;
    if (c.priorite) t.priorite = *c.priorite;
    if (c.statut) t.statut = *c.statut;
    // The target is itself optional, so the whole optional is assigned. The test before it
    // matters: without it, a change that does not name an agent would erase the current one.
    if (c.agentId) t.agentId = c.agentId;
    if (c.agentNom) t.agentNom = c.agentNom;
    if (c.dateModification) t.dateModification = *c.dateModification;
    if (c.dateResolution) t.dateResolution = c.dateResolution;
    if (c.dateFermeture) t.dateFermeture = c.dateFermeture;
    if (c.tags) t.tags = *c.tags;
    if (c.messages) t.messages = *c.messages;
    return t;
}

}  // namespace tavrin::crm
