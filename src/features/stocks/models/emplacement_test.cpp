/*
 * Checks the JSON form of storage locations, the generated identifiers and the copy with changes.
 * The manual clock stands still during a test, which makes the fallback dates predictable and
 * forces the identifiers made in a loop to share one millisecond, the case where only the suffix
 * can tell them apart.
 */
#include "features/stocks/models/emplacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <unordered_set>

#include "platform/clock.h"

// Records and changes are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {
namespace {

class EmplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<ManualClock>(DateTime::utc(2024, 3, 1, 8, 30, 0, 250, 7));
        Clock::setInstance(clock_);
    }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock_;
};

TEST_F(EmplacementTest, EmptyObjectReadsDefaults) {
    Emplacement e = Emplacement::fromJson(Json::object());
    EXPECT_EQ(e.id + e.entrepotId + e.code + e.nom, "");
    EXPECT_FALSE(e.type || e.parentEmplacementId || e.updatedAt);
    EXPECT_FALSE(e.isDefault);
    EXPECT_TRUE(e.actif);
    EXPECT_EQ(e.createdAt, DateTime::now());
}

TEST_F(EmplacementTest, NullsFallBackAndWrongKindsFail) {
    // A null counts as a missing key, so actif comes out true and isDefault false.
    Emplacement e = Emplacement::fromJson(
        {{"isDefault", nullptr}, {"actif", nullptr}, {"createdAt", "abc"}, {"updatedAt", "abc"}, {"type", "allée"}});
    EXPECT_FALSE(e.isDefault);
    EXPECT_TRUE(e.actif);
    EXPECT_EQ(e.createdAt, DateTime::now());
    EXPECT_FALSE(e.updatedAt);
    EXPECT_EQ(e.type, "allée");
    // 1 is not accepted in place of true; only a JSON boolean or null will do here.
    EXPECT_THROW(Emplacement::fromJson({{"isDefault", 1}}), JsonReadError);
    EXPECT_THROW(Emplacement::fromJson({{"entrepotId", 7}}), JsonReadError);
}

TEST_F(EmplacementTest, JsonWritesNullsForAbsentFieldsAndReadsBack) {
    Emplacement e{.id = "L1", .entrepotId = "E1", .code = "", .nom = "Rayon", .createdAt = DateTime::now()};
    Json j = e.toJson();
    EXPECT_EQ(j.size(), 10u);
    EXPECT_TRUE(j["type"].is_null() && j["parentEmplacementId"].is_null() && j["updatedAt"].is_null());
    e.type = "comptoir";
    e.parentEmplacementId = "L0";
    e.isDefault = true;
    e.updatedAt = DateTime::utc(2024, 5, 6);
    EXPECT_EQ(Emplacement::fromJson(e.toJson()).toJson(), e.toJson());
}

TEST_F(EmplacementTest, GeneratedIdCarriesTheMillisecondsAndSixRandomDigits) {
    std::string id = Emplacement::generateId();
    std::smatch m;
    // regex_match must cover the whole text, so a suffix that lost its leading zeros would fail
    // here.
    ASSERT_TRUE(std::regex_match(id, m, std::regex("EMP-([0-9]+)-([0-9]{6})"))) << id;
    // This second reading of the time equals the one inside generateId only because the clock is
    // stopped.
    EXPECT_EQ(m[1].str(), std::to_string(DateTime::now().millisecondsSinceEpoch()));
}

TEST_F(EmplacementTest, GeneratedIdsNeverRepeatEvenWithinOneMillisecond) {
    // The clock stands still: every identifier shares its millisecond.
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> suffixes;
    // With 20000 draws from a million suffixes, about 200 are expected to hit one already used
    // (20000 squared over two million). The loop therefore exercises the redraw and would very
    // likely catch its removal.
    for (int i = 0; i < 20000; ++i) {
        std::string id = Emplacement::generateId();
        ASSERT_TRUE(seen.insert(id).second) << "duplicate " << id;
        // Keeps the first three of the six digits. There are 1000 such prefixes and about 20
        // identifiers for each, so nearly all should appear; suffixes below 1000 would give only
        // "000".
        suffixes.insert(id.substr(id.size() - 6, 3));
    }
    // Drawn over the whole range, not only 000000..000999.
    EXPECT_GT(suffixes.size(), 900u);
}

TEST_F(EmplacementTest, CopyAlwaysTakesTheGivenTimeAndKeepsWhatIsNotGiven) {
    Emplacement e{.id = "L1", .entrepotId = "E1", .code = "C", .nom = "A", .type = "allée", .isDefault = true};
    DateTime t = DateTime::utc(2024, 9, 9);
    // An empty type means "keep", not "clear", so the copy still has the old one.
    Emplacement c = e.copyWith(t, {.type = std::nullopt});
    EXPECT_EQ(c.type, "allée");
    EXPECT_EQ(c.updatedAt, t);
    Emplacement d = e.copyWith(t, {.nom = "B", .actif = false});
    EXPECT_EQ(d.nom, "B");
    EXPECT_FALSE(d.actif);
    // Neither isDefault nor code is part of the changes, so both must come from the source record.
    EXPECT_TRUE(d.isDefault);
    EXPECT_EQ(d.code, "C");
}

}  // namespace
}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
