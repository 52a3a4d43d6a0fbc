#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value_notifier.h"

namespace tavrin {

// A number format of the French conventions without any symbol: groups of
// three digits joined by U+202F, a decimal comma, a fixed number of decimals.
struct MontantFormat {
    int decimals = 0;
    std::string format(double amount) const;
};

// The process-wide currency state and the amount texts built from it. The
// settings service overwrites the state at every load of the general
// settings; every module reads it when it shows an amount. Main thread only.
class AppConstants {
public:
    AppConstants() = delete;

    // The state in force until the settings are first loaded (and that tests
    // restore): FCFA, EUR at 655.957, USD at 600, no decimals.
    static void resetToDefaults();

    static std::string currencySymbol;
    // Set on the main thread; the workers that round money (the counter's,
    // the server's) read it too.
    static std::atomic<bool> showDecimals;
    // Tells the shells to redraw their screens when the decimals switch changes.
    static ValueNotifier<bool> showDecimalsNotifier;
    static std::string devise2;
    static double tauxDevise2;
    static std::string devise3;
    static double tauxDevise3;

    // The amount, an ordinary space and the main currency's symbol. Without
    // decimals given, 2 when showDecimals is on, else none.
    static std::string formatCurrency(double amount, std::optional<int> decimals = std::nullopt);
    // The locale currency form that screens and documents use: the same
    // number, then a no-break space (U+00A0) before the symbol.
    static std::string formatLocaleCurrency(double amount);
    // Built at each call, so that it follows the current decimals switch.
    static MontantFormat montantFormat();
    // An amount cut short for a narrow figure, one decimal kept where it
    // tells something: 2 500 gives "2,5K", 2 000 "2K", 1 250 000 "1,3M",
    // 999 "999". minuscules writes "k" as the analytics do.
    static std::string formatAbrege(double amount, bool minuscules = false);

    static void setShowDecimals(bool value);
    static void setCurrency(std::string_view code);
    static std::string codeToSymbol(std::string_view code);
    // Currencies are compared by symbol (XOF is XAF, € is EUR), the main
    // currency first; one outside the three counts as the main one.
    static double toDevisePrincipale(std::string_view code, double amount);
};

}  // namespace tavrin
