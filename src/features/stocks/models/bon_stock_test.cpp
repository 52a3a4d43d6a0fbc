/*
 * Checks how vouchers are read from JSON and written back: the defaults, the tolerant
 * enumerations, the values that must be refused and the full set of keys. The fixture puts a
 * manual clock in place before a test runs, so dates that fall back to the current time can be
 * compared exactly.
 */
#include "features/stocks/models/bon_stock.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {
namespace {

class BonStockTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 7, 1, 7))); }
    // The clock is set through a static call and would outlive the fixture, so the manual one is
    // given up after the test.
    void TearDown() override { Clock::setInstance(nullptr); }
};

TEST_F(BonStockTest, EmptyObjectReadsDefaults) {
    BonStock b = BonStock::fromJson(Json::object());
    // The joined text is empty only if both strings are.
    EXPECT_EQ(b.id + b.reference, "");
    EXPECT_EQ(b.type, TypeBon::entree);
    EXPECT_EQ(b.statut, StatutBon::brouillon);
    EXPECT_EQ(b.date, DateTime::now());
    EXPECT_EQ(b.createdAt, DateTime::now());
    // One filled field is enough to make this condition true, so the check covers the four
    // warehouse fields at once.
    EXPECT_FALSE(b.entrepotSourceId || b.entrepotSourceNom || b.entrepotDestinationId || b.entrepotDestinationNom);
    EXPECT_TRUE(b.lignes.empty());
    EXPECT_EQ(b.montantTotal, 0.0);
    EXPECT_FALSE(b.motif || b.beneficiaire || b.notes || b.creePar || b.updatedAt);
}

TEST_F(BonStockTest, EnumerationsByExactNameNeverFail) {
    EXPECT_EQ(BonStock::fromJson({{"type", "sortie"}}).type, TypeBon::sortie);
    // Case matters: the capital S makes the name unknown, and the result is the fallback, not
    // sortie.
    EXPECT_EQ(BonStock::fromJson({{"type", "Sortie"}}).type, TypeBon::entree);
    EXPECT_EQ(BonStock::fromJson({{"type", "TypeBon.sortie"}}).type, TypeBon::entree);
    EXPECT_EQ(BonStock::fromJson({{"statut", "annule"}}).statut, StatutBon::annule);
    // 2 is the position of annule in the enumeration, but a number is not taken as a position; it
    // gives the fallback.
    EXPECT_EQ(BonStock::fromJson({{"statut", 2}}).statut, StatutBon::brouillon);
    // The text form carries the type's name in front, and that form is not readable as JSON input,
    // as the TypeBon.sortie case above shows.
    EXPECT_EQ(enumToString(StatutBon::valide), "StatutBon.valide");
}

TEST_F(BonStockTest, LinesAmountsDatesAndFailures) {
    EXPECT_TRUE(BonStock::fromJson({{"lignes", nullptr}}).lignes.empty());
    BonStock b = BonStock::fromJson(
        {{"lignes", {{{"articleId", "A1"}, {"quantite", 3}}}}, {"montantTotal", 4500}, {"date", "abc"},
         {"updatedAt", "abc"}});
    ASSERT_EQ(b.lignes.size(), 1u);
    EXPECT_EQ(b.lignes[0].articleNom + b.lignes[0].articleCode, "");
    EXPECT_EQ(b.lignes[0].quantite, 3.0);
    EXPECT_EQ(b.lignes[0].prixUnitaire, 0.0);
    EXPECT_FALSE(b.lignes[0].varianteId);
    EXPECT_EQ(b.montantTotal, 4500.0);
    // Text that is no date does not fail. A required date falls back to now, while the optional
    // updatedAt stays empty.
    EXPECT_EQ(b.date, DateTime::now());
    EXPECT_FALSE(b.updatedAt);
    // Each object holds a single wrong kind, so a failure points at one field. The last one hides
    // it inside a line, which shows that a line's error reaches the caller of BonStock::fromJson.
    // A number as createdAt fails, unlike the unreadable text above.
    for (const Json& j : {Json{{"montantTotal", "4500"}}, Json{{"lignes", "x"}}, Json{{"lignes", {3}}},
                          Json{{"creePar", 1}}, Json{{"createdAt", 1}}, Json{{"lignes", {{{"prixUnitaire", "1"}}}}}})
        EXPECT_THROW(BonStock::fromJson(j), JsonReadError) << j.dump();
}

TEST_F(BonStockTest, JsonWritesEveryKeyAndReadsBack) {
    BonStock b{.id = "B1", .reference = "BT-1", .type = TypeBon::transfert, .date = DateTime::utc(2024, 1, 1),
               .lignes = {LigneBon{.articleId = "A1", .articleNom = "Riz", .articleCode = "R", .quantite = 2,
                                   .prixUnitaire = 5}},
               .montantTotal = 10, .createdAt = DateTime::utc(2024, 1, 1)};
    Json j = b.toJson();
    // Absent optional fields still count, because they are written as null and not left out.
    EXPECT_EQ(j.size(), 17u);
    for (const char* k : {"entrepotSourceId", "entrepotSourceNom", "entrepotDestinationId", "entrepotDestinationNom",
                          "motif", "beneficiaire", "notes", "creePar", "updatedAt"})
        EXPECT_TRUE(j[k].is_null()) << k;
    EXPECT_EQ(j["lignes"][0].size(), 7u);
    EXPECT_TRUE(j["lignes"][0]["varianteId"].is_null() && j["lignes"][0]["varianteNom"].is_null());
    // The amount is the whole number 10, yet it must be written as a floating-point value.
    EXPECT_TRUE(j["montantTotal"].is_number_float());
    b.entrepotSourceId = "E1";
    b.entrepotDestinationNom = "PDV";
    b.creePar = "U";
    b.updatedAt = DateTime::local(2024, 1, 2);
    b.lignes[0].varianteId = "V1";
    // Comparing the JSON forms covers the lines and the optional fields without needing an
    // equality operator on the records. Some fields that were empty in the first half are filled
    // by now, so both states get written.
    EXPECT_EQ(BonStock::fromJson(b.toJson()).toJson(), b.toJson());
}

}  // namespace
}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
