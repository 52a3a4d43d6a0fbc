#pragma once

#include <cstdint>
#include <vector>

#include "features/pointage/models/pointage.h"
#include "platform/date_time.h"

namespace tavrin::pointage {

// One staff member's time-clock records added up over a period.
struct PointageResume {
    std::int64_t joursPresents = 0;
    std::int64_t joursAbsents = 0;
    Duration heuresTravaillees{0};
    Duration retardTotal{0};
    Duration heuresSupp{0};

    bool operator==(const PointageResume&) const = default;

    struct Parametres {
        std::int64_t heureDebutPrevu = 8;  // planned start of the day
        std::int64_t minuteDebutPrevu = 0;
        double heuresJournalieres = 8.0;  // planned hours per day
        std::int64_t modePointage = 2;    // 2: arrival and departure; 4: with both break punches
    };

    // The records of personnelId whose calendar date (in the record's zone) lies from
    // the calendar date of `debut` to that of `fin`, both included. An absent record
    // counts as an absent day; a complete one (arrival and departure, and in mode 4
    // both break punches) as a present day with its worked time, its lateness against
    // the planned start and its time beyond the daily quota; any other is not counted.
    static PointageResume fromPointages(std::int64_t personnelId, const DateTime& debut, const DateTime& fin,
                                        const std::vector<Pointage>& pointages, const Parametres& parametres);

    // Whole minutes / 60: 7 h 59 min 59 s gives 479 / 60.
    double heuresTravailleesDecimal() const;
    double heuresSuppDecimal() const;
};

}  // namespace tavrin::pointage
