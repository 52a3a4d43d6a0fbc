/*
 * Checks the number formatting and reading functions against tables of literal inputs and expected
 * results. The machine forms (formatDouble, formatFixed, parseDouble) go through one shared
 * helper, run once in the ordinary environment and once under a French locale. The French forms
 * are checked as text to show, as text a person types and as file cells, with a NumberRule in each
 * typed or file case deciding what is refused. Refusals are matched on a fragment of their
 * message, so most wording can change without touching the tables.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

// Called by two tests, so only results that must be the same under every locale belong here. It
// uses EXPECT and not ASSERT: a failure is recorded and the caller still goes on to restore the
// locale.
void expectNumberTexts() {
    EXPECT_EQ(formatDouble(3.0), "3.0");
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(-2.5), "-2.5");
    EXPECT_EQ(formatDouble(1e21), "1e+21");
    // The fewest characters would be "1e+05", five against six, so this pins plain notation for
    // ordinary amounts. 1e20 and 0.000001 are still written out, while 1e21 and 1.5e-7 take an
    // exponent.
    EXPECT_EQ(formatDouble(100000), "100000.0");
    EXPECT_EQ(formatDouble(12500), "12500.0");
    EXPECT_EQ(formatDouble(1e20), "100000000000000000000.0");
    EXPECT_EQ(formatDouble(0.000001), "0.000001");
    EXPECT_EQ(formatDouble(1.5e-7), "1.5e-7");
    // The sum is not the double nearest to 0.3, so all 17 digits are needed to read back the same
    // value.
    EXPECT_EQ(formatDouble(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formatDouble(std::nan("")), "nan");
    EXPECT_EQ(formatFixed(19.254, 2), "19.25");
    // An exact tie, but 1234568 is both the even neighbour and the one away from zero, so this
    // case does not tell the two roundings apart.
    EXPECT_EQ(formatFixed(1234567.5, 0), "1234568");
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(formatFixed(-1.5, 1), "-1.5");
    EXPECT_EQ(parseDouble("19.25"), 19.25);
}

TEST(NumberFormatTest, RatesPrintAsStoredWithAComma) {
    // The last pair is a tiny negative rate: at four decimals it rounds to zero and must lose its
    // minus sign as well.
    for (auto [taux, texte] : std::vector<std::pair<double, std::string>>{
             {19.25, "19,25 %"}, {18, "18 %"}, {0, "0 %"}, {5.5, "5,5 %"}, {100, "100 %"}, {-0.00001, "0 %"}})
        EXPECT_EQ(formatRate(taux), texte) << taux;
}

TEST(NumberFormatTest, FormatsAndParses) {
    expectNumberTexts();
    struct Case {
        const char* text;
        std::optional<double> d;
        std::optional<std::int64_t> i;
    };
    // Each text goes to both parsers. "1e3" is a double but no integer, and 9223372036854775808 is
    // one past INT64_MAX, so only the double survives. "+-1" guards against dropping the plus and
    // then accepting "-1".
    const Case cases[] = {
        {"3", 3.0, 3},
        {"+3", 3.0, 3},
        {"-0.5", -0.5, std::nullopt},
        {"1e3", 1000.0, std::nullopt},
        {"9223372036854775807", 9223372036854775807.0, INT64_MAX},
        {"9223372036854775808", 9223372036854775808.0, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals covers both outcomes: the same value with no tolerance, or none
        // on both sides.
        EXPECT_EQ(parseDouble(c.text), c.d);
        EXPECT_EQ(parseInt(c.text), c.i);
    }
    // Shortest form reads back exactly.
    for (double v : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(parseDouble(formatDouble(v)), v);
}

TEST(NumberFormatTest, FrenchLocaleKeepsThePoint) {
    std::locale french;
    // Constructing a named locale throws when the system does not have it, in which case the test
    // is skipped rather than failed.
    try {
        french = std::locale("fr_FR.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "fr_FR.UTF-8 locale not installed";
    }
    // The C++ global locale and the C locale are both set, since stream-based and printf-style
    // code consult different ones. Both are put back afterwards, because they are process-wide and
    // would otherwise reach the tests that run later.
    const std::locale previous = std::locale::global(french);
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    expectNumberTexts();
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

// An input field writes numbers the French way and reads them back, as well
// as the plain form: what it writes always reads back to the same value.
TEST(NumberFormatTest, InputFieldsWriteAndReadTheFrenchForm) {
    const std::pair<double, const char*> written[] = {
        {3800, "3\u202F800"}, {4500, "4\u202F500"}, {19.25, "19,25"}, {0, "0"}, {-0.0, "0"}, {999, "999"},
        {1234567.5, "1\u202F234\u202F567,5"}, {-12500, "-12\u202F500"}, {0.1, "0,1"}};
    for (const auto& [value, text] : written) {
        EXPECT_EQ(formatInput(value), text) << value;
        EXPECT_EQ(parseInput(formatInput(value)), value == 0 ? 0.0 : value) << value;
    }
    const std::pair<const char*, std::optional<double>> read[] = {
        {"3 800", 3800},     {"3\u00A0800,5", 3800.5}, {"3800.5", 3800.5}, {" 19,25 ", 19.25},
        {"12,5,1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"12 F", std::nullopt}};
    for (const auto& [text, value] : read) EXPECT_EQ(parseInput(text), value) << text;
}

// Every field's one reading: what a user types the French way is read, the
// rest refused with a sentence, never read as 0 or as a shorter number.
TEST(NumberFormatTest, TypedNumbersReadTheFrenchFormAndRefuseTheRestWithAMessage) {
    // Fields not named keep the NumberRule defaults: no minus allowed and no bounds. Only balance
    // accepts negative amounts and only percent has limits.
    const NumberRule francs{.decimals = 2};
    const NumberRule pieces{.decimals = 0};
    const NumberRule kilos{.decimals = 3};
    const NumberRule balance{.decimals = 2, .negative = true};
    const NumberRule percent{.decimals = 2, .min = 0.0, .max = 100.0};
    struct Case {
        const char* text;
        NumberRule rule;
        std::optional<double> value;
        const char* error;  // a piece of the message; none when read or empty
    };
    // Neighbouring cases mark the borders. "85 000,00" suits a rule without decimals because its
    // decimals are zeros, while "2,5" does not. "1.250" is ambiguous, but "1250.000" has four
    // digits before the point and "0.125" starts with a zero, so neither can be a thousands group.
    // "-0" passes a rule without negatives because its value is zero.
    const Case cases[] = {
        {"1 250 000", francs, 1250000, nullptr},
        {"1 250 000,50", francs, 1250000.5, nullptr},
        {"1\u202F250\u202F000,50", francs, 1250000.5, nullptr},
        {"1\u00A0250\u00A0000", francs, 1250000, nullptr},
        {"2,5", francs, 2.5, nullptr},
        {"1250000", francs, 1250000, nullptr},
        {"1500.5", francs, 1500.5, nullptr},
        {"0.125", kilos, 0.125, nullptr},
        {",5", francs, 0.5, nullptr},
        {"  85 000  ", francs, 85000, nullptr},
        {"85 000,00", pieces, 85000, nullptr},
        {"7,5", kilos, 7.5, nullptr},
        {"-150 000,50", balance, -150000.5, nullptr},
        {"\u2212" "12", balance, -12, nullptr},
        {"-0", francs, 0, nullptr},
        {"", francs, std::nullopt, nullptr},
        {"   ", francs, std::nullopt, nullptr},
        {"abc", francs, std::nullopt, "Nombre invalide"},
        {"12 F", francs, std::nullopt, "Nombre invalide"},
        {"1e3", francs, std::nullopt, "Nombre invalide"},
        {"+5", francs, std::nullopt, "Nombre invalide"},
        {"5,", francs, std::nullopt, "Nombre invalide"},
        {"1  250", francs, std::nullopt, "Nombre invalide"},
        {"132.000", francs, std::nullopt, "ambigu"},
        {"1 250.000", francs, std::nullopt, "« 1 250.000 » est ambigu : écrivez 1 250 000 pour des milliers"},
        {"1 250.000", kilos, std::nullopt, "ambigu"},
        {"1 250.5", francs, 1250.5, nullptr},
        {"1250.000", kilos, 1250, nullptr},
        {"1.250", kilos, std::nullopt, "ambigu"},
        {"1.250.000", francs, std::nullopt, "milliers par une espace"},
        {"1.250,50", francs, std::nullopt, "milliers par une espace"},
        {"12,5,1", francs, std::nullopt, "milliers par une espace"},
        {"12 50", francs, std::nullopt, "par trois"},
        {"1250 000", francs, std::nullopt, "par trois"},
        {"2,5", pieces, std::nullopt, "entier"},
        {"100,555", francs, std::nullopt, "2 décimales au plus"},
        {"-5", francs, std::nullopt, "négatif"},
        {"120", percent, std::nullopt, "entre 0 et 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedNumber r = readTypedNumber(c.text, c.rule);
        EXPECT_EQ(r.value, c.value);
        // A null fragment demands an empty message. With no value either, that is the blank field,
        // which is neither read nor refused.
        if (c.error) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        } else {
            EXPECT_EQ(r.error, "");
        }
    }
}

TEST(NumberFormatTest, AFileCellIsReadAsTypedOrAsAMachineWroteIt) {
    struct Case {
        const char* cell;
        NumberRule rule;
        bool spreadsheetCell;
        std::optional<double> value;
        const char* error;
    };
    // "2.125" would be ambiguous if typed, but passes as the shortest form of its value; "1.250"
    // ends in a zero no shortest form has, so it falls back to the typed reading and is refused.
    // In a number cell, 19.250000000000004 counts as 19.25 with binary residue, not as too many
    // decimals.
    const Case cases[] = {
        {"1 500 000", moneyRule(), false, 1500000, nullptr},
        {"2,5", moneyRule(), false, 2.5, nullptr},
        {"2.125", quantityRule(), false, 2.125, nullptr},  // the shortest form an export writes
        {"1500.0", moneyRule(), false, 1500, nullptr},
        {"132.000", moneyRule(), false, std::nullopt, "ambigu"},
        {"1.250", countRule(), false, std::nullopt, "ambigu"},
        {"1.250", countRule(), true, std::nullopt, "ambigu"},  // no number cell reads "1.250": a person typed it
        {"1.25", countRule(), true, std::nullopt, "entier"},   // a number cell of 1.25 is no count
        {"132.000", moneyRule(), true, std::nullopt, "ambigu"},
        {"1000", countRule(), true, 1000, nullptr},
        {"19.250000000000004", rateRule(), true, 19.25, nullptr},
        {"150", rateRule(), true, std::nullopt, "entre 0 et 100"},
        {"-3", moneyRule(), true, std::nullopt, "négatif"},
        {"", moneyRule(), true, std::nullopt, nullptr},
        {"abc", moneyRule(), true, std::nullopt, "Nombre invalide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const TypedNumber r = readFileNumber(c.cell, c.rule, c.spreadsheetCell);
        EXPECT_EQ(r.value, c.value);
        if (c.error) EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        else EXPECT_EQ(r.error, "");
    }
}

TEST(NumberFormatTest, OneRoundingForTypedAndShownNumbers) {
    // 2.675 is stored slightly below its written value, so rounding the binary number would give
    // 2.67. 12.5 and 98.5 must go to 13 and 99, where rounding half to even would give 12 and 98.
    // 999.995 carries into a fourth digit, so grouping has to come after rounding.
    const std::tuple<double, int, double, const char*> cases[] = {
        {2.675, 2, 2.68, "2,68"},   {12.5, 3, 12.5, "12,5"},   {12.5, 0, 13, "13"},
        {-0.5, 0, -1, "-1"},        {0.004, 2, 0, "0"},        {999.995, 2, 1000, "1\u202F000"},
        {1250.456, 2, 1250.46, "1\u202F250,46"}, {98.5, 0, 99, "99"}, {7, 3, 7, "7"},
        // Quantities as documents and screens show them: kilograms keep their
        // decimals, a sum of lines shows no binary residue.
        {7.5, 3, 7.5, "7,5"},       {1250.25, 3, 1250.25, "1\u202F250,25"}, {0.1 + 0.2, 3, 0.3, "0,3"},
        {0.0004, 3, 0, "0"},        {-2.5, 3, -2.5, "-2,5"}};
    for (const auto& [v, decimals, rounded, shownText] : cases) {
        // Exact equality is intended: 0.1 + 0.2 rounded to three decimals must be the very double
        // that the literal 0.3 gives.
        EXPECT_EQ(roundDecimals(v, decimals), rounded) << v;
        EXPECT_EQ(formatInput(v, decimals), shownText) << v;
    }
}

}  // namespace
}  // namespace tavrin
