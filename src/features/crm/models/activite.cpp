/*
 * Gives CRM activities their display labels, colours and icons, converts them to and from JSON,
 * and answers questions about their timing. The display functions all go through one lookup that
 * uses the enum value as an index into a constant table. The JSON pair shares its key names, so a
 * key changed in one direction must be changed in the other. The time checks come in two forms,
 * one reading the clock and one taking the instant from the caller.
 */
#include "features/crm/models/activite.h"

#include <array>

#include "features/crm/models/crm_strict_enum.h"

namespace tavrin::crm {

namespace {
// One row of a display table. The views point at string literals, so the label and icon functions
// can return them without copying and they stay valid for the whole run.
struct ActiviteStyle {
    std::string_view label;
    std::uint32_t color;
    std::string_view icon;
};
// Rows are found by position, so their order must follow the values of TypeActivite: value 1 gives
// "Appel" with the phone icon. A new enumerator needs its row at the same place and a larger array
// size.
constexpr std::array<ActiviteStyle, 7> kTypeActiviteStyles = {{
    {"Rendez-vous", 0xFF006699, "event"},
    {"Appel", 0xFF10B981, "phone"},
    {"Réunion", 0xFF8B5CF6, "groups"},
    {"Tâche", 0xFF3B82F6, "task_alt"},
    {"Email", 0xFFF97316, "email"},
    {"Visite", 0xFFEC4899, "place"},
    {"Autre", 0xFF64748B, "more_horiz"},
}};
// The icon is left empty here and in the priority table, since only the type has an icon function.
constexpr std::array<ActiviteStyle, 5> kStatutActiviteStyles = {{
    {"Planifié", 0xFF3B82F6, ""},
    {"En cours", 0xFFF59E0B, ""},
    {"Terminé", 0xFF10B981, ""},
    {"Annulé", 0xFFEF4444, ""},
    {"Reporté", 0xFF8B5CF6, ""},
}};
constexpr std::array<ActiviteStyle, 4> kPrioriteActiviteStyles = {{
    {"Basse", 0xFF64748B, ""},
    {"Normale", 0xFF3B82F6, ""},
    {"Haute", 0xFFF59E0B, ""},
    {"Urgente", 0xFFEF4444, ""},
}};
// The enum type and table size are deduced from the arguments. The index is not range-checked, so
// the value must be one of the enumerators that has a row.
template <class E, std::size_t N>
const ActiviteStyle& activiteStyleOf(const std::array<ActiviteStyle, N>& table, E v) {
    return table[static_cast<std::size_t>(v)];
}
}  // namespace

std::string_view typeActiviteLabel(TypeActivite t) { return activiteStyleOf(kTypeActiviteStyles, t).label; }
std::string_view typeActiviteIcon(TypeActivite t) { return activiteStyleOf(kTypeActiviteStyles, t).icon; }
std::uint32_t typeActiviteColor(TypeActivite t) { return activiteStyleOf(kTypeActiviteStyles, t).color; }
std::string_view statutActiviteLabel(StatutActivite s) { return activiteStyleOf(kStatutActiviteStyles, s).label; }
std::uint32_t statutActiviteColor(StatutActivite s) { return activiteStyleOf(kStatutActiviteStyles, s).color; }
std::string_view prioriteActiviteLabel(PrioriteActivite p) { return activiteStyleOf(kPrioriteActiviteStyles, p).label; }
std::uint32_t prioriteActiviteColor(PrioriteActivite p) { return activiteStyleOf(kPrioriteActiviteStyles, p).color; }

Json Activite::toJson() const {
    // Starts from an explicit object so that the result has that type from the outset. Fields that
    // may be absent go through json::value along with enums and dates.
    Json j = Json::object();
    j["id"] = id;
    j["titre"] = titre;
    j["description"] = json::value(description);
    j["type"] = json::value(type);
    j["statut"] = json::value(statut);
    j["priorite"] = json::value(priorite);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["journeeEntiere"] = journeeEntiere;
    j["contactId"] = json::value(contactId);
    j["contactNom"] = json::value(contactNom);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["prospectId"] = json::value(prospectId);
    j["prospectNom"] = json::value(prospectNom);
    j["assigneA"] = json::value(assigneA);
    j["assigneParNom"] = json::value(assigneParNom);
    j["lieu"] = json::value(lieu);
    j["adresse"] = json::value(adresse);
    j["rappelActive"] = rappelActive;
    j["rappelMinutesAvant"] = json::value(rappelMinutesAvant);
    j["notes"] = json::value(notes);
    j["resultat"] = json::value(resultat);
    j["dateCreation"] = json::value(dateCreation);
    j["dateModification"] = json::value(dateModification);
    j["creePar"] = creePar;
    return j;
}

Activite Activite::fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initializers must follow the declaration order of the members, so a field moved
    // in the struct has to be moved here too. Identity, title, creator, start, end and creation
    // date use the require helpers, while the two booleans fall back to false.
    return Activite{
        .id = json::requireString(j, "id"),
        .titre = json::requireString(j, "titre"),
        .description = json::optString(j, "description"),
        .type = crmStrictEnum<TypeActivite>(j, "type"),
        .statut = crmStrictEnum<StatutActivite>(j, "statut"),
        .priorite = crmStrictEnum<PrioriteActivite>(j, "priorite"),
        .dateDebut = json::requireDate(j, "dateDebut"),
        .dateFin = json::requireDate(j, "dateFin"),
        .journeeEntiere = json::boolOr(j, "journeeEntiere", false),
        .contactId = json::optString(j, "contactId"),
        .contactNom = json::optString(j, "contactNom"),
        .clientId = json::optString(j, "clientId"),
        .clientNom = json::optString(j, "clientNom"),
        .prospectId = json::optString(j, "prospectId"),
        .prospectNom = json::optString(j, "prospectNom"),
        .assigneA = json::optString(j, "assigneA"),
        .assigneParNom = json::optString(j, "assigneParNom"),
        .lieu = json::optString(j, "lieu"),
        .adresse = json::optString(j, "adresse"),
        .rappelActive = json::boolOr(j, "rappelActive", false),
        .rappelMinutesAvant = json::optInt(j, "rappelMinutesAvant"),
        .notes = json::optString(j, "notes"),
        .resultat = json::optString(j, "resultat"),
        .dateCreation = json::requireDate(j, "dateCreation"),
        .dateModification = json::optDate(j, "dateModification"),
        .creePar = json::requireString(j, "creePar"),
    };
}

bool Activite::estEnRetard() const { return estEnRetard(DateTime::now()); }

// A finished or cancelled activity is never late, whatever its dates. The other statuses,
// including a postponed one, are judged by the end date alone. Passing `now` lets a caller test
// many activities against the same instant.
bool Activite::estEnRetard(const DateTime& now) const {
    if (statut == StatutActivite::termine || statut == StatutActivite::annule) return false;
    return now.isAfter(dateFin);
}

std::string Activite::dureeFormatee() const {
    // C++ division truncates toward zero, so both parts keep the sign.
    const std::int64_t us = dateFin.difference(dateDebut).count();
    const std::int64_t h = us / 3'600'000'000LL;
    // Whole minutes minus those already counted as hours: 90 minutes gives h = 1 and m = 90 - 60 =
    // 30, hence "1h 30min". Leftover seconds are dropped.
    const std::int64_t m = us / 60'000'000LL - 60 * h;
    // Tested before the minutes so that a zero duration reads "0min" and not "0h". 45 minutes
    // gives "45min", and two full hours give "2h" through the next line.
    if (h == 0) return std::to_string(m) + "min";
    if (m == 0) return std::to_string(h) + "h";
    return std::to_string(h) + "h " + std::to_string(m) + "min";
}

bool Activite::estAujourdhui() const { return estAujourdhui(DateTime::now()); }

// Both instants are converted to local time before the calendar fields are compared, since the
// same instant can fall on different days in UTC and locally. Only the start counts: an activity
// begun yesterday and still running is not today's.
bool Activite::estAujourdhui(const DateTime& now) const {
    const DateTime today = now.toLocal();
    const DateTime start = dateDebut.toLocal();
    return today.year() == start.year() && today.month() == start.month() && today.day() == start.day();
}

// Returns a changed copy and leaves this object as it was; only the modification date differs.
Activite Activite::copyWith(const DateTime& nouvelleDateModification) const {
    Activite a = *this;
    a.dateModification = nouvelleDateModification;
    return a;
}

}  // namespace tavrin::crm
