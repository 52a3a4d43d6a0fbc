/*
 * Checks how the two stock models build their identifiers, read and write JSON and fill in
 * defaults. The fixture puts a manual clock in place before each case, so a creation time that
 * falls back to the current time can be compared exactly. The cases tell three kinds of input
 * apart: absent or null fields take a default, unreadable date text is tolerated, and a value of
 * the wrong JSON type throws.
 */
#include "features/stocks/models/stock_emplacement.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/stocks/models/article_entrepot.h"
#include "platform/clock.h"

// Records and changes are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::stocks {
namespace {

class StockEmplacementTest : public ::testing::Test {
protected:
    // Time is held at 09:00 UTC on 1 April 2024, since the reader and the assertion each ask for
    // the current time and must get the same answer.
    void SetUp() override { Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 4, 1, 9))); }
    // The clock instance is shared by the whole process, so it must not outlive the case that set
    // it.
    void TearDown() override { Clock::setInstance(nullptr); }
};

TEST_F(StockEmplacementTest, BuiltIdentifiersJoinThePartsAsTheyAre) {
    EXPECT_EQ(StockEmplacement::buildId("A1", "L1"), "se_A1_L1");
    EXPECT_EQ(StockEmplacement::buildVarianteId("V1", "L1"), "se_v_V1_L1");
    // Spaces, slashes and underscores go in unescaped, so an identifier can't be split back into
    // its parts on the underscore.
    EXPECT_EQ(StockEmplacement::buildId(" a_b ", "L/1"), "se_ a_b _L/1");
    EXPECT_EQ(ArticleEntrepot::buildId("A1", "E1"), "ae_A1_E1");
}

TEST_F(StockEmplacementTest, EmptyObjectReadsDefaults) {
    StockEmplacement s = StockEmplacement::fromJson(Json::object());
    EXPECT_EQ(s.id + s.articleId + s.emplacementId, "");
    EXPECT_FALSE(s.varianteId || s.seuilAlerte || s.updatedAt);
    EXPECT_EQ(s.quantite, 0.0);
    EXPECT_EQ(s.createdAt, DateTime::now());
}

TEST_F(StockEmplacementTest, NumbersAndFailures) {
    EXPECT_EQ(StockEmplacement::fromJson({{"quantite", 12}}).quantite, 12.0);
    EXPECT_EQ(StockEmplacement::fromJson({{"quantite", nullptr}}).quantite, 0.0);
    // A threshold of zero is a real value and stays distinct from no threshold, which is what null
    // gives.
    EXPECT_EQ(StockEmplacement::fromJson({{"seuilAlerte", 0}}).seuilAlerte, 0.0);
    EXPECT_FALSE(StockEmplacement::fromJson({{"seuilAlerte", nullptr}}).seuilAlerte);
    // The same bad text has two outcomes: the creation time, which must have a value, becomes now,
    // while the optional update time becomes none.
    StockEmplacement bad = StockEmplacement::fromJson({{"createdAt", "abc"}, {"updatedAt", "abc"}});
    EXPECT_EQ(bad.createdAt, DateTime::now());
    EXPECT_FALSE(bad.updatedAt);
    // Nothing is coerced: the text "12" is not read as 12, nor a number as an id or a date.
    for (const Json& j : {Json{{"quantite", "12"}}, Json{{"seuilAlerte", "1"}}, Json{{"varianteId", 1}},
                          Json{{"updatedAt", 5}}})
        EXPECT_THROW(StockEmplacement::fromJson(j), JsonReadError) << j.dump();
}

TEST_F(StockEmplacementTest, JsonRoundTripAndNulls) {
    StockEmplacement s{.id = "se_A1_L1", .articleId = "A1", .emplacementId = "L1", .quantite = 4,
                       .createdAt = DateTime::now()};
    Json j = s.toJson();
    EXPECT_TRUE(j["varianteId"].is_null() && j["seuilAlerte"].is_null() && j["updatedAt"].is_null());
    // The quantity 4 must be written as a floating-point number even though it is whole.
    EXPECT_TRUE(j["quantite"].is_number_float());
    s.varianteId = "V1";
    s.seuilAlerte = 2;
    s.updatedAt = DateTime::utc(2024, 4, 2);
    // A field that is misread or lost on the way shows up as a difference between the two JSON
    // forms.
    EXPECT_EQ(StockEmplacement::fromJson(s.toJson()).toJson(), s.toJson());
}

TEST_F(StockEmplacementTest, CopyChangesQuantityAndUpdateTimeOnly) {
    StockEmplacement s{.id = "se_A1_L1", .articleId = "A1", .emplacementId = "L1", .quantite = 4,
                       .seuilAlerte = 1.0, .createdAt = DateTime::utc(2024, 1, 1)};
    StockEmplacement c = s.copyWith(7, DateTime::utc(2024, 2, 2));
    EXPECT_EQ(c.quantite, 7.0);
    EXPECT_EQ(c.updatedAt, DateTime::utc(2024, 2, 2));
    EXPECT_EQ(c.seuilAlerte, 1.0);
    EXPECT_EQ(c.createdAt, s.createdAt);
}

TEST_F(StockEmplacementTest, ArticleEntrepotReaderDefaults) {
    ArticleEntrepot a = ArticleEntrepot::fromJson(Json::object());
    EXPECT_EQ(a.id + a.articleId + a.entrepotId, "");
    EXPECT_EQ(a.prixAchat, 0.0);
    EXPECT_EQ(a.prixVente, 0.0);
    EXPECT_EQ(a.tva, 20.0);
    EXPECT_EQ(a.unite, "piece");
    EXPECT_EQ(a.createdAt, DateTime::now());
    EXPECT_FALSE(a.updatedAt);
    // Zero is kept as a rate of its own; the default of 20 applies only to an absent or null
    // field.
    EXPECT_EQ(ArticleEntrepot::fromJson({{"tva", 0}}).tva, 0.0);
    EXPECT_EQ(ArticleEntrepot::fromJson({{"tva", nullptr}}).tva, 20.0);
    EXPECT_EQ(ArticleEntrepot::fromJson({{"prixVente", 1500}}).prixVente, 1500.0);
    EXPECT_FALSE(ArticleEntrepot::fromJson({{"updatedAt", "x"}}).updatedAt);
    EXPECT_THROW(ArticleEntrepot::fromJson({{"id", 3}}), JsonReadError);
    EXPECT_THROW(ArticleEntrepot::fromJson({{"prixAchat", "3"}}), JsonReadError);
}

TEST_F(StockEmplacementTest, ArticleEntrepotJsonRoundTrip) {
    ArticleEntrepot a{.id = "ae_A1_E1", .articleId = "A1", .entrepotId = "E1", .prixAchat = 100, .prixVente = 150,
                      .tva = 18, .unite = "kg", .createdAt = DateTime::utc(2024, 1, 1)};
    Json j = a.toJson();
    // Eight fields are set above, and the ninth key is the update time, written as null rather
    // than left out.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_TRUE(j["updatedAt"].is_null());
    a.updatedAt = DateTime::local(2024, 1, 2, 3);
    EXPECT_EQ(ArticleEntrepot::fromJson(a.toJson()).toJson(), a.toJson());
}

}  // namespace
}  // namespace tavrin::stocks

#pragma GCC diagnostic pop
