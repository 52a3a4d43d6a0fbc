/*
 * Checks the stored settlement against a real temporary store: property numbering, the round trip
 * through a row, and the defaults read from a damaged row. Each test starts from the same sample
 * settlement and reads it back through the collection, so the schema and both conversions are
 * exercised together.
 */
#include "core/database/isar_models/facturation/reglement_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace tavrin {
namespace {

// A cancelled refund: it moves no party's balance, so the settlement rows
// stand alone in the store.
facturation::Reglement reglementIsarTest() {
    // Mixes absent and empty texts on purpose: numeroCheque is "", the first allocation has no
    // echeanceId and the second has "". A store that merged the two would fail the round trip. The
    // allocations, 300 and 200, use up the whole 500.
    return facturation::Reglement{
        .id = "r1",
        .numero = "REG-2025-00001",
        .type = facturation::TypeReglement::remboursement,
        .clientId = "c1",
        .clientNom = "Client",
        .dateReglement = DateTime::local(2025, 3, 1, 10),
        .montant = 500,
        .modeReglement = facturation::ModeReglement::cheque,
        .numeroCheque = "",
        .affectations = {{"f1", "FAC-1", std::nullopt, 300}, {"f2", "FAC-2", "", 200}},
        .statut = facturation::StatutReglement::annule,
        .createdBy = "u",
        .createdByName = "U",
        .createdAt = DateTime::local(2025, 3, 1, 10),
        .updatedAt = DateTime::local(2025, 3, 1, 11),
    };
}

class ReglementIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&ReglementIsar::schema()}};
    store::Collection<ReglementIsar> col() { return st->collection<ReglementIsar>(); }
};

// Ids follow the sorted names, not the order of declaration: businessId is declared first but gets
// 2, after affectations and banque. Adding a property therefore shifts the id of every name sorted
// after it.
TEST_F(ReglementIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = ReglementIsar::schema();
    ASSERT_EQ(s.columns().size(), 23u);
    EXPECT_EQ(s.propertyId("affectations"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 2);
    EXPECT_EQ(s.propertyId("factureIdAffectee"), 9);
    EXPECT_EQ(s.propertyId("factureIdsAffectees"), 10);
    EXPECT_EQ(s.propertyId("modeReglement"), 12);
    EXPECT_EQ(s.propertyId("reference"), 19);
    EXPECT_EQ(s.propertyId("updatedAt"), 22);
    // With 23 columns the last id is 22, so 23 is the first one out of range.
    EXPECT_THROW(s.readProperty(ReglementIsar{}, 23), store::StoreError);
    const auto& a = AffectationReglementIsar::schema();
    ASSERT_EQ(a.properties().size(), 4u);
    EXPECT_EQ(a.properties()[0]->name(), "echeanceId");
    EXPECT_EQ(a.properties()[3]->name(), "montantAffecte");
    EXPECT_THROW(a.readProperty(AffectationReglementIsar{}, 4), store::StoreError);
}

TEST_F(ReglementIsarTest, RoundTripKeepsAllocationsAndAbsentTexts) {
    facturation::Reglement r = reglementIsarTest();
    const auto key = col().put(ReglementIsar::fromDomain(r));
    facturation::Reglement back = col().get(key)->toDomain();
    EXPECT_EQ(back.toJson(), r.toJson());
    EXPECT_FALSE(back.banque || back.reference || back.journalId || back.numeroEcriture || back.notes);
    EXPECT_EQ(back.numeroCheque, "");
    EXPECT_FALSE(back.affectations[0].echeanceId);
    EXPECT_EQ(back.affectations[1].echeanceId, "");

    // The moment survives storage but the UTC flag doesn't: 09:00 UTC comes back as the same
    // instant in local time.
    r.dateReglement = DateTime::utc(2025, 3, 1, 9);
    r.affectations.clear();
    // The new row has no id of its own, yet the count stays at 1 because businessId "r1" replaces
    // the first row.
    col().put(ReglementIsar::fromDomain(r));
    EXPECT_EQ(col().count(), 1);
    back = col().query().where(ReglementIsar::businessIdEqualTo("r1")).findFirst()->toDomain();
    EXPECT_TRUE(back.affectations.empty());
    // With the allocations cleared, the full 500 is unallocated.
    EXPECT_EQ(back.montantNonAffecte(), 500);
    EXPECT_FALSE(back.dateReglement.isUtc());
    EXPECT_TRUE(back.dateReglement.isAtSameMomentAs(r.dateReglement));
    // The lookup is case-sensitive, so "R1" doesn't find "r1".
    EXPECT_FALSE(col().query().where(ReglementIsar::businessIdEqualTo("R1")).findFirst());
}

TEST_F(ReglementIsarTest, MissingPropertiesReadTheirDefaults) {
    const auto key = col().put(ReglementIsar::fromDomain(reglementIsarTest()));
    // Nulls are written through SQL because these members aren't optional, so fromDomain can't
    // produce them.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"ReglementIsar\" SET \"statut\" = NULL, \"type\" = NULL, \"modeReglement\" = NULL, "
                  "\"montant\" = NULL, \"dateReglement\" = NULL, \"affectations\" = NULL WHERE id = ?",
                  {key});
    });
    ReglementIsar row = *col().get(key);
    EXPECT_EQ(row.statut, "");
    EXPECT_EQ(row.montant, 0);
    EXPECT_EQ(row.dateReglement, DateTime());
    facturation::Reglement r = row.toDomain();
    EXPECT_EQ(r.statut, facturation::StatutReglement::brouillon);
    EXPECT_EQ(r.type, facturation::TypeReglement::encaissement);
    EXPECT_EQ(r.modeReglement, facturation::ModeReglement::especes);
    EXPECT_TRUE(r.affectations.empty());

    row.modeReglement = "carte";
    // The accented text isn't the enumerator name annule, so it falls back to brouillon just as an
    // empty one does.
    row.statut = "annulé";
    EXPECT_EQ(row.toDomain().modeReglement, facturation::ModeReglement::especes);
    EXPECT_EQ(row.toDomain().statut, facturation::StatutReglement::brouillon);
}

}  // namespace
}  // namespace tavrin
