/*
 * Converts between 64-bit microseconds since 1970 and calendar readings, in UTC by plain day
 * arithmetic and in local time through the C library's zone rules. The calendar constructors and
 * the ISO-8601 parser meet in utcMicroseconds and localMicroseconds, which roll fields over and
 * return none when the instant doesn't fit. The constructors turn that none into an exception; the
 * parser checks the fields first, so that a bad date in text is refused rather than rolled over.
 * In the other direction the field getters and the ISO-8601 writer go through dateTimeFieldsOf.
 */
#include "platform/date_time.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/clock.h"

namespace tavrin {

namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// C++ division truncates toward zero, which would put instants before 1970 in the wrong second or
// day: -1 / 1'000'000 is 0, but the floor is -1.
constexpr std::int64_t dateTimeFloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Taken from the remainder, not from a - floor(a / b) * b: at the extreme
// instants that product leaves the int64 range.
constexpr std::int64_t dateTimeFloorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last.
    y -= m <= 2;
    const std::int64_t era = dateTimeFloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. (153 * month + 2) / 5 sums the month lengths from March on: April is
    // month 1, and 155 / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Inverse of daysFromCivil, on the same years that start in March.
constexpr CivilDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = dateTimeFloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. For day 0, doe is 135080 and (135080 - 92 +
    // 3 - 0) / 365 = 369, so the year is 1969 until the last line moves January into 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), static_cast<int>(m), static_cast<int>(d)};
}

struct DateTimeFields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int millisecond = 0, microsecond = 0;
    int weekday = 4;              // 1 = Monday
    std::int64_t offsetSeconds = 0;
};

DateTimeFields dateTimeFieldsOf(std::int64_t us, bool utc) {
    DateTimeFields f;
    // Both parts are floored, so sub lies in 0..999999: -1 µs is second -1 with 999999 µs left,
    // shown as 23:59:59.999999 of the day before.
    const std::int64_t secs = dateTimeFloorDiv(us, kUsPerSecond);
    const auto sub = static_cast<int>(dateTimeFloorMod(us, kUsPerSecond));
    f.millisecond = sub / 1000;
    f.microsecond = sub % 1000;
    if (utc) {
        const std::int64_t days = dateTimeFloorDiv(secs, kSecondsPerDay);
        const auto sod = static_cast<int>(secs - days * kSecondsPerDay);
        const CivilDate c = civilFromDays(days);
        f.year = static_cast<int>(c.year);
        f.month = c.month;
        f.day = c.day;
        f.hour = sod / 3600;
        f.minute = sod / 60 % 60;
        f.second = sod % 60;
        // Day 0 was a Thursday: (0 + 3) mod 7 + 1 = 4.
        f.weekday = static_cast<int>(dateTimeFloorMod(days + 3, 7)) + 1;
        return f;
    }
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    // When the C library can't convert the instant, the UTC reading with offset 0 stands in.
    if (localtime_r(&t, &tm) == nullptr) return dateTimeFieldsOf(us, true);
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
    f.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    f.offsetSeconds = tm.tm_gmtoff;
    return f;
}

// Seconds since the epoch of a UTC calendar reading; every field may be out
// of range and rolls over into the next larger one. Fields of int size cannot
// overflow here: the year stays within ±2^31, so the seconds within ±2^57.
std::int64_t utcSeconds(std::int64_t year, std::int64_t month, std::int64_t day,
                        std::int64_t hour, std::int64_t minute, std::int64_t second) {
    // Month 13 gives 12 / 12 = 1 year more and month 1; month 0 gives floor(-1 / 12) = -1, the
    // December before.
    year += dateTimeFloorDiv(month - 1, 12);
    const auto m = static_cast<unsigned>(dateTimeFloorMod(month - 1, 12) + 1);
    // The day is added as a plain count, so day 0 or day 400 needs no month lengths, and a
    // negative day doesn't reach the unsigned parameter.
    const std::int64_t days = daysFromCivil(year, m, 1) + (day - 1);
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// seconds * 10^6 + subUs, or none when the instant does not fit in 64-bit
// microseconds (about ±292,277 years around 1970).
std::optional<std::int64_t> microsecondsIfFits(std::int64_t seconds, std::int64_t subUs) {
    // A sub-second part outside 0..999999 is carried first: -1 µs becomes one second less and
    // 999999 µs.
    seconds += dateTimeFloorDiv(subUs, kUsPerSecond);
    std::int64_t rest = dateTimeFloorMod(subUs, kUsPerSecond);
    // The earliest instants have a whole second below the range and a
    // positive remainder: step the second toward zero first.
    if (seconds < 0 && rest > 0) {
        // INT64_MIN arrives as second -9223372036855 with rest 224192, and that second alone would
        // overflow when multiplied. One step gives -9223372036854 and -775808, whose sum is
        // exactly INT64_MIN.
        ++seconds;
        rest -= kUsPerSecond;
    }
    std::int64_t us = 0;
    if (__builtin_mul_overflow(seconds, kUsPerSecond, &us)) return std::nullopt;
    if (__builtin_add_overflow(us, rest, &us)) return std::nullopt;
    return us;
}

std::optional<std::int64_t> utcMicroseconds(std::int64_t year, std::int64_t month,
                                            std::int64_t day, std::int64_t hour,
                                            std::int64_t minute, std::int64_t second,
                                            std::int64_t millisecond, std::int64_t microsecond) {
    return microsecondsIfFits(utcSeconds(year, month, day, hour, minute, second),
                              millisecond * 1000 + microsecond);
}

std::optional<std::int64_t> localMicroseconds(std::int64_t year, std::int64_t month,
                                              std::int64_t day, std::int64_t hour,
                                              std::int64_t minute, std::int64_t second,
                                              std::int64_t millisecond, std::int64_t microsecond) {
    // The fields roll over on the wall clock first, so that mktime only ever
    // sees a real calendar reading whose year fits its int fields. The zone
    // moves the instant by less than a day: a wall clock a day beyond the
    // range cannot come back into it, and the check after mktime settles the
    // rest.
    const std::int64_t subUs = millisecond * 1000 + microsecond;
    const std::int64_t wallSeconds = utcSeconds(year, month, day, hour, minute, second) +
                                     dateTimeFloorDiv(subUs, kUsPerSecond);
    const std::int64_t restUs = dateTimeFloorMod(subUs, kUsPerSecond);
    // The last whole second in range plus one day for the zone. The test on it also bounds the
    // year, so the narrowing to tm_year below can't cut it off.
    constexpr std::int64_t kWallLimit = INT64_MAX / kUsPerSecond + kSecondsPerDay;
    if (wallSeconds > kWallLimit || wallSeconds < -kWallLimit) return std::nullopt;
    const std::int64_t days = dateTimeFloorDiv(wallSeconds, kSecondsPerDay);
    const std::int64_t sod = wallSeconds - days * kSecondsPerDay;
    const CivilDate c = civilFromDays(days);
    std::tm tm{};
    tm.tm_year = static_cast<int>(c.year - 1900);
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = static_cast<int>(sod / 3600);
    tm.tm_min = static_cast<int>(sod / 60 % 60);
    tm.tm_sec = static_cast<int>(sod % 60);
    tm.tm_isdst = -1;  // let the zone rules decide summer time
    tm.tm_wday = -1;   // mktime sets it on success; -1 is also a valid instant
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0) return std::nullopt;
    // tm has no field for fractions of a second, so they are joined back here, with the final
    // range check.
    return microsecondsIfFits(static_cast<std::int64_t>(t), restUs);
}

// Doesn't return, so callers may dereference their result right after the test. The message shows
// the arguments as given, before any rollover.
[[noreturn]] void throwDateTimeRange(int year, int month, int day) {
    throw DateTimeRangeError("Date hors de la plage représentable : " + std::to_string(year) +
                             "-" + std::to_string(month) + "-" + std::to_string(day));
}

// ---- ISO-8601 reading ----------------------------------------------------

struct DateTimeParsed {
    // A text may stop after the day, the hour or the minutes; what it leaves out keeps the default
    // of 0.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int microsecond = 0;
    bool zoned = false;
    int offsetMinutes = 0;  // east of UTC
};

// Cursor over a text it doesn't own. Copying the scanner saves the position, and assigning the
// copy back undoes a failed attempt; parseAfterYear backtracks that way.
class DateTimeScanner {
public:
    explicit DateTimeScanner(std::string_view text, std::size_t pos = 0) : s_(text), pos_(pos) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    bool isDigitAt(std::size_t i) const { return i < s_.size() && s_[i] >= '0' && s_[i] <= '9'; }
    bool accept(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // On failure neither the position nor out changes.
    bool twoDigits(int& out) {
        if (!isDigitAt(pos_) || !isDigitAt(pos_ + 1)) return false;
        out = (s_[pos_] - '0') * 10 + (s_[pos_ + 1] - '0');
        pos_ += 2;
        return true;
    }
    std::size_t pos() const { return pos_; }
    std::size_t digitRun(std::size_t from) const {
        std::size_t n = 0;
        while (isDigitAt(from + n)) ++n;
        return n;
    }
    void skip(std::size_t n) { pos_ += n; }
    std::string_view text() const { return s_; }

private:
    std::string_view s_;
    std::size_t pos_;
};

// Everything after the year: -?MM-?dd, then the optional time and zone.
bool parseAfterYear(DateTimeScanner& sc, DateTimeParsed& p) {
    // Each separator is optional on its own and the result is ignored, so one path reads
    // "2024-01-15" and "20240115".
    sc.accept('-');
    if (!sc.twoDigits(p.month)) return false;
    sc.accept('-');
    if (!sc.twoDigits(p.day)) return false;
    if (sc.atEnd()) return true;
    const char sep = sc.peek();
    if (sep != 'T' && sep != 't' && sep != ' ') return false;
    sc.skip(1);
    if (!sc.twoDigits(p.hour)) return false;
    auto minutesPart = [&] {
        // A colon without two digits after it is put back, so "T10:" fails at the closing atEnd
        // test.
        DateTimeScanner save = sc;
        sc.accept(':');
        if (sc.twoDigits(p.minute)) return true;
        sc = save;
        return false;
    };
    if (minutesPart()) {
        DateTimeScanner save = sc;
        sc.accept(':');
        if (sc.twoDigits(p.second)) {
            const char f = sc.peek();
            if ((f == '.' || f == ',') && sc.isDigitAt(sc.pos() + 1)) {
                sc.skip(1);
                const std::size_t n = sc.digitRun(sc.pos());
                int us = 0;
                // Six rounds whatever the count: ",5" becomes 500000, and "1234567891" stops at
                // 123456.
                for (std::size_t i = 0; i < 6; ++i) {
                    us *= 10;
                    if (i < n) us += sc.text()[sc.pos() + i] - '0';
                }
                p.microsecond = us;  // digits beyond the microsecond are dropped
                sc.skip(n);
            }
        } else {
            sc = save;
        }
    }
    // Zone designator or numeric offset, optionally after one space.
    DateTimeScanner beforeZone = sc;
    sc.accept(' ');
    if (sc.accept('Z') || sc.accept('z')) {
        p.zoned = true;
    } else if (sc.peek() == '+' || sc.peek() == '-') {
        const int sign = sc.peek() == '-' ? -1 : 1;
        sc.skip(1);
        int oh = 0, om = 0;
        if (!sc.twoDigits(oh)) return false;
        DateTimeScanner save = sc;
        sc.accept(':');
        // The offset's minutes may be missing: "+01" is 60 minutes.
        if (!sc.twoDigits(om)) sc = save;
        if (oh > 23 || om > 59) return false;  // offsets reach ±23:59 at most
        p.zoned = true;
        p.offsetMinutes = sign * (oh * 60 + om);
    } else {
        // No zone was found, so the optional space goes back and a trailing blank is refused.
        sc = beforeZone;
    }
    return sc.atEnd();
}

// Also right for negative years, since a remainder of 0 has no sign.
bool isLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// month must be 1..12, which fieldsAreValid checks before it calls this.
int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Only a real calendar reading is a date: nothing rolls over in text. The one
// hour 24 is "24:00:00", the midnight that ends the day (ISO-8601 allows it),
// which reads as the next day's 00:00.
bool fieldsAreValid(const DateTimeParsed& p) {
    if (p.month < 1 || p.month > 12) return false;
    if (p.day < 1 || p.day > daysInMonth(p.year, p.month)) return false;
    if (p.minute > 59 || p.second > 59) return false;
    // The 24 is kept as it stands; utcSeconds later rolls it into the next day.
    if (p.hour == 24) return p.minute == 0 && p.second == 0 && p.microsecond == 0;
    return p.hour <= 23;
}

std::optional<DateTime> parseIso8601(std::string_view text) {
    std::size_t start = 0;
    int sign = 1;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        start = 1;
    }
    DateTimeScanner probe(text, start);
    const std::size_t run = probe.digitRun(start);
    if (run < 4) return std::nullopt;
    // The year takes 4 to 6 digits; in the basic form ("20240115") it shares
    // its digit run with the month and day, so the longest year that lets the
    // rest read wins.
    for (std::size_t yearLen = run < 6 ? run : 6; yearLen >= 4; --yearLen) {
        int year = 0;
        for (std::size_t i = 0; i < yearLen; ++i) year = year * 10 + (text[start + i] - '0');
        DateTimeParsed p;
        p.year = sign * year;
        DateTimeScanner sc(text, start + yearLen);
        // A split that reads but isn't a real date also moves on to a shorter year.
        if (!parseAfterYear(sc, p) || !fieldsAreValid(p)) continue;
        // The offset is taken from the minutes and rolls over: 10:30+23:59 gives minute 30 - 1439
        // = -1409, or 10:31 the day before.
        const std::optional<std::int64_t> us =
            p.zoned ? utcMicroseconds(p.year, p.month, p.day, p.hour, p.minute - p.offsetMinutes,
                                      p.second, 0, p.microsecond)
                    : localMicroseconds(p.year, p.month, p.day, p.hour, p.minute, p.second, 0,
                                        p.microsecond);
        if (!us) return std::nullopt;  // a real date, but beyond the representable instants
        return DateTime::fromMicrosecondsSinceEpoch(*us, p.zoned);
    }
    return std::nullopt;
}

}  // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc) {
    return DateTime(us, isUtc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc) {
    return DateTime(ms * 1000, isUtc);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
    const auto us =
        localMicroseconds(year, month, day, hour, minute, second, millisecond, microsecond);
    if (!us) throwDateTimeRange(year, month, day);
    return DateTime(*us, false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
    const auto us =
        utcMicroseconds(year, month, day, hour, minute, second, millisecond, microsecond);
    if (!us) throwDateTimeRange(year, month, day);
    return DateTime(*us, true);
}

DateTime DateTime::now() {
    return DateTime(Clock::instance().nowMicrosecondsUtc(), false);
}

DateTime DateTime::nowUtc() {
    return DateTime(Clock::instance().nowMicrosecondsUtc(), true);
}

DateTime DateTime::parse(std::string_view text) {
    if (auto v = parseIso8601(text)) return *v;
    throw DateTimeFormatError("Date invalide : \"" + std::string(text) + "\"");
}

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
    return parseIso8601(text);
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
    // Floored, so -1 µs is millisecond -1 and agrees with the 999 that millisecond() returns.
    return dateTimeFloorDiv(us_, 1000);
}

// Each getter works out the full set of fields again, for a local value through the system zone;
// code that needs several is cheaper with one dateTimeFieldsOf, as in toIso8601String.
int DateTime::year() const { return dateTimeFieldsOf(us_, utc_).year; }
int DateTime::month() const { return dateTimeFieldsOf(us_, utc_).month; }
int DateTime::day() const { return dateTimeFieldsOf(us_, utc_).day; }
int DateTime::hour() const { return dateTimeFieldsOf(us_, utc_).hour; }
int DateTime::minute() const { return dateTimeFieldsOf(us_, utc_).minute; }
int DateTime::second() const { return dateTimeFieldsOf(us_, utc_).second; }
int DateTime::millisecond() const { return dateTimeFieldsOf(us_, utc_).millisecond; }
int DateTime::microsecond() const { return dateTimeFieldsOf(us_, utc_).microsecond; }
int DateTime::weekday() const { return dateTimeFieldsOf(us_, utc_).weekday; }

Duration DateTime::timeZoneOffset() const {
    return std::chrono::seconds(dateTimeFieldsOf(us_, utc_).offsetSeconds);
}

std::string DateTime::toIso8601String() const {
    const DateTimeFields f = dateTimeFieldsOf(us_, utc_);
    char buf[64];
    int n = 0;
    // Years outside 0..9999 get a sign and six digits, such as +012345, a form the parser reads
    // back.
    if (f.year >= 0 && f.year <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04d", f.year);
    else
        n = std::snprintf(buf, sizeof buf, "%c%06d", f.year < 0 ? '-' : '+',
                          f.year < 0 ? -f.year : f.year);
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n),
                       "-%02d-%02dT%02d:%02d:%02d.%03d", f.month, f.day, f.hour, f.minute,
                       f.second, f.millisecond);
    // Joined to the three millisecond digits, so 123 ms and 456 µs read as .123456.
    if (f.microsecond != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%03d",
                           f.microsecond);
    std::string out(buf, static_cast<std::size_t>(n));
    // The letter carries the flag: without it the parser builds a local value.
    if (utc_) out += 'Z';
    return out;
}

}  // namespace tavrin
