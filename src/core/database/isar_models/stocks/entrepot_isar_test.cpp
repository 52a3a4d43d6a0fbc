#include "core/database/isar_models/stocks/entrepot_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/stocks/stock_entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using stocks::Entrepot;
using stocks::TypeEmplacement;

TEST(EntrepotIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(EntrepotIsar{}, {"actif", "adresse", "businessId", "capacite", "code",
                                                         "createdAt", "deletePending", "description", "nom",
                                                         "responsableId", "responsableNom", "syncPending", "type",
                                                         "updatedAt"});
    testing::expectStockIsarPropertyIds(StockEntrepotIsar{},
                                        {"actif", "businessId", "code", "codeBarre", "createdAt", "description",
                                         "entrepotId", "nom", "prixAchat", "prixVente", "stockActuel", "tva",
                                         "unite", "updatedAt"});
}

TEST(EntrepotIsarTest, RecordComesBackWholeWithItsInstantsAsLocalTime) {
    testing::TempStore st({&EntrepotIsar::schema(), &StockEntrepotIsar::schema()});
    auto col = st->collection<EntrepotIsar>();
    Entrepot e{.id = "E1", .nom = "PDV principal", .code = "PDV-001", .type = TypeEmplacement::pointVente,
               .adresse = "Rue 1", .description = "d", .responsableId = "U1", .responsableNom = "Awa",
               .capacite = 250.5, .actif = false, .createdAt = DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7),
               .updatedAt = DateTime::local(2024, 2, 3)};
    EntrepotIsar row = EntrepotIsar::fromDomain(e);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    col.put(row);
    Entrepot back = col.query().where(EntrepotIsar::businessIdEqualTo("E1")).findFirst()->toDomain();
    EXPECT_TRUE(back.createdAt.isAtSameMomentAs(e.createdAt));
    EXPECT_FALSE(back.createdAt.isUtc());
    Entrepot expected = e;
    expected.createdAt = e.createdAt.toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());

    // The table that nothing uses opens and holds rows like any other.
    auto stockCol = st->collection<StockEntrepotIsar>();
    stockCol.put(StockEntrepotIsar{.businessId = "S1", .entrepotId = "E1"});
    EXPECT_EQ(stockCol.count(), 1);
}

TEST(EntrepotIsarTest, AbsentValuesReadTheirDefaults) {
    testing::TempStore st({&EntrepotIsar::schema()});
    auto col = st->collection<EntrepotIsar>();
    EntrepotIsar row = EntrepotIsar::fromDomain(Entrepot{.id = "E1", .type = TypeEmplacement::pointVente});
    col.put(row);
    testing::stockIsarSetColumn(*st, "EntrepotIsar", "type", row.id);
    testing::stockIsarSetColumn(*st, "EntrepotIsar", "createdAt", row.id);
    Entrepot back = col.get(row.id)->toDomain();
    EXPECT_EQ(back.type, TypeEmplacement::entrepot);
    EXPECT_FALSE(back.capacite);  // none is stored as NULL
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    testing::stockIsarSetColumn(*st, "EntrepotIsar", "type", row.id, std::string("PDV"));
    EXPECT_EQ(col.get(row.id)->type, TypeEmplacement::entrepot);
}

TEST(EntrepotIsarTest, SameBusinessIdReplacesAndQueriesFilter) {
    testing::TempStore st({&EntrepotIsar::schema()});
    auto col = st->collection<EntrepotIsar>();
    col.put(EntrepotIsar::fromDomain(Entrepot{.id = "E1", .nom = "premier"}));
    col.put(EntrepotIsar::fromDomain(Entrepot{.id = "E1", .nom = "second"}));
    ASSERT_EQ(col.count(), 1);
    EXPECT_EQ(col.findAll()[0].nom, "second");

    EntrepotIsar off = EntrepotIsar::fromDomain(Entrepot{.id = "E2", .actif = false});
    off.deletePending = true;
    col.put(off);
    EntrepotIsar pending = EntrepotIsar::fromDomain(Entrepot{.id = "e1"});
    pending.syncPending = true;
    col.put(pending);
    EXPECT_EQ(col.query().where(EntrepotIsar::businessIdEqualTo("E1")).count(), 1);  // "e1" differs
    EXPECT_EQ(col.query().where(EntrepotIsar::actifEqualTo(true)).count(), 2);
    auto toPush = col.query()
                      .where(EntrepotIsar::syncPendingEqualTo(true) || EntrepotIsar::deletePendingEqualTo(true))
                      .findAll();
    ASSERT_EQ(toPush.size(), 2u);
    EXPECT_EQ(toPush[0].businessId, "E2");
    EXPECT_EQ(toPush[1].businessId, "e1");
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
