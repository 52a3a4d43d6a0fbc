#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number text that never depends on the process locale: a point is always
// the decimal separator, whatever std::locale or setlocale say.
namespace tavrin {

// Shortest text that reads back to the same double, always with a decimal
// point or an exponent: "3.0", "0.1", "1e+21", "-2.5". NaN and infinities
// give "nan", "inf" and "-inf".
std::string formatDouble(double v);
// Fixed number of decimals, rounded: formatFixed(19.254, 2) == "19.25".
// A value that rounds to zero is written without a minus sign.
std::string formatFixed(double v, int decimals);
// A percentage as a French document prints it: its stored decimals (up to
// four, trailing zeros dropped), a comma, a space and the sign:
// 19.25 gives "19,25 %", 18 gives "18 %", 5.5 gives "5,5 %".
std::string formatRate(double rate);
// The whole text must be a number ("3", "-0.5", "1e3", an optional leading
// '+'); anything else, the empty text or an out-of-range value gives none.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text);

// What a field accepts of a typed number: how many decimals the quantity
// has (0 for francs without decimals or pieces, 2 for cents and hours, 3 for
// kilograms), whether it may be negative, and its bounds when it has any.
struct NumberRule {
    int decimals = 2;
    bool negative = false;
    std::optional<double> min;
    std::optional<double> max;
    // Money: a value with cents shows both digits (1 250,50, never 1 250,5).
    bool cents = false;
};

// A typed number as the user's field read it: its value, or the French
// sentence that says why the text is refused. An empty text has neither.
struct TypedNumber {
    std::optional<double> value;
    std::string error;
    bool empty() const { return !value && error.empty(); }
};

// The one reading of a number a user typed. Read: digits grouped by
// thousands with a space (ordinary, U+00A0 or U+202F, as our own formatting
// and Qt write them: "1 250 000"), or not grouped ("1250000"); a comma for
// the decimals ("1 250 000,50", "2,5"); a point for the decimals too
// ("1500.5") unless it is followed by exactly three digits after one to
// three digits ("132.000", "1.250"), which reads as thousands in French and
// as decimals elsewhere and is refused rather than guessed, after grouped
// digits too ("1 250.000": 1 250 000 or 1 250). Blanks around
// the number are allowed. Refused, each with its message: letters, groups
// not of three digits ("12 50"), more decimals than the rule has, a minus
// where the rule has none, a value outside the rule's bounds.
TypedNumber readTypedNumber(std::string_view text, const NumberRule& rule);

// The rules of the kinds of number a person types or a file brings: money
// (francs and cents), a quantity in any unit (pieces, kilograms and litres
// alike keep three decimals), a rate in percent (0 to 100) and a count
// (whole, never negative: points, days, copies).
NumberRule moneyRule();
NumberRule quantityRule();
NumberRule rateRule();
NumberRule countRule();

// A number a file brings, under the rule of its kind. A number in the
// shortest form a machine writes (our exports: "2.125", "1500.0"; a
// spreadsheet's number cell: "1500", "2.125") reads as written; any other
// text is read as a person types it (readTypedNumber), so that "1 500 000"
// and "2,5" read and "132.000" or "1.250", which no machine writes, are
// refused with their reason. The rule's decimals, sign and bounds hold alike.
TypedNumber readFileNumber(std::string_view cell, const NumberRule& rule, bool spreadsheetCell = false);

// v rounded to the given decimals, half away from zero on the number as it
// is written (2.675 gives 2.68, -0.5 gives -1): the one rounding of typed
// and shown numbers.
double roundDecimals(double v, int decimals);

// A number as a French input field shows it: groups of three digits joined
// by U+202F, a decimal comma, only the decimals the value has (3800 gives
// "3 800", 19.25 gives "19,25", 0 gives "0").
std::string formatInput(double v);
// The same, rounded first to at most maxDecimals (12.5 kg with 3 gives
// "12,5", 1250.456 francs with 2 gives "1 250,46").
std::string formatInput(double v, int maxDecimals);
// A number typed in a field, read by readTypedNumber with any number of
// decimals and a sign allowed. None for any other text.
std::optional<double> parseInput(std::string_view text);

}  // namespace tavrin
