/*
 * Converts between doubles and text in two styles: a plain machine form with a point, and a French
 * form with grouped digits and a comma. The to_chars and from_chars calls underneath ignore the
 * process locale. Typed text goes through readTypedNumber, which checks grouping, decimals and
 * limits and answers with a value or a French message. File cells are first tested for the machine
 * form, then rewritten in French form and passed to that same reader, so both sources obey one
 * NumberRule. Rounding works on decimal digits rather than on the binary value.
 */
#include "platform/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace tavrin {

std::string formatDouble(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Decimal notation from 1e-6 up to 1e21 (100000 is "100000.0", never
    // the shorter "1e+05"), exponent notation outside.
    const double a = std::fabs(v);
    const bool decimal = a == 0 || (a >= 1e-6 && a < 1e21);
    char buf[400];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, v,
                                   decimal ? std::chars_format::fixed : std::chars_format::scientific);
    std::string out(buf, res.ptr);
    if (decimal) {
        // Keeps a whole real recognisable as a real: 3 comes out as "3.0".
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    // "1e+21", "1.5e-7": no padded exponent digits.
    const auto e = out.find('e');
    // to_chars pads the exponent to two digits: in "1e-07" the character two places after 'e' is
    // '0' and goes, leaving "1e-7". "1e+21" is untouched.
    if (e != std::string::npos && e + 2 < out.size() && out[e + 2] == '0') out.erase(e + 2, 1);
    return out;
}

std::string formatFixed(double v, int decimals) {
    if (!std::isfinite(v)) return formatDouble(v);
    if (decimals < 0) decimals = 0;
    char buf[400];  // the largest double in fixed form plus the decimals asked
    // The largest double has 309 integer digits; with a sign, a point and 60 decimals that makes
    // 371 characters, which fit in buf.
    if (decimals > 60) decimals = 60;
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string out(buf, res.ptr);
    // A small negative can round to nothing but zeros: -0.004 with two decimals gives "-0.00",
    // shown as "0.00".
    if (!out.empty() && out.front() == '-' &&
        out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string formatRate(double rate) {
    std::string out = formatFixed(rate, 4);
    // Zeros are trimmed only when there is a point, and the loop stops at it: "20.0000" becomes
    // "20", and "5.5000" becomes "5,5".
    if (const auto point = out.find('.'); point != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
        else out[point] = ',';
    }
    return out + " %";
}

std::optional<double> parseDouble(std::string_view text) {
    // from_chars does not accept a leading '+', so one is removed here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // "+-1"
    }
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used, so "12abc" gives none, as does a value out of range. "inf" and
    // "nan" do parse, which is why readFileNumber tests isfinite.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would read as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

namespace {

// The length of the thousands separator at the start of text (a space, a
// no-break or a narrow no-break space), 0 when none.
std::size_t groupSeparatorAt(std::string_view text) {
    if (text.starts_with(" ")) return 1;
    // Lengths are in UTF-8 bytes: two for the no-break space, three for the narrow one.
    if (text.starts_with("\u00A0")) return 2;
    if (text.starts_with("\u202F")) return 3;
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Removes whole separators from both ends, never part of a multi-byte character. Line breaks are
// not blanks here and stay.
std::string_view trimBlanks(std::string_view t) {
    for (;;) {
        if (!t.empty() && t.front() == '\t') t.remove_prefix(1);
        else if (const std::size_t n = groupSeparatorAt(t)) t.remove_prefix(n);
        else break;
    }
    for (;;) {
        if (!t.empty() && t.back() == '\t') t.remove_suffix(1);
        else if (t.ends_with(" ")) t.remove_suffix(1);
        else if (t.ends_with("\u00A0")) t.remove_suffix(2);
        else if (t.ends_with("\u202F")) t.remove_suffix(3);
        else break;
    }
    return t;
}

// The shown form of a bound or an example in a message.
std::string shown(double v) { return formatInput(v); }

const char* const kNotANumber = "Nombre invalide : écrivez par exemple 1 250 000 ou 2,5";

TypedNumber refused(std::string why) { return TypedNumber{.value = std::nullopt, .error = std::move(why)}; }

}  // namespace

TypedNumber readTypedNumber(std::string_view text, const NumberRule& rule) {
    std::string_view t = trimBlanks(text);
    // Blank input is no error: it returns a default TypedNumber without a message.
    if (t.empty()) return {};
    bool minus = false;
    if (t.starts_with("-")) {
        minus = true;
        t.remove_prefix(1);
    } else if (t.starts_with("\u2212")) {  // the minus sign typography writes
        minus = true;
        t.remove_prefix(3);
    }
    // The integer part, its groups checked as we go, up to the decimal mark.
    std::string digits;
    // "1 250 000" gives digits "1250000" and groups {1, 3, 3}; the grouping is judged once the
    // whole text has been scanned.
    std::vector<std::size_t> groups;  // lengths of the digit runs between separators
    std::size_t run = 0;
    std::size_t i = 0;
    bool separatorPending = false;
    while (i < t.size()) {
        if (isDigit(t[i])) {
            digits += t[i++];
            ++run;
            separatorPending = false;
        } else if (const std::size_t sep = groupSeparatorAt(t.substr(i)); sep > 0) {
            // Refuses a separator with no digit before it, as in "- 5", and two in a row.
            if (run == 0 || separatorPending) return refused(kNotANumber);
            groups.push_back(run);
            run = 0;
            separatorPending = true;
            i += sep;
        } else {
            break;
        }
    }
    // Catches a separator right before the decimal mark, as in "1 ,5".
    if (separatorPending) return refused(kNotANumber);
    // The last run has no separator after it, so it is added here. For ",5" it is 0, which is
    // harmless because a single group is not checked.
    groups.push_back(run);
    std::string decimals;
    char mark = 0;
    if (i < t.size() && (t[i] == ',' || t[i] == '.')) {
        mark = t[i++];
        while (i < t.size() && isDigit(t[i])) decimals += t[i++];
        if (decimals.empty()) return refused(kNotANumber);
    }
    if (i != t.size() || (digits.empty() && decimals.empty())) {
        // "1.250.000", "1.250,50": points used as thousands.
        if (i < t.size() && (t[i] == '.' || t[i] == ',') && mark != 0)
            return refused("Séparez les milliers par une espace et les décimales par une virgule : 1 250 000,50");
        return refused(kNotANumber);
    }
    if (groups.size() > 1) {
        // The first group may have one to three digits and the others exactly three: "12 34" and
        // "1250 000" are refused.
        bool regular = groups.front() >= 1 && groups.front() <= 3;
        for (std::size_t g = 1; g < groups.size(); ++g) regular = regular && groups[g] == 3;
        if (!regular) return refused("Groupez les chiffres par trois : 1 250 000");
    }
    // "132.000" is 132 000 to a French reader and 132 to a machine.
    // "1 250.000" too: its groups say thousands, and so may its point.
    const bool grouped = groups.size() > 1;
    // "0.125" passes because its integer part is zero, and "1250.000" because four ungrouped
    // digits rule out a thousands point.
    if (mark == '.' && decimals.size() == 3 && !digits.empty() && (grouped || digits.size() <= 3) &&
        digits.find_first_not_of('0') != std::string::npos) {
        const std::string entier(t.substr(0, t.find('.')));
        return refused("« " + std::string(t) + " » est ambigu : écrivez " + entier + " " + decimals +
                       " pour des milliers, ou une virgule pour des décimales (" + entier + "," + decimals + ")");
    }
    // Trailing zeros do not count against the limit: "2,500" has one significant decimal.
    std::string significant = decimals;
    while (!significant.empty() && significant.back() == '0') significant.pop_back();
    if (static_cast<int>(significant.size()) > std::max(rule.decimals, 0)) {
        if (rule.decimals <= 0) return refused("Nombre entier attendu, sans décimales");
        return refused(std::to_string(rule.decimals) + (rule.decimals == 1 ? " décimale au plus" : " décimales au plus"));
    }
    // The digits are joined without separators and with a point, the form parseDouble reads; ",5"
    // becomes "0.5".
    const auto parsed = parseDouble((digits.empty() ? std::string("0") : digits) + (decimals.empty() ? "" : "." + decimals));
    if (!parsed || !std::isfinite(*parsed)) return refused(kNotANumber);
    double v = minus ? -*parsed : *parsed;
    // Comes before the sign test, so "-0" is accepted even where negatives are not.
    if (v == 0) v = 0;  // no "-0"
    if (v < 0 && !rule.negative) return refused("Le nombre ne peut pas être négatif");
    // With both limits set, the message gives the whole range; the two tests below serve rules
    // with a single limit.
    if (rule.min && rule.max && (v < *rule.min || v > *rule.max))
        return refused("Saisissez une valeur entre " + shown(*rule.min) + " et " + shown(*rule.max));
    if (rule.min && v < *rule.min) return refused("Saisissez au moins " + shown(*rule.min));
    if (rule.max && v > *rule.max) return refused("Saisissez au plus " + shown(*rule.max));
    return TypedNumber{.value = v, .error = {}};
}

NumberRule moneyRule() { return {.decimals = 2, .cents = true}; }
NumberRule quantityRule() { return {.decimals = 3}; }
NumberRule rateRule() { return {.decimals = 2, .min = 0.0, .max = 100.0}; }
NumberRule countRule() { return {.decimals = 0}; }

TypedNumber readFileNumber(std::string_view cell, const NumberRule& rule, bool spreadsheetCell) {
    std::string_view s = trimBlanks(cell);
    if (s.empty()) return {};
    // A machine writes a number in its shortest form ("1.25", "1500.0", a
    // spreadsheet's number cell "1500"): "132.000" or "1.250" are a person's.
    const auto machine = parseDouble(s);
    std::string shortest = machine ? formatDouble(*machine) : std::string();
    // "1.25" equals its shortest form and counts as machine-written. "1.250" does not, so it goes
    // to readTypedNumber and is refused as ambiguous. A spreadsheet cell may also omit the ".0".
    const bool writtenByAMachine =
        machine && std::isfinite(*machine) &&
        (s == shortest || (spreadsheetCell && shortest.ends_with(".0") && s == shortest.substr(0, shortest.size() - 2)));
    if (!writtenByAMachine) return readTypedNumber(cell, rule);
    // Written by a machine: its rule's limits still hold, said as a person's
    // would be. A computed cell's binary noise (19.250000000000004) is no
    // decimal the writer meant.
    double v = *machine;
    const double kept = roundDecimals(v, std::max(rule.decimals, 0));
    // The rounded value is taken only when the difference is tiny: 19.250000000000004 becomes
    // 19.25, while 19.257 under a two-decimal rule stays as it is and is refused later.
    if (std::fabs(kept - v) <= 1e-9 * std::max(1.0, std::fabs(v))) v = kept;
    // Its digits in full, with the French decimal mark (1e-7 is 0,0000001).
    std::string digits = formatFixed(v, 15);
    // The comma matters: with a point, readTypedNumber would refuse "132.125" as ambiguous.
    if (const auto point = digits.find('.'); point != std::string::npos) {
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
        else digits[point] = ',';
    }
    return readTypedNumber(digits, rule);
}

double roundDecimals(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    decimals = std::clamp(decimals, 0, 15);
    // The shortest decimal text of v, so that 2.675 rounds as it is written.
    char buf[400];
    // For 2.675 and two decimals the text is "2.675": the digit after the kept ones is '5', so
    // "267" becomes "268" and the result is 2.68. Working on the absolute value makes halves round
    // away from zero.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string t(buf, res.ptr);
    const auto point = t.find('.');
    if (point == std::string::npos || t.size() - point - 1 <= static_cast<std::size_t>(decimals)) return v;
    const bool up = t[point + 1 + decimals] >= '5';
    std::string kept = t.substr(0, point) + t.substr(point + 1, decimals);  // digits without the point
    if (up) {
        std::size_t k = kept.size();
        while (k > 0) {
            --k;
            if (kept[k] == '9') {
                kept[k] = '0';
                // The carry ran through all the digits, so the number gains one: 9.995 to two
                // decimals goes from "999" to "1000", read as "10.00".
                if (k == 0) kept.insert(kept.begin(), '1');
            } else {
                ++kept[k];
                break;
            }
        }
    }
    // The point is placed by counting from the end, since a carry may have lengthened the integer
    // part.
    const std::string back = decimals == 0 ? kept
                                           : kept.substr(0, kept.size() - decimals) + "." + kept.substr(kept.size() - decimals);
    double r = parseDouble(back).value_or(std::fabs(v));
    r = v < 0 ? -r : r;
    // A negative that rounds to zero, such as -0.001 to two decimals, loses its sign.
    return r == 0 ? 0.0 : r;
}

std::string formatInput(double v) {
    if (!std::isfinite(v)) return formatDouble(v);
    std::string t = formatDouble(v == 0 ? 0.0 : v);
    // Grouping needs plain digits, so exponent forms are rewritten without decimals: 1e21 is
    // written out in full, and a value below 1e-6 shows as 0.
    if (t.find_first_of("eE") != std::string::npos) t = formatFixed(v, 0);
    std::string sign;
    if (!t.empty() && t[0] == '-') {
        sign = "-";
        t.erase(0, 1);
    }
    std::string entiers = t, decimales;
    if (const auto point = t.find('.'); point != std::string::npos) {
        entiers = t.substr(0, point);
        decimales = t.substr(point + 1);
    }
    while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
    std::string out;
    for (std::size_t i = 0; i < entiers.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: in "1250000" that is
        // before the second and the fifth digit.
        if (i > 0 && (entiers.size() - i) % 3 == 0) out += "\u202F";
        out += entiers[i];
    }
    if (!decimales.empty()) out += "," + decimales;
    return sign + out;
}

// Rounding first means that digits past maxDecimals are rounded, not cut off.
std::string formatInput(double v, int maxDecimals) { return formatInput(roundDecimals(v, maxDecimals)); }

// Follows the typed-number rules, so "132.000" is refused here too. The reason for a refusal is
// dropped and the caller sees only none.
std::optional<double> parseInput(std::string_view text) {
    return readTypedNumber(text, NumberRule{.decimals = 15, .negative = true}).value;
}

}  // namespace tavrin
