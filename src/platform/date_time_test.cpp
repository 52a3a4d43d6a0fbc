/*
 * Checks DateTime at its edges: rollover, text parsing, summer time, the first and last instants,
 * and arithmetic. Expected values come from fixed microsecond counts, fixed text or the calendar
 * constructors, so the constructors have to hold for the parser table to mean anything. Tests that
 * read local calendar fields create a ScopedTimeZone for Paris first and keep it for the whole
 * test, because those fields depend on the system zone.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "scoped_time_zone.h"

namespace tavrin {
namespace {

using testing::ScopedTimeZone;

TEST(DateTimeTest, UtcCalendarFieldsRollOverAndRoundTrip) {
    // Day 19782 since 1970 and second 86398 of it: 19782 * 86400 + 86398 = 1709251198, followed by
    // the 123456 µs.
    const DateTime d = DateTime::utc(2024, 2, 29, 23, 59, 58, 123, 456);
    EXPECT_EQ(d.microsecondsSinceEpoch(), 1709251198123456);
    EXPECT_EQ(d.toIso8601String(), "2024-02-29T23:59:58.123456Z");
    EXPECT_EQ(d.weekday(), 4);  // Thursday
    EXPECT_EQ(d.timeZoneOffset(), Duration(0));

    // Month 13, day 0 and a negative microsecond roll into the neighbours.
    EXPECT_EQ(DateTime::utc(2023, 13, 1), DateTime::utc(2024, 1, 1));
    EXPECT_EQ(DateTime::utc(2024, 3, 0), DateTime::utc(2024, 2, 29));
    EXPECT_EQ(DateTime::utc(1970, 1, 1, 0, 0, 0, 0, -1).toIso8601String(),
              "1969-12-31T23:59:59.999999Z");

    // Instants before the epoch floor to the earlier second and millisecond.
    const DateTime before = DateTime::fromMicrosecondsSinceEpoch(-1, true);
    // -1 µs is the last microsecond of 1969; truncating division would give second 0 and
    // millisecond 0 instead.
    EXPECT_EQ(before.second(), 59);
    EXPECT_EQ(before.millisecond(), 999);
    EXPECT_EQ(before.microsecond(), 999);
    EXPECT_EQ(before.millisecondsSinceEpoch(), -1);

    // A year outside 0..9999 takes a sign and six digits, and the parse below takes the same form
    // back.
    EXPECT_EQ(DateTime::utc(12345, 1, 1).toIso8601String(), "+012345-01-01T00:00:00.000Z");
    EXPECT_EQ(DateTime::utc(-1, 6, 1).toIso8601String(), "-000001-06-01T00:00:00.000Z");
    EXPECT_EQ(DateTime::parse("-000001-06-01T00:00:00Z"), DateTime::utc(-1, 6, 1));

    // The empty date of the store: the epoch as a local value.
    EXPECT_FALSE(DateTime().isUtc());
    EXPECT_EQ(DateTime().microsecondsSinceEpoch(), 0);
}

// One row of the table: the text, whether it is accepted, and the expected UTC flag and fields.
// Refused rows stop after false, since the loop doesn't look at the rest.
struct ParseCase {
    const char* text;
    bool ok;
    bool utc = false;
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0, us = 0;  // us: all sub-second digits
};

TEST(DateTimeTest, ParsesIso8601StrictlyAndTolerantly) {
    ScopedTimeZone paris("Europe/Paris");
    // The accepted rows name the fields after any offset is applied: 10:30 at -05:00 is 15:30 UTC,
    // and 10:30 at +23:59 is 10:31 the day before. Among the refused ones, "2024-01-15Z" has a
    // zone without a time, and "2024-01-15T10:30:00." a decimal mark without a digit.
    const ParseCase cases[] = {
        {"2024-01-15T10:30:00.000Z", true, true, 2024, 1, 15, 10, 30},
        {"2024-01-15T10:30:00.123456Z", true, true, 2024, 1, 15, 10, 30, 0, 123456},
        {"2024-01-15T10:30:00.123", true, false, 2024, 1, 15, 10, 30, 0, 123000},
        {"2024-01-15", true, false, 2024, 1, 15},
        {"2024-01-15 10:30", true, false, 2024, 1, 15, 10, 30},
        {"2024-01-15t10", true, false, 2024, 1, 15, 10},
        {"2024-01-15T10:30:00,5", true, false, 2024, 1, 15, 10, 30, 0, 500000},
        {"2024-01-15T10:30:00.1234567891Z", true, true, 2024, 1, 15, 10, 30, 0, 123456},
        {"20240115T103000Z", true, true, 2024, 1, 15, 10, 30},
        {"20240115", true, false, 2024, 1, 15},
        {"2024-01-15T10:30:00z", true, true, 2024, 1, 15, 10, 30},
        // An offset is taken off: the value is the UTC instant.
        {"2024-01-15T10:30:00-05:00", true, true, 2024, 1, 15, 15, 30},
        {"2024-01-15T10:30:00+0130", true, true, 2024, 1, 15, 9, 0},
        {"2024-01-15T10:30+01", true, true, 2024, 1, 15, 9, 30},
        {"2024-01-15T10:30:00.000250+01:00", true, true, 2024, 1, 15, 9, 30, 0, 250},
        {"2024-01-15T10:30:00 +23:59", true, true, 2024, 1, 14, 10, 31},
        {"+002024-01-15", true, false, 2024, 1, 15},
        {"2024-02-29", true, false, 2024, 2, 29},
        {"2000-02-29T12:00Z", true, true, 2000, 2, 29, 12},
        // The midnight that ends a day is the next day's first instant.
        {"2024-12-31T24:00:00", true, false, 2025, 1, 1},
        {"2024-02-28T24:00Z", true, true, 2024, 2, 29},
        {"2024-01-15T24Z", true, true, 2024, 1, 16},
        // Fields never roll over in text, unlike the calendar constructors.
        {"2023-02-29", false},
        {"1900-02-29", false},
        {"2024-02-30", false},
        {"2024-04-31", false},
        {"2024-13-01", false},
        {"2024-00-10", false},
        {"2024-01-32", false},
        {"2024-01-00", false},
        {"2024-13-45T99:99:99", false},
        {"2024-01-15T25:00", false},
        {"2024-01-15T40:30:00.123456Z", false},
        {"2024-01-15T24:00:01", false},
        {"2024-01-15T24:30", false},
        {"2024-01-15T10:60", false},
        {"2024-01-15T10:30:60", false},
        {"2024-01-15T10:30+24:00", false},
        {"2024-01-15T10:30-00:60", false},
        {"2024-01-15T10:30+99:99", false},
        // Real dates whose instant 64-bit microseconds since 1970 cannot hold.
        {"300000-01-01", false},
        {"+300000-01-01T00:00:00Z", false},
        {"-300000-01-01T00:00:00Z", false},
        {"+999999-12-31T23:59:59.999999", false},
        {"", false},
        {"abc", false},
        {"2024-1-5", false},
        {"2024-01-15T", false},
        {"2024-01-15T10:", false},
        {"2024-01-15T10:30:00Zx", false},
        {"2024-01-15 extra", false},
        {" 2024-01-15", false},
        {"2024-01", false},
        {"2024-01-15T10:30:00.", false},
        {"2024-01-15T10:30:00+1", false},
        {"2024-01-15Z", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Both entry points run on each text and must agree.
        const std::optional<DateTime> got = DateTime::tryParse(c.text);
        if (!c.ok) {
            EXPECT_FALSE(got.has_value());
            try {
                (void)DateTime::parse(c.text);
                ADD_FAILURE() << "parse accepted bad text";
            } catch (const DateTimeFormatError& e) {
                // The message has to quote the refused text; for the empty text the search is for
                // two quotes in a row.
                EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.text + "\""),
                          std::string::npos);
            }
            continue;
        }
        ASSERT_TRUE(got.has_value());
        // All sub-second digits go in as microseconds with millisecond 0, which the constructor
        // adds up as 0 * 1000 + 123456.
        const DateTime want = c.utc ? DateTime::utc(c.y, c.mo, c.d, c.h, c.mi, c.s, 0, c.us)
                                    : DateTime::local(c.y, c.mo, c.d, c.h, c.mi, c.s, 0, c.us);
        EXPECT_EQ(*got, want) << got->toIso8601String() << " vs " << want.toIso8601String();
        EXPECT_EQ(DateTime::parse(c.text), want);
        // What is written reads back to the same value and flag.
        EXPECT_EQ(DateTime::parse(got->toIso8601String()), *got);
    }
}

TEST(DateTimeTest, LocalValuesFollowTheSystemZoneAcrossSummerTime) {
    ScopedTimeZone paris("Europe/Paris");
    // Summer time starts in Paris on 31 March 2024 at 01:00 UTC (02:00 -> 03:00).
    const DateTime beforeSwitch = DateTime::utc(2024, 3, 31, 0, 59, 59).toLocal();
    // One second after beforeSwitch, yet the wall clock goes from 01:59:59 to 03:00:00: the hour
    // between doesn't exist that night.
    const DateTime afterSwitch = DateTime::utc(2024, 3, 31, 1, 0, 0).toLocal();
    EXPECT_EQ(beforeSwitch.toIso8601String(), "2024-03-31T01:59:59.000");
    EXPECT_EQ(afterSwitch.toIso8601String(), "2024-03-31T03:00:00.000");
    // The offset belongs to the instant, not to the zone as a whole: 1 h before the switch, 2 h
    // from it on.
    EXPECT_EQ(beforeSwitch.timeZoneOffset(), std::chrono::hours(1));
    EXPECT_EQ(afterSwitch.timeZoneOffset(), std::chrono::hours(2));
    EXPECT_EQ(afterSwitch.hour(), 3);
    EXPECT_EQ(afterSwitch.weekday(), 7);  // Sunday
    EXPECT_FALSE(afterSwitch.isUtc());

    // The calendar constructor uses the offset in force on that date.
    EXPECT_EQ(DateTime::local(2024, 7, 1, 12).toUtc(), DateTime::utc(2024, 7, 1, 10));
    // Winter is one hour ahead of UTC and summer two, so noon becomes 11:00 here and 10:00 above.
    EXPECT_EQ(DateTime::local(2024, 1, 1, 12).toUtc(), DateTime::utc(2024, 1, 1, 11));
    EXPECT_EQ(DateTime::local(2024, 12, 32), DateTime::local(2025, 1, 1));

    // A value and its UTC copy are the same instant but not equal values.
    const DateTime local = DateTime::local(2024, 1, 15, 10, 30, 0, 0, 7);
    EXPECT_TRUE(local.isAtSameMomentAs(local.toUtc()));
    EXPECT_NE(local, local.toUtc());
    EXPECT_EQ(local.toIso8601String(), "2024-01-15T10:30:00.000007");
    EXPECT_EQ(local.toUtc().toIso8601String(), "2024-01-15T09:30:00.000007Z");

    // The epoch read back as a local value, before 1970 in the local calendar too.
    EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1).toIso8601String(),
              "1970-01-01T00:59:59.999999");
}

TEST(DateTimeTest, ReadsTheExtremeInstantsAndRefusesOneMicrosecondBeyond) {
    ScopedTimeZone paris("Europe/Paris");
    // The ends of the 64-bit range: INT64_MAX is 9223372036854775807, which gives the .775807
    // below.
    const DateTime latest = DateTime::fromMicrosecondsSinceEpoch(INT64_MAX, true);
    const DateTime earliest = DateTime::fromMicrosecondsSinceEpoch(INT64_MIN, true);
    EXPECT_EQ(latest.toIso8601String(), "+294247-01-10T04:00:54.775807Z");
    EXPECT_EQ(earliest.toIso8601String(), "-290308-12-21T19:59:05.224192Z");
    EXPECT_EQ(DateTime::parse(latest.toIso8601String()), latest);
    // The first instant is the hard one: its whole second lies below the range, and the positive
    // rest of 224192 µs brings it back in.
    EXPECT_EQ(DateTime::parse(earliest.toIso8601String()), earliest);
    EXPECT_EQ(DateTime::utc(294247, 1, 10, 4, 0, 54, 775, 807), latest);
    EXPECT_EQ(DateTime::utc(-290308, 12, 21, 19, 59, 5, 224, 192), earliest);
    // The first two are one microsecond past each end. The third is the first again, written an
    // hour ahead with +01:00, so the check has to come after the offset is taken off.
    for (const char* beyond : {"+294247-01-10T04:00:54.775808Z", "-290308-12-21T19:59:05.224191Z",
                               "+294247-01-10T05:00:54.775808+01:00",
                               // Local text is beyond the range once the zone's offset is taken off.
                               "-290308-12-21T19:59:05.224192"}) {
        SCOPED_TRACE(beyond);
        EXPECT_FALSE(DateTime::tryParse(beyond).has_value());
        // An instant out of range counts as bad text here and gives DateTimeFormatError; the
        // calendar constructors throw DateTimeRangeError instead.
        EXPECT_THROW((void)DateTime::parse(beyond), DateTimeFormatError);
    }
}

TEST(DateTimeTest, CalendarConstructorsThrowBeyondTheRepresentableRange) {
    ScopedTimeZone paris("Europe/Paris");
    // Microseconds in 64 bits reach about 292,277 years either side of 1970, so the year 300000 is
    // out for both calendars.
    EXPECT_THROW((void)DateTime::utc(300000), DateTimeRangeError);
    EXPECT_THROW((void)DateTime::local(300000), DateTimeRangeError);
    EXPECT_THROW((void)DateTime::utc(-300000, 6, 1), DateTimeRangeError);
    EXPECT_THROW((void)DateTime::local(-300000, 6, 1), DateTimeRangeError);
    // Rolling over can carry a reading past the end too, and no field can
    // overflow on the way.
    EXPECT_THROW((void)DateTime::utc(294247, 1, 10, 4, 0, 54, 775, 808), DateTimeRangeError);
    // The fields are widened to 64 bits before they are summed, so the total in seconds is still
    // exact and the overflow is caught on the step to microseconds.
    EXPECT_THROW((void)DateTime::utc(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX,
                                     INT_MAX),
                 DateTimeRangeError);
    // On the local path the wall-clock limit refuses the reading before mktime sees it.
    EXPECT_THROW((void)DateTime::local(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN,
                                       INT_MIN, INT_MIN),
                 DateTimeRangeError);
    // Far but representable years still build.
    EXPECT_EQ(DateTime::local(200000, 3, 1).year(), 200000);
    EXPECT_EQ(DateTime::utc(-200000, 3, 1).toIso8601String(), "-200000-03-01T00:00:00.000Z");
}

TEST(DateTimeTest, ArithmeticKeepsTheFlag) {
    const DateTime d = DateTime::utc(2024, 1, 31, 12);
    // A duration is a plain count, so 24 h from 31 January lands on 1 February at the same UTC
    // hour.
    EXPECT_EQ(d + std::chrono::hours(24), DateTime::utc(2024, 2, 1, 12));
    EXPECT_TRUE((d - std::chrono::minutes(1)).isUtc());
    EXPECT_EQ(DateTime::utc(2024, 2, 1) - DateTime::utc(2024, 1, 1), std::chrono::hours(24 * 31));
    // Ordering ignores the flag: the local copy is the later one by the single microsecond added.
    EXPECT_LT(DateTime::utc(2024, 1, 1), DateTime::utc(2024, 1, 1).toLocal() + Duration(1));
}

}  // namespace
}  // namespace tavrin
