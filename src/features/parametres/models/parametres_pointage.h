#pragma once

#include <cstdint>
#include <string>

#include "platform/json.h"

namespace tavrin::parametres {

// The planned working day of the time clock. The reader falls back on three
// key names of earlier versions ("heureDebutTheorique", "heureFinTheorique",
// "pauseTheoriqueMinutes"); the writer only writes the current names.
struct ParametresPointage {
    bool pointageActif = false;
    bool importBadgeuse = true;
    std::int64_t heureDebutPrevu = 8;
    std::int64_t minuteDebutPrevu = 0;
    std::int64_t heureSortiePausePrevu = 12;
    std::int64_t minuteSortiePausePrevu = 0;
    std::int64_t heureRetourPausePrevu = 13;
    std::int64_t minuteRetourPausePrevu = 0;
    std::int64_t heureFinPrevu = 17;
    std::int64_t minuteFinPrevu = 0;
    std::int64_t pausePrevueMinutes = 60;  // deducted when the break is not clocked
    std::int64_t toleranceMinutes = 5;
    std::int64_t modePointage = 2;  // 2 or 4 clockings a day

    static ParametresPointage defaut() { return {}; }

    // Planned hours of a day: departure - arrival - break, in hours, never
    // negative. In mode 4 the break is the planned break interval, otherwise
    // the flat pausePrevueMinutes.
    double heuresJournalieres() const;
    // heuresJournalieres rounded to the nearest hour, halves away from zero.
    std::int64_t heuresJournalieresInt() const;
    std::string debutFormate() const;  // "08:00"
    std::string finFormate() const;    // "17:00"

    Json toJson() const;
    static ParametresPointage fromJson(const Json& j);
    bool operator==(const ParametresPointage&) const = default;
};

}  // namespace tavrin::parametres
