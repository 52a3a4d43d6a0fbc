/*
 * Checks which keys are read and written, that non-integers are refused, and the planned hours in
 * both modes. The expected hours follow from the default day of 08:00 to 17:00 with a 60-minute
 * break.
 */
#include "features/parametres/models/parametres_pointage.h"

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

TEST(ParametresPointageTest, LegacyKeysAreReadNeverWritten) {
    // Only older names are given, so each value can come from nowhere else.
    const auto p = ParametresPointage::fromJson(
        Json::parse(R"({"heureDebutTheorique": 9, "pauseTheoriqueMinutes": 45, "heureFinTheorique": 18})"));
    EXPECT_EQ(p.heureDebutPrevu, 9);
    EXPECT_EQ(p.pausePrevueMinutes, 45);
    EXPECT_EQ(p.heureFinPrevu, 18);
    const Json j = p.toJson();
    // One key per field; an older name written in addition would make the count larger.
    EXPECT_EQ(j.size(), 13u);
    EXPECT_EQ(j["heureDebutPrevu"], 9);
    EXPECT_EQ(j["pausePrevueMinutes"], 45);
    EXPECT_FALSE(j.contains("heureDebutTheorique"));

    // The current key wins; the older one is not even looked at then.
    const auto q = ParametresPointage::fromJson(Json::parse(R"({"heureDebutPrevu": 7, "heureDebutTheorique": "x"})"));
    EXPECT_EQ(q.heureDebutPrevu, 7);
}

TEST(ParametresPointageTest, IntegersOnly) {
    EXPECT_THROW(ParametresPointage::fromJson(Json::parse(R"({"heureDebutPrevu": 8.5})")), JsonReadError);
    // A whole value is still refused when it is written as a decimal number.
    EXPECT_THROW(ParametresPointage::fromJson(Json::parse(R"({"modePointage": 4.0})")), JsonReadError);
}

TEST(ParametresPointageTest, PlannedHoursInModesTwoAndFour) {
    ParametresPointage p = ParametresPointage::defaut();
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 8.0);
    EXPECT_EQ(p.heuresJournalieresInt(), 8);
    EXPECT_EQ(p.debutFormate(), "08:00");
    EXPECT_EQ(p.finFormate(), "17:00");

    // The default interval from 12:00 to 13:00 equals the flat break, so the result stays the
    // same.
    p.modePointage = 4;
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 8.0);
    p.pausePrevueMinutes = 0;  // ignored in mode 4
    p.heureRetourPausePrevu = 12;
    p.minuteRetourPausePrevu = 30;
    // 540 minutes less the interval from 12:00 to 12:30 leaves 510, hence 8.5.
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 8.5);
    p.heureRetourPausePrevu = 11;  // back before leaving: no break
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 9.0);

    p = ParametresPointage::defaut();
    p.pausePrevueMinutes = 0;
    p.heureFinPrevu = 15;
    p.minuteFinPrevu = 30;  // 7 h 30
    // 15:30 is 930 minutes, less 480 leaves 450, hence 7.5, the halfway case for the rounding
    // below.
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 7.5);
    EXPECT_EQ(p.heuresJournalieresInt(), 8);

    // The minutes are still 30, so the day ends at 07:30 and the span is -30.
    p.heureFinPrevu = 7;  // ends before it starts
    EXPECT_DOUBLE_EQ(p.heuresJournalieres(), 0.0);
}

}  // namespace
}  // namespace tavrin::parametres
