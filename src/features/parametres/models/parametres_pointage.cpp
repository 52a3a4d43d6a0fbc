/*
 * Computes the planned daily hours from the time clock settings, formats the planned start and
 * end, and converts the record to and from JSON. The calculations work on the fields as they stand
 * at each call and cache nothing, so they follow any later edit. Reading accepts older names for
 * three keys, while writing uses the current ones.
 */
#include "features/parametres/models/parametres_pointage.h"

#include <cmath>
#include <cstdio>

namespace tavrin::parametres {

namespace {

// Pads each part to two digits, so 8 and 0 give "08:00".
std::string pointageHeureMinute(std::int64_t heure, std::int64_t minute) {
    // Room for the longest case: two 64-bit integers of up to 20 characters, the colon and the
    // terminator make 42.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(heure), static_cast<long long>(minute));
    return buf;
}

// The current key, else the older key, else the fallback; both must hold integers.
std::int64_t pointageIntOrLegacy(const Json& j, std::string_view key, std::string_view legacyKey,
                                 std::int64_t fallback) {
    // Returning here leaves the older key unread, so a badly typed older value does no harm once
    // the current key is present.
    if (auto v = json::optInt(j, key)) return *v;
    return json::intOr(j, legacyKey, fallback);
}

}  // namespace

// Works in whole minutes and divides only at the end. With the defaults: 17:00 is 1020, 08:00 is
// 480, the span is 540, less a break of 60 leaves 480 minutes, hence 8.0.
double ParametresPointage::heuresJournalieres() const {
    const std::int64_t span = (heureFinPrevu * 60 + minuteFinPrevu) - (heureDebutPrevu * 60 + minuteDebutPrevu);
    std::int64_t pause = pausePrevueMinutes;
    // Any mode other than 4 uses the flat break, not just mode 2.
    if (modePointage == 4) {
        pause = (heureRetourPausePrevu * 60 + minuteRetourPausePrevu) -
                (heureSortiePausePrevu * 60 + minuteSortiePausePrevu);
        // A negative break would lengthen the day: leaving at 12:00 and returning at 11:00 would
        // add 60 minutes.
        if (pause <= 0) pause = 0;
    }
    const std::int64_t worked = span - pause;
    // Covers an end before the start as well as a break longer than the span.
    if (worked <= 0) return 0.0;
    return static_cast<double>(worked) / 60.0;
}

std::int64_t ParametresPointage::heuresJournalieresInt() const {
    return static_cast<std::int64_t>(std::round(heuresJournalieres()));
}

std::string ParametresPointage::debutFormate() const { return pointageHeureMinute(heureDebutPrevu, minuteDebutPrevu); }
std::string ParametresPointage::finFormate() const { return pointageHeureMinute(heureFinPrevu, minuteFinPrevu); }

Json ParametresPointage::toJson() const {
    Json j = Json::object();
    j["pointageActif"] = pointageActif;
    j["importBadgeuse"] = importBadgeuse;
    j["heureDebutPrevu"] = heureDebutPrevu;
    j["minuteDebutPrevu"] = minuteDebutPrevu;
    j["heureSortiePausePrevu"] = heureSortiePausePrevu;
    j["minuteSortiePausePrevu"] = minuteSortiePausePrevu;
    j["heureRetourPausePrevu"] = heureRetourPausePrevu;
    j["minuteRetourPausePrevu"] = minuteRetourPausePrevu;
    j["heureFinPrevu"] = heureFinPrevu;
    j["minuteFinPrevu"] = minuteFinPrevu;
    j["pausePrevueMinutes"] = pausePrevueMinutes;
    j["toleranceMinutes"] = toleranceMinutes;
    j["modePointage"] = modePointage;
    return j;
}

ParametresPointage ParametresPointage::fromJson(const Json& j) {
    json::requireObject(j);
    // The member initialisers serve as the reading fallbacks, so changing a default in the struct
    // also changes how incomplete stored documents are read.
    ParametresPointage r;
    r.pointageActif = json::boolOr(j, "pointageActif", r.pointageActif);
    r.importBadgeuse = json::boolOr(j, "importBadgeuse", r.importBadgeuse);
    // Only the hour has an older name; its minute is read under the current key alone.
    r.heureDebutPrevu = pointageIntOrLegacy(j, "heureDebutPrevu", "heureDebutTheorique", r.heureDebutPrevu);
    r.minuteDebutPrevu = json::intOr(j, "minuteDebutPrevu", r.minuteDebutPrevu);
    r.heureSortiePausePrevu = json::intOr(j, "heureSortiePausePrevu", r.heureSortiePausePrevu);
    r.minuteSortiePausePrevu = json::intOr(j, "minuteSortiePausePrevu", r.minuteSortiePausePrevu);
    r.heureRetourPausePrevu = json::intOr(j, "heureRetourPausePrevu", r.heureRetourPausePrevu);
    r.minuteRetourPausePrevu = json::intOr(j, "minuteRetourPausePrevu", r.minuteRetourPausePrevu);
    r.heureFinPrevu = pointageIntOrLegacy(j, "heureFinPrevu", "heureFinTheorique", r.heureFinPrevu);
    r.minuteFinPrevu = json::intOr(j, "minuteFinPrevu", r.minuteFinPrevu);
    r.pausePrevueMinutes = pointageIntOrLegacy(j, "pausePrevueMinutes", "pauseTheoriqueMinutes", r.pausePrevueMinutes);
    r.toleranceMinutes = json::intOr(j, "toleranceMinutes", r.toleranceMinutes);
    r.modePointage = json::intOr(j, "modePointage", r.modePointage);
    return r;
}

}  // namespace tavrin::parametres
