/*
 * Checks the stored payment term: column numbering, the round trip of the built-in terms, and what
 * a row with missing values reads as. The second case depends on its own order, since it picks one
 * of the terms stored by the loop and then damages that row by SQL.
 */
#include "core/database/isar_models/facturation/condition_paiement_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace tavrin {
namespace {

class ConditionPaiementIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&ConditionPaiementIsar::schema()}};
    store::Collection<ConditionPaiementIsar> col() { return st->collection<ConditionPaiementIsar>(); }
};

TEST_F(ConditionPaiementIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = ConditionPaiementIsar::schema();
    const char* ordre[] = {"actif", "businessId", "code", "createdAt", "description", "echeances",
                           "escompte", "joursEscompte", "nom", "parDefaut", "updatedAt"};
    ASSERT_EQ(s.columns().size(), 11u);
    // The array is in alphabetical order, so a name's position is its expected id.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(s.propertyId(ordre[i]), i);
    EXPECT_THROW(s.readProperty(ConditionPaiementIsar{}, 11), store::StoreError);
    const auto& e = EcheanceConditionIsar::schema();
    const char* ordreE[] = {"jourFixe", "jours", "pourcentage", "type"};
    // The embedded type is numbered by name as well, independently of the collection that holds
    // it.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(e.properties()[i]->name(), ordreE[i]);
    EXPECT_THROW(e.readProperty(EcheanceConditionIsar{}, 4), store::StoreError);
}

TEST_F(ConditionPaiementIsarTest, BuiltInTermsRoundTripAndDefaultsOfMissingProperties) {
    // Taken by value, so the instalment added below changes a copy.
    for (auto c : facturation::ConditionPaiement::conditionsParDefaut()) {
        // Adds an instalment with a fixed day, so that the optional field is tested with a value
        // too.
        c.echeances.push_back({.pourcentage = 0, .jours = 5, .type = facturation::TypeEcheance::fixe, .jourFixe = 10});
        const auto key = col().put(ConditionPaiementIsar::fromDomain(c));
        EXPECT_EQ(col().get(key)->toDomain().toJson(), c.toJson()) << c.id;
    }
    // Six built-in terms with distinct ids; a shared id would have replaced a row and lowered the
    // count.
    EXPECT_EQ(col().count(), 6);
    auto row = col().query().where(ConditionPaiementIsar::businessIdEqualTo("cp_30_60")).findFirst();
    ASSERT_TRUE(row);
    EXPECT_FALSE(col().query().where(ConditionPaiementIsar::businessIdEqualTo("CP_30_60")).findFirst());
    EXPECT_FALSE(row->echeances[0].jourFixe);

    // Imitates an older row: two cleared columns and an instalment holding nothing but a type
    // name.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"ConditionPaiementIsar\" SET \"actif\" = NULL, \"joursEscompte\" = NULL, "
                  "\"echeances\" = '[{\"type\":\"mensuel\"}]' WHERE id = ?",
                  {row->id});
    });
    auto back = col().get(row->id)->toDomain();
    EXPECT_FALSE(back.actif);
    // A missing integer does not become 0: the store's null marker reaches the domain, here and in
    // the instalment's days, so code that calculates with it must expect it. A missing percentage
    // does read as 0.
    EXPECT_EQ(back.joursEscompte, store::kNullInt);
    ASSERT_EQ(back.echeances.size(), 1u);
    // "mensuel" is not a known type name, so the fallback net is used.
    EXPECT_EQ(back.echeances[0].type, facturation::TypeEcheance::net);
    EXPECT_EQ(back.echeances[0].jours, store::kNullInt);
    EXPECT_FALSE(back.echeances[0].jourFixe);
    EXPECT_EQ(back.echeances[0].pourcentage, 0);
}

}  // namespace
}  // namespace tavrin
