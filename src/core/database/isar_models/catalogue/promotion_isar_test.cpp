/*
 * Checks the promotion, price group and group price rows by writing them to a temporary store and
 * reading them back. Most rows go in through fromDomain and put; where a test needs a NULL in a
 * column, it changes the stored row with SQL afterwards. The expected values fix the rules callers
 * depend on: replacement by business identifier, case-sensitive identifiers, local times on
 * reading, fallbacks for NULL columns and inclusive date bounds.
 */
#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

// Takes the schema's base type, so one helper serves all three row types.
std::vector<std::string> promotionIsarTestNames(const store::SchemaBase& s) {
    std::vector<std::string> out;
    for (const auto& c : s.columns()) out.push_back(c.name);
    return out;
}

// Keeps the order of the rows, so comparing the result checks the sort as well as the selection.
std::vector<std::string> promotionIsarTestIds(const auto& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.businessId);
    return out;
}

// typeRemise and valeurRemise differ from the row's initial values (pourcentage and 0), so a
// column lost on the way shows up in a comparison. createdAt and updatedAt are local times and
// come back unchanged.
catalogue::Promotion promotionIsarTestSample(const std::string& id, DateTime debut, DateTime fin) {
    return catalogue::Promotion{.id = id,
                                .nom = "Promo " + id,
                                .dateDebut = debut,
                                .dateFin = fin,
                                .typeRemise = catalogue::TypeRemise::montantFixe,
                                .valeurRemise = 1.5,
                                .articleIds = {"a1", "a2"},
                                .groupePrixIds = std::vector<std::string>{"g1"},
                                .createdAt = DateTime::local(2024, 1, 1),
                                .updatedAt = DateTime::local(2024, 1, 1),
                                .createdBy = "u",
                                .createdByName = "U"};
}

class PromotionIsarTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the row counts below include only what
    // that test has put.
    testing::TempStore st{{&PromotionIsar::schema(), &GroupePrixIsar::schema(), &ArticleGroupePrixIsar::schema()}};
    // Writes the NULL directly in SQL, since the row's non-optional members have no null to put.
    // Table and column names are joined into the text because SQL parameters can stand for values
    // only; the key is bound.
    void setNull(const char* table, const char* column, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = NULL WHERE id = ?", {key});
        });
    }
};

// The storage key is not among the properties. Numbering follows the names and not the order of
// the prop() calls, so adding a property shifts the number of each one that sorts after it.
TEST_F(PromotionIsarTest, PropertiesAreNumberedInNameOrder) {
    EXPECT_EQ(promotionIsarTestNames(PromotionIsar::schema()),
              (std::vector<std::string>{"actif", "articleIds", "businessId", "createdAt", "createdBy",
                                        "createdByName", "dateDebut", "dateFin", "description", "groupePrixIds",
                                        "nom", "typeRemise", "updatedAt", "updatedBy", "updatedByName",
                                        "valeurRemise"}));
    EXPECT_EQ(promotionIsarTestNames(GroupePrixIsar::schema()),
              (std::vector<std::string>{"actif", "businessId", "createdAt", "createdBy", "createdByName",
                                        "description", "nom", "ordre", "pourcentageReduction", "remiseDefaut",
                                        "updatedAt", "updatedBy", "updatedByName"}));
    EXPECT_EQ(promotionIsarTestNames(ArticleGroupePrixIsar::schema()),
              (std::vector<std::string>{"articleId", "businessId", "createdAt", "groupePrixId", "groupePrixNom",
                                        "prixAchat", "prixVente", "updatedAt"}));
    // Numbers start at 0: with 16 properties the last valid one is 15, so 16 is the first that
    // must throw. The same holds for 13 and 8 below.
    EXPECT_THROW(PromotionIsar::schema().readProperty(PromotionIsar{}, 16), store::StoreError);
    EXPECT_THROW(GroupePrixIsar::schema().readProperty(GroupePrixIsar{}, 13), store::StoreError);
    EXPECT_THROW(ArticleGroupePrixIsar::schema().readProperty(ArticleGroupePrixIsar{}, 8), store::StoreError);
}

TEST_F(PromotionIsarTest, RoundTripReplaceAndMissingColumns) {
    auto col = st->collection<PromotionIsar>();
    catalogue::Promotion p = promotionIsarTestSample("p1", DateTime::utc(2024, 7, 1), DateTime::utc(2024, 7, 31));
    p.updatedBy = "u2";
    col.put(PromotionIsar::fromDomain(p));
    catalogue::Promotion back = col.query().where(PromotionIsar::businessIdEqualTo("p1")).findFirst()->toDomain();
    catalogue::Promotion expected = p;
    // The instants are the same, but the store hands dates back in local time, so the two UTC
    // dates of the sample are converted before comparing.
    expected.dateDebut = p.dateDebut.toLocal();
    expected.dateFin = p.dateFin.toLocal();
    EXPECT_EQ(back, expected);
    EXPECT_FALSE(col.query().where(PromotionIsar::businessIdEqualTo("P1")).findFirst());

    p.groupePrixIds.reset();
    p.nom = "Renommée";
    // This row again carries no storage key. Only the matching businessId makes it replace the
    // first one, which the count of 1 confirms.
    col.put(PromotionIsar::fromDomain(p));
    auto rows = col.query().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].nom, "Renommée");
    EXPECT_FALSE(rows[0].groupePrixIds) << "an absent group list stays absent";

    for (const char* c : {"typeRemise", "actif", "articleIds", "valeurRemise", "dateFin", "description"})
        setNull("PromotionIsar", c, rows[0].id);
    catalogue::Promotion old = col.get(rows[0].id)->toDomain();
    EXPECT_EQ(old.typeRemise, catalogue::TypeRemise::pourcentage);
    // False although a new row starts with actif true: the member initializers play no part in
    // reading a NULL.
    EXPECT_FALSE(old.actif);
    EXPECT_TRUE(old.articleIds.empty());
    EXPECT_EQ(old.valeurRemise, 0);
    // A missing end date reads as the epoch and not as absent, so such a promotion counts as long
    // finished.
    EXPECT_EQ(old.dateFin, DateTime::fromMicrosecondsSinceEpoch(0, false));
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"PromotionIsar\" SET \"typeRemise\" = '' WHERE id = ?", {rows[0].id});
    });
    EXPECT_EQ(col.get(rows[0].id)->typeRemise, catalogue::TypeRemise::pourcentage);
}

TEST_F(PromotionIsarTest, RunningNowIncludesBothBoundsAndLatestStartComesFirst) {
    auto col = st->collection<PromotionIsar>();
    // One fixed instant serves both the rows and the filters; reading the clock twice would make
    // the exact-bound cases unreliable.
    const DateTime now = DateTime::local(2024, 7, 15, 12);
    auto put = [&](const std::string& id, DateTime debut, DateTime fin, bool actif = true) {
        catalogue::Promotion p = promotionIsarTestSample(id, debut, fin);
        p.actif = actif;
        col.put(PromotionIsar::fromDomain(p));
    };
    // Ends exactly at now but is given in UTC, so it also shows that dates compare by instant and
    // not by their local or UTC form.
    put("endsNow", DateTime::local(2024, 7, 1), now.toUtc());
    put("startsNow", now, DateTime::local(2024, 8, 1));
    // This row and the two after it each fail a single condition: ended one step too early, starts
    // one step too late, or is inactive within its dates.
    put("over", DateTime::local(2024, 6, 1), now - Duration(1));
    put("toCome", now + Duration(1), DateTime::local(2024, 9, 1));
    put("off", DateTime::local(2024, 7, 1), DateTime::local(2024, 8, 1), false);

    auto running = col.query()
                       .where(PromotionIsar::actifEqualTo())
                       .where(PromotionIsar::dateDebutLessThan(now))
                       .where(PromotionIsar::dateFinGreaterThan(now))
                       .sortBy(PromotionIsar::sortByDateDebutDesc())
                       .findAll();
    // Latest start first: startsNow begins on 15 July, endsNow on 1 July.
    EXPECT_EQ(promotionIsarTestIds(running), (std::vector<std::string>{"startsNow", "endsNow"}));
    // Without the filters, toCome leads, as it starts one step after startsNow.
    EXPECT_EQ(promotionIsarTestIds(col.query().sortBy(PromotionIsar::sortByDateDebutDesc()).findAll()).front(),
              "toCome");
}

TEST_F(PromotionIsarTest, PriceGroupsSortByRankWithMissingRanksFirst) {
    auto col = st->collection<GroupePrixIsar>();
    auto put = [&](const std::string& id, std::int64_t ordre) {
        catalogue::GroupePrix g{.id = id, .nom = "Groupe " + id, .pourcentageReduction = 5, .ordre = ordre,
                                .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 1),
                                .createdBy = "u", .createdByName = "U"};
        col.put(GroupePrixIsar::fromDomain(g));
        // Returned so that the test can compare the stored group with the original later on.
        return g;
    };
    put("g2", 2);
    catalogue::GroupePrix g1 = put("g1", 1);
    put("old", 7);
    // With its rank of 7 this group would sort last; the NULL is what moves it to the front.
    setNull("GroupePrixIsar", "ordre", col.query().where(GroupePrixIsar::businessIdEqualTo("old")).findFirst()->id);
    auto sorted = col.query().sortBy(GroupePrixIsar::sortByOrdre()).findAll();
    EXPECT_EQ(promotionIsarTestIds(sorted), (std::vector<std::string>{"old", "g1", "g2"}));
    // A NULL rank reads as the smallest 64-bit integer and not as 0, so it stays below any real
    // rank, negative ones included.
    EXPECT_EQ(sorted[0].ordre, std::numeric_limits<std::int64_t>::min());

    catalogue::GroupePrix back = col.query().where(GroupePrixIsar::businessIdEqualTo("g1")).findFirst()->toDomain();
    catalogue::GroupePrix expected = g1;
    expected.updatedAt = g1.updatedAt.toLocal();
    EXPECT_EQ(back, expected);

    // The fourth row, after g2, g1 and old. Putting g1 again with rank 9 then replaces its row, so
    // the count stays at 4.
    put("G1", 3);
    EXPECT_EQ(col.query().count(), 4) << "identifiers differing in case are two groups";
    put("g1", 9);
    EXPECT_EQ(col.query().count(), 4);
}

TEST_F(PromotionIsarTest, GroupPricesFilterByArticleAndKeepAnAbsentPurchasePrice) {
    auto col = st->collection<ArticleGroupePrixIsar>();
    catalogue::ArticleGroupePrix p{.id = "agp1", .articleId = "a1", .groupePrixId = "g1", .groupePrixNom = "Pro",
                                   .prixVente = 9.5, .createdAt = DateTime::local(2024, 1, 1),
                                   .updatedAt = DateTime::local(2024, 1, 1)};
    col.put(ArticleGroupePrixIsar::fromDomain(p));
    // q is reused for two more rows, so each put stores whatever the earlier assignments left in
    // it, apart from the fields set again.
    catalogue::ArticleGroupePrix q = p;
    q.id = "agp2";
    q.articleId = "A1";
    q.prixAchat = std::numeric_limits<double>::quiet_NaN();
    col.put(ArticleGroupePrixIsar::fromDomain(q));
    q.id = "agp3";
    q.articleId = "a1";
    q.prixAchat = 4;
    col.put(ArticleGroupePrixIsar::fromDomain(q));

    // agp2 belongs to article "A1" and is left out, as the match is case-sensitive. The sort fixes
    // the order the next checks index into.
    auto forA1 = col.query().where(ArticleGroupePrixIsar::articleIdEqualTo("a1")).sortBy("businessId").findAll();
    EXPECT_EQ(promotionIsarTestIds(forA1), (std::vector<std::string>{"agp1", "agp3"}));
    // p never had a purchase price, so this equality also checks that none appears on reading.
    EXPECT_EQ(forA1[0].toDomain(), p);
    EXPECT_EQ(forA1[1].prixAchat, 4);
    EXPECT_FALSE(col.query().where(ArticleGroupePrixIsar::businessIdEqualTo("agp2")).findFirst()->prixAchat)
        << "a NaN purchase price is stored as absent";
}

}  // namespace
}  // namespace tavrin
