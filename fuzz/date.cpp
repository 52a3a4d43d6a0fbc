// The ISO-8601 date-time reader. Findings: the strict and the tolerant
// reading disagree, an accepted text's written form does not read back to the
// same value, or a sanitizer report on the way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

using tavrin::DateTime;
using tavrin::DateTimeFormatError;

namespace {

bool dateFuzzDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (text.size() < at + count) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Nothing rolls over in text: a UTC text in the extended form
// ("2024-01-15T10:30:00Z") reads as the very fields it spells. Local text is
// left out, since a summer-time gap may move its wall clock.
bool dateFuzzFieldsMatch(std::string_view text, const DateTime& d) {
    const char last = text.empty() ? '\0' : text.back();
    int y = 0, mo = 0, day = 0, h = 0, mi = 0;
    if ((last != 'Z' && last != 'z') || !dateFuzzDigits(text, 0, 4, y) || text[4] != '-' ||
        !dateFuzzDigits(text, 5, 2, mo) || text.size() < 8 || text[7] != '-' ||
        !dateFuzzDigits(text, 8, 2, day))
        return true;
    const bool hasHour = text.size() >= 13 && dateFuzzDigits(text, 11, 2, h);
    if (hasHour && h == 24) return true;  // the next day's midnight
    if (d.year() != y || d.month() != mo || d.day() != day) return false;
    if (!hasHour) return true;
    if (d.hour() != h) return false;
    if (text.size() < 16 || text[13] != ':' || !dateFuzzDigits(text, 14, 2, mi)) return true;
    return d.minute() == mi;
}

[[noreturn]] void dateFuzzFinding(std::string_view what, std::string_view text) {
    std::fprintf(stderr, "date fuzz finding: %.*s for \"%.*s\"\n", static_cast<int>(what.size()),
                 what.data(), static_cast<int>(text.size()), text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local dates go through a zone with summer time, as on the shops' machines.
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<DateTime> tolerant = DateTime::tryParse(text);
    std::optional<DateTime> strict;
    try {
        strict = DateTime::parse(text);
    } catch (const DateTimeFormatError&) {
    }
    if (strict.has_value() != tolerant.has_value())
        dateFuzzFinding("strict and tolerant readings disagree", text);
    if (!strict) return 0;
    if (*strict != *tolerant) dateFuzzFinding("strict and tolerant values differ", text);
    if (!dateFuzzFieldsMatch(text, *strict)) dateFuzzFinding("fields rolled over", text);

    const std::string written = strict->toIso8601String();
    const std::optional<DateTime> again = DateTime::tryParse(written);
    if (!again) dateFuzzFinding("written text does not read: " + written, text);
    if (*again != *strict) dateFuzzFinding("written text reads another value: " + written, text);
    // The calendar fields of the value build it again without a range error;
    // a UTC value gives the very instant back (a local one may sit in the
    // hour that summer time's end repeats, which has two instants).
    const DateTime rebuilt =
        strict->isUtc()
            ? DateTime::utc(strict->year(), strict->month(), strict->day(), strict->hour(),
                            strict->minute(), strict->second(), strict->millisecond(),
                            strict->microsecond())
            : DateTime::local(strict->year(), strict->month(), strict->day(), strict->hour(),
                              strict->minute(), strict->second(), strict->millisecond(),
                              strict->microsecond());
    if (strict->isUtc() && rebuilt != *strict)
        dateFuzzFinding("calendar fields give another instant", text);
    return 0;
}
