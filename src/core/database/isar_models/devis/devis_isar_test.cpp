#include "core/database/isar_models/devis/devis_isar.h"

#include <gtest/gtest.h>

#include "core/database/store/store.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using devis::Devis;
using devis::LigneDevis;
using devis::StatutDevis;
using devis::TypeDevis;

// Smallest quote the tests need; what isn't set here keeps the model's defaults. Its dates are UTC
// on purpose, which lets the round trip show that reading gives local times.
Devis devisIsarQuote(const std::string& id, const std::string& numero = "DEV-1") {
    return Devis{.id = id, .numero = numero, .clientId = "c1", .clientNom = "Client",
                 .dateDevis = DateTime::utc(2024, 1, 10), .dateValidite = DateTime::utc(2024, 2, 9),
                 .createdBy = "u1", .createdByName = "Awa", .createdAt = DateTime::utc(2024, 1, 10, 8),
                 .updatedAt = DateTime::utc(2024, 1, 10, 9)};
}

class DevisIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&DevisIsar::schema()}};
    store::Collection<DevisIsar> devis() { return st->collection<DevisIsar>(); }
    std::optional<DevisIsar> find(const std::string& id) {
        return devis().query().where(DevisIsar::businessIdEqualTo(id)).findFirst();
    }
    // Writes a text column directly, bypassing the schema, so that a test can store names or JSON
    // that fromDomain wouldn't give. A nullopt value becomes SQL NULL. The column name is pasted
    // into the statement because SQL parameters can only stand for values; pass literal names
    // only.
    void setText(const char* column, std::optional<std::string> value, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"DevisIsar\" SET \"") + column + "\" = ? WHERE id = ?",
                      {value ? SqlValue(*value) : SqlValue(), key});
        });
    }
};

// Property ids follow the alphabetical order of the names, not the order in which schema() lists
// them: clientId is listed fourth and has id 3, but numero is listed second and has id 20. Adding
// a property shifts the ids of those sorted after it, so the list below must change with it.
TEST_F(DevisIsarTest, PropertiesInNameOrder) {
    const auto& s = DevisIsar::schema();
    const std::vector<std::string> expected = {
        "businessId", "clientAdresseJson", "clientEmail", "clientId", "clientNom", "clientTelephone", "clientTva",
        "createdAt", "createdBy", "createdByName", "dateConversion", "dateDevis", "dateValidite", "devise",
        "dureeValidite", "factureId", "lignes", "mentionsLegales", "notes", "notesInternes", "numero",
        "piecesJointes", "raisonRefus", "remiseGlobale", "remiseGlobaleType", "statut", "tauxChange", "type",
        "updatedAt"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.propertyId(expected[i]), static_cast<int>(i));
    EXPECT_EQ(s.columns().size(), expected.size());
    // The 29 properties have ids 0 to 28, which makes 29 the first one out of range.
    EXPECT_THROW(s.readProperty(DevisIsar{}, 29), store::StoreError);
    // The client file reads a client's quotes through it.
    EXPECT_EQ(s.column("clientId").index.type, store::Index::Type::hash);

    const std::vector<std::string> ligne = {"articleId", "code", "compteComptable", "description", "id",
                                            "prixUnitaireHT", "quantite", "remise", "remiseType", "tauxTva",
                                            "taxeId", "unite", "varianteId"};
    // Embedded lines follow the same ordering rule; their 13 properties end at id 12, hence the
    // failing read of 13 below.
    const auto& props = LigneDevisIsar::schema().properties();
    ASSERT_EQ(props.size(), ligne.size());
    for (std::size_t i = 0; i < ligne.size(); ++i) EXPECT_EQ(props[i]->name(), ligne[i]);
    EXPECT_THROW(LigneDevisIsar::schema().readProperty(LigneDevisIsar{}, 13), store::StoreError);
}

// Sets nearly every optional field to a value unlike its default, so a field dropped in either
// direction shows up in the final JSON comparison.
TEST_F(DevisIsarTest, RoundTripWithLinesAddressAndAttachments) {
    Devis d = devisIsarQuote("d1");
    d.type = TypeDevis::estimation;
    d.statut = StatutDevis::accepte;
    d.clientAdresse = clients::Adresse{.adresse = "1 rue X", .ville = "Douala", .codePostal = std::nullopt, .pays = "CM"};
    d.clientEmail = "c@x.cm";
    d.clientTva = "M01";
    d.dureeValidite = 15;
    d.remiseGlobale = 0.1;
    d.remiseGlobaleType = "montant";
    d.factureId = "f1";
    d.dateConversion = DateTime::utc(2024, 1, 20);
    d.tauxChange = 655.957;
    d.devise = "EUR";
    d.mentionsLegales = "ml";
    d.piecesJointes = {"a.pdf", "b.png"};
    // 0.1 + 0.2 is 0.30000000000000004 as a double and 1.1 has no exact binary form, so a store
    // that rounded its numbers would fail the equality below. The second line leaves its optional
    // fields unset to check that they come back unset.
    d.lignes = {LigneDevis{.id = "l1", .articleId = "a1", .code = "ART", .description = "Conseil", .quantite = 1.1,
                           .unite = "heure", .prixUnitaireHT = 0.1 + 0.2, .remise = 3, .remiseType = "montant",
                           .taxeId = "tva", .tauxTva = 19.25, .compteComptable = "706"},
                LigneDevis{.id = "l2", .code = "", .description = "Libre", .quantite = 2, .prixUnitaireHT = 10}};
    DevisIsar row = DevisIsar::fromDomain(d);
    // The exact text matters here: keys keep the address's own order, there are no spaces, and the
    // missing postal code is written as null instead of being left out.
    EXPECT_EQ(row.clientAdresseJson, R"({"adresse":"1 rue X","ville":"Douala","codePostal":null,"pays":"CM"})");
    EXPECT_EQ(row.type, "estimation");
    EXPECT_EQ(row.statut, "accepte");
    devis().put(row);

    const Devis back = find("d1")->toDomain();
    EXPECT_EQ(back.lignes, d.lignes);  // bit for bit, nulls and "" kept apart
    EXPECT_FALSE(back.lignes[1].articleId || back.lignes[1].varianteId || back.lignes[1].taxeId ||
                 back.lignes[1].compteComptable);
    EXPECT_EQ(back.lignes[1].code, "");
    EXPECT_EQ(back.piecesJointes, d.piecesJointes);
    ASSERT_TRUE(back.clientAdresse);
    EXPECT_EQ(back.clientAdresse->toJson(), d.clientAdresse->toJson());
    EXPECT_EQ(back.type, TypeDevis::estimation);
    EXPECT_EQ(back.statut, StatutDevis::accepte);
    // Dates come back as local times for the same instant, so the UTC flag is lost while the
    // moment isn't.
    EXPECT_FALSE(back.createdAt.isUtc());
    EXPECT_TRUE(back.createdAt.isAtSameMomentAs(d.createdAt));
    // The JSON comparison needs the same time form on both sides, so the expected quote gets its
    // five dates turned to local first. Everything else must match the original unchanged.
    Devis expected = d;
    expected.dateDevis = d.dateDevis.toLocal();
    expected.dateValidite = d.dateValidite.toLocal();
    expected.dateConversion = d.dateConversion->toLocal();
    expected.createdAt = d.createdAt.toLocal();
    expected.updatedAt = d.updatedAt.toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());

    // No address; an address of four nulls stays an address.
    Devis sans = devisIsarQuote("d2", "DEV-2");
    devis().put(DevisIsar::fromDomain(sans));
    EXPECT_FALSE(find("d2")->clientAdresseJson);
    EXPECT_FALSE(find("d2")->toDomain().clientAdresse);
    EXPECT_TRUE(find("d2")->toDomain().lignes.empty());
    sans.clientAdresse = clients::Adresse{.adresse = std::nullopt, .ville = std::nullopt, .codePostal = std::nullopt,
                                          .pays = std::nullopt};
    // The same businessId as the row just stored, so this put replaces it. That is why the count
    // below is 2 and not 3.
    devis().put(DevisIsar::fromDomain(sans));
    EXPECT_TRUE(find("d2")->toDomain().clientAdresse);
    EXPECT_EQ(devis().count(), 2);
}

TEST_F(DevisIsarTest, StoredNamesAbsentValuesAndBadAddress) {
    // The row is kept in a variable because the updates below address it by row.id, which is the
    // stored key only after put.
    DevisIsar row = DevisIsar::fromDomain(devisIsarQuote("d1"));
    devis().put(row);
    struct Case {
        std::optional<std::string> type, statut;
        TypeDevis t;
        StatutDevis s;
    };
    // Names are matched exactly: "refuse" is read as refuse, but "Refuse" falls back to brouillon,
    // as do an empty text and NULL. The type falls back to devis in the same way, and none of
    // these cases throws.
    for (const auto& c : std::vector<Case>{{"estimation", "refuse", TypeDevis::estimation, StatutDevis::refuse},
                                           {"Estimation", "Refuse", TypeDevis::devis, StatutDevis::brouillon},
                                           {"", "", TypeDevis::devis, StatutDevis::brouillon},
                                           {std::nullopt, std::nullopt, TypeDevis::devis, StatutDevis::brouillon}}) {
        setText("type", c.type, row.id);
        setText("statut", c.statut, row.id);
        const Devis d = devis().get(row.id)->toDomain();
        EXPECT_EQ(d.type, c.t) << c.type.value_or("(null)");
        EXPECT_EQ(d.statut, c.s) << c.statut.value_or("(null)");
    }
    // Empties columns whose struct fields have no optional form, to pin down what stands in for a
    // missing value.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"DevisIsar\" SET \"dureeValidite\" = NULL, \"remiseGlobale\" = NULL, \"tauxChange\" = NULL,"
                  " \"dateValidite\" = NULL, \"lignes\" = NULL, \"piecesJointes\" = NULL, \"devise\" = NULL WHERE id = ?",
                  {row.id});
    });
    const Devis nu = devis().get(row.id)->toDomain();
    // A NULL integer reads as the smallest 64-bit value, whereas a NULL double reads as 0. Code
    // that uses dureeValidite must not expect 0 for a missing duration.
    EXPECT_EQ(nu.dureeValidite, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(nu.remiseGlobale, 0);
    EXPECT_EQ(nu.tauxChange, 0);
    EXPECT_EQ(nu.dateValidite, DateTime());
    EXPECT_TRUE(nu.lignes.empty());
    EXPECT_TRUE(nu.piecesJointes.empty());
    EXPECT_EQ(nu.devise, "");

    // A line stored without some properties.
    setText("lignes", R"([{"id":"l","description":"x"}])", row.id);
    // Keys missing from a stored line give 0 for numbers, "" for plain texts and no value for
    // optional ones.
    const auto ligne = devis().get(row.id)->toDomain().lignes.at(0);
    EXPECT_EQ(ligne.quantite, 0);
    EXPECT_EQ(ligne.unite, "");
    EXPECT_FALSE(ligne.taxeId);

    // Three ways to be wrong: text that isn't JSON, JSON that isn't an object, and an object with
    // a number where a text belongs. Unlike an unknown type or status, a bad address makes the
    // whole conversion throw.
    for (const char* bad : {"pas du json", "[1,2]", R"({"ville":3})"}) {
        setText("clientAdresseJson", std::string(bad), row.id);
        EXPECT_THROW(devis().get(row.id)->toDomain(), JsonReadError) << bad;
    }
}

TEST_F(DevisIsarTest, IdentifierLookupDeleteAndNumero) {
    devis().put(DevisIsar::fromDomain(devisIsarQuote("d1", "DEV-1")));
    devis().put(DevisIsar::fromDomain(devisIsarQuote("d2", "DEV-1")));  // numbers may repeat
    devis().put(DevisIsar::fromDomain(devisIsarQuote("d1", "DEV-1")));  // the same quote again: replaced
    EXPECT_EQ(devis().count(), 2);
    // Identifiers are compared with their case, so "D1" doesn't find "d1".
    EXPECT_FALSE(find("D1"));
    // The false argument turns case off, and "dev-1" matches both rows numbered "DEV-1".
    EXPECT_EQ(devis().query().where(store::Filter::equalTo("numero", "dev-1", false)).count(), 2);

    const auto col = devis();
    EXPECT_FALSE(DevisIsar::deleteByBusinessId(col, "inconnu"));
    EXPECT_EQ(devis().count(), 2);
    // Deletion works within an open write transaction, as here, and also when called on its own,
    // as in the calls around it. The repeat below returns false because the row is already gone.
    EXPECT_TRUE(st->writeTxn([&] { return DevisIsar::deleteByBusinessId(col, "d1"); }));
    EXPECT_FALSE(DevisIsar::deleteByBusinessId(col, "d1"));
    EXPECT_EQ(devis().count(), 1);
    EXPECT_TRUE(find("d2"));
}

}  // namespace
}  // namespace tavrin
