#include "core/database/isar_models/stocks/stock_emplacement_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using stocks::ArticleEntrepot;
using stocks::StockEmplacement;

TEST(StockEmplacementIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(StockEmplacementIsar{},
                                        {"articleId", "businessId", "createdAt", "deletePending", "emplacementId",
                                         "quantite", "seuilAlerte", "syncPending", "updatedAt", "varianteId"});
    testing::expectStockIsarPropertyIds(ArticleEntrepotIsar{},
                                        {"articleId", "businessId", "createdAt", "entrepotId", "prixAchat",
                                         "prixVente", "tva", "unite", "updatedAt"});
}

TEST(StockEmplacementIsarTest, RecordComesBackWholeAndAbsentValuesReadDefaults) {
    testing::TempStore st({&StockEmplacementIsar::schema()});
    auto col = st->collection<StockEmplacementIsar>();
    StockEmplacement s{.id = StockEmplacement::buildVarianteId("V1", "L1"), .articleId = "A1", .varianteId = "V1",
                       .emplacementId = "L1", .quantite = 2.5, .seuilAlerte = 0.0,
                       .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6, 7)};
    StockEmplacementIsar row = StockEmplacementIsar::fromDomain(s);
    col.put(row);
    EXPECT_EQ(col.get(row.id)->toDomain().toJson(), s.toJson());

    testing::stockIsarSetColumn(*st, "StockEmplacementIsar", "quantite", row.id);
    testing::stockIsarSetColumn(*st, "StockEmplacementIsar", "seuilAlerte", row.id);
    StockEmplacement back = col.get(row.id)->toDomain();
    EXPECT_EQ(back.quantite, 0);
    EXPECT_FALSE(back.seuilAlerte);
}

TEST(StockEmplacementIsarTest, QueriesAndReplacement) {
    testing::TempStore st({&StockEmplacementIsar::schema()});
    auto col = st->collection<StockEmplacementIsar>();
    auto add = [&](const std::string& article, std::optional<std::string> variante, const std::string& emp,
                   double q) {
        std::string id = variante ? StockEmplacement::buildVarianteId(*variante, emp)
                                  : StockEmplacement::buildId(article, emp);
        col.put(StockEmplacementIsar::fromDomain(
            StockEmplacement{.id = id, .articleId = article, .varianteId = variante, .emplacementId = emp, .quantite = q}));
    };
    add("A1", std::nullopt, "L1", 1);
    add("A1", "V1", "L1", 2);
    add("A1", std::nullopt, "L2", 3);
    add("A2", std::nullopt, "L1", 4);
    add("A1", std::nullopt, "L1", 5);  // same identifier: replaces the first
    EXPECT_EQ(col.count(), 4);
    EXPECT_EQ(col.query().where(StockEmplacementIsar::businessIdEqualTo("se_A1_L1")).findFirst()->quantite, 5.0);
    EXPECT_EQ(col.query().where(StockEmplacementIsar::articleIdEqualTo("A1")).count(), 3);
    EXPECT_EQ(col.query().where(StockEmplacementIsar::emplacementIdEqualTo("L1")).count(), 3);
    EXPECT_EQ(col.query().where(StockEmplacementIsar::varianteIdEqualTo("V1")).count(), 1);
    EXPECT_EQ(col.query().where(StockEmplacementIsar::varianteIdEqualTo("v1")).count(), 0);
    EXPECT_EQ(col.query()
                  .where(StockEmplacementIsar::syncPendingEqualTo(true) ||
                         StockEmplacementIsar::deletePendingEqualTo(true))
                  .count(),
              0);
}

TEST(StockEmplacementIsarTest, PricesPerWarehouseComeBackWholeAndReplace) {
    testing::TempStore st({&ArticleEntrepotIsar::schema()});
    auto col = st->collection<ArticleEntrepotIsar>();
    ArticleEntrepot a{.id = ArticleEntrepot::buildId("A1", "E1"), .articleId = "A1", .entrepotId = "E1",
                      .prixAchat = 100, .prixVente = 150, .tva = 19.25, .unite = "piece",
                      .createdAt = DateTime::local(2024, 5, 5)};
    ArticleEntrepotIsar row = ArticleEntrepotIsar::fromDomain(a);
    col.put(row);
    EXPECT_EQ(col.query().where(ArticleEntrepotIsar::businessIdEqualTo("ae_A1_E1")).findFirst()->toDomain().toJson(),
              a.toJson());
    a.prixVente = 175;
    col.put(ArticleEntrepotIsar::fromDomain(a));
    ASSERT_EQ(col.count(), 1);
    EXPECT_EQ(col.findAll()[0].prixVente, 175.0);
    testing::stockIsarSetColumn(*st, "ArticleEntrepotIsar", "prixAchat", col.findAll()[0].id);
    EXPECT_EQ(col.findAll()[0].toDomain().prixAchat, ArticleEntrepotIsar{}.prixAchat);
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
