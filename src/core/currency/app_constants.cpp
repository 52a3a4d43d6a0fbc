/*
 * Holds the currency settings of the program and turns amounts into text. The full formats share
 * one rounding routine that works on decimal digits, while formatAbrege does its own rounding to
 * tenths of a thousand or a million. Settings are static and shared, so a change to the symbol,
 * the rates or the decimals shows in the next call. Currency codes go through codeToSymbol before
 * they are compared, which lets a code and its symbol match.
 */
#include "core/currency/app_constants.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace tavrin {

namespace {

constexpr std::string_view kAppConstantsGroupSeparator = "\u202F";
constexpr std::string_view kAppConstantsNoBreakSpace = "\u00A0";

// Adds one to the decimal digit string, carrying leftwards ("199" -> "200",
// "99" -> "100").
void appConstantsIncrement(std::string& digits) {
    // Counts down by testing before the decrement, since an unsigned index would never drop below
    // zero.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Rounds on the shortest decimal text that reads back to the amount, so that
// an amount typed as 0.125 is a tie and goes away from zero (0,13), as the
// invoices round, rather than by the binary value just below it.
std::string appConstantsFormatNumber(double amount, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(amount)) return std::isnan(amount) ? "NaN" : (amount < 0 ? "-∞" : "∞");
    const bool negative = std::signbit(amount);
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest need over 320 characters.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::fixed);
    const std::string shortest(buf, res.ptr);
    const auto point = shortest.find('.');
    std::string intPart = shortest.substr(0, point);
    std::string frac = point == std::string::npos ? "" : shortest.substr(point + 1);

    std::string digits = intPart + frac.substr(0, std::min<std::size_t>(frac.size(), decimals));
    // Pads a short fraction: 5 with two decimals becomes "500", split below into "5" and "00".
    digits.append(decimals - std::min<std::size_t>(frac.size(), decimals), '0');
    // Only the first dropped digit decides. 1234.5 without decimals keeps "1234", sees the 5 and
    // becomes 1235.
    if (frac.size() > static_cast<std::size_t>(decimals) && frac[decimals] >= '5') appConstantsIncrement(digits);

    // Measured again after rounding, because a carry can add a digit: 9.99 to one decimal goes
    // from "99" to "100", which splits into "10" and "0".
    const std::size_t intLen = digits.size() - decimals;
    intPart = digits.substr(0, intLen);
    frac = digits.substr(intLen);

    std::string out;
    // Keeps the minus sign off an amount that rounds to nothing: -0.4 without decimals gives "0".
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !isZero) out += '-';
    for (std::size_t i = 0; i < intPart.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three, so 1234567 is cut
        // before the 2 and before the 5.
        if (i > 0 && (intPart.size() - i) % 3 == 0) out += kAppConstantsGroupSeparator;
        out += intPart[i];
    }
    if (decimals > 0) out += "," + frac;
    return out;
}

}  // namespace

std::string AppConstants::currencySymbol = "FCFA";
std::atomic<bool> AppConstants::showDecimals{false};
ValueNotifier<bool> AppConstants::showDecimalsNotifier{false};
std::string AppConstants::devise2 = "EUR";
double AppConstants::tauxDevise2 = 655.957;
std::string AppConstants::devise3 = "USD";
double AppConstants::tauxDevise3 = 600;

// Repeats the starting values above, so the two must be changed together. The decimals go through
// the setter so that the notifier follows.
void AppConstants::resetToDefaults() {
    currencySymbol = "FCFA";
    devise2 = "EUR";
    tauxDevise2 = 655.957;
    devise3 = "USD";
    tauxDevise3 = 600;
    setShowDecimals(false);
}

std::string MontantFormat::format(double amount) const { return appConstantsFormatNumber(amount, decimals); }

std::string AppConstants::formatCurrency(double amount, std::optional<int> decimals) {
    // A number of decimals passed by the caller wins over the setting, even when it is 0.
    const int digits = decimals ? *decimals : (showDecimals ? 2 : 0);
    return appConstantsFormatNumber(amount, digits) + " " + currencySymbol;
}

std::string AppConstants::formatLocaleCurrency(double amount) {
    return appConstantsFormatNumber(amount, showDecimals ? 2 : 0) + std::string(kAppConstantsNoBreakSpace) +
           currencySymbol;
}

// The decimals are fixed when the object is made; a later setShowDecimals does not reach it.
MontantFormat AppConstants::montantFormat() { return MontantFormat{.decimals = showDecimals ? 2 : 0}; }

std::string AppConstants::formatAbrege(double amount, bool minuscules) {
    if (!std::isfinite(amount)) return appConstantsFormatNumber(0, 0);
    const double a = std::fabs(amount);
    const std::string signe = amount < 0 ? "-" : "";
    // Tenths of the unit, rounded once, so that 999 960 reads "1M" and not "1000K".
    const auto court = [&](double unite, const char* lettre) {
        const long long dixiemes = std::llround(a / unite * 10);
        std::string t = std::to_string(dixiemes / 10);
        if (dixiemes % 10) t += "," + std::to_string(dixiemes % 10);
        return signe + t + lettre;
    };
    // Tests the amount as it will read after rounding. 999 960 / 100 rounds to 10000 and goes to
    // millions, while 999 940 gives 9999 and reads "999,9K". Likewise 999.6 rounds to 1000 below
    // and reads "1K".
    if (std::llround(a / 100) >= 10000) return court(1e6, "M");
    if (std::llround(a) >= 1000) return court(1e3, minuscules ? "k" : "K");
    return signe + appConstantsFormatNumber(a, 0);
}

void AppConstants::setShowDecimals(bool value) {
    // Stored before the notifier is set, so code that reacts to the notifier and reads
    // showDecimals finds the new value.
    showDecimals = value;
    showDecimalsNotifier.set(value);
}

void AppConstants::setCurrency(std::string_view code) { currencySymbol = codeToSymbol(code); }

// Case and outer blanks are ignored when matching, so " eur " gives "€". An unknown code comes
// back as it was passed, neither trimmed nor put in capitals.
std::string AppConstants::codeToSymbol(std::string_view code) {
    const std::string key = text::toUpper(text::trim(code));
    if (key == "XAF" || key == "XOF" || key == "CFA" || key == "FCFA") return "FCFA";
    if (key == "EUR" || key == "€") return "€";
    if (key == "USD" || key == "$") return "$";
    if (key == "GBP") return "£";
    if (key == "MAD") return "MAD";
    if (key == "TND") return "DT";
    if (key == "DZD") return "DA";
    if (key == "EGP") return "LE";
    if (key == "NGN") return "₦";
    if (key == "GHS") return "GH₵";
    if (key == "KES") return "KSh";
    if (code.empty()) return "FCFA";
    return std::string(code);
}

// The rates say how much of the main currency one unit is worth: at the default 655.957, 10 EUR
// give 6559.57. The main currency is tested first, so its amounts are never multiplied, and a
// currency that matches none of the three returns its amount unchanged.
double AppConstants::toDevisePrincipale(std::string_view code, double amount) {
    const std::string symbol = codeToSymbol(code);
    if (symbol == currencySymbol) return amount;
    if (symbol == codeToSymbol(devise2)) return amount * tauxDevise2;
    if (symbol == codeToSymbol(devise3)) return amount * tauxDevise3;
    return amount;
}

}  // namespace tavrin
