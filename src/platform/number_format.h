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

// A typed amount: a comma counts as the decimal point ("100,5" is 100.5);
// an empty or unreadable text counts as 0.
double readAmount(std::string_view text);
// A number as a French input field shows it: groups of three digits joined
// by U+202F, a decimal comma, only the decimals the value has (3800 gives
// "3 800", 19.25 gives "19,25", 0 gives "0").
std::string formatInput(double v);
// A number typed in a field, read the French way or the plain way: spaces
// (ordinary, U+00A0, U+202F) between digits dropped, a comma as the decimal
// point ("3 800,5", "3800.5"). None for any other text.
std::optional<double> parseInput(std::string_view text);

// What an amount input keeps of a typed text: from its start, digits, then
// at most one "," or "." and two further digits; the rest is dropped
// ("12,345" keeps "12,34", "1a" keeps "1", "a1" keeps "").
std::string keepAmountPrefix(std::string_view text);
// Whether an amount input accepts the whole text (the empty text included).
bool isAmountInputText(std::string_view text);

}  // namespace tavrin
