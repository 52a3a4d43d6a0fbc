#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "store_fixture.h"

namespace tavrin {
namespace {

using catalogue::Article;
using catalogue::ArticleVariante;
using catalogue::Prix;
using catalogue::TypeArticle;

// Returns the names in the order the schema numbers them, so an index in this list is the property
// id.
std::vector<std::string> articleIsarTestNames(const store::SchemaBase& s) {
    std::vector<std::string> out;
    for (const auto& c : s.columns()) out.push_back(c.name);
    return out;
}

Article articleIsarTestSample() {
    // Mixes UTC and local times on purpose, and leaves some optional fields unset, so a round trip
    // covers both zones and both present and absent values.
    Article a{.id = "a1",
              .categorieId = "c1",
              .code = "ART-1",
              .codeBarre = "301",
              .nom = "Café",
              .prixAchat = 1.2,
              .prixVente = 2.5,
              .tva = 5.5,
              .typeArticle = TypeArticle::service,
              .pointsFidelite = 3,
              .compteVenteId = "706",
              .createdAt = DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7),
              .updatedAt = DateTime::local(2024, 2, 3, 4, 5, 6),
              .createdBy = "u1",
              .createdByName = "Alice",
              .periodeActiviteFin = DateTime::utc(2024, 12, 31, 23),
              .generePass = true};
    // The key "G:1,x" holds both separators of the plain pair text, which only a quoted form can
    // carry. The second variant has no group prices at all.
    a.variantes = {ArticleVariante{.id = "av1", .articleId = "a1", .varianteId = "v1", .prixVente = 3,
                                   .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 1),
                                   .prixParGroupe = {{"G:1,x", 2.75}, {"G2", 1500}}},
                   ArticleVariante{.id = "av2", .articleId = "a1", .varianteId = "v2", .stockLieAuProduit = true,
                                   .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 1)}};
    // The three prices cover a bare one, one tied to a group and one with an end date.
    a.prix = {Prix{.libelle = "P1", .prix = 1}, Prix{.libelle = "P2", .prix = 2, .groupeId = "g"},
              Prix{.libelle = "P3", .prix = 3, .dateFin = DateTime::utc(2025, 1, 1)}};
    return a;
}

// What a store round trip gives back: the row's own date-times in local time.
Article articleIsarTestAfterStore(Article a) {
    // Nested variants and prices are left untouched here, because their times are stored inside
    // JSON text and not in date-time columns.
    a.createdAt = a.createdAt.toLocal();
    a.updatedAt = a.updatedAt.toLocal();
    if (a.periodeActiviteDebut) a.periodeActiviteDebut = a.periodeActiviteDebut->toLocal();
    if (a.periodeActiviteFin) a.periodeActiviteFin = a.periodeActiviteFin->toLocal();
    return a;
}

class ArticleIsarTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so rows do not carry over from one
    // test to the next. Both schemas are registered because the variant tests share this fixture.
    testing::TempStore st{{&ArticleIsar::schema(), &ArticleVarianteIsar::schema()}};
    store::Collection<ArticleIsar> articles() { return st->collection<ArticleIsar>(); }
    store::Collection<ArticleVarianteIsar> variantes() { return st->collection<ArticleVarianteIsar>(); }
    // Goes round the row type, whose non-optional fields have no null value. Table and column
    // names are joined into the text because SQL parameters can stand only for values.
    void setNull(const char* table, const char* column, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = NULL WHERE id = ?", {key});
        });
    }
    // Same route for text the row type could not produce, such as an unknown name in an enum
    // column.
    void setText(const char* table, const char* column, const std::string& v, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = ? WHERE id = ?", {v, key});
        });
    }
};

TEST_F(ArticleIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = ArticleIsar::schema();
    // The expected order is alphabetical, not the order of declaration. Adding a property
    // therefore shifts the number of every property whose name sorts after it.
    EXPECT_EQ(articleIsarTestNames(s),
              (std::vector<std::string>{"actif", "attribuablePrestataire", "businessId", "categorieId", "code",
                                        "codeBarre", "codeProduit", "compteAchatId", "compteStockId", "compteVenteId",
                                        "createdAt", "createdBy", "createdByName", "deletePending", "description",
                                        "estDansZoneImpression", "generePass", "image", "nom", "periodeActiviteDebut",
                                        "periodeActiviteFin", "pointsFidelite", "prixAchat", "prixJson", "prixVente",
                                        "stockActuel", "stockMinimum", "syncPending", "tva", "typeArticle", "unite",
                                        "updatedAt", "updatedBy", "updatedByName", "variantesJson",
                                        "zoneImpressionId"}));
    // Counting from 0, "unite" is entry 30 of the list above.
    EXPECT_EQ(std::get<std::string>(s.readProperty(ArticleIsar{.unite = "kg"}, 30)), "kg");
    try {
        // The article has 36 properties numbered 0 to 35, so 36 is the first number out of range.
        s.readProperty(ArticleIsar{}, 36);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 36");
    }
    EXPECT_EQ(articleIsarTestNames(ArticleVarianteIsar::schema()),
              (std::vector<std::string>{"actif", "articleId", "businessId", "code", "codeBarre", "createdAt",
                                        "deletePending", "image", "pourcentageStock", "prixAchat",
                                        "prixParGroupeJson", "prixVente", "stockActuel", "stockLieAuProduit",
                                        "stockMinimum", "syncPending", "tva", "updatedAt", "varianteId",
                                        "varianteNom"}));
    // The variant has 20 properties, numbered 0 to 19.
    EXPECT_THROW(ArticleVarianteIsar::schema().readProperty(ArticleVarianteIsar{}, 20), store::StoreError);
}

TEST_F(ArticleIsarTest, AnArticleWithVariantsAndPricesSurvivesTheStore) {
    Article a = articleIsarTestSample();
    ArticleIsar row = ArticleIsar::fromDomain(a);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    ASSERT_EQ(row.prixJson.size(), 3u);
    // Pins the exact text: the key order, a whole real written as 2.0, and absent optionals
    // written as null instead of being left out.
    EXPECT_EQ(row.prixJson[1], R"({"libelle":"P2","prix":2.0,"groupeId":"g","dateDebut":null,"dateFin":null,"actif":true})");
    articles().put(row);

    auto back = articles().query().where(ArticleIsar::businessIdEqualTo("a1")).findFirst();
    ASSERT_TRUE(back);
    Article read = back->toDomain();
    // Compares whole records, so a field forgotten in either conversion shows up here if the
    // sample gives it a value other than its default.
    EXPECT_EQ(read, articleIsarTestAfterStore(a));
    EXPECT_EQ(read.variantes[0].prixParGroupe.get("G:1,x"), 2.75);
    EXPECT_TRUE(read.variantes[0].updatedAt.isUtc()) << "variants keep their zone inside their JSON text";

    // An article without variants or prices must give empty lists, not a list holding an empty
    // text.
    Article bare = articleIsarTestSample();
    bare.id = "a2";
    bare.variantes.clear();
    bare.prix.clear();
    articles().put(ArticleIsar::fromDomain(bare));
    auto bareRow = articles().query().where(ArticleIsar::businessIdEqualTo("a2")).findFirst();
    EXPECT_TRUE(bareRow->variantesJson.empty() && bareRow->prixJson.empty());
    EXPECT_TRUE(bareRow->toDomain().variantes.empty());
}

TEST_F(ArticleIsarTest, UnreadableEntriesAreKeptThroughARewrite) {
    Article a = articleIsarTestSample();
    ArticleIsar row = ArticleIsar::fromDomain(a);
    // Two ways to fail: this text is valid JSON with a word where a number belongs, while the next
    // one is cut short and does not parse at all.
    const std::string badVariant = R"({"id":"av9","prixAchat":"cher"})";
    const std::string notJson = "{\"id\":\"av8\",";
    // Bad entries are placed between and after good ones, to show that reading goes on past a
    // failure.
    row.variantesJson = {row.variantesJson[0], notJson, row.variantesJson[1], badVariant};
    const std::string priceArray = "[1,2]";
    const std::string priceWithoutAmount = R"({"libelle":"X"})";
    // The prices get an array in place of an object and an object without its amount. Only P1
    // remains readable, and it now sits at index 1.
    row.prixJson = {priceArray, row.prixJson[0], priceWithoutAmount};
    articles().put(row);

    Article read = articles().query().findFirst()->toDomain();
    ASSERT_EQ(read.variantes.size(), 2u);
    EXPECT_EQ(read.variantes[0].id, "av1");
    EXPECT_EQ(read.variantes[1].id, "av2");
    // The raw texts keep their relative order and are compared byte for byte.
    EXPECT_EQ(read.variantesIllisibles, (std::vector<std::string>{notJson, badVariant}));
    ASSERT_EQ(read.prix.size(), 1u);
    EXPECT_EQ(read.prix[0].libelle, "P1");
    EXPECT_EQ(read.prixIllisibles, (std::vector<std::string>{priceArray, priceWithoutAmount}));
    EXPECT_TRUE(read.conserveVariante("av9")) << "an unreadable variant is no deleted variant";

    // The user changes the stock and saves: nothing unreadable is lost.
    Article edited = read.copyWith({.stockActuel = 7});
    ArticleIsar rewritten = ArticleIsar::fromDomain(edited);
    // fromDomain gives no storage key, so the key of the stored row is carried over to update that
    // same row.
    rewritten.id = articles().query().findFirst()->id;
    articles().put(rewritten);
    auto again = articles().query().findAll();
    ASSERT_EQ(again.size(), 1u);
    // Two readable variants come first, at 0 and 1, then the two raw texts at 2 and 3.
    EXPECT_EQ(again[0].variantesJson.size(), 4u);
    EXPECT_EQ(again[0].variantesJson[2], notJson);
    EXPECT_EQ(again[0].variantesJson[3], badVariant);
    // Index 1 of the original row is P1. It moves to the front, and the raw price texts follow in
    // their stored order.
    EXPECT_EQ(again[0].prixJson, (std::vector<std::string>{row.prixJson[1], priceArray, priceWithoutAmount}));
    EXPECT_EQ(again[0].stockActuel, 7);
}

TEST_F(ArticleIsarTest, ANonFiniteRealInAVariantOrPriceIsRefused) {
    Article a = articleIsarTestSample();
    // Each case hits a different check in fromDomain: a fixed field of a variant, a group price,
    // then an article price. The sample is rebuilt in between so that only one bad value is
    // present at a time.
    a.variantes[1].prixAchat = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(ArticleIsar::fromDomain(a), std::domain_error);
    a = articleIsarTestSample();
    a.variantes[0].prixParGroupe.set("G2", std::numeric_limits<double>::infinity());
    EXPECT_THROW(ArticleIsar::fromDomain(a), std::domain_error);
    a = articleIsarTestSample();
    a.prix[2].prix = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(ArticleIsar::fromDomain(a), std::domain_error);
}

TEST_F(ArticleIsarTest, MissingColumnsReadTheStoreDefaultsNotTheRecordDefaults) {
    ArticleIsar row = ArticleIsar::fromDomain(articleIsarTestSample());
    // The key assigned by put is read back from row.id below, so the named row is passed and not a
    // temporary.
    articles().put(row);
    for (const char* col : {"tva", "prixAchat", "prixVente", "stockActuel", "stockMinimum", "actif", "pointsFidelite",
                            "createdAt", "updatedAt", "businessId", "code", "unite", "variantesJson", "prixJson",
                            "typeArticle", "codeBarre"})
        setNull("ArticleIsar", col, row.id);
    ArticleIsar back = *articles().get(row.id);
    // A number reads what a fresh row holds, never NaN.
    const ArticleIsar fresh{};
    EXPECT_EQ(back.tva, fresh.tva);
    EXPECT_EQ(back.prixAchat, fresh.prixAchat);
    EXPECT_EQ(back.prixVente, fresh.prixVente);
    EXPECT_EQ(back.stockActuel, fresh.stockActuel);
    EXPECT_EQ(back.stockMinimum, fresh.stockMinimum);
    // Differs from a fresh row, where actif is true: a NULL boolean reads as false.
    EXPECT_FALSE(back.actif);
    // A NULL integer does not read as 0 but as the smallest 64-bit value, so code using the points
    // must expect it.
    EXPECT_EQ(back.pointsFidelite, std::numeric_limits<std::int64_t>::min());
    // A NULL date-time reads as the epoch in local time; the false argument means not UTC.
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(back.updatedAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(back.businessId, "");
    EXPECT_EQ(back.code, "");
    EXPECT_EQ(back.unite, "");
    EXPECT_TRUE(back.variantesJson.empty() && back.prixJson.empty());
    // Comes from the default given to this property in the schema.
    EXPECT_EQ(back.typeArticle, TypeArticle::bien);
    EXPECT_FALSE(back.codeBarre);

    // Names are matched exactly, so "Service" with a capital falls back to bien just as an unknown
    // word does.
    for (auto [text, expected] : {std::pair{"service", TypeArticle::service}, {"Service", TypeArticle::bien},
                                  {"prestation", TypeArticle::bien}}) {
        setText("ArticleIsar", "typeArticle", text, row.id);
        EXPECT_EQ(articles().get(row.id)->typeArticle, expected) << text;
    }
}

TEST_F(ArticleIsarTest, QueryStepsAndIdentityIndex) {
    auto put = [&](const std::string& id, const std::string& code, bool actif, bool sync, bool del) {
        Article a = articleIsarTestSample();
        a.id = id;
        a.code = code;
        a.actif = actif;
        ArticleIsar r = ArticleIsar::fromDomain(a);
        // The marks are set after the conversion, which leaves both false.
        r.syncPending = sync;
        r.deletePending = del;
        articles().put(r);
    };
    // The three codes differ only in case or a trailing space, so a lookup that folded or trimmed
    // text would find more than one row.
    put("a1", "K1", true, true, false);
    put("a2", "k1", false, false, true);
    put("a3", "K1 ", true, false, false);
    auto ids = [](const std::vector<ArticleIsar>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.businessId);
        return out;
    };
    EXPECT_EQ(ids(articles().query().where(ArticleIsar::codeEqualTo("K1")).findAll()), std::vector<std::string>{"a1"});
    EXPECT_EQ(ids(articles().query().where(ArticleIsar::actifEqualTo()).sortBy("businessId").findAll()),
              (std::vector<std::string>{"a1", "a3"}));
    // a1 matches by its sync mark and a2 by its delete mark; a3 has neither and stays out.
    EXPECT_EQ(ids(articles().query().where(ArticleIsar::syncPendingEqualTo() || ArticleIsar::deletePendingEqualTo())
                      .sortBy("businessId").findAll()),
              (std::vector<std::string>{"a1", "a2"}));
    // Identifiers are compared with case as well.
    EXPECT_FALSE(articles().query().where(ArticleIsar::businessIdEqualTo("A1")).findFirst());

    // A fresh row for a stored identifier replaces it, and clears its marks.
    put("a1", "K9", true, false, false);
    auto all = articles().query().where(ArticleIsar::businessIdEqualTo("a1")).findAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].code, "K9");
    EXPECT_FALSE(all[0].syncPending);
    // Three rows were put, then a1 was put again: replacing keeps the count at 3 where an insert
    // would make it 4.
    EXPECT_EQ(articles().query().count(), 3);
}

TEST_F(ArticleIsarTest, VariantRowsKeepGroupIdentifiersWithSeparators) {
    ArticleVariante v = articleIsarTestSample().variantes[0];
    ArticleVarianteIsar row = ArticleVarianteIsar::fromDomain(v);
    // The separators inside "G:1,x" are harmless within a quoted key, and 1500 is written as
    // 1500.0.
    EXPECT_EQ(row.prixParGroupeJson, R"({"G:1,x":2.75,"G2":1500.0})");
    EXPECT_FALSE(row.syncPending || row.deletePending);
    variantes().put(row);
    ArticleVariante back = variantes().query().where(ArticleVarianteIsar::articleIdEqualTo("a1")).findFirst()->toDomain();
    ArticleVariante expected = v;
    expected.createdAt = v.createdAt.toLocal();
    expected.updatedAt = v.updatedAt.toLocal();
    EXPECT_EQ(back, expected);
    // An empty price map is stored as no value, not as an empty JSON object.
    EXPECT_EQ(ArticleVarianteIsar::fromDomain(ArticleVariante{}).prixParGroupeJson, std::nullopt);

    EXPECT_FALSE(variantes().query().where(ArticleVarianteIsar::articleIdEqualTo("A1")).findFirst());
    // This row has no storage key either, so only the unique index on businessId can make it take
    // the place of the first.
    ArticleVarianteIsar again = ArticleVarianteIsar::fromDomain(v.copyWith({.stockActuel = 9}));
    variantes().put(again);
    auto rows = variantes().query().where(ArticleVarianteIsar::businessIdEqualTo("av1")).findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stockActuel, 9);
}

TEST(ArticleVarianteIsarPrix, ReadsJsonAndTheOlderPairText) {
    using catalogue::PrixParGroupe;
    struct Case {
        std::optional<std::string> stored;
        PrixParGroupe expected;
    };
    // In the third case abc is no number and gives 0, while G3 has no colon and is dropped. In the
    // fourth, the later A wins. In the fifth, A:1:2 has three parts and the empty piece has one,
    // so both are dropped, and B: keeps an empty price read as 0. The last starts like JSON but
    // does not parse, so it is read as pairs and the brace stays in the key.
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"G1:12.5,G2:abc,G3", {{"G1", 12.5}, {"G2", 0}}},
        {"A:1,B:2.0,A:3", {{"A", 3}, {"B", 2}}},
        {"A:1:2,,B:", {{"B", 0}}},
        {R"({"G:1,x":2.5,"H":"n"})", {{"G:1,x", 2.5}, {"H", 0}}},
        {"{G1:4", {{"{G1", 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArticleVarianteIsar::decodePrixParGroupe(c.stored), c.expected) << c.stored.value_or("<none>");
}

TEST_F(ArticleIsarTest, MissingVariantColumnsReadTheStoreDefaults) {
    ArticleVarianteIsar row = ArticleVarianteIsar::fromDomain(articleIsarTestSample().variantes[0]);
    variantes().put(row);
    // Covers reals, booleans, a date-time, a required text, an optional text and the encoded group
    // prices.
    for (const char* col : {"prixAchat", "pourcentageStock", "tva", "actif", "stockLieAuProduit", "createdAt",
                            "varianteId", "code", "prixParGroupeJson"})
        setNull("ArticleVarianteIsar", col, row.id);
    ArticleVariante v = variantes().get(row.id)->toDomain();
    const ArticleVarianteIsar fresh{};
    EXPECT_EQ(v.prixAchat, fresh.prixAchat);
    EXPECT_EQ(v.pourcentageStock, fresh.pourcentageStock);
    EXPECT_EQ(v.tva, fresh.tva);
    EXPECT_FALSE(v.actif || v.stockLieAuProduit);
    EXPECT_EQ(v.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(v.varianteId, "");
    EXPECT_FALSE(v.code);
    // The NULL column reaches decodePrixParGroupe as no value, which gives an empty map.
    EXPECT_TRUE(v.prixParGroupe.empty());
}

}  // namespace
}  // namespace tavrin
