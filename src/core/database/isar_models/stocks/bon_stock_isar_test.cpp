#include "core/database/isar_models/stocks/bon_stock_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using stocks::BonStock;
using stocks::LigneBon;
using stocks::StatutBon;
using stocks::TypeBon;

TEST(BonStockIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(
        BonStockIsar{}, {"beneficiaire", "businessId", "createdAt", "creePar", "date", "entrepotDestinationId",
                         "entrepotDestinationNom", "entrepotSourceId", "entrepotSourceNom", "lignesJson",
                         "montantTotal", "motif", "notes", "reference", "statut", "type", "updatedAt"});
}

TEST(BonStockIsarTest, EveryFieldComesBackIncludingTheChangeTime) {
    testing::TempStore st({&BonStockIsar::schema()});
    auto col = st->collection<BonStockIsar>();
    BonStock b{.id = "B1", .reference = "BT-1", .type = TypeBon::transfert, .statut = StatutBon::valide,
               .date = DateTime::local(2024, 1, 5, 1, 2, 3, 4, 5), .entrepotSourceId = "E1",
               .entrepotSourceNom = "Dépôt", .entrepotDestinationId = "E2", .entrepotDestinationNom = "PDV",
               .lignes = {LigneBon{.articleId = "A1", .articleNom = "Riz", .articleCode = "R", .quantite = 2,
                                   .prixUnitaire = 5, .varianteId = "V1", .varianteNom = "5 kg"},
                          LigneBon{.articleId = "A2", .quantite = 1, .prixUnitaire = 0.5}},
               .montantTotal = 10.5, .motif = "m", .beneficiaire = "b", .notes = "n", .creePar = "U1",
               .createdAt = DateTime::local(2024, 1, 5), .updatedAt = DateTime::utc(2024, 1, 6)};
    BonStockIsar row = BonStockIsar::fromDomain(b);
    col.put(row);
    BonStock back = col.query().where(BonStockIsar::businessIdEqualTo("B1")).findFirst()->toDomain();
    BonStock expected = b;
    expected.updatedAt = b.updatedAt->toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());

    // Rows from before the change time was kept read none.
    testing::stockIsarSetColumn(*st, "BonStockIsar", "updatedAt", row.id);
    EXPECT_FALSE(col.get(row.id)->toDomain().updatedAt);
}

TEST(BonStockIsarTest, UnknownNamesAbsentValuesAndBadLines) {
    testing::TempStore st({&BonStockIsar::schema()});
    auto col = st->collection<BonStockIsar>();
    BonStockIsar row = BonStockIsar::fromDomain(
        BonStock{.id = "B1", .type = TypeBon::sortie, .statut = StatutBon::annule, .montantTotal = 3});
    col.put(row);
    testing::stockIsarSetColumn(*st, "BonStockIsar", "type", row.id, std::string("Sortie"));
    testing::stockIsarSetColumn(*st, "BonStockIsar", "statut", row.id);
    testing::stockIsarSetColumn(*st, "BonStockIsar", "montantTotal", row.id);
    BonStock back = col.get(row.id)->toDomain();
    EXPECT_EQ(back.type, TypeBon::entree);
    EXPECT_EQ(back.statut, StatutBon::brouillon);
    EXPECT_EQ(back.montantTotal, 0);

    for (const char* text : {"", "{}", "[3]", "[{\"quantite\":\"3\"}]"}) {
        BonStockIsar r = *col.get(row.id);
        r.lignesJson = text;
        EXPECT_THROW(r.toDomain(), JsonReadError) << text;
    }
}

TEST(BonStockIsarTest, NewestFirstAndReplacement) {
    testing::TempStore st({&BonStockIsar::schema()});
    auto col = st->collection<BonStockIsar>();
    col.put(BonStockIsar::fromDomain(BonStock{.id = "B1", .date = DateTime::local(2024, 1, 1)}));
    col.put(BonStockIsar::fromDomain(BonStock{.id = "B2", .date = DateTime::local(2024, 3, 1)}));
    col.put(BonStockIsar::fromDomain(BonStock{.id = "B3", .date = DateTime::local(2024, 2, 1)}));
    col.put(BonStockIsar::fromDomain(BonStock{.id = "B1", .reference = "again", .date = DateTime::local(2024, 4, 1)}));
    auto all = col.query().sortBy(BonStockIsar::sortByDateDesc()).findAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].businessId, "B1");
    EXPECT_EQ(all[0].reference, "again");
    EXPECT_EQ(all[1].businessId, "B2");
    EXPECT_EQ(all[2].businessId, "B3");
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
