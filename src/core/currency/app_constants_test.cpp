/*
 * Checks, against hand-computed texts, what the static currency state yields: amounts, the locale
 * form, short figures, symbols, conversions and the messages of the decimals notifier. The fixture
 * puts the defaults back around each test, so a test starts from francs without decimals and sets
 * only what its cases need. Tables of cases run through the static methods, and a failure prints
 * the input that caused it.
 */
#include "core/currency/app_constants.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// U+202F between digit groups, U+00A0 before the symbol in the locale form.
const std::string kNnbsp = "\u202F";
const std::string kNbsp = "\u00A0";

class AppConstantsTest : public ::testing::Test {
protected:
    // The state is static, so it outlives a test. The reset before covers what an earlier suite
    // left behind, the reset after protects the suites that follow.
    void SetUp() override { AppConstants::resetToDefaults(); }
    void TearDown() override { AppConstants::resetToDefaults(); }
};

TEST_F(AppConstantsTest, FormatsAmountsByHand) {
    struct Case {
        double amount;
        bool showDecimals;
        std::optional<int> decimals;
        std::string expected;
    };
    // 1234567.6 without decimals rounds to 1234568, then groups from the right as 1, 234, 568.
    // Decimals given by the caller win over the switch both ways. As a double, 1.005 lies just
    // under the half, yet it must read 1,01.
    const Case cases[] = {
        {1234567.6, false, std::nullopt, "1" + kNnbsp + "234" + kNnbsp + "568 FCFA"},
        {0, true, std::nullopt, "0,00 FCFA"},
        {1234.5, true, 0, "1" + kNnbsp + "235 FCFA"},
        {1234.5, false, 3, "1" + kNnbsp + "234,500 FCFA"},
        // Exact ties go away from zero, on both sides of zero.
        {0.125, false, 2, "0,13 FCFA"},
        {-0.125, false, 2, "-0,13 FCFA"},
        {2.5, false, std::nullopt, "3 FCFA"},
        {-2.5, false, std::nullopt, "-3 FCFA"},
        {1.005, true, std::nullopt, "1,01 FCFA"},
        // A carry that opens a new digit group.
        {999999.995, true, std::nullopt, "1" + kNnbsp + "000" + kNnbsp + "000,00 FCFA"},
        // A negative amount that rounds to zero shows no sign.
        {-0.4, false, std::nullopt, "0 FCFA"},
        {-1234, false, std::nullopt, "-1" + kNnbsp + "234 FCFA"},
        {100, false, std::nullopt, "100 FCFA"},
    };
    for (const auto& c : cases) {
        AppConstants::setShowDecimals(c.showDecimals);
        EXPECT_EQ(AppConstants::formatCurrency(c.amount, c.decimals), c.expected) << c.amount;
    }
}

TEST_F(AppConstantsTest, LocaleFormAndNumberFormatFollowTheSwitch) {
    AppConstants::setCurrency("EUR");
    EXPECT_EQ(AppConstants::formatLocaleCurrency(1500.256), "1" + kNnbsp + "500" + kNbsp + "€");
    // The format is asked for again after the switch changes, because a MontantFormat keeps the
    // number of decimals it was built with.
    EXPECT_EQ(AppConstants::montantFormat().format(1500.256), "1" + kNnbsp + "500");
    AppConstants::setShowDecimals(true);
    EXPECT_EQ(AppConstants::formatLocaleCurrency(1500.256), "1" + kNnbsp + "500,26" + kNbsp + "€");
    EXPECT_EQ(AppConstants::montantFormat().format(1500.256), "1" + kNnbsp + "500,26");
}

// A cut-short figure never reads 2 500 as "3K": one decimal where it tells
// something, and the switch to millions where thousands would read 1000.
TEST_F(AppConstantsTest, AbbreviatedAmountsKeepATenth) {
    const std::pair<double, std::string> cases[] = {
        {2500, "2,5K"},   {2000, "2K"},     {1449, "1,4K"},    {1450, "1,5K"},  {999, "999"},
        {999.6, "1K"},     {12345, "12,3K"},  {999949, "999,9K"},
        {999950, "1M"},   {1250000, "1,3M"}, {-2500, "-2,5K"}, {0, "0"},
    };
    // The switch is on, yet 999 and 0 still show no decimals: the short form does not follow it.
    AppConstants::setShowDecimals(true);
    for (const auto& [amount, expected] : cases) EXPECT_EQ(AppConstants::formatAbrege(amount), expected) << amount;
    EXPECT_EQ(AppConstants::formatAbrege(2500, true), "2,5k");
}

TEST_F(AppConstantsTest, MapsCodesToSymbols) {
    const std::pair<std::string, std::string> cases[] = {
        {"XAF", "FCFA"}, {"xof", "FCFA"}, {"CFA", "FCFA"}, {"FCFA", "FCFA"}, {" eur ", "€"}, {"€", "€"},
        {"usd", "$"},    {"$", "$"},      {"GBP", "£"},    {"MAD", "MAD"},   {"TND", "DT"},   {"DZD", "DA"},
        {"EGP", "LE"},   {"NGN", "₦"},    {"ghs", "GH₵"},  {"KES", "KSh"},   {"chf", "chf"},  {" Chf ", " Chf "},
        {"", "FCFA"},
    };
    for (const auto& [code, symbol] : cases) EXPECT_EQ(AppConstants::codeToSymbol(code), symbol) << code;
    AppConstants::setCurrency(" usd");
    EXPECT_EQ(AppConstants::currencySymbol, "$");
}

TEST_F(AppConstantsTest, ConvertsIntoTheMainCurrencyBySymbol) {
    struct Case {
        std::string main;
        std::string code;
        double expected;
    };
    // With EUR as the main currency, 10 EUR stays 10; matched as devise2 first, it would become
    // 6559.57.
    const Case cases[] = {
        {"XAF", "EUR", 10 * 655.957}, {"XAF", "€", 10 * 655.957}, {"XAF", "usd", 6000},
        {"XAF", "XOF", 10},           {"XAF", "JPY", 10},         {"XAF", "", 10},
        // The main currency is compared first, even when it is also devise2.
        {"EUR", "EUR", 10},           {"EUR", "XAF", 10},
    };
    for (const auto& c : cases) {
        AppConstants::setCurrency(c.main);
        EXPECT_DOUBLE_EQ(AppConstants::toDevisePrincipale(c.code, 10), c.expected) << c.main << " " << c.code;
    }
}

TEST_F(AppConstantsTest, DecimalsNotifierTellsOnlyChanges) {
    std::vector<bool> told;
    auto sub = AppConstants::showDecimalsNotifier.addListener([&](bool v) { told.push_back(v); });
    AppConstants::setShowDecimals(false);
    AppConstants::setShowDecimals(true);
    AppConstants::setShowDecimals(true);
    AppConstants::setShowDecimals(false);
    // Two of the four calls repeat the value in force, off at the start and then on, so they tell
    // nothing.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    sub.reset();
    AppConstants::setShowDecimals(true);
    // The last change comes after the subscription is dropped, so the count stays at 2.
    EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace tavrin
