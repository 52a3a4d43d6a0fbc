/*
 * Holds the display tables of the lead enums and the JSON form of a lead with its activities and
 * history. The label, colour and icon functions all index a table by enum value through
 * leadStyleOf. Each toJson writes the keys that the matching fromJson reads, and Lead hands its
 * nested lists to the functions of their element types, so a key must be changed on both sides.
 * The copyWith functions return altered copies and leave the original as it was.
 */
#include "features/crm/leads/models/lead.h"

#include <array>

namespace tavrin::crm {

namespace {
// One row of a display table. The views point to string literals, so they stay valid for the whole
// run. Not every table uses all three columns: no function here reads the colour of a source or
// the icon of a priority.
struct LeadStyle {
    std::string_view label;
    std::uint32_t color;
    std::string_view icon;
};
// Rows must stand in the order of the LeadStatus values, since the value is the index: value 5
// reads "Gagné". A status added in the middle of the enum needs its row at the same place, or the
// later ones take their neighbour's label. Too many rows do not compile, but too few leave blank
// ones at the end.
constexpr std::array<LeadStyle, 8> kLeadStatusStyles = {{
    {"Nouveau", 0xFF2196F3, "fiber_new"},
    {"Contact établi", 0xFF03A9F4, "phone_in_talk"},
    {"Qualifié", 0xFF009688, "verified"},
    {"Négociation", 0xFFFF9800, "handshake"},
    {"Facture émise", 0xFF673AB7, "receipt_long"},
    {"Gagné", 0xFF4CAF50, "emoji_events"},
    {"Perdu", 0xFFF44336, "cancel"},
    {"Reporté", 0xFF9E9E9E, "schedule"},
}};
// Indexed by LeadPriority, from "Basse" at 0 to "Urgente" at 3.
constexpr std::array<LeadStyle, 4> kLeadPriorityStyles = {{
    {"Basse", 0xFF9E9E9E, ""},
    {"Moyenne", 0xFF2196F3, ""},
    {"Haute", 0xFFFF9800, ""},
    {"Urgente", 0xFFF44336, ""},
}};
constexpr std::array<LeadStyle, 8> kLeadSourceStyles = {{
    {"Site Web", 0, "language"},
    {"Email", 0, "email"},
    {"Téléphone", 0, "phone"},
    {"Réseaux Sociaux", 0, "share"},
    {"Recommandation", 0, "people"},
    {"Salon/Événement", 0, "event"},
    {"Publicité", 0, "campaign"},
    {"Autre", 0, "more_horiz"},
}};
// Indexed by ActivityType, and the only table here whose three columns are all read besides that
// of the statuses.
constexpr std::array<LeadStyle, 6> kActivityTypeStyles = {{
    {"Appel téléphonique", 0xFF4CAF50, "phone"},
    {"Email", 0xFF2196F3, "email"},
    {"Réunion", 0xFF9C27B0, "groups"},
    {"Tâche", 0xFFFF9800, "task_alt"},
    {"Note", 0xFF607D8B, "note"},
    {"Démonstration", 0xFF00BCD4, "slideshow"},
}};
// Works for any enum whose values run from 0 without gaps. The index is not checked, so the value
// must be below N, and nothing ties the enum to its table: the caller has to pass the matching
// pair. The reference points into a static table and can be kept.
template <class E, std::size_t N>
const LeadStyle& leadStyleOf(const std::array<LeadStyle, N>& table, E v) {
    return table[static_cast<std::size_t>(v)];
}

std::vector<std::string> leadReadTags(const Json& j, std::string_view key) {
    return json::stringList(j, key);
}
}  // namespace

std::string_view leadStatusLabel(LeadStatus s) { return leadStyleOf(kLeadStatusStyles, s).label; }
std::uint32_t leadStatusColor(LeadStatus s) { return leadStyleOf(kLeadStatusStyles, s).color; }
std::string_view leadStatusIcon(LeadStatus s) { return leadStyleOf(kLeadStatusStyles, s).icon; }
std::string_view leadPriorityLabel(LeadPriority p) { return leadStyleOf(kLeadPriorityStyles, p).label; }
std::uint32_t leadPriorityColor(LeadPriority p) { return leadStyleOf(kLeadPriorityStyles, p).color; }
std::string_view leadSourceLabel(LeadSource s) { return leadStyleOf(kLeadSourceStyles, s).label; }
std::string_view leadSourceIcon(LeadSource s) { return leadStyleOf(kLeadSourceStyles, s).icon; }
std::string_view activityTypeLabel(ActivityType t) { return leadStyleOf(kActivityTypeStyles, t).label; }
std::string_view activityTypeIcon(ActivityType t) { return leadStyleOf(kActivityTypeStyles, t).icon; }
std::uint32_t activityTypeColor(ActivityType t) { return leadStyleOf(kActivityTypeStyles, t).color; }

Json LeadActivity::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = json::value(type);
    j["titre"] = titre;
    j["description"] = json::value(description);
    j["date"] = json::value(date);
    j["terminee"] = terminee;
    j["agentId"] = json::value(agentId);
    j["agentNom"] = json::value(agentNom);
    return j;
}

// The type must be a known ActivityType, read strictly. Only terminee has a fallback: an activity
// without it reads as not done.
LeadActivity LeadActivity::fromJson(const Json& j) {
    json::requireObject(j);
    return LeadActivity{
        .id = json::requireString(j, "id"),
        .type = crmStrictEnum<ActivityType>(j, "type"),
        .titre = json::requireString(j, "titre"),
        .description = json::optString(j, "description"),
        .date = json::requireDate(j, "date"),
        .terminee = json::boolOr(j, "terminee", false),
        .agentId = json::optString(j, "agentId"),
        .agentNom = json::optString(j, "agentNom"),
    };
}

// Changes the done mark and nothing else; the date and the agent are carried over.
LeadActivity LeadActivity::copyWith(bool done) const {
    LeadActivity a = *this;
    a.terminee = done;
    return a;
}

Json LeadHistoryEvent::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["action"] = action;
    j["description"] = description;
    j["date"] = json::value(date);
    j["userId"] = json::value(userId);
    j["userName"] = json::value(userName);
    // Absent metadata is written as null, so the key is there in each event.
    j["metadata"] = metadata ? *metadata : Json(nullptr);
    return j;
}

LeadHistoryEvent LeadHistoryEvent::fromJson(const Json& j) {
    json::requireObject(j);
    // Read before the event is built because it needs a check of its own: an array or a string
    // under this key throws instead of being kept. The value is copied, as the pointer leads into
    // j.
    std::optional<Json> metadata;
    if (const Json* m = json::find(j, "metadata")) {
        if (!m->is_object()) throw JsonReadError::expected("metadata", "objet attendu");
        metadata = *m;
    }
    return LeadHistoryEvent{
        .id = json::requireString(j, "id"),
        .action = json::requireString(j, "action"),
        .description = json::requireString(j, "description"),
        .date = json::requireDate(j, "date"),
        .userId = json::optString(j, "userId"),
        .userName = json::optString(j, "userName"),
        .metadata = std::move(metadata),
    };
}

Json Lead::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["titre"] = titre;
    j["description"] = json::value(description);
    j["montantEstime"] = json::value(montantEstime);
    j["status"] = json::value(status);
    j["priorite"] = json::value(priorite);
    j["source"] = json::value(source);
    j["prospectId"] = json::value(prospectId);
    j["prospectNom"] = json::value(prospectNom);
    j["agentId"] = json::value(agentId);
    j["agentNom"] = json::value(agentNom);
    j["dateCreation"] = json::value(dateCreation);
    j["dateCloture"] = json::value(dateCloture);
    j["probabilite"] = probabilite;
    j["tags"] = json::value(tags);
    // Activities and history are stored inside the lead's own object, so saving a lead rewrites
    // both lists in full.
    j["activites"] = json::listValue(activites, [](const LeadActivity& a) { return a.toJson(); });
    j["history"] = json::listValue(history, [](const LeadHistoryEvent& h) { return h.toJson(); });
    j["devisId"] = json::value(devisId);
    j["commandeId"] = json::value(commandeId);
    j["factureId"] = json::value(factureId);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// The nested lists are read element by element with the fromJson of their type, so their rules on
// required fields apply here too.
Lead Lead::fromJson(const Json& j) {
    json::requireObject(j);
    Lead l{
        .id = json::requireString(j, "id"),
        .titre = json::requireString(j, "titre"),
        .description = json::optString(j, "description"),
        .montantEstime = json::requireDouble(j, "montantEstime"),
        .status = crmStrictEnum<LeadStatus>(j, "status"),
        .priorite = crmStrictEnum<LeadPriority>(j, "priorite"),
        .source = crmStrictEnum<LeadSource>(j, "source"),
        .prospectId = json::optString(j, "prospectId"),
        .prospectNom = json::optString(j, "prospectNom"),
        .agentId = json::optString(j, "agentId"),
        .agentNom = json::optString(j, "agentNom"),
        .dateCreation = json::requireDate(j, "dateCreation"),
        .dateCloture = json::optDate(j, "dateCloture"),
        .probabilite = json::requireInt(j, "probabilite"),
        .tags = leadReadTags(j, "tags"),
        .activites = json::listOf(j, "activites", &LeadActivity::fromJson),
        .history = json::listOf(j, "history", &LeadHistoryEvent::fromJson),
        .devisId = json::optString(j, "devisId"),
        .commandeId = json::optString(j, "commandeId"),
        .factureId = json::optString(j, "factureId"),
    };
    // Set after the rest because the fallback needs the creation date already read: a lead created
    // on 3 June with no updatedAt reads as updated on 3 June.
    l.updatedAt = json::dateOr(j, "updatedAt", l.dateCreation);
    return l;
}

// An empty field in the changes means "leave as is". An agent or a quote id can therefore be
// replaced but not cleared through this function.
Lead Lead::copyWith(const Changes& c) const {
    Lead l = *this;
    if (c.status) l.status = *c.status;
    if (c.priorite) l.priorite = *c.priorite;
    if (c.agentId) l.agentId = c.agentId;
    if (c.agentNom) l.agentNom = c.agentNom;
    // The list replaces the old one and is not appended to it: to add an activity, pass the
    // existing ones plus the new one. The history works the same way.
    if (c.activites) l.activites = *c.activites;
    if (c.history) l.history = *c.history;
    if (c.devisId) l.devisId = c.devisId;
    // The update time does not move by itself; a caller that wants it to advance must pass it
    // along with the other changes.
    if (c.updatedAt) l.updatedAt = *c.updatedAt;
    return l;
}

}  // namespace tavrin::crm
