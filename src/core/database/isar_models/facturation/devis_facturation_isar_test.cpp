/*
 * Checks that a quote survives the trip from record to row to database and back, and what a reader
 * gets from incomplete or unknown stored values. The tests share one sample quote and a fixture
 * that opens a store with the quote schema alone. Rows are written through put, then read back by
 * key or by business identifier. One test changes columns through SQL, to reach states that a
 * converted record does not produce.
 */
#include "core/database/isar_models/facturation/devis_facturation_isar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "store_fixture.h"

namespace tavrin {
namespace {

// The sample mixes filled and absent fields so that both are seen after a reload: no address,
// e-mail or notes, one line with a tax and one with an article and variant. Its dates are local
// because stored dates come back local, and a UTC date would break the comparison of the two JSON
// forms.
facturation::Devis devisFacturationIsarTest() {
    return facturation::Devis{
        .id = "d1",
        .numero = "DEV-2025-1",
        .type = facturation::TypeDevis::estimation,
        .clientId = "c1",
        .clientNom = "Client",
        .dateDevis = DateTime::local(2025, 3, 1, 9),
        .dateValidite = DateTime::local(2025, 3, 31),
        .dureeValidite = 30,
        .lignes = {facturation::LigneDevis{.id = "l1", .code = "", .description = "a", .quantite = 2,
                                           .prixUnitaireHT = 10.5, .taxeId = "tva_19_25", .tauxTva = 19.25},
                   facturation::LigneDevis{.id = "l2", .articleId = "a2", .varianteId = "v2", .description = "b",
                                           .quantite = 1, .prixUnitaireHT = 0.1, .compteComptable = "701"}},
        .remiseGlobale = 5,
        .remiseGlobaleType = "montant",
        .statut = facturation::StatutDevis::converti,
        .factureId = "f1",
        .dateConversion = DateTime::local(2025, 3, 5),
        .piecesJointes = {"a.pdf", "b.pdf"},
        .createdBy = "u",
        .createdByName = "U",
        .createdAt = DateTime::local(2025, 3, 1, 9),
        .updatedAt = DateTime::local(2025, 3, 5),
    };
}

// GoogleTest builds a new fixture object for each test; the row count below relies on starting
// with an empty store.
class DevisFacturationIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&DevisFacturationIsar::schema()}};
    store::Collection<DevisFacturationIsar> col() { return st->collection<DevisFacturationIsar>(); }
};

// Property numbers follow the sorted names, not the order in schema(): numero is listed second
// there, yet businessId and clientAdresseJson take 0 and 1. A new property therefore shifts the
// numbers of those sorted after it. With 29 properties the valid numbers are 0 to 28, so 29 is the
// first to throw.
TEST_F(DevisFacturationIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = DevisFacturationIsar::schema();
    EXPECT_EQ(s.name(), "DevisFacturationIsar");
    ASSERT_EQ(s.columns().size(), 29u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("clientAdresseJson"), 1);
    EXPECT_EQ(s.propertyId("dureeValidite"), 14);
    EXPECT_EQ(s.propertyId("lignes"), 16);
    EXPECT_EQ(s.propertyId("piecesJointes"), 21);
    EXPECT_EQ(s.propertyId("updatedAt"), 28);
    EXPECT_EQ(s.column("numero").index.type, store::Index::Type::hash);
    EXPECT_THROW(s.readProperty(DevisFacturationIsar{}, 29), store::StoreError);
    const auto& l = LigneDevisFacturationIsar::schema();
    ASSERT_EQ(l.properties().size(), 13u);
    EXPECT_EQ(l.properties()[0]->name(), "articleId");
    EXPECT_EQ(l.properties()[12]->name(), "varianteId");
    EXPECT_THROW(l.readProperty(LigneDevisFacturationIsar{}, 13), store::StoreError);
}

TEST_F(DevisFacturationIsarTest, RoundTripAndReplacement) {
    facturation::Devis d = devisFacturationIsarTest();
    const auto key = col().put(DevisFacturationIsar::fromDomain(d));
    facturation::Devis back = col().get(key)->toDomain();
    EXPECT_EQ(back.toJson(), d.toJson());
    // The optionals are joined with "or", so a single one that came back filled fails the check.
    EXPECT_FALSE(back.clientAdresse || back.clientEmail || back.clientTelephone || back.clientTva ||
                 back.raisonRefus || back.notes || back.notesInternes || back.mentionsLegales);
    EXPECT_EQ(back.lignes[0].code, "");
    // 0.1 has no exact binary form, so comparing the bits shows that the price was neither rounded
    // nor reformatted on its way through the line's stored form.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.lignes[1].prixUnitaireHT), std::bit_cast<std::uint64_t>(0.1));

    // An address with its four parts absent is stored as an object of nulls, not as none.
    d.clientAdresse = clients::Adresse{};
    d.lignes.clear();
    d.piecesJointes.clear();
    // The record still has the identifier "d1", so putting this new row replaces the first and the
    // count stays at 1. The emptied lists must replace the old ones as well.
    DevisFacturationIsar row = DevisFacturationIsar::fromDomain(d);
    EXPECT_EQ(row.clientAdresseJson, R"({"adresse":null,"ville":null,"codePostal":null,"pays":null})");
    col().put(row);
    EXPECT_EQ(col().count(), 1);
    back = col().query().where(DevisFacturationIsar::businessIdEqualTo("d1")).findFirst()->toDomain();
    ASSERT_TRUE(back.clientAdresse);
    EXPECT_FALSE(back.clientAdresse->adresse || back.clientAdresse->pays);
    EXPECT_TRUE(back.lignes.empty() && back.piecesJointes.empty());
    EXPECT_FALSE(col().query().where(DevisFacturationIsar::businessIdEqualTo("D1")).findFirst());
}

TEST_F(DevisFacturationIsarTest, StoredNamesFallBackAndMissingPropertiesReadNulls) {
    DevisFacturationIsar row = DevisFacturationIsar::fromDomain(devisFacturationIsarTest());
    struct Cas {
        const char* type;
        const char* statut;
        facturation::TypeDevis t;
        facturation::StatutDevis s;
    };
    // Names are matched with their case: "estimation" is recognised, while "Estimation" and empty
    // text both give devis. For the status, "Converti" and empty text both give brouillon.
    for (const Cas& c : {Cas{"estimation", "converti", facturation::TypeDevis::estimation, facturation::StatutDevis::converti},
                         Cas{"Estimation", "", facturation::TypeDevis::devis, facturation::StatutDevis::brouillon},
                         Cas{"", "Converti", facturation::TypeDevis::devis, facturation::StatutDevis::brouillon}}) {
        row.type = c.type;
        row.statut = c.statut;
        EXPECT_EQ(row.toDomain().type, c.t);
        EXPECT_EQ(row.toDomain().statut, c.s);
    }
    // The array is valid JSON but no object, and the next text is an object whose city is a
    // number. Both must throw, since neither can be read as an address.
    row.clientAdresseJson = "[]";
    EXPECT_THROW(row.toDomain(), JsonReadError);
    row.clientAdresseJson = R"({"ville":12})";
    EXPECT_THROW(row.toDomain(), JsonReadError);

    const auto key = col().put(DevisFacturationIsar::fromDomain(devisFacturationIsarTest()));
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"DevisFacturationIsar\" SET \"tauxChange\" = NULL, \"dureeValidite\" = NULL, "
                  "\"statut\" = NULL WHERE id = ?",
                  {key});
    });
    facturation::Devis d = col().get(key)->toDomain();
    // NULL reads differently by column type: the double gives 0, the integer gives
    // store::kNullInt, and the status text matches no name and so falls back to brouillon.
    EXPECT_EQ(d.tauxChange, 0);
    EXPECT_EQ(d.dureeValidite, store::kNullInt);
    EXPECT_EQ(d.statut, facturation::StatutDevis::brouillon);
}

}  // namespace
}  // namespace tavrin
