#include "core/database/isar_models/facturation/facture_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace tavrin {
namespace {

// Unusual values are chosen on purpose: a negative quantity, empty texts beside absent ones, an
// address with two parts missing and a non-ASCII description. Enumerations are set to values other
// than the reading fallbacks, so a name that was lost would show up as a difference.
facturation::Facture factureIsarTestFacture() {
    // Local dates: a stored date comes back as a local value of the same instant.
    return facturation::Facture{
        .id = "fac-1",
        .numero = "FAC-2025-00001",
        .categorie = facturation::CategorieFacture::fournisseur,
        .type = facturation::TypeFacture::acompte,
        .origine = facturation::OrigineFacture::achat,
        .origineId = "ach-1",
        .clientId = "c1",
        .clientNom = "Fournisseur SA",
        .clientAdresse = clients::Adresse{.adresse = "Rue 1", .ville = "Douala", .codePostal = {}, .pays = {}},
        .clientEmail = "",
        .dateFacture = DateTime::local(2025, 1, 10, 9, 30),
        .dateEcheance = DateTime::local(2025, 2, 10),
        .conditionPaiementId = "cp_30j",
        .lignes = {facturation::LigneFacture{.id = "l1", .articleId = "a1", .code = "", .description = "Vis",
                                .quantite = -2, .prixUnitaireHT = 1000.1, .remise = 5, .remiseType = "montant",
                                .taxeId = "tva_19_25", .tauxTva = 19.25, .compteComptable = "701"},
                   facturation::LigneFacture{.id = "l2", .description = "Écrou", .quantite = 3, .prixUnitaireHT = 10}},
        .remiseGlobale = 3,
        .montantRegle = 120.5,
        .reglementIds = {"r1", "r2"},
        .soldeAutoriseEnTresorerie = true,
        .dateAutorisationSolde = DateTime::local(2025, 1, 12, 8, 0, 0, 0, 7),
        .statut = facturation::StatutFacture::partiellementPayee,
        .devise = "EUR",
        .tauxChange = 655.957,
        .notes = "",
        .piecesJointes = {"a.pdf"},
        .createdBy = "u1",
        .createdByName = "Alice",
        .createdAt = DateTime::local(2025, 1, 10, 9, 31),
        .validatedBy = "u2",
        .validatedAt = DateTime::local(2025, 1, 11),
        .updatedAt = DateTime::local(2025, 1, 12),
    };
}

// The store is opened with the invoice schema alone; lines are embedded and need no collection.
// The two helpers write below the collection, which makes it possible to create column values that
// fromDomain never writes.
class FactureIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&FactureIsar::schema()}};
    store::Collection<FactureIsar> col() { return st->collection<FactureIsar>(); }
    // SQL parameters can stand for values but not for column names, so the name is joined into the
    // statement while the key is bound. The column must exist under exactly this name.
    void setNull(std::int64_t key, const char* column) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"FactureIsar\" SET \"") + column + "\" = NULL WHERE id = ?", {key});
        });
    }
    // Replaces the raw column text. For lignes that is the JSON array of all the lines, not a
    // single one.
    void setText(std::int64_t key, const char* column, const std::string& text) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"FactureIsar\" SET \"") + column + "\" = ? WHERE id = ?", {text, key});
        });
    }
};

TEST_F(FactureIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = FactureIsar::schema();
    EXPECT_EQ(s.columns().size(), 42u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("clientAdresseJson"), 2);
    EXPECT_EQ(s.propertyId("dateAutorisationSolde"), 14);
    EXPECT_EQ(s.propertyId("lignes"), 20);
    EXPECT_EQ(s.propertyId("soldeAutoriseEnTresorerie"), 34);
    EXPECT_EQ(s.propertyId("validatedByName"), 41);
    EXPECT_EQ(s.propertyId("id"), -1);
    FactureIsar row = FactureIsar::fromDomain(factureIsarTestFacture());
    // Number 25 is numero in the sorted list. The property value is a variant, and std::get throws
    // if it holds something other than a string.
    EXPECT_EQ(std::get<std::string>(s.readProperty(row, 25)), "FAC-2025-00001");
    // The exception is caught by hand because its message is checked too; FAIL is reached only if
    // nothing was thrown. With 42 properties, 42 is the first number out of range.
    try {
        s.readProperty(row, 42);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 42");
    }

    const auto& l = LigneFactureIsar::schema();
    // A sale's invoice line keeps what the client paid for it.
    EXPECT_EQ(l.properties().size(), 14u);
    // The position of each name is its expected number. Sorting is by character code, so remise
    // comes before remiseType and prixUnitaireHT before quantite.
    const char* ordre[] = {"articleId", "code", "compteComptable", "description", "id", "montantTTCVente",
                           "prixUnitaireHT", "quantite", "remise", "remiseType", "tauxTva", "taxeId", "unite",
                           "varianteId"};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(l.properties()[static_cast<std::size_t>(i)]->name(), ordre[i]);
    EXPECT_THROW(l.readProperty(row.lignes[0], 14), store::StoreError);
}

TEST_F(FactureIsarTest, StoredInvoiceReadsBackEqual) {
    // Comparing the JSON forms covers many fields at once; the checks after it name the cases that
    // are easily lost, such as empty text turning into absence or the sign of a quantity.
    facturation::Facture f = factureIsarTestFacture();
    FactureIsar row = FactureIsar::fromDomain(f);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_EQ(row.statut, "partiellementPayee");
    EXPECT_EQ(row.clientAdresseJson, R"({"adresse":"Rue 1","ville":"Douala","codePostal":null,"pays":null})");
    const auto key = col().put(row);
    auto back = col().get(key);
    ASSERT_TRUE(back);
    facturation::Facture g = back->toDomain();
    EXPECT_EQ(g.toJson(), f.toJson());
    EXPECT_EQ(g.clientEmail, "");  // empty text stays text
    EXPECT_EQ(g.notes, "");
    EXPECT_FALSE(g.clientAdresse->codePostal);
    EXPECT_TRUE(g.soldeAutoriseEnTresorerie);
    EXPECT_EQ(g.lignes[0].quantite, -2);
    EXPECT_EQ(g.lignes[0].code, "");
    EXPECT_FALSE(g.lignes[1].taxeId);

    // A UTC date comes back as the same instant, in local time.
    f.dateFacture = DateTime::utc(2025, 3, 1, 10);
    // Same identifier, new row: only dateFacture differs from the first put.
    col().put(FactureIsar::fromDomain(f));
    facturation::Facture h = col().query().where(FactureIsar::businessIdEqualTo("fac-1")).findFirst()->toDomain();
    EXPECT_FALSE(h.dateFacture.isUtc());
    EXPECT_TRUE(h.dateFacture.isAtSameMomentAs(f.dateFacture));
    EXPECT_EQ(col().count(), 1);  // the second put replaced the first row
}

TEST_F(FactureIsarTest, ASaleInvoiceLineKeepsWhatTheClientPaidAndAnOlderLineReadsWithout) {
    // 7 155 paid at 19,25 %: 1 155 of VAT, 6 000 without tax, as the sale counted them.
    facturation::Facture f{.id = "f3", .numero = "VT1", .clientId = "c", .clientNom = "C"};
    // The figures agree with each other: 2 × 3000 gives 6000 before tax, 19.25 % of 6000 is 1155,
    // and their sum is the 7155 paid.
    f.lignes = {facturation::LigneFacture{.id = "l1", .description = "Lait", .quantite = 2, .prixUnitaireHT = 3000,
                                          .tauxTva = 19.25, .montantTTCVente = 7155}};
    const auto key = col().put(FactureIsar::fromDomain(f));
    facturation::Facture g = col().get(key)->toDomain();
    ASSERT_EQ(g.lignes.size(), 1u);
    // The paid amount must come back as a present value, since an absent one means that the line
    // is priced before tax.
    EXPECT_EQ(g.lignes[0].montantTTCVente, std::optional(7155.0));
    EXPECT_DOUBLE_EQ(g.lignes[0].montantTVA(), 1155);
    EXPECT_DOUBLE_EQ(g.totalHT(), 6000);
    EXPECT_DOUBLE_EQ(g.totalTTC(), 7155);

    // A line the previous release stored has no such property: it reads as
    // priced before VAT, its figures as they were.
    setText(key, "lignes",
            R"([{"id":"l1","articleId":null,"varianteId":null,"code":"","description":"Lait","quantite":2,)"
            R"("unite":"unité","prixUnitaireHT":3000,"remise":0,"remiseType":"pourcentage","taxeId":null,)"
            R"("tauxTva":19.25,"compteComptable":null}])");
    // The replaced text has 13 of the 14 line properties and lacks montantTTCVente. The totals are
    // then worked out from price and quantity: 2 × 3000 = 6000, and 19.25 % of it is 1155.
    g = col().get(key)->toDomain();
    ASSERT_EQ(g.lignes.size(), 1u);
    EXPECT_FALSE(g.lignes[0].montantTTCVente);
    EXPECT_DOUBLE_EQ(g.totalHT(), 6000);
    EXPECT_DOUBLE_EQ(g.totalTVA(), 1155);
}

TEST_F(FactureIsarTest, AbsentFieldsStayAbsentAndBadNamesFallBack) {
    // The origin is set to achat so that the category check further down means something: if the
    // origin were consulted, the unknown category could come back as something other than client.
    facturation::Facture f{.id = "f2", .numero = "N", .origine = facturation::OrigineFacture::achat, .clientId = "c",
              .clientNom = "C"};
    const auto key = col().put(FactureIsar::fromDomain(f));
    FactureIsar row = *col().get(key);
    EXPECT_FALSE(row.clientAdresseJson);
    facturation::Facture g = row.toDomain();
    EXPECT_FALSE(g.clientAdresse || g.notes || g.validatedBy || g.validatedByName || g.validatedAt);
    EXPECT_TRUE(g.lignes.empty());

    // Stored names are matched exactly; the category ignores the origin here.
    setText(key, "categorie", "autre");
    setText(key, "statut", "Payee");
    g = col().get(key)->toDomain();
    EXPECT_EQ(g.categorie, facturation::CategorieFacture::client);
    EXPECT_EQ(g.statut, facturation::StatutFacture::brouillon);

    for (const char* c : {"lignes", "montantRegle", "createdAt", "soldeAutoriseEnTresorerie", "numero", "type"})
        setNull(key, c);
    // The row is read again because the copy taken earlier does not follow the SQL changes. Each
    // NULL gives the empty value of its type: no lines, 0, the default date, false and empty text.
    row = *col().get(key);
    EXPECT_TRUE(row.lignes.empty());
    EXPECT_EQ(row.montantRegle, 0);
    EXPECT_EQ(row.createdAt, DateTime());
    EXPECT_FALSE(row.soldeAutoriseEnTresorerie);
    EXPECT_EQ(row.numero, "");
    // A NULL type reads as text that matches no name, so the conversion settles on facture.
    EXPECT_EQ(row.toDomain().type, facturation::TypeFacture::facture);

    // A stored line lacking its rate reads NaN, and so do its amounts.
    setText(key, "lignes", R"([{"id":"l","description":"d","quantite":1,"prixUnitaireHT":10}])");
    // auto makes a copy of the line, which is needed because the invoice it comes from is a
    // temporary that ends with this statement.
    auto l = col().get(key)->toDomain().lignes.at(0);
    EXPECT_EQ(l.tauxTva, 0);
    EXPECT_EQ(l.montantTVA(), 0);
    EXPECT_EQ(l.code, "");
    EXPECT_FALSE(l.articleId);
}

TEST_F(FactureIsarTest, AddressTextThatIsNoObjectFailsTheConversion) {
    FactureIsar row = FactureIsar::fromDomain(factureIsarTestFacture());
    // The four texts fail at different depths: an array, a bare string, an object whose city is a
    // number, and text that is not JSON. All must surface as the same exception type, so a caller
    // needs a single handler.
    for (const char* bad : {"[1]", "\"Douala\"", "{\"ville\":3}", "pas du json"}) {
        row.clientAdresseJson = bad;
        // The text is added to the failure message, to show which of the four did not throw.
        EXPECT_THROW(row.toDomain(), JsonReadError) << bad;
    }
}

// The first search shows that the row is there, so the empty result of the second can only come
// from the letter case.
TEST_F(FactureIsarTest, BusinessIdFilterIsCaseSensitive) {
    col().put(FactureIsar::fromDomain(factureIsarTestFacture()));
    EXPECT_TRUE(col().query().where(FactureIsar::businessIdEqualTo("fac-1")).findFirst());
    EXPECT_FALSE(col().query().where(FactureIsar::businessIdEqualTo("FAC-1")).findFirst());
}

}  // namespace
}  // namespace tavrin
