/*
 * Exercises LanCatalogueOperations against a test server whose documents, revisions and requests
 * can be set and inspected. Most tests store a document, call the operations object and then check
 * both what came back and what was sent, since an article read may also save. The duplicate tests
 * follow that save when it succeeds, meets a conflict or must not happen. Others cover filtering
 * by article, refused writes, the time limits of promotions and the behaviour without a
 * connection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/data_repository_catalogue_lan.h"
#include "lan_operations_fixture.h"
#include "platform/clock.h"
#include "lan_whole_writes_refused.h"

namespace tavrin {
namespace {

using catalogue::Article;

// The server, core, connection and ops members used by the tests come from the base fixture; this
// class adds only helpers for article documents.
class CatalogueLanTest : public testing::LanOperationsTest<LanCatalogueOperations> {
protected:
    // The records differ in time only by the minute, so a test sets which copy is newer with one
    // number: 5 beats 0, and 0 against 0 is a tie.
    static Json article(const std::string& id, const std::string& nom, int minute) {
        return Article{.id = id, .nom = nom, .updatedAt = DateTime::utc(2025, 1, 1, 9, minute)}.toJson();
    }
    std::vector<std::string> namesOnServer() {
        std::vector<std::string> names;
        // Copied into a local so the loop walks an object that outlives the call. The document
        // must already have been set, as the result is dereferenced without a test.
        const Json doc = *server.document("articles.json");
        for (const auto& a : doc.at("articles")) names.push_back(a.at("nom"));
        return names;
    }
};

TEST_F(CatalogueLanTest, DuplicateArticlesKeepTheLatestCopyAtTheFirstPlace) {
    // Traced: a1 takes place 0 and a2 place 1, then the a1 of minute 5 replaces place 0, and the
    // second a2, being no later, is dropped. The newer copy thus inherits the older one's
    // position.
    server.setDocument("articles.json", Json{{"articles", {article("a1", "ancien", 0), article("a2", "autre", 0),
                                                           article("a1", "récent", 5), article("a2", "même date", 0)}}});
    // Read before getArticles, because the save should carry the revision of the list it was
    // computed from.
    const std::string rev = server.revision("articles.json");
    const auto list = ops.getArticles();
    // An assert rather than an expect, since the indexing that follows needs two elements.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].nom, "récent");
    EXPECT_EQ(list[1].nom, "autre") << "on equal dates the first copy wins";

    // The shortened list went back once, over the copy it was read from.
    const auto puts = server.requests("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(Json::parse(puts[0].body).at("_rev"), rev);
    EXPECT_EQ(namesOnServer(), (std::vector<std::string>{"récent", "autre"}));

    // Forgets the first read's traffic, so the empty request list below speaks for the second read
    // alone.
    server.clearRequests();
    EXPECT_EQ(ops.getArticles().size(), 2u);
    EXPECT_TRUE(server.requests().empty()) << "no duplicates: read from the cache, nothing saved";
}

TEST_F(CatalogueLanTest, TheDuplicateRemovalIsDroppedWhenTheServerMovedOn) {
    server.setDocument("articles.json", Json{{"articles", {article("a1", "ancien", 0), article("a1", "récent", 5)}}});
    // Makes the next save of this document meet a conflict, as if another machine had written in
    // between.
    server.conflictNextPuts("articles.json", 1);
    const auto list = ops.getArticles();  // never raises
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(server.requests("PUT").size(), 1u) << "no second try";
    // Both copies are still on the server, although the caller received just one: the result is
    // shortened even when the save fails.
    EXPECT_EQ(namesOnServer().size(), 2u);
    EXPECT_FALSE(core.cachedBody("articles.json")) << "the refused copy is not kept";
}

TEST_F(CatalogueLanTest, AReadThatSkippedARecordSavesNothing) {
    server.setDocument("articles.json",
                       Json{{"articles", {article("a1", "ancien", 0), article("a1", "récent", 5), Json{{"id", 7}}}}});
    // The record with a numeric id can't be read as an article and is skipped, while the two a1
    // copies still merge into one. Saving that list would erase the skipped record from the
    // server, hence no PUT.
    EXPECT_EQ(ops.getArticles().size(), 1u);
    EXPECT_TRUE(server.requests("PUT").empty());
}

TEST_F(CatalogueLanTest, PricesOfAGridAreReadPerArticle) {
    server.setDocument("article_groupes_prix.json",
                       Json{{"article_groupes_prix",
                             {catalogue::ArticleGroupePrix{.id = "p1", .articleId = "a1", .groupePrixId = "g1", .prixVente = 3}
                                  .toJson()}}});
    const auto prices = ops.getArticleGroupesPrixByArticle("a1");
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].prixVente, 3);
    // An article without prices gives an empty list, not an error.
    EXPECT_TRUE(ops.getArticleGroupesPrixByArticle("a2").empty());
    EXPECT_TRUE(ops.getCatalogueStats().empty());
}

// What a client machine would write over the server's list, a new record
// or its earlier copy over another machine's change, is refused with the
// road's French text before anything goes to the server.
TEST_F(CatalogueLanTest, WritesOverTheDocumentsAreRefusedBeforeAnyRequest) {
    // Each entry pairs a label with a call that runs later, inside the helper. The article,
    // category and family writes reach their refusal only because no local database is open in
    // this fixture; with one they would go there instead.
    const tavrin::testing::LanWholeWrites refusees = {
        {"nouvel article", [&] { ops.addArticle({.id = "a1", .nom = "Café"}); }},
        {"article", [&] { ops.updateArticle({.id = "a1", .nom = "Café serré"}); }},
        {"nouvelle variante", [&] { ops.addVariante({.id = "v1", .nom = "Taille"}); }},
        {"nouvelle variante d'article", [&] { ops.addArticleVariante({.id = "av1"}); }},
        {"nouvelle catégorie", [&] { ops.addCategorie({.id = "cat1"}); }},
        {"nouvelle famille", [&] { ops.addFamille({.id = "f1"}); }},
        {"nouvelle formule", [&] { ops.addFormule({.id = "fo1"}); }},
        {"formule", [&] { ops.updateFormule({.id = "fo1"}); }},
        {"famille", [&] { ops.updateFamille({.id = "f1", .nom = "Autre"}); }},
        {"famille supprimée", [&] { ops.deleteFamille("f1"); }},
        {"catégorie", [&] { ops.updateCategorie({.id = "cat1"}); }},
        {"catégorie supprimée", [&] { ops.deleteCategorie("cat1"); }},
        {"article supprimé", [&] { ops.deleteArticle("a1"); }},
        {"variante", [&] { ops.updateVariante({.id = "v1"}); }},
        {"variante supprimée", [&] { ops.deleteVariante("v1"); }},
        {"variante d'article", [&] { ops.updateArticleVariante({.id = "av1"}); }},
        {"variante d'article supprimée", [&] { ops.deleteArticleVariante("av1"); }},
        {"promotion", [&] { ops.savePromotion({.id = "p1"}); }},
        {"promotion supprimée", [&] { ops.deletePromotion("p1"); }},
        {"formule supprimée", [&] { ops.deleteFormule("fo1"); }},
        {"famille de formule", [&] { ops.updateFormuleFamille({.id = "ff1"}); }},
        {"nouvelle famille de formule", [&] { ops.addFormuleFamille({.id = "ff1"}); }},
        {"nouvelle catégorie de formule", [&] { ops.addFormuleCategorie({.id = "fc1"}); }},
        {"nouveau prix de grille", [&] { ops.addArticleGroupePrix({.id = "agp1"}); }},
        {"catégorie de formule supprimée", [&] { ops.deleteFormuleCategorie("fc1"); }},
        {"grille", [&] { ops.addGroupePrix({.id = "g1"}); }},
        {"grille supprimée", [&] { ops.deleteGroupePrix("g1"); }},
        {"prix de grille", [&] { ops.upsertArticleGroupePrix({.id = "agp1"}); }},
        {"prix de grille supprimé", [&] { ops.deleteArticleGroupePrix("agp1"); }},
    };
    tavrin::testing::expectWholeWritesRefused(refusees);
    // Checks every kind of request, not just PUT, so a write that first read the document would
    // fail here as well.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CatalogueLanTest, ActivePromotionsIncludeBothBounds) {
    const DateTime now = DateTime::utc(2025, 6, 1, 12, 0);
    auto clock = std::make_shared<ManualClock>(now);
    // Replaces the clock that DateTime::now() reads, so that "now" falls exactly on the limits
    // below.
    Clock::setInstance(clock);
    const auto promo = [&](const std::string& id, DateTime debut, DateTime fin, bool actif) {
        return catalogue::Promotion{.id = id, .nom = id, .dateDebut = debut, .dateFin = fin, .actif = actif};
    };
    // 1000 microseconds after now, the start date of a promotion that must just miss.
    const DateTime oneMs = DateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + 1000, true);
    server.setDocument("promotions.json",
                       Json{{"promotions",
                             {promo("fin-maintenant", DateTime::utc(2025, 5, 1), now, true).toJson(),
                              promo("debut-maintenant", now, DateTime::utc(2025, 7, 1), true).toJson(),
                              promo("eteinte", DateTime::utc(2025, 5, 1), DateTime::utc(2025, 7, 1), false).toJson(),
                              promo("future", oneMs, DateTime::utc(2025, 7, 1), true).toJson()}}});
    std::vector<std::string> ids;
    for (const auto& p : ops.getPromotionsActives()) ids.push_back(p.id);
    // The replaced clock is shared beyond this test, so it is taken out before the test ends and
    // later tests don't inherit the fixed time.
    Clock::setInstance(nullptr);
    // Of the four, "eteinte" fails on actif although its dates surround now, and "future" fails on
    // its start. The other two keep their document order.
    EXPECT_EQ(ids, (std::vector<std::string>{"fin-maintenant", "debut-maintenant"}));
}

TEST_F(CatalogueLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    // An empty list holds no duplicates, so the read returns at once without trying to save.
    EXPECT_TRUE(ops.getArticles().empty());
    EXPECT_FALSE(ops.getPromotionById("p1"));
    // Reads and writes part ways here: a lost connection looks like empty data to a reader, but a
    // write must never seem to have worked.
    EXPECT_THROW(ops.savePromotion({.id = "p1"}), LanWriteError);
    EXPECT_THROW(ops.addArticle({.id = "a1"}), LanWriteError);
    EXPECT_THROW(ops.upsertArticleGroupePrix({.id = "p1"}), LanWriteError);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tavrin
