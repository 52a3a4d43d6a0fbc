#include "core/database/isar_models/stocks/emplacement_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using stocks::Emplacement;

TEST(EmplacementIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(EmplacementIsar{},
                                        {"actif", "businessId", "code", "createdAt", "deletePending", "entrepotId",
                                         "isDefault", "nom", "parentEmplacementId", "syncPending", "type",
                                         "updatedAt"});
}

TEST(EmplacementIsarTest, RecordComesBackWholeAndAbsentTextsReadNone) {
    testing::TempStore st({&EmplacementIsar::schema()});
    auto col = st->collection<EmplacementIsar>();
    Emplacement e{.id = "L1", .entrepotId = "E1", .code = "A-1", .nom = "Allée 1", .type = "allée",
                  .parentEmplacementId = "L0", .isDefault = true, .actif = false,
                  .createdAt = DateTime::local(2024, 1, 1, 1, 1, 1, 1, 1), .updatedAt = DateTime::utc(2024, 1, 2)};
    EmplacementIsar row = EmplacementIsar::fromDomain(e);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    col.put(row);
    Emplacement back = col.get(row.id)->toDomain();
    Emplacement expected = e;
    expected.updatedAt = e.updatedAt->toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());

    testing::stockIsarSetColumn(*st, "EmplacementIsar", "type", row.id);
    testing::stockIsarSetColumn(*st, "EmplacementIsar", "parentEmplacementId", row.id);
    back = col.get(row.id)->toDomain();
    EXPECT_FALSE(back.type);
    EXPECT_FALSE(back.parentEmplacementId);
}

TEST(EmplacementIsarTest, DefaultLocationOfAWarehouseAndReplacement) {
    testing::TempStore st({&EmplacementIsar::schema()});
    auto col = st->collection<EmplacementIsar>();
    std::string defaultId = Emplacement::defaultIdFor("E1");
    EXPECT_EQ(defaultId, "DEFAULT_EMP_E1");
    col.put(EmplacementIsar::fromDomain(Emplacement{.id = defaultId, .entrepotId = "E1", .code = defaultId,
                                                    .nom = "EMP 1", .isDefault = true}));
    col.put(EmplacementIsar::fromDomain(Emplacement{.id = "L2", .entrepotId = "E1", .nom = "Rayon"}));
    col.put(EmplacementIsar::fromDomain(Emplacement{.id = "L3", .entrepotId = "E2", .isDefault = true}));
    col.put(EmplacementIsar::fromDomain(Emplacement{.id = "L2", .entrepotId = "E1", .nom = "Rayon B"}));
    EXPECT_EQ(col.count(), 3);

    auto ofE1 = col.query().where(EmplacementIsar::entrepotIdEqualTo("E1")).findAll();
    ASSERT_EQ(ofE1.size(), 2u);
    EXPECT_EQ(ofE1[1].nom, "Rayon B");
    auto def = col.query()
                   .where(EmplacementIsar::entrepotIdEqualTo("E1"))
                   .where(EmplacementIsar::isDefaultEqualTo(true))
                   .findFirst();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->businessId, defaultId);
    EXPECT_FALSE(col.query()
                     .where(EmplacementIsar::entrepotIdEqualTo("E1"))
                     .where(EmplacementIsar::isDefaultEqualTo(true))
                     .where(!EmplacementIsar::businessIdEqualTo(defaultId))
                     .findFirst());
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
