#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::pointage {

// What one staff member clocked on one day. All durations are exact elapsed times.
struct Pointage {
    std::int64_t id = 0;
    std::int64_t personnelId = 0;  // Personnel::id
    DateTime date{};               // the day the record belongs to
    std::optional<DateTime> heureArrivee{};
    std::optional<DateTime> heureDepart{};
    std::optional<DateTime> heureSortiePause{};
    std::optional<DateTime> heureRetourPause{};
    std::int64_t pauseMinutes = 60;  // declared break, used when the break was not punched
    std::optional<std::string> note{};
    bool estAbsent = false;
    std::optional<std::string> motifAbsence{};
    bool estModifie = false;

    bool operator==(const Pointage&) const = default;

    Json toJson() const;
    // "id", "personnelId" and "date" required; nothing coerced.
    static Pointage fromJson(const Json& j);

    // A field not given keeps its value; nothing can be cleared.
    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<DateTime> heureArrivee{};
        std::optional<DateTime> heureDepart{};
        std::optional<std::string> note{};
        std::optional<bool> estModifie{};
    };
    Pointage copyWith(const Changes& c) const;

    // Zero when absent or without arrival and departure; the punched break when both
    // break punches are set, else pauseMinutes; never negative.
    Duration heuresTravaillees() const;
    // The punched break (never negative) when both punches are set, else pauseMinutes.
    Duration pauseReelle() const;
    // Lateness against the local time heure:minute of the arrival's day; no tolerance.
    Duration retardAvec(std::int64_t heure, std::int64_t minute) const;
    // Against a fixed 08:00.
    Duration retard() const;
    // Late by at least one whole minute.
    bool estEnRetard() const;
    // Worked time beyond a daily quota of heuresParJour hours (rounded to the minute).
    Duration heuresSuppAvec(double heuresParJour) const;
    // Worked time beyond a fixed 8-hour day.
    Duration heuresSupplementaires() const;
    bool aHeuresSupp() const;
    // "Absent", "Incomplet", "Présent" or "En retard".
    std::string statutLabel() const;

    // "07:05" in the value's own zone, "--:--" for none.
    static std::string formatTime(const std::optional<DateTime>& t);
    // "45min", "2h", "1h 30min": whole hours and remaining whole minutes, unpadded.
    static std::string formatDuration(Duration d);
};

// Minutes of a working day of `heures` hours, rounded half away from zero (7.99 gives 479).
std::int64_t quotaJournalierMinutes(double heures);

}  // namespace tavrin::pointage
