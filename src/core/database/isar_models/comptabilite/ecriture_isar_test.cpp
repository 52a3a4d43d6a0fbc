#include "core/database/isar_models/comptabilite/ecriture_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

using comptabilite::Ecriture;
using comptabilite::LigneEcriture;
using comptabilite::StatutEcriture;

// A walk-in sale's entry, paid in cash: it names its sale and books nothing
// on a client, so the entry rows stand alone in the store.
Ecriture ecritureIsarTestEntry(std::string id, DateTime date) {
    // The lines stand as "l2" then "l1", so a store that sorted them by id would fail the round
    // trip. Debit and credit are both 100.5, which keeps the entry balanced and has an exact
    // binary form, so comparing doubles with == is sound.
    return Ecriture{
        .id = std::move(id), .numero = "VT-2025-00001", .journalId = "journal_vt", .journalCode = "VT",
        .date = date, .libelle = "Vente",
        .lignes = {LigneEcriture{.id = "l2", .compteId = "c571", .compteNumero = "571000", .compteLibelle = "Caisse",
                                 .libelle = "Caisse", .debit = 100.5, .credit = 0, .lettrage = "AA",
                                 .dateLettrage = DateTime::local(2025, 2, 3, 0, 0, 0, 0, 1)},
                   LigneEcriture{.id = "l1", .compteId = "c701", .compteNumero = "701000", .compteLibelle = "Ventes",
                                 .libelle = "Vente", .debit = 0, .credit = 100.5,
                                 .dateEcheance = DateTime::local(2025, 3, 1)}},
        .statut = StatutEcriture::validee, .venteId = "v1", .createdBy = "system", .createdByName = "Système",
        .createdAt = DateTime::local(2025, 2, 1), .validatedBy = "u1", .validatedAt = DateTime::local(2025, 2, 2),
        .updatedAt = DateTime::local(2025, 2, 2, 1)};
}

class EcritureIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&EcritureIsar::schema()}};
    store::Collection<EcritureIsar> col() { return st->collection<EcritureIsar>(); }
    // Writes straight to the table, past fromDomain and the schema. The column name is
    // concatenated because SQL cannot bind an identifier; the value and key are bound.
    void setColumn(std::int64_t key, const char* column, SqlValue v) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"EcritureIsar\" SET \"") + column + "\" = ? WHERE id = ?",
                      {std::move(v), key});
        });
    }
};

// Property ids are zero-based positions in name order, so adding or renaming a field shifts those
// after it. "libelle" sorts before "lignes", which puts the lines at 9, and the key `id` is not
// counted among the 19 columns.
TEST_F(EcritureIsarTest, PropertiesInNameOrder) {
    const auto& s = EcritureIsar::schema();
    ASSERT_EQ(s.columns().size(), 19u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("lignes"), 9);
    EXPECT_EQ(s.propertyId("statut"), 13);
    EXPECT_EQ(s.propertyId("venteId"), 18);
    const auto& l = LigneEcritureIsar::schema();
    ASSERT_EQ(l.properties().size(), 10u);
    EXPECT_EQ(l.properties()[0]->name(), "compteId");
    EXPECT_EQ(l.properties()[3]->name(), "credit");
    EXPECT_EQ(l.properties()[9]->name(), "ligneId");
    auto row = LigneEcritureIsar::fromDomain(LigneEcriture{.id = "l1"});
    EXPECT_EQ(std::get<std::string>(l.readProperty(row, 9)), "l1");
    // Ten properties have ids 0 to 9, so 10 is the first id out of range.
    EXPECT_THROW(l.readProperty(row, 10), store::StoreError);
}

TEST_F(EcritureIsarTest, RoundTripKeepsLinesInOrderWithTheirIds) {
    auto e = ecritureIsarTestEntry("ecr_1", DateTime::local(2025, 2, 1, 9));
    auto key = col().put(EcritureIsar::fromDomain(e));
    auto back = col().get(key)->toDomain();
    EXPECT_EQ(back, e);
    ASSERT_EQ(back.lignes.size(), 2u);
    EXPECT_EQ(back.lignes[0].id, "l2");

    // The status name must match exactly: empty text, a capital letter or a type prefix all fall
    // back to `brouillon`.
    for (const char* s : {"", "Validee", "StatutEcriture.validee"}) {
        setColumn(key, "statut", std::string(s));
        EXPECT_EQ(col().get(key)->toDomain().statut, StatutEcriture::brouillon) << s;
    }
    // Default SqlValue writes NULL: the embedded list then reads as empty and the optional date as
    // absent, with no error.
    setColumn(key, "lignes", SqlValue{});
    setColumn(key, "validatedAt", SqlValue{});
    auto bare = col().get(key)->toDomain();
    EXPECT_TRUE(bare.lignes.empty());
    EXPECT_FALSE(bare.validatedAt);

    // A new row each time: keeping the stored key is the database service's step.
    EXPECT_EQ(EcritureIsar::fromDomain(e).id, store::kAutoIncrement);
}

TEST_F(EcritureIsarTest, SortedByDateNewestFirst) {
    // Inserted as February, March, January, so neither insertion order nor its reverse gives the
    // expected b, a, c.
    col().put(EcritureIsar::fromDomain(ecritureIsarTestEntry("a", DateTime::local(2025, 2, 1))));
    col().put(EcritureIsar::fromDomain(ecritureIsarTestEntry("b", DateTime::local(2025, 3, 1))));
    col().put(EcritureIsar::fromDomain(ecritureIsarTestEntry("c", DateTime::local(2025, 1, 1))));
    auto rows = col().query().sortBy(EcritureIsar::sortByDateDesc()).findAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].businessId, "b");
    EXPECT_EQ(rows[2].businessId, "c");
    EXPECT_EQ(col().query().where(EcritureIsar::businessIdEqualTo("A")).count(), 0);
}

}  // namespace
}  // namespace tavrin
