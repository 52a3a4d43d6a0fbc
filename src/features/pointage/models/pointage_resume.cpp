/*
 * Adds one staff member's records up into a period summary in a single pass. Each record is
 * filtered by owner and calendar day, then classed as absent, complete or neither; a complete one
 * feeds its durations, computed by Pointage, into the totals. The decimal getters convert those
 * totals afterwards.
 */
#include "features/pointage/models/pointage_resume.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace tavrin::pointage {

namespace {

// Tuples compare year first, then month, then day, so 29 February sorts before 1 March whatever
// the time of day.
std::tuple<int, int, int> pointageResumeCalendarDay(const DateTime& d) { return {d.year(), d.month(), d.day()}; }

double pointageResumeDecimalHours(Duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(d).count()) / 60.0;
}

}  // namespace

PointageResume PointageResume::fromPointages(std::int64_t personnelId, const DateTime& debut, const DateTime& fin,
                                             const std::vector<Pointage>& pointages, const Parametres& parametres) {
    // Calendar dates, not a 24-hour margin around the bounds: a record of the day before
    // the period, dated at a time of day, must not count in two periods.
    const auto firstDay = pointageResumeCalendarDay(debut);
    const auto lastDay = pointageResumeCalendarDay(fin);
    const Duration quota = std::chrono::minutes(quotaJournalierMinutes(parametres.heuresJournalieres));
    const bool quatrePointages = parametres.modePointage == 4;

    PointageResume r;
    for (const Pointage& p : pointages) {
        if (p.personnelId != personnelId) continue;
        const auto day = pointageResumeCalendarDay(p.date);
        if (day < firstDay || day > lastDay) continue;
        // Tested before completeness, so an absent record that also carries punches counts as an
        // absent day and adds no time.
        if (p.estAbsent) {
            ++r.joursAbsents;
            continue;
        }
        const bool complet = p.heureArrivee && p.heureDepart &&
                             (!quatrePointages || (p.heureSortiePause && p.heureRetourPause));
        if (!complet) continue;
        const Duration travail = p.heuresTravaillees();
        ++r.joursPresents;
        r.heuresTravaillees += travail;
        r.retardTotal += p.retardAvec(parametres.heureDebutPrevu, parametres.minuteDebutPrevu);
        // Clamped per day, so a short day never offsets a long one: with a quota of 7 h 30, days
        // of 7 h 50 and 7 h give 20 min, not minus 10.
        r.heuresSupp += std::max(Duration::zero(), travail - quota);
    }
    return r;
}

double PointageResume::heuresTravailleesDecimal() const { return pointageResumeDecimalHours(heuresTravaillees); }

double PointageResume::heuresSuppDecimal() const { return pointageResumeDecimalHours(heuresSupp); }

}  // namespace tavrin::pointage
