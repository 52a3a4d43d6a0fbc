/*
 * Checks the two text helpers at their edges: cutting by code point instead of by byte, and
 * reading integers up to the exact limits of 64 bits.
 */
#include "features/clients/models/texte_tiers.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

TEST(TexteTiersTest, FirstCharactersAreCodePointsUpperCased) {
    EXPECT_EQ(premiersCaracteresMajuscules("émile", 1), "É");
    // Two code points but three bytes, so a cut after two bytes would lose the "a".
    EXPECT_EQ(premiersCaracteresMajuscules("éa", 2), "ÉA");
    EXPECT_EQ(premiersCaracteresMajuscules("a", 2), "A");
    EXPECT_EQ(premiersCaracteresMajuscules("", 2), "");
}

TEST(TexteTiersTest, LenientIntegerText) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // The unsigned decimal ending in 808 is one past the signed maximum and fails, though it is
    // valid with a minus sign. The long hexadecimal case needs 65 bits.
    const std::vector<Case> cases = {
        {"42", 42},
        {"  -7 ", -7},
        {"+3", 3},
        {"0xFF1565C0", 4279592384LL},
        {"0XfF", 255},
        {"-0x10", -16},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"0x1FFFFFFFFFFFFFFFF", std::nullopt},
        {"3.5", std::nullopt},
        {"bleu", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lireEntierSouple(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tavrin::clients
