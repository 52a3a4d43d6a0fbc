/*
 * Checks the stored tax against a temporary store: column numbering, round trip, replacement by
 * domain identifier and the reading of NULL columns. The fixture opens a new store for each test,
 * so rows do not leak between them.
 */
#include "core/database/isar_models/facturation/taxe_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace tavrin {
namespace {

class TaxeIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&TaxeIsar::schema()}};
    store::Collection<TaxeIsar> col() { return st->collection<TaxeIsar>(); }
};

TEST_F(TaxeIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = TaxeIsar::schema();
    const char* ordre[] = {"actif", "businessId", "code", "compteCollecte", "compteDeductible", "createdAt", "inclus",
                           "mentionLegale", "nom", "parDefaut", "taux", "type", "updatedAt"};
    ASSERT_EQ(s.columns().size(), 13u);
    // Numbers follow the sorted names, not the order in schema(): actif is declared tenth but gets
    // 0. With 13 columns the last number is 12, so 13 is refused below.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(s.propertyId(ordre[i]), i);
    EXPECT_THROW(s.readProperty(TaxeIsar{}, 13), store::StoreError);
}

TEST_F(TaxeIsarTest, RoundTripFallbacksAndMissingProperties) {
    for (const auto& t : facturation::Taxe::taxesParDefaut()) {
        const auto key = col().put(TaxeIsar::fromDomain(t));
        EXPECT_EQ(col().get(key)->toDomain().toJson(), t.toJson()) << t.id;
    }
    auto row = col().query().where(TaxeIsar::businessIdEqualTo("tva_0")).findFirst();
    ASSERT_TRUE(row);
    // Identifiers are compared case-sensitively.
    EXPECT_FALSE(col().query().where(TaxeIsar::businessIdEqualTo("TVA_0")).findFirst());
    EXPECT_FALSE(row->compteCollecte || row->compteDeductible);

    // A replaced tax keeps one row.
    facturation::Taxe t = row->toDomain();
    // The row made from t has no key yet, so only the shared businessId can lead to the stored
    // one.
    t.taux = 1;
    col().put(TaxeIsar::fromDomain(t));
    EXPECT_EQ(col().count(), 3);

    // Written in SQL because the non-optional members of the struct cannot express NULL.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"TaxeIsar\" SET \"actif\" = NULL, \"parDefaut\" = NULL, \"taux\" = NULL, "
                  "\"mentionLegale\" = NULL, \"type\" = 'TVA' WHERE id = ?",
                  {row->id});
    });
    // The key read before the replacement still finds the row, so replacing has to keep it.
    facturation::Taxe back = col().get(row->id)->toDomain();
    EXPECT_FALSE(back.actif);
    EXPECT_FALSE(back.parDefaut);
    EXPECT_EQ(back.taux, 0);
    EXPECT_FALSE(back.mentionLegale);
    EXPECT_EQ(back.type, facturation::TypeTaxe::pourcentage);
}

}  // namespace
}  // namespace tavrin
