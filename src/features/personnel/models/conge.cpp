/*
 * Reads and writes a staff leave as JSON, copies it with changes, and answers questions about its
 * dates. The state and the day count are worked out afresh at each call, the state against the
 * current time, so nothing derived is stored.
 */
#include "features/personnel/models/conge.h"

#include <chrono>

namespace tavrin::personnel {

Json Conge::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["personnelId"] = json::value(personnelId);
    j["type"] = json::value(type);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["motif"] = json::value(motif);
    j["statut"] = json::value(statut);
    j["dateCreation"] = json::value(dateCreation);
    j["notificationEnvoyee"] = json::value(notificationEnvoyee);
    j["notificationChannel"] = json::value(notificationChannel);
    j["notificationDate"] = json::value(notificationDate);
    return j;
}

Conge Conge::fromJson(const Json& j) {
    json::requireObject(j);
    // The initialisers run in the order written, so when several values are bad the error comes
    // from the first of them.
    return Conge{
        .id = json::requireInt(j, "id"),
        .personnelId = json::requireInt(j, "personnelId"),
        .type = json::enumOr(j, "type", TypeConge::autre),
        .dateDebut = json::requireDate(j, "dateDebut"),
        .dateFin = json::requireDate(j, "dateFin"),
        .motif = json::optString(j, "motif"),
        .statut = json::enumOr(j, "statut", StatutConge::actif),
        .dateCreation = json::dateOr(j, "dateCreation", DateTime::now()),
        .notificationEnvoyee = json::boolOr(j, "notificationEnvoyee", false),
        .notificationChannel = json::optString(j, "notificationChannel"),
        .notificationDate = json::optDate(j, "notificationDate"),
    };
}

Conge Conge::copyWith(const Changes& c) const {
    Conge copy = *this;
    if (c.id) copy.id = *c.id;
    if (c.statut) copy.statut = *c.statut;
    if (c.dateCreation) copy.dateCreation = *c.dateCreation;
    if (c.notificationEnvoyee) copy.notificationEnvoyee = *c.notificationEnvoyee;
    // The optional itself is assigned, and only when it holds a value, so an absent one cannot
    // wipe the field.
    if (c.notificationChannel) copy.notificationChannel = c.notificationChannel;
    if (c.notificationDate) copy.notificationDate = c.notificationDate;
    return copy;
}

bool Conge::estEnCours() const {
    if (statut != StatutConge::actif) return false;
    const DateTime now = DateTime::now();
    // The margin keeps the last day inside when dateFin is a midnight: a leave from 10 June 00:00
    // to 14 June 00:00 is current after 9 June 00:00 and before 15 June 00:00.
    const Duration day = std::chrono::hours(24);
    return now.isAfter(dateDebut - day) && now.isBefore(dateFin + day);
}

bool Conge::estPlanifie() const {
    return statut == StatutConge::actif && dateDebut.isAfter(DateTime::now());
}

const char* congeTypeNom(TypeConge t) {
    // There is no default case, so compilers can warn when a new type has no name; the return
    // below serves values outside the enumeration.
    switch (t) {
        case TypeConge::congesPayes: return "Congés payés";
        case TypeConge::maladie: return "Maladie";
        case TypeConge::formation: return "Formation";
        case TypeConge::sanssolde: return "Sans solde";
        case TypeConge::maternite: return "Maternité";
        case TypeConge::paternite: return "Paternité";
        case TypeConge::familial: return "Événement familial";
        case TypeConge::autre: return "Autre";
    }
    return "Autre";
}

double Conge::nombreJours() const {
    // Stepping by 24 hours of elapsed time would shift a local cursor by an hour at a
    // daylight-saving change and lose the last day of the leave; a calendar step keeps
    // the cursor on dateDebut's time of day. For a UTC value both steps are the same.
    auto cursorAt = [this](int offsetDays) {
        if (dateDebut.isUtc()) return dateDebut + std::chrono::hours(24) * offsetDays;
        // The day may run past the end of the month, and DateTime::local has to carry it over: 30
        // June plus 3 is day 33, meaning 3 July.
        return DateTime::local(dateDebut.year(), dateDebut.month(), dateDebut.day() + offsetDays, dateDebut.hour(),
                               dateDebut.minute(), dateDebut.second(), dateDebut.millisecond(),
                               dateDebut.microsecond());
    };
    std::int64_t count = 0;
    for (int k = 0;; ++k) {
        const DateTime cursor = cursorAt(k);
        // The time of day matters: from Monday 09:00 to Friday 08:00 the Friday cursor, at 09:00,
        // is already too late and the count is 4. A dateFin before dateDebut gives 0.
        if (cursor.isAfter(dateFin)) break;
        if (cursor.weekday() < 6) ++count;
    }
    return static_cast<double>(count);
}

}  // namespace tavrin::personnel
