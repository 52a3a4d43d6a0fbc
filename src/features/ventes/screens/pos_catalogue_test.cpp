/*
 * Checks the activity period, the choice of stock targets and the saved search's JSON on values
 * built in place; the tests share no state.
 */
#include "features/ventes/screens/pos_catalogue.h"

#include <gtest/gtest.h>

namespace tavrin::ventes::pos {
namespace {

TEST(PosCatalogueTest, PeriodeDActiviteParJourLocal) {
    const DateTime now = DateTime::local(2026, 3, 15, 18, 0);
    catalogue::Article a;
    EXPECT_TRUE(isArticleInActivePeriod(a, now));
    // The end is midnight and now is 18:00 that day: comparing instants would refuse the article,
    // comparing days keeps it.
    a.periodeActiviteFin = DateTime::local(2026, 3, 15, 0, 0);
    EXPECT_TRUE(isArticleInActivePeriod(a, now));
    EXPECT_FALSE(isArticleInActivePeriod(a, DateTime::local(2026, 3, 16, 0, 1)));
    // With the end cleared, only the start bound can cause the refusal below.
    a.periodeActiviteFin.reset();
    a.periodeActiviteDebut = DateTime::local(2026, 3, 16, 0, 0);
    EXPECT_FALSE(isArticleInActivePeriod(a, now));
}

TEST(PosCatalogueTest, CiblesDeStock) {
    using catalogue::ArticleVariante;
    catalogue::Article simple{.id = "s"};
    catalogue::Article service{.id = "srv", .typeArticle = catalogue::TypeArticle::service};
    catalogue::Article lie{.id = "l", .variantes = {ArticleVariante{.id = "lv", .stockLieAuProduit = true}}};
    catalogue::Article propre{.id = "p", .variantes = {ArticleVariante{.id = "pv1"}, ArticleVariante{.id = "pv2"}}};
    catalogue::Article mixte{.id = "m", .variantes = {ArticleVariante{.id = "mv1"},
                                                      ArticleVariante{.id = "mv2", .stockLieAuProduit = true}}};
    // The map is empty, so variants come from the articles themselves. "p" is absent because both
    // its variants hold their own stock; "m" stays beside "mv1" because "mv2" draws on it.
    const auto ids = collectStockIds({simple, service, lie, propre, mixte}, {});
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"s", "l", "pv1", "pv2", "m", "mv1"}));
}

TEST(PosCatalogueTest, RechercheEnregistreeSesCleesExactes) {
    PosSavedSearch s{.id = "1", .name = "Cafés", .query = "cafe", .categorieId = "c"};
    // Compared as text, so key order and the unescaped "é" count too.
    EXPECT_EQ(s.toJsonText(), R"({"id":"1","name":"Cafés","query":"cafe","familleId":null,"categorieId":"c"})");
    EXPECT_EQ(PosSavedSearch::fromJsonText(s.toJsonText()), s);
    // Missing "name", then a numeric one, then an array root.
    EXPECT_FALSE(PosSavedSearch::fromJsonText(R"({"id":"1"})"));
    EXPECT_FALSE(PosSavedSearch::fromJsonText(R"({"id":"1","name":2})"));
    EXPECT_FALSE(PosSavedSearch::fromJsonText("[1]"));
    EXPECT_EQ(savedSearchesKey(std::nullopt), "pos_saved_searches_default");
}

}  // namespace
}  // namespace tavrin::ventes::pos
