#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

void expectNumberTexts() {
    EXPECT_EQ(formatDouble(3.0), "3.0");
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(-2.5), "-2.5");
    EXPECT_EQ(formatDouble(1e21), "1e+21");
    EXPECT_EQ(formatDouble(100000), "100000.0");
    EXPECT_EQ(formatDouble(12500), "12500.0");
    EXPECT_EQ(formatDouble(1e20), "100000000000000000000.0");
    EXPECT_EQ(formatDouble(0.000001), "0.000001");
    EXPECT_EQ(formatDouble(1.5e-7), "1.5e-7");
    EXPECT_EQ(formatDouble(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formatDouble(std::nan("")), "nan");
    EXPECT_EQ(formatFixed(19.254, 2), "19.25");
    EXPECT_EQ(formatFixed(1234567.5, 0), "1234568");
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(formatFixed(-1.5, 1), "-1.5");
    EXPECT_EQ(parseDouble("19.25"), 19.25);
}

TEST(NumberFormatTest, RatesPrintAsStoredWithAComma) {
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
        EXPECT_EQ(parseDouble(c.text), c.d);
        EXPECT_EQ(parseInt(c.text), c.i);
    }
    // Shortest form reads back exactly.
    for (double v : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(parseDouble(formatDouble(v)), v);
}

TEST(NumberFormatTest, FrenchLocaleKeepsThePoint) {
    std::locale french;
    try {
        french = std::locale("fr_FR.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "fr_FR.UTF-8 locale not installed";
    }
    const std::locale previous = std::locale::global(french);
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    expectNumberTexts();
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

TEST(NumberFormatTest, TypedAmountsReadACommaAndCountNothingAsZero) {
    const std::pair<const char*, double> read[] = {
        {"100,5", 100.5}, {"149000", 149000}, {"0.25", 0.25}, {"", 0}, {"abc", 0}, {"12,3,4", 0}, {",", 0},
        {"4\u202F500", 4500}, {"149 000,5", 149000.5}};
    for (const auto& [text, value] : read) EXPECT_DOUBLE_EQ(readAmount(text), value) << text;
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

TEST(NumberFormatTest, AmountInputKeepsDigitsOneSeparatorAndTwoDecimals) {
    const std::pair<const char*, const char*> kept[] = {
        {"149000", "149000"}, {"100,5", "100,5"}, {"100.55", "100.55"}, {"100,555", "100,55"},
        {"12a", "12"},        {"a12", ""},        {"1,,2", "1,"},       {",5", ""},
        {"1.2.3", "1.2"},     {"-5", ""},         {"", ""},
        {"4\u202F500", "4\u202F500"}, {"149 000,50", "149 000,50"}, {"4 ", "4 "}, {" 4", ""}, {"4 500 ,5", "4 500 ,5"}};
    for (const auto& [text, prefix] : kept) {
        EXPECT_EQ(keepAmountPrefix(text), prefix) << text;
        EXPECT_EQ(isAmountInputText(text), std::string(text) == prefix) << text;
    }
}

}  // namespace
}  // namespace tavrin
