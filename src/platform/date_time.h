#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin {

// Durations are plain microsecond counts: 24 h is std::chrono::hours(24).
using Duration = std::chrono::microseconds;

class DateTimeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A calendar reading whose instant lies beyond what 64-bit microseconds since
// 1970 hold (about ±292,277 years).
class DateTimeRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

// An instant with microsecond precision that remembers whether it is a UTC
// or a local value. The flag travels through JSON ("Z" or no designator) and
// decides which calendar the field getters use; comparisons are by instant.
// Local calendar fields go through the system time zone (TZ).
class DateTime {
public:
    // 1 January 1970 00:00 UTC, held as a local value: the empty date of the store.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc = false);
    static DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc = false);

    // Calendar constructors; out-of-range fields roll over (month 13 is January
    // of the next year, day 0 the last day of the previous month). An instant
    // beyond the representable range throws DateTimeRangeError.
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0, int microsecond = 0);

    // The device clock (Clock::instance()), as a local and as a UTC value.
    static DateTime now();
    static DateTime nowUtc();

    // ISO-8601 reading: "2024-01-15", "2024-01-15T10:30", "2024-01-15 10:30:00.123456",
    // "20240115T103000Z", "2024-01-15T10:30:00+01:00"... A zone designator or
    // offset gives a UTC value, none a local value. Digits beyond the
    // microsecond are dropped. Unlike the calendar constructors, nothing rolls
    // over: a month outside 1-12, a day past the month's end, an hour past 23
    // (but "24:00:00", the next midnight), minutes or seconds past 59, an
    // offset past ±23:59 or an instant beyond the representable range is bad
    // text.
    static DateTime parse(std::string_view text);            // strict: throws DateTimeFormatError
    static std::optional<DateTime> tryParse(std::string_view text);  // tolerant: none on bad text

    std::int64_t microsecondsSinceEpoch() const { return us_; }
    std::int64_t millisecondsSinceEpoch() const;  // floor division
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(us_, true); }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(us_, false); }

    // Calendar fields in the value's own calendar (UTC or the system zone).
    int year() const;
    int month() const;        // 1..12
    int day() const;          // 1..31
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;  // 0..999
    int microsecond() const;  // 0..999, beyond the millisecond
    int weekday() const;      // 1 = Monday .. 7 = Sunday
    // Offset of the value's calendar from UTC at this instant (zero for UTC).
    Duration timeZoneOffset() const;

    // "2024-01-15T10:30:00.000Z" for UTC, no designator for a local value; the
    // microseconds are written only when not zero: "2024-01-15T10:30:00.000123".
    std::string toIso8601String() const;

    DateTime add(Duration d) const { return fromMicrosecondsSinceEpoch(us_ + d.count(), utc_); }
    DateTime subtract(Duration d) const { return fromMicrosecondsSinceEpoch(us_ - d.count(), utc_); }
    Duration difference(const DateTime& other) const { return Duration(us_ - other.us_); }

    bool isBefore(const DateTime& o) const { return us_ < o.us_; }
    bool isAfter(const DateTime& o) const { return us_ > o.us_; }
    bool isAtSameMomentAs(const DateTime& o) const { return us_ == o.us_; }
    int compareTo(const DateTime& o) const { return us_ < o.us_ ? -1 : (us_ > o.us_ ? 1 : 0); }

    // Equality needs the same instant and the same UTC flag, so that a value
    // and its UTC copy stay distinguishable; ordering is by instant only.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.us_ == b.us_ && a.utc_ == b.utc_; }
    friend bool operator<(const DateTime& a, const DateTime& b) { return a.us_ < b.us_; }
    friend bool operator>(const DateTime& a, const DateTime& b) { return a.us_ > b.us_; }
    friend bool operator<=(const DateTime& a, const DateTime& b) { return a.us_ <= b.us_; }
    friend bool operator>=(const DateTime& a, const DateTime& b) { return a.us_ >= b.us_; }
    friend DateTime operator+(const DateTime& a, Duration d) { return a.add(d); }
    friend DateTime operator-(const DateTime& a, Duration d) { return a.subtract(d); }
    friend Duration operator-(const DateTime& a, const DateTime& b) { return a.difference(b); }

private:
    DateTime(std::int64_t us, bool utc) : us_(us), utc_(utc) {}
    std::int64_t us_ = 0;
    bool utc_ = false;
};

}  // namespace tavrin
