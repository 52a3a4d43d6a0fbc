/*
 * Checks how a list of clock records is reduced to a period summary: which records count, in which
 * mode, and what they add to the totals. The cases build their records with one helper that makes
 * a plain day with arrival and departure, then alter single fields to reach the situation under
 * test. Expected values are worked out from the helper's implicit 60-minute break and the settings
 * passed in.
 */
#include "features/pointage/models/pointage_resume.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavrin::pointage {
namespace {

using namespace std::chrono_literals;

// Leaves pauseMinutes at its default of 60 and the break punches empty, so worked time is the span
// minus one hour: 08:10 to 17:00 gives 7 h 50. A test that wants another break must set it
// afterwards.
Pointage pointageResumeJour(std::int64_t id, int jour, int hArrivee, int mArrivee, int hDepart, int mDepart,
                            std::int64_t personnelId = 1) {
    return Pointage{.id = id, .personnelId = personnelId, .date = DateTime::local(2024, 3, jour),
                    .heureArrivee = DateTime::local(2024, 3, jour, hArrivee, mArrivee),
                    .heureDepart = DateTime::local(2024, 3, jour, hDepart, mDepart)};
}

// The 7.5 hours make a quota of 450 minutes. The two sets differ in modePointage alone, so a
// different result for the same record comes from the mode.
const PointageResume::Parametres kPointageResumeMode2{
    .heureDebutPrevu = 8, .minuteDebutPrevu = 0, .heuresJournalieres = 7.5, .modePointage = 2};
const PointageResume::Parametres kPointageResumeMode4{
    .heureDebutPrevu = 8, .minuteDebutPrevu = 0, .heuresJournalieres = 7.5, .modePointage = 4};

TEST(PointageResumeTest, AddsUpPresentAndAbsentDays) {
    std::vector<Pointage> list = {
        pointageResumeJour(1, 4, 8, 10, 17, 0),   // 7 h 50 worked, 10 min late, 20 min beyond 7 h 30
        pointageResumeJour(2, 5, 8, 0, 16, 0),    // 7 h, on time, nothing beyond
        pointageResumeJour(3, 6, 7, 30, 17, 30),  // 9 h, 1 h 30 beyond
        pointageResumeJour(4, 7, 8, 0, 17, 0, 2), // another staff member
    };
    Pointage absent{.id = 5, .personnelId = 1, .date = DateTime::local(2024, 3, 8), .estAbsent = true};
    list.push_back(absent);
    // An arrival without a departure is neither a present nor an absent day, so this record must
    // leave both counters and all durations unchanged.
    Pointage incomplet{.id = 6, .personnelId = 1, .date = DateTime::local(2024, 3, 11),
                       .heureArrivee = DateTime::local(2024, 3, 11, 8)};
    list.push_back(incomplet);

    auto r = PointageResume::fromPointages(1, DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 31), list,
                                           kPointageResumeMode2);
    EXPECT_EQ(r.joursPresents, 3);
    EXPECT_EQ(r.joursAbsents, 1);
    EXPECT_EQ(r.heuresTravaillees, 7h + 50min + 7h + 9h);
    EXPECT_EQ(r.retardTotal, 10min);
    EXPECT_EQ(r.heuresSupp, 20min + 90min);
    EXPECT_DOUBLE_EQ(r.heuresTravailleesDecimal(), 23.0 + 50.0 / 60);
    EXPECT_DOUBLE_EQ(r.heuresSuppDecimal(), 110.0 / 60);

    // An empty list yields the default summary, with zero in each total.
    auto other = PointageResume::fromPointages(1, DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 31), {},
                                               kPointageResumeMode2);
    EXPECT_EQ(other, PointageResume{});
}

TEST(PointageResumeTest, ModeFourNeedsBothBreakPunches) {
    Pointage p = pointageResumeJour(1, 4, 8, 0, 17, 0);
    const DateTime debut = DateTime::local(2024, 3, 1);
    const DateTime fin = DateTime::local(2024, 3, 31);
    // The day has arrival and departure but no break punches, so mode 4 skips it entirely instead
    // of falling back on the declared break.
    EXPECT_EQ(PointageResume::fromPointages(1, debut, fin, {p}, kPointageResumeMode4), PointageResume{})
        << "neither present nor absent";
    EXPECT_EQ(PointageResume::fromPointages(1, debut, fin, {p}, kPointageResumeMode2).joursPresents, 1);

    p.heureSortiePause = DateTime::local(2024, 3, 4, 12);
    p.heureRetourPause = DateTime::local(2024, 3, 4, 12, 15);
    auto r4 = PointageResume::fromPointages(1, debut, fin, {p}, kPointageResumeMode4);
    EXPECT_EQ(r4.joursPresents, 1);
    // The 9-hour span loses the punched 15 minutes, not the declared 60.
    EXPECT_EQ(r4.heuresTravaillees, 8h + 45min);
    // Mode 2 still takes the punched break when it is there; any other mode is mode 2.
    auto r3 = PointageResume::fromPointages(1, debut, fin, {p},
                                            {.heureDebutPrevu = 9, .minuteDebutPrevu = 30, .heuresJournalieres = 8,
                                             .modePointage = 3});
    EXPECT_EQ(r3.heuresTravaillees, 8h + 45min);
    // Worked time of 8 h 45 against a quota of 8 h leaves 45 minutes.
    EXPECT_EQ(r3.heuresSupp, 45min);
    // Arriving at 08:00 for a 09:30 start is 90 minutes early; lateness stops at zero rather than
    // going negative.
    EXPECT_EQ(r3.retardTotal, 0s);
}

TEST(PointageResumeTest, KeepsRecordsByCalendarDate) {
    const DateTime debut = DateTime::local(2024, 3, 1);
    const DateTime fin = DateTime::local(2024, 3, 31);
    // Moves the record's date alone and leaves the punches on 4 March, which shows that the period
    // filter looks at the date field and not at the arrival.
    auto at = [](int month, int day, int hour) {
        Pointage p = pointageResumeJour(1, 4, 8, 0, 16, 0);
        p.date = DateTime::local(2024, month, day, hour);
        return p;
    };
    struct Case {
        Pointage p;
        bool counted;
    };
    // The cases sit on both sides of each bound. Both bounds are given at midnight, yet 31 March
    // at 23:00 still counts because the time of day plays no part.
    const std::vector<Case> cases = {
        {at(2, 29, 0), false},
        {at(2, 29, 12), false},  // the previous day at a time of day belongs to the previous period
        {at(3, 1, 0), true},
        {at(3, 15, 12), true},
        {at(3, 31, 0), true},
        {at(3, 31, 23), true},   // the last day at 23:00
        {at(4, 1, 0), false},
    };
    for (const auto& c : cases) {
        auto r = PointageResume::fromPointages(1, debut, fin, {c.p}, kPointageResumeMode2);
        EXPECT_EQ(r.joursPresents, c.counted ? 1 : 0) << c.p.date.toIso8601String();
    }
}

TEST(PointageResumeTest, DecimalHoursComeFromWholeMinutes) {
    Pointage p = pointageResumeJour(1, 4, 8, 0, 8, 0);
    // The helper takes hours and minutes only, so the departure is replaced to bring in seconds.
    // With no break, the worked time is the whole span of 8 h 59 min 59 s.
    p.heureDepart = DateTime::local(2024, 3, 4, 16, 59, 59);
    p.pauseMinutes = 0;
    auto r = PointageResume::fromPointages(1, DateTime::local(2024, 3, 1), DateTime::local(2024, 3, 31), {p},
                                           {.heureDebutPrevu = 8, .minuteDebutPrevu = 0, .heuresJournalieres = 7.99,
                                            .modePointage = 2});
    EXPECT_EQ(r.heuresTravaillees, 8h + 59min + 59s);
    EXPECT_DOUBLE_EQ(r.heuresTravailleesDecimal(), 539.0 / 60);
    // 7.99 hours are 479.4 minutes, rounded to 479. The worked 539 min 59 s minus 479 min leaves
    // 60 min 59 s, and the decimal value then drops the 59 seconds.
    EXPECT_EQ(r.heuresSupp, 60min + 59s) << "beyond a quota of 479 minutes";
    EXPECT_DOUBLE_EQ(r.heuresSuppDecimal(), 1.0);
}

}  // namespace
}  // namespace tavrin::pointage
