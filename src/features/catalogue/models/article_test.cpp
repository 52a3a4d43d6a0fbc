/*
 * Tests articles, their variants and the price map: defaults, partial copies, JSON both ways,
 * refusals on reading and the rule that unreadable variants still count as held. Two builders
 * supply the data, the full article being the required one with more fields set, and tests alter
 * their own copy. A manual clock is in place during each test, so the dates that reading fills in
 * can be compared exactly.
 */
#include "features/catalogue/models/article.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::catalogue {
namespace {

// Puts the manual clock in place of the application's for the length of one test. A test that
// reads JSON without dates has to use this fixture to get a known time.
class ArticleTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    // Takes the manual clock out again, so that it does not reach tests run later in the same
    // program.
    void TearDown() override { Clock::setInstance(nullptr); }

    // Stands at 09:30 UTC on 1 June 2024. GoogleTest builds a new fixture for each test, so a
    // clock moved by one test would not affect the next.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 9, 30));
};

// Sets just the ten fields that are always given. createdAt is local with microseconds and
// updatedAt is UTC with milliseconds, so the JSON test meets both written forms of a date.
Article articleTestRequired() {
    return Article{.id = "a1",
                   .categorieId = "c1",
                   .code = "ART-1",
                   .nom = "Café",
                   .prixAchat = 1.2,
                   .prixVente = 2.5,
                   .createdAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6, 7),
                   .updatedAt = DateTime::utc(2024, 2, 3, 4, 5, 6, 789),
                   .createdBy = "u1",
                   .createdByName = "Alice"};
}

// Leaves some optional fields unset, such as periodeActiviteFin, so the round trip also covers
// null. In the variant's price map, one group key contains a colon and a comma, and 1500 is a
// whole number that still has to be written as a real.
Article articleTestFull() {
    Article a = articleTestRequired();
    a.codeBarre = "3012345678901";
    a.typeArticle = TypeArticle::service;
    a.pointsFidelite = 5;
    a.periodeActiviteDebut = DateTime::local(2024, 7, 1);
    a.updatedBy = "u2";
    a.variantes = {ArticleVariante{.id = "av1",
                                   .articleId = "a1",
                                   .varianteId = "v1",
                                   .varianteNom = "Grand",
                                   .prixAchat = 1.5,
                                   .prixVente = 3,
                                   .tva = 5.5,
                                   .stockLieAuProduit = true,
                                   .pourcentageStock = 0.5,
                                   .createdAt = DateTime::local(2024, 1, 1),
                                   .updatedAt = DateTime::utc(2024, 1, 1, 12),
                                   .prixParGroupe = {{"G1", 2.8}, {"G:2,x", 1500}}}};
    a.prix = {Prix{.libelle = "Pro", .prix = 2.2, .groupeId = "G1", .dateDebut = DateTime::local(2024, 3, 1)}};
    return a;
}

// Checks the defaults of the struct itself. fromJson states its own defaults again, and these are
// checked in the reading test, so a changed default concerns both tests.
TEST_F(ArticleTest, BuiltWithTheRequiredValuesOnlyTakesTheDefaults) {
    Article a = articleTestRequired();
    EXPECT_EQ(a.tva, 20);
    EXPECT_EQ(a.unite, "pièce");
    EXPECT_EQ(a.stockMinimum, 0);
    EXPECT_EQ(a.stockActuel, 0);
    EXPECT_TRUE(a.actif);
    EXPECT_EQ(a.typeArticle, TypeArticle::bien);
    EXPECT_FALSE(a.attribuablePrestataire || a.estDansZoneImpression || a.generePass);
    EXPECT_EQ(a.pointsFidelite, 0);
    EXPECT_TRUE(a.variantes.empty() && a.prix.empty());
    EXPECT_FALSE(a.codeBarre || a.codeProduit || a.description || a.image || a.compteVenteId || a.compteAchatId ||
                 a.compteStockId || a.updatedBy || a.updatedByName || a.zoneImpressionId ||
                 a.periodeActiviteDebut || a.periodeActiviteFin);
}

TEST_F(ArticleTest, CopyChangesOnlyTheGivenFieldsAndKeepsTheLastModifier) {
    Article a = articleTestFull();
    // The full article has updatedBy but no updatedByName; with both set, the checks below show
    // that neither is lost when updatedAt changes.
    a.updatedByName = "Bob";
    // Nothing is set in the empty braces, so the copy must equal its source in every member, the
    // raw unreadable entries included.
    EXPECT_EQ(a.copyWith({}), a);

    Article stock = a.copyWith({.stockActuel = 12});
    EXPECT_EQ(stock.stockActuel, 12);
    EXPECT_EQ(stock.updatedAt, a.updatedAt);
    // Putting the old stock back must give the original again, which proves that the first copy
    // touched no other field.
    EXPECT_EQ(stock.copyWith({.stockActuel = a.stockActuel}), a);

    const DateTime later = DateTime::utc(2025, 1, 1);
    Article touched = a.copyWith({.variantes = std::vector<ArticleVariante>{}, .prix = std::vector<Prix>{},
                                  .updatedAt = later});
    EXPECT_TRUE(touched.variantes.empty());
    EXPECT_TRUE(touched.prix.empty());
    EXPECT_EQ(touched.updatedAt, later);
    EXPECT_EQ(touched.updatedBy, "u2");
    EXPECT_EQ(touched.updatedByName, "Bob");
    EXPECT_EQ(touched.createdAt, a.createdAt);
}

TEST_F(ArticleTest, VarLieProdWhenAnyVariantSharesTheArticleStock) {
    Article a = articleTestRequired();
    EXPECT_FALSE(a.varLieProd());
    // Neither variant is linked at first. Only the second is linked afterwards, so a check of the
    // first variant alone would not pass.
    a.variantes = {ArticleVariante{.id = "x"}, ArticleVariante{.id = "y"}};
    EXPECT_FALSE(a.varLieProd());
    a.variantes[1].stockLieAuProduit = true;
    EXPECT_TRUE(a.varLieProd());
}

// The case of the letters does not matter but the whole word must match, so "services" falls back
// to bien. enumToString gives the prefixed name, whereas the JSON form holds plain "service".
TEST_F(ArticleTest, KindReadingAndTextForms) {
    EXPECT_EQ(TypeArticleExtension::fromString("service"), TypeArticle::service);
    EXPECT_EQ(TypeArticleExtension::fromString("SERVICE"), TypeArticle::service);
    EXPECT_EQ(TypeArticleExtension::fromString("Service"), TypeArticle::service);
    EXPECT_EQ(TypeArticleExtension::fromString("services"), TypeArticle::bien);
    EXPECT_EQ(TypeArticleExtension::fromString(""), TypeArticle::bien);
    EXPECT_EQ(enumToString(TypeArticle::service), "TypeArticle.service");
}

TEST_F(ArticleTest, JsonRoundTripKeepsEveryFieldZonesAndMicroseconds) {
    Article a = articleTestFull();
    Json j = a.toJson();
    // Stops the test at once if a key was added or lost, before the checks on single keys.
    ASSERT_EQ(j.size(), 34u);
    EXPECT_EQ(j.begin().key(), "id");
    // A local date is written without a zone mark: 6 ms and 7 µs give .006007. The UTC date ends
    // in Z, and its 789 ms need only three digits.
    EXPECT_EQ(j["createdAt"], "2024-01-02T03:04:05.006007");
    EXPECT_EQ(j["updatedAt"], "2024-02-03T04:05:06.789Z");
    EXPECT_EQ(j["typeArticle"], "service");
    EXPECT_TRUE(j["periodeActiviteFin"].is_null());
    EXPECT_TRUE(j["prixAchat"].is_number_float());
    // The price given as 1500 comes out as 1500.0, because the map stores doubles; the colon and
    // comma in the group key are kept as they are.
    EXPECT_EQ(j["variantes"][0]["prixParGroupe"].dump(), R"({"G1":2.8,"G:2,x":1500.0})");
    // Reading accepts typePrix as another key for a price's label, but writing does not produce
    // it.
    EXPECT_FALSE(j["prix"][0].contains("typePrix"));

    // Passing through text also covers the printing and parsing of numbers and dates, which
    // handing the Json value straight back would skip.
    Article back = Article::fromJson(json::parseText(j.dump()));
    // Equality includes the raw unreadable entries, empty on both sides here. An article that had
    // some would not come back equal, since its JSON omits them.
    EXPECT_EQ(back, a);
    EXPECT_FALSE(back.periodeActiviteFin.has_value());
}

TEST_F(ArticleTest, ReadingDefaultsAndRefusals) {
    // Holds exactly the eight required keys. The prices are whole numbers, which reading accepts
    // and turns into doubles.
    const Json minimal = {{"id", "a"},         {"categorieId", "c"},          {"code", "K"},
                          {"nom", "N"},        {"prixAchat", 1},             {"prixVente", 2},
                          {"createdAt", "2024-01-01T10:00:00"}, {"updatedAt", "2024-01-01T10:00:00Z"}};
    Article a = Article::fromJson(minimal);
    EXPECT_EQ(a.prixAchat, 1.0);
    EXPECT_EQ(a.tva, 20);
    EXPECT_EQ(a.unite, "pièce");
    EXPECT_EQ(a.createdBy, "");
    EXPECT_EQ(a.createdByName, "Inconnu");
    EXPECT_TRUE(a.actif);
    EXPECT_FALSE(a.createdAt.isUtc());
    EXPECT_TRUE(a.updatedAt.isUtc());

    // One row is one change to the minimal article: value goes under key, and fails says whether
    // reading must throw.
    struct Case {
        const char* what;
        const char* key;
        Json value;  // null removes the key
        bool fails;
    };
    // The number type counts for pointsFidelite, where 5.0 is refused and 5 accepted. In the
    // variantes and prix rows, a single bad entry in the list is enough to fail the article.
    const Case cases[] = {
        {"kind in capitals", "typeArticle", "SERVICE", false},
        {"points as a real", "pointsFidelite", 5.0, true},
        {"points as an integer", "pointsFidelite", 5, false},
        {"no creation date", "createdAt", nullptr, true},
        {"creation date not text", "createdAt", 1704103200000, true},
        {"creation date unreadable", "createdAt", "hier", true},
        {"no code", "code", nullptr, true},
        {"active as text", "actif", "true", true},
        {"variant that is a string", "variantes", Json::array({"av1"}), true},
        {"variant with a text price", "variantes", Json::array({{{"prixAchat", "1"}}}), true},
        {"variant price map with text", "variantes", Json::array({{{"prixParGroupe", {{"G1", "2"}}}}}), true},
        {"empty variant list", "variantes", Json::array(), false},
        {"variants not a list", "variantes", Json::object(), true},
        {"price without amount", "prix", Json::array({{{"libelle", "P"}}}), true},
        {"price without label", "prix", Json::array({{{"prix", 2}}}), true},
        {"price labelled the older way", "prix", Json::array({{{"typePrix", "P"}, {"prix", 2}}}), false},
    };
    for (const Case& c : cases) {
        // Starts again from the minimal article, so that a row is judged on its own change and not
        // on those of earlier rows.
        Json j = minimal;
        if (c.value.is_null()) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        if (c.fails) {
            // The row's label is streamed so that a failure names its case; EXPECT lets the
            // remaining rows run.
            EXPECT_THROW(Article::fromJson(j), JsonReadError) << c.what;
        } else {
            EXPECT_NO_THROW(Article::fromJson(j)) << c.what;
        }
    }
    Json older = minimal;
    // The table shows only that such a price does not throw; this shows that the typePrix text
    // really ends up in libelle.
    older["prix"] = Json::array({{{"typePrix", "Gros"}, {"prix", 2}}});
    EXPECT_EQ(Article::fromJson(older).prix.at(0).libelle, "Gros");
    older["typeArticle"] = "Service";
    EXPECT_EQ(Article::fromJson(older).typeArticle, TypeArticle::service);
}

TEST_F(ArticleTest, AnEmptyVariantFormReadsTheDefaultsAndTheClocks) {
    ArticleVariante v = ArticleVariante::fromJson(Json::object());
    EXPECT_EQ(v.id, "");
    EXPECT_EQ(v.varianteId, "");
    // A variant read without a rate gets 0, unlike an article, which gets 20.
    EXPECT_EQ(v.tva, 0);
    EXPECT_EQ(v.pourcentageStock, 1);
    EXPECT_TRUE(v.actif);
    EXPECT_FALSE(v.stockLieAuProduit);
    EXPECT_TRUE(v.prixParGroupe.empty());
    // Both dates come from the fixture's clock: createdAt is expected as local time, updatedAt as
    // UTC.
    EXPECT_EQ(v.createdAt, DateTime::utc(2024, 6, 1, 9, 30).toLocal());
    EXPECT_EQ(v.updatedAt, DateTime::utc(2024, 6, 1, 9, 30));
}

TEST_F(ArticleTest, VariantCopyAndText) {
    ArticleVariante v = articleTestFull().variantes.front();
    ArticleVariante c = v.copyWith({.stockActuel = 4, .updatedAt = DateTime::utc(2025, 1, 1)});
    EXPECT_EQ(c.stockActuel, 4);
    EXPECT_EQ(c.updatedAt, DateTime::utc(2025, 1, 1));
    EXPECT_EQ(c.prixParGroupe, v.prixParGroupe);
    // Undoing both changes must restore the original, price map included.
    EXPECT_EQ(c.copyWith({.stockActuel = v.stockActuel, .updatedAt = v.updatedAt}), v);
    EXPECT_EQ(v.copyWith({.id = "n", .articleId = "b"}).toString(), "ArticleVariante(id: n, articleId: b, varianteId: v1)");
}

TEST_F(ArticleTest, PriceMapKeepsInsertionOrderAndReplacesInPlace) {
    // B is set a second time: its price goes from 1 to 3 but it stays ahead of A, while the new C
    // goes to the end.
    PrixParGroupe p{{"B", 1}, {"A", 2}};
    p.set("B", 3);
    p.set("C", 4);
    std::vector<std::string> keys;
    for (const auto& e : p) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(p.get("B"), 3);
    // A group without a price gives no value rather than 0, so a caller can tell it from a price
    // of zero.
    EXPECT_FALSE(p.get("Z"));
}

TEST_F(ArticleTest, UnreadableStoredVariantsStillCountAsHeld) {
    Article a = articleTestFull();
    EXPECT_TRUE(a.conserveVariante("av1"));
    EXPECT_FALSE(a.conserveVariante("av2"));
    // Well-formed JSON whose text price keeps it from being read as a variant. Its id can still be
    // made out, so it holds av2 and not av3.
    a.variantesIllisibles = {R"({"id":"av2","prixAchat":"x"})"};
    EXPECT_TRUE(a.conserveVariante("av2"));
    EXPECT_FALSE(a.conserveVariante("av3"));
    // This text cannot be parsed, so its id stays unknown and from here on any identifier counts
    // as held, av3 included.
    a.variantesIllisibles.push_back("{pas du json");
    EXPECT_TRUE(a.conserveVariante("av3")) << "an entry without a readable id may be any variant";
    EXPECT_FALSE(a.toJson().contains("variantesIllisibles"));
}

}  // namespace
}  // namespace tavrin::catalogue
