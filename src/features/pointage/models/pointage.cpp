/*
 * Holds the arithmetic of one attendance record: time worked, break, lateness, overtime, and their
 * texts. Overtime and the status label are derived from heuresTravaillees and retard, so a change
 * in those two carries through to them. Durations that come from a subtraction are held at zero or
 * above, so punches in the wrong order give zero and not a negative time.
 */
#include "features/pointage/models/pointage.h"

#include <chrono>
#include <cmath>

namespace tavrin::pointage {

namespace {

Duration pointageNotNegative(Duration d) { return d < Duration::zero() ? Duration::zero() : d; }

std::string pointageTwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// Rounds to the nearest minute: 7.5 hours give 450, and 7.58 hours (454.8) give 455.
std::int64_t quotaJournalierMinutes(double heures) { return std::llround(heures * 60.0); }

Json Pointage::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["personnelId"] = json::value(personnelId);
    j["date"] = json::value(date);
    j["heureArrivee"] = json::value(heureArrivee);
    j["heureDepart"] = json::value(heureDepart);
    j["heureSortiePause"] = json::value(heureSortiePause);
    j["heureRetourPause"] = json::value(heureRetourPause);
    j["pauseMinutes"] = json::value(pauseMinutes);
    j["note"] = json::value(note);
    j["estAbsent"] = json::value(estAbsent);
    j["motifAbsence"] = json::value(motifAbsence);
    j["estModifie"] = json::value(estModifie);
    return j;
}

// The id, the member and the date are required; a missing break length counts as 60 minutes and
// missing flags as false.
Pointage Pointage::fromJson(const Json& j) {
    json::requireObject(j);
    return Pointage{
        .id = json::requireInt(j, "id"),
        .personnelId = json::requireInt(j, "personnelId"),
        .date = json::requireDate(j, "date"),
        .heureArrivee = json::optDate(j, "heureArrivee"),
        .heureDepart = json::optDate(j, "heureDepart"),
        .heureSortiePause = json::optDate(j, "heureSortiePause"),
        .heureRetourPause = json::optDate(j, "heureRetourPause"),
        .pauseMinutes = json::intOr(j, "pauseMinutes", 60),
        .note = json::optString(j, "note"),
        .estAbsent = json::boolOr(j, "estAbsent", false),
        .motifAbsence = json::optString(j, "motifAbsence"),
        .estModifie = json::boolOr(j, "estModifie", false),
    };
}

// An empty field in the changes means "keep", so this can replace a time or a note but cannot
// clear one.
Pointage Pointage::copyWith(const Changes& c) const {
    Pointage copy = *this;
    if (c.id) copy.id = *c.id;
    if (c.heureArrivee) copy.heureArrivee = c.heureArrivee;
    if (c.heureDepart) copy.heureDepart = c.heureDepart;
    if (c.note) copy.note = c.note;
    if (c.estModifie) copy.estModifie = *c.estModifie;
    return copy;
}

Duration Pointage::heuresTravaillees() const {
    if (estAbsent || !heureArrivee || !heureDepart) return Duration::zero();
    // Both break punches are needed; with just one, the planned pauseMinutes is used below.
    // Arrival 8:00, break 12:00 to 13:00 and departure 17:30 give 4 h + 4 h 30 = 8 h 30.
    if (heureSortiePause && heureRetourPause) {
        return pointageNotNegative((*heureSortiePause - *heureArrivee) + (*heureDepart - *heureRetourPause));
    }
    // 8:00 to 17:00 with a 60 minute break gives 8 h.
    return pointageNotNegative((*heureDepart - *heureArrivee) - std::chrono::minutes(pauseMinutes));
}

Duration Pointage::pauseReelle() const {
    if (heureSortiePause && heureRetourPause) return pointageNotNegative(*heureRetourPause - *heureSortiePause);
    return std::chrono::minutes(pauseMinutes);
}

Duration Pointage::retardAvec(std::int64_t heure, std::int64_t minute) const {
    if (estAbsent || !heureArrivee) return Duration::zero();
    // The reference time is set on the arrival's own day, not on the date field. Against 8:00, an
    // arrival at 8:20 is 20 minutes late and one at 7:50 gives zero.
    const DateTime reference = DateTime::local(heureArrivee->year(), heureArrivee->month(), heureArrivee->day(),
                                               static_cast<int>(heure), static_cast<int>(minute));
    return pointageNotNegative(*heureArrivee - reference);
}

Duration Pointage::retard() const { return retardAvec(8, 0); }

// Seconds do not count as late: 8:00:59 is still on time, 8:01:00 is not.
bool Pointage::estEnRetard() const { return retard() >= std::chrono::minutes(1); }

Duration Pointage::heuresSuppAvec(double heuresParJour) const {
    // With 7.5 hours a day the quota is 450 minutes, so 8 h 30 worked leaves 1 h.
    return pointageNotNegative(heuresTravaillees() - std::chrono::minutes(quotaJournalierMinutes(heuresParJour)));
}

Duration Pointage::heuresSupplementaires() const {
    // Measured against a fixed 8 hours, whatever quota heuresSuppAvec is given elsewhere.
    return pointageNotNegative(heuresTravaillees() - std::chrono::hours(8));
}

bool Pointage::aHeuresSupp() const { return heuresSupplementaires() >= std::chrono::minutes(1); }

std::string Pointage::statutLabel() const {
    // The order decides: absence wins over missing times, and lateness is looked at only when both
    // arrival and departure are known, so a late arrival without a departure reads "Incomplet".
    if (estAbsent) return "Absent";
    if (!heureArrivee || !heureDepart) return "Incomplet";
    if (retard() < std::chrono::minutes(1)) return "Présent";
    return "En retard";
}

std::string Pointage::formatTime(const std::optional<DateTime>& t) {
    if (!t) return "--:--";
    return pointageTwoDigits(t->hour()) + ":" + pointageTwoDigits(t->minute());
}

std::string Pointage::formatDuration(Duration d) {
    // duration_cast truncates toward zero, for whole hours and whole minutes alike.
    const auto h = std::chrono::duration_cast<std::chrono::hours>(d).count();
    // The minutes left after the whole hours: 90 minutes give 1 and 30, shown as "1h 30min".
    const auto m = std::chrono::duration_cast<std::chrono::minutes>(d).count() - 60 * h;
    // A zero part is dropped: 45 minutes give "45min" and 120 give "2h". Testing the hours first
    // makes a zero duration "0min".
    if (h == 0) return std::to_string(m) + "min";
    if (m == 0) return std::to_string(h) + "h";
    return std::to_string(h) + "h " + std::to_string(m) + "min";
}

}  // namespace tavrin::pointage
