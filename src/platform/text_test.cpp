#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrin {
namespace {

int textSign(int v) { return (v > 0) - (v < 0); }

TEST(TextTest, CaseMappingIsUnicodeAware) {
    EXPECT_EQ(text::toUpper("crème brûlée"), "CRÈME BRÛLÉE");
    EXPECT_EQ(text::toLower("ÉTÉ À Noël"), "été à noël");
    EXPECT_EQ(text::firstCharUpper("élodie"), "É");
    EXPECT_EQ(text::firstCharUpper("a"), "A");
    EXPECT_EQ(text::firstCharUpper(""), "");
    EXPECT_EQ(text::trim("\u00A0\t  Café \n\u2003"), "Café");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::length("Noël"), 4u);
    EXPECT_EQ(text::length("€😀"), 2u);
}

TEST(TextTest, FoldedComparisonIgnoresCaseBeyondAscii) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"é", "É", 0},
        {"Élodie", "éLODIE", 0},
        {"ΣΟΦΙΑ", "σοφια", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"", "a", -1},
        {"zèbre", "ZEBRE", 1},     // è sorts after e
        {"Zoé", "zoe", 1},
        {"\xC3", "\xC3", 0},       // truncated sequence, compared as bytes
        {"a\xFF" "b", "A\xFF" "B", 0},
        {"K", "\u212A", 0},        // Kelvin sign folds to k, a one-byte form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(textSign(text::compareFolded(c.a, c.b)), c.sign);
        EXPECT_EQ(textSign(text::compareFolded(c.b, c.a)), -c.sign);
        EXPECT_EQ(text::equalsFolded(c.a, c.b), c.sign == 0);
        // The comparison is the byte order of the folded forms.
        const int bytes = text::foldCase(c.a).compare(text::foldCase(c.b));
        EXPECT_EQ(textSign(bytes), c.sign);
    }
    EXPECT_EQ(text::foldCase("ÉCOLE Été"), "école été");
    EXPECT_EQ(text::foldCase("a\xE9" "b"), "a\xE9" "b");  // Latin-1 byte kept as-is
}

TEST(TextTest, FoldedOrderSortsNamesTogether) {
    std::vector<std::string> names = {"éric", "Zoé", "Eric", "alice", "Émile", "Bob"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return text::compareFolded(a, b) < 0;
    });
    // Accented letters fold to their own lower case, not to the bare letter.
    const std::vector<std::string> want = {"alice", "Bob", "Eric", "Zoé", "Émile", "éric"};
    EXPECT_EQ(names, want);
}

TEST(TextTest, NaturalOrder) {
    struct C {
        const char* a;
        const char* b;
        int attendu;
    };
    const C cas[] = {
        {"Boisson 2", "Boisson 10", -1},
        {"Boisson 10", "boisson 2", -1},
        {"A01", "A1", 0},
        {"10 ans", "Vin", -1},
        {"", "A", -1},
        {"Table 9", "Table 10", -1},
        {"B", "a", -1},
        {"Zèbre", "Zz", 1},                          // accented letters after the ASCII ones
        {"x99999999999999999999", "x100000000000000000000", 1},  // beyond 64 bits: as text
        {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", 1},   // U+FF21 after U+1F600 by UTF-16 code units
        {"A2", "A10", -1},
        {"A", "A1", -1},                             // fewer runs first
        {"9A", "10", -1},
        {"1", "A", -1},                              // a digit run against a letter run: as text
        {"A007", "A7", 0},
        {"", "0", -1},
        {"", "", 0},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(text::naturalCompare(c.a, c.b), c.attendu) << c.a << " / " << c.b;
        EXPECT_EQ(text::naturalCompare(c.b, c.a), -c.attendu) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace tavrin
