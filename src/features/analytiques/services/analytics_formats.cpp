#include "features/analytiques/services/analytics_formats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/currency/app_constants.h"

namespace tavrin::analytiques {

namespace {

constexpr std::string_view kFmtNarrowSpace = "\u202F";

// Rounded half away from zero to `decimals` (0 or 1) places, a decimal comma as the mark.
std::string fmtRounded(double value, int decimals) {
    const double scale = decimals == 0 ? 1.0 : 10.0;
    const auto n = static_cast<std::int64_t>(std::llround(value * scale));
    if (decimals == 0) return std::to_string(n);
    const std::int64_t whole = (n < 0 ? -n : n) / 10, tenth = (n < 0 ? -n : n) % 10;
    return std::string(n < 0 ? "-" : "") + std::to_string(whole) + "," + std::to_string(tenth);
}

}  // namespace

std::string fmt(double value) { return MontantFormat{.decimals = 0}.format(value) + " FCFA"; }

std::string fmtCompact(double value) {
    // The thousands keep no decimal and are not carried into millions, so a
    // short figure never claims more precision than "k" gives: 15 400 reads
    // "15k" and 999 999 "1000k"; from a million up one decimal shows.
    if (value >= 1000000) return fmtRounded(value / 1000000, 1) + "M";
    if (value >= 1000) return fmtRounded(value / 1000, 0) + "k";
    return fmtRounded(value, 0);
}

std::string formatCFA(double value) {
    std::string text = MontantFormat{.decimals = 0}.format(value);
    for (auto at = text.find(kFmtNarrowSpace); at != std::string::npos; at = text.find(kFmtNarrowSpace, at + 1))
        text.replace(at, kFmtNarrowSpace.size(), " ");
    return text + " FCFA";
}

std::string fmtOneDecimal(double value) { return fmtRounded(value, 1); }

std::string fmtRate(double value) { return fmtOneDecimal(value) + " %"; }

std::string fmtDate(const DateTime& date) {
    const DateTime d = date.toLocal();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day(), d.month(), d.year());
    return buf;
}

}  // namespace tavrin::analytiques
