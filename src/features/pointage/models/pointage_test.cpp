/*
 * Pins down the rules of a single day's clock record: lateness, worked time, breaks, overtime,
 * status labels, text formats, JSON reading and partial copies. Most cases start from a record on
 * 5 March 2024 built by a helper from an optional arrival and departure, then change fields and
 * query the same object again. Expected durations are exact, so seconds matter wherever whole
 * minutes are not explicitly asked for.
 */
#include "features/pointage/models/pointage.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavrin::pointage {
namespace {

using namespace std::chrono_literals;

// 5 March 2024, local time.
DateTime pointageJour(int h, int m = 0, int s = 0) { return DateTime::local(2024, 3, 5, h, m, s); }

// Either time may be nullopt, which gives an incomplete record. The break punches stay empty and
// pauseMinutes keeps its default of 60, so 08:00 to 17:00 counts as 8 hours.
Pointage pointageDe(std::optional<DateTime> arrivee, std::optional<DateTime> depart) {
    return Pointage{.id = 1, .personnelId = 2, .date = DateTime::local(2024, 3, 5), .heureArrivee = arrivee,
                    .heureDepart = depart};
}

TEST(PointageTest, LatenessIsAgainstEightWithoutTolerance) {
    // The 59 seconds separate the two notions of lateness: retard() reports them exactly, while
    // estEnRetard() and the label wait for a full minute.
    Pointage p = pointageDe(pointageJour(8, 0, 59), pointageJour(17));
    EXPECT_EQ(p.retard(), 59s);
    EXPECT_FALSE(p.estEnRetard());
    EXPECT_EQ(p.statutLabel(), "Présent");
    p.heureArrivee = pointageJour(8, 1);
    EXPECT_EQ(p.retard(), 60s);
    EXPECT_TRUE(p.estEnRetard());
    EXPECT_EQ(p.statutLabel(), "En retard");
    p.heureArrivee = pointageJour(7, 50);
    EXPECT_EQ(p.retard(), 0s);
    // The same 07:50 arrival is early against 08:00 but 5 minutes late against 07:45, so the
    // result depends on the planned start passed in.
    EXPECT_EQ(p.retardAvec(7, 45), 5min);
    EXPECT_EQ(p.retardAvec(9, 0), 0s);
}

TEST(PointageTest, WorkedTimeWithDeclaredOrPunchedBreak) {
    Pointage p = pointageDe(pointageJour(8), pointageJour(17));
    EXPECT_EQ(p.heuresTravaillees(), 8h);
    EXPECT_EQ(p.heuresSupplementaires(), 0s);
    EXPECT_FALSE(p.aHeuresSupp());
    // The span of 9 h 45 minus the declared hour is 8 h 45, which is 45 minutes past the fixed
    // 8-hour day.
    p.heureDepart = pointageJour(17, 45);
    EXPECT_EQ(p.heuresSupplementaires(), 45min);
    EXPECT_TRUE(p.aHeuresSupp());
    EXPECT_EQ(Pointage::formatDuration(p.heuresSupplementaires()), "45min");

    // The four-punch day: the declared 60 minutes are ignored.
    Pointage q = pointageDe(pointageJour(8), pointageJour(17));
    q.heureSortiePause = pointageJour(12);
    q.heureRetourPause = pointageJour(12, 30);
    EXPECT_EQ(q.heuresTravaillees(), 8h + 30min);
    EXPECT_EQ(q.pauseReelle(), 30min);
    EXPECT_EQ(Pointage::formatDuration(q.heuresTravaillees()), "8h 30min");
    EXPECT_EQ(q.heuresSuppAvec(8.0), 30min);
    // Worked time is 8 h 30 here, so a quota of 7 h 30 leaves 60 minutes, and one of 9 hours
    // leaves zero rather than minus 30.
    EXPECT_EQ(q.heuresSuppAvec(7.5), 60min);
    EXPECT_EQ(q.heuresSuppAvec(9.0), 0s);

    // One break punch only: the declared break counts, for both values.
    Pointage r = pointageDe(pointageJour(8), pointageJour(17));
    r.pauseMinutes = 45;
    r.heureSortiePause = pointageJour(12);
    EXPECT_EQ(r.heuresTravaillees(), 8h + 15min);
    EXPECT_EQ(r.pauseReelle(), 45min);
    // Swaps which punch is missing, as either one alone must fall back on the declared 45 minutes.
    r.heureSortiePause.reset();
    r.heureRetourPause = pointageJour(13);
    EXPECT_EQ(r.pauseReelle(), 45min);
}

TEST(PointageTest, WorkedTimeNeverGoesNegative) {
    EXPECT_EQ(pointageDe(pointageJour(17), pointageJour(8)).heuresTravaillees(), 0s) << "departure before arrival";
    // A 30-minute span minus the default 60-minute break would be minus 30 minutes; the result is
    // held at zero.
    Pointage p = pointageDe(pointageJour(8), pointageJour(8, 30));
    EXPECT_EQ(p.heuresTravaillees(), 0s) << "declared break longer than the day";
    p.heureSortiePause = pointageJour(12);
    p.heureRetourPause = pointageJour(11);
    // The return precedes the exit, but both punches are set, so the punched break still applies.
    // It is clamped to zero and does not fall back on pauseMinutes.
    EXPECT_EQ(p.pauseReelle(), 0s);
    EXPECT_EQ(pointageDe(pointageJour(8), std::nullopt).heuresTravaillees(), 0s);
    EXPECT_EQ(pointageDe(pointageJour(8), std::nullopt).statutLabel(), "Incomplet");
    EXPECT_EQ(pointageDe(std::nullopt, pointageJour(17)).statutLabel(), "Incomplet");
    // Without an arrival there is nothing to compare with 08:00, so lateness is zero.
    EXPECT_EQ(pointageDe(std::nullopt, std::nullopt).retard(), 0s);
}

TEST(PointageTest, AbsentDayCountsNothingButItsBreak) {
    // Arrival at 09:00 would normally be an hour late, and the punches would give worked time. The
    // absence flag must win over all of them, while pauseReelle() ignores the flag.
    Pointage p = pointageDe(pointageJour(9), pointageJour(18));
    p.heureSortiePause = pointageJour(12);
    p.heureRetourPause = pointageJour(12, 20);
    p.estAbsent = true;
    EXPECT_EQ(p.heuresTravaillees(), 0s);
    EXPECT_EQ(p.retard(), 0s);
    EXPECT_EQ(p.heuresSupplementaires(), 0s);
    EXPECT_EQ(p.heuresSuppAvec(1.0), 0s);
    EXPECT_EQ(p.statutLabel(), "Absent");
    EXPECT_EQ(p.pauseReelle(), 20min);
}

TEST(PointageTest, Formats) {
    EXPECT_EQ(Pointage::formatTime(std::nullopt), "--:--");
    EXPECT_EQ(Pointage::formatTime(pointageJour(7, 5)), "07:05");
    EXPECT_EQ(Pointage::formatTime(pointageJour(17, 30, 59)), "17:30");
    EXPECT_EQ(Pointage::formatTime(DateTime::utc(2024, 3, 5, 0, 9)), "00:09") << "in the value's own zone";
    // Covers the boundaries of the format: seconds are dropped, a zero minute part is left out
    // after whole hours, and hours run past 24 without turning into days.
    const std::vector<std::pair<Duration, std::string>> cases = {
        {0s, "0min"},         {59s, "0min"},           {45min, "45min"},  {2h, "2h"},
        {90min, "1h 30min"},  {2h + 59s, "2h"},        {25h + 5min, "25h 5min"},
        {-(90min), "-1h -30min"},  // truncation toward zero on each part
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(Pointage::formatDuration(d), text) << d.count();
}

TEST(PointageTest, QuotaRoundsHalvesAwayFromZero) {
    EXPECT_EQ(quotaJournalierMinutes(7.5), 450);
    EXPECT_EQ(quotaJournalierMinutes(7.99), 479);
    EXPECT_EQ(quotaJournalierMinutes(8.0), 480);
    // 0.0125 h times 60 is 0.75 min, and 1/120 h is 0.5 min; both round up to 1, which truncation
    // would turn into 0.
    EXPECT_EQ(quotaJournalierMinutes(0.0125), 1) << "0.75 min";
    EXPECT_EQ(quotaJournalierMinutes(1.0 / 120), 1) << "half a minute";
}

TEST(PointageTest, JsonReadsDefaultsAndRefusesWrongKinds) {
    Pointage p = Pointage::fromJson(Json{{"id", 5}, {"personnelId", 2}, {"date", "2024-03-05"}});
    EXPECT_EQ(p.pauseMinutes, 60);
    EXPECT_FALSE(p.estAbsent);
    EXPECT_FALSE(p.estModifie);
    EXPECT_FALSE(p.heureArrivee);
    Json j = p.toJson();
    // Compares the whole text, so key order, explicit nulls for empty fields and the millisecond
    // date format are all part of what is checked.
    EXPECT_EQ(json::dumpCompact(j),
              R"({"id":5,"personnelId":2,"date":"2024-03-05T00:00:00.000","heureArrivee":null,"heureDepart":null,)"
              R"("heureSortiePause":null,"heureRetourPause":null,"pauseMinutes":60,"note":null,"estAbsent":false,)"
              R"("motifAbsence":null,"estModifie":false})");

    // Mixes a UTC arrival with a local departure. The round trip must keep the kind of each, and
    // the UTC one is written with a trailing Z.
    Pointage full = pointageDe(DateTime::utc(2024, 3, 5, 7, 2), pointageJour(17));
    full.heureSortiePause = pointageJour(12);
    full.heureRetourPause = pointageJour(13, 0, 0).add(Duration(12));
    full.note = "Import badgeuse";
    full.motifAbsence = "x";
    full.estModifie = true;
    EXPECT_EQ(Pointage::fromJson(full.toJson()), full);
    EXPECT_EQ(full.toJson()["heureArrivee"], "2024-03-05T07:02:00.000Z");

    Json base{{"id", 5}, {"personnelId", 2}, {"date", "2024-03-05"}};
    const std::vector<std::pair<const char*, Json>> bad = {
        {"id", 3.0},          {"date", nullptr},  {"date", "mardi"},    {"personnelId", "2"}, {"heureDepart", 8},
        {"pauseMinutes", 60.0}, {"note", false}, {"estAbsent", 0},     {"motifAbsence", 1},  {"estModifie", "non"},
    };
    // Overwrites one key of a valid object at a time, so the exception can only come from that
    // key. A floating 3.0 is refused for an integer field, and so is 0 for a boolean.
    for (const auto& [key, value] : bad) {
        Json b = base;
        b[key] = value;
        EXPECT_THROW(Pointage::fromJson(b), JsonReadError) << key << " = " << value.dump();
    }
}

TEST(PointageTest, CopyWithReplacesOnlyWhatItIsGiven) {
    Pointage p = pointageDe(pointageJour(8), std::nullopt);
    p.note = "a";
    Pointage c = p.copyWith({.heureDepart = pointageJour(17), .estModifie = true});
    EXPECT_EQ(c.heureDepart, pointageJour(17));
    EXPECT_EQ(c.heureArrivee, pointageJour(8));
    EXPECT_EQ(c.note, "a");
    EXPECT_TRUE(c.estModifie);
    // Passing nullopt means the same as not giving the field, so the note stays "a" instead of
    // being cleared.
    EXPECT_EQ(c.copyWith({.id = 9, .note = std::nullopt}).note, "a");
}

}  // namespace
}  // namespace tavrin::pointage
