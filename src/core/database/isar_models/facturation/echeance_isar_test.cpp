/*
 * Checks the stored due date: property numbering, a full round trip, replacement by business
 * identifier, NULL columns and the search by invoice. A small builder supplies records that differ
 * in identifier, invoice and instalment number. The tests put converted rows, read them back and
 * compare records, and the fixture gives each test its own store.
 */
#include "core/database/isar_models/facturation/echeance_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace tavrin {
namespace {

// The optional fields and the reminder list are left at their defaults, which lets the round trip
// test absence.
facturation::Echeance echeanceIsarTest(std::string id, std::string factureId, std::int64_t numero) {
    return facturation::Echeance{.id = std::move(id), .factureId = std::move(factureId), .factureNumero = "FAC-1",
                                 .clientId = "c1", .clientNom = "Client", .numeroEcheance = numero,
                                 .totalEcheances = 3, .dateEcheance = DateTime::local(2025, 4, 1),
                                 .montantPrevu = 100, .montantRegle = 0};
}

class EcheanceIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&EcheanceIsar::schema()}};
    store::Collection<EcheanceIsar> col() { return st->collection<EcheanceIsar>(); }
};

TEST_F(EcheanceIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = EcheanceIsar::schema();
    // The names stand in sorted order and the loop uses their position as the expected number. For
    // example, modeReglement comes before montantPrevu and so takes 8, although schema() lists it
    // after.
    const char* ordre[] = {"businessId",    "clientId",     "clientNom",      "dateEcheance",   "dateReglement",
                           "derniereRelance", "factureId",  "factureNumero",  "modeReglement",  "montantPrevu",
                           "montantRegle",  "nombreRelances", "numeroEcheance", "reglementId",  "relanceIds",
                           "totalEcheances"};
    ASSERT_EQ(s.columns().size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.propertyId(ordre[i]), i);
    EXPECT_THROW(s.readProperty(EcheanceIsar{}, 16), store::StoreError);
}

TEST_F(EcheanceIsarTest, RoundTripKeepsAbsentFieldsAbsent) {
    facturation::Echeance e = echeanceIsarTest("e1", "f1", 1);
    const auto key = col().put(EcheanceIsar::fromDomain(e));
    facturation::Echeance back = col().get(key)->toDomain();
    EXPECT_EQ(back.toJson(), e.toJson());
    EXPECT_FALSE(back.dateReglement || back.modeReglement || back.reglementId || back.derniereRelance);
    EXPECT_TRUE(back.relanceIds.empty());
    EXPECT_EQ(back.nombreRelances, 0);

    // A UTC date is used on purpose: the store keeps the instant but not the UTC mark, so the two
    // checks below expect the same moment in local time.
    e.dateReglement = DateTime::utc(2025, 3, 5, 8);
    e.relanceIds = {"r1", "r2"};
    col().put(EcheanceIsar::fromDomain(e));  // same businessId: replaces
    EXPECT_EQ(col().count(), 1);
    back = col().query().where(EcheanceIsar::businessIdEqualTo("e1")).findFirst()->toDomain();
    EXPECT_TRUE(back.dateReglement->isAtSameMomentAs(*e.dateReglement));
    EXPECT_FALSE(back.dateReglement->isUtc());
    EXPECT_EQ(back.relanceIds, e.relanceIds);
    EXPECT_FALSE(col().query().where(EcheanceIsar::businessIdEqualTo("E1")).findFirst());

    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"EcheanceIsar\" SET \"relanceIds\" = NULL, \"nombreRelances\" = NULL, "
                  "\"montantRegle\" = NULL WHERE id = ?",
                  {key});
    });
    // The key comes from the first put, so this read also needs the replacing put to have kept the
    // row's key. The two reminders written by that put are gone because their column is now NULL.
    EcheanceIsar row = *col().get(key);
    EXPECT_TRUE(row.relanceIds.empty());
    EXPECT_EQ(row.nombreRelances, store::kNullInt);
    EXPECT_EQ(row.montantRegle, 0);
}

TEST_F(EcheanceIsarTest, FactureFilterFindsTheDueDatesOfOneInvoice) {
    // Three due dates for f1 and two for f2 make five rows. The f1 search must return three, and
    // deleting for the unknown f9 must remove none and leave all five.
    for (int i = 1; i <= 3; ++i) col().put(EcheanceIsar::fromDomain(echeanceIsarTest("a" + std::to_string(i), "f1", i)));
    for (int i = 1; i <= 2; ++i) col().put(EcheanceIsar::fromDomain(echeanceIsarTest("b" + std::to_string(i), "f2", i)));
    auto f1 = col().query().where(EcheanceIsar::factureIdEqualTo("f1")).findAll();
    ASSERT_EQ(f1.size(), 3u);
    for (const auto& r : f1) EXPECT_EQ(r.factureId, "f1");
    EXPECT_EQ(col().query().where(EcheanceIsar::factureIdEqualTo("F1")).count(), 0);
    EXPECT_EQ(col().query().where(EcheanceIsar::factureIdEqualTo("f9")).deleteAll(), 0);
    EXPECT_EQ(col().count(), 5);
}

}  // namespace
}  // namespace tavrin
