#include "core/database/isar_models/personnel/personnel_isar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/clock.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using personnel::Personnel;
using personnel::Prime;

// gtest builds a new fixture object per test, so each test has its own store and clock. The clock
// is installed globally in SetUp and taken out in TearDown, so no later test sees this instance.
class PersonnelIsarTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 10));
    testing::TempStore st{{&PersonnelIsar::schema()}};
    store::Collection<PersonnelIsar> rows() { return st->collection<PersonnelIsar>(); }

    // Writes NULL straight into the table, past put and the typed fields. SQL cannot bind a column
    // name as a parameter, so the name is joined into the statement, while the key is bound.
    void setNull(std::int64_t key, const std::string& column) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute("UPDATE \"PersonnelIsar\" SET \"" + column + "\" = NULL WHERE id = ?", {key});
        });
    }
    // Same route as setNull, for text that fromDomain would not write, such as prose in a JSON
    // column.
    void setText(std::int64_t key, const std::string& column, const std::string& text) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute("UPDATE \"PersonnelIsar\" SET \"" + column + "\" = ? WHERE id = ?", {text, key});
        });
    }
};

// The sample mixes cases that a round trip can confuse: an empty list beside unset ones, a stored
// zero, a UTC date beside a local one. Several tests rely on id 12 and on the exact bonuses, so
// changing a value here means changing their expectations.
Personnel personnelIsarSample() {
    Personnel p{.id = 12, .sexe = "Femme", .nom = "Martin", .prenom = "Léa", .email = "lea@x.fr", .poste = "Vendeuse",
                .statut = "Actif"};
    // UTC with a non-zero last component, so the equality check after the round trip also covers
    // the finest part of the time.
    p.dateNaissance = DateTime::utc(1990, 6, 15, 0, 0, 0, 0, 42);
    p.dateEmbauche = DateTime::local(2015, 9, 1);
    p.codeBarre = "B-12";
    p.pays = "Belgique";
    p.situationFamiliale = "Marié(e)";
    p.nombreEnfants = 2;
    p.posteId = 3;
    p.departementId = 4;
    p.typeContrat = "Interim";
    p.offrePrestations = true;
    p.dureeHebdomadaire = 28.5;
    p.tempsPartiel = true;
    p.pourcentageTempsPartiel = 80.0;
    p.salaireBase = 1850.5;
    p.primes = personnel::PrimeList{{"Transport", 50.0, "mensuelle", std::nullopt}, {"Noël", 300.0, "annuelle", "x"}};
    p.diplomes = personnel::TexteList{"BTS", "Licence"};
    // Set but empty, which is a different state from unset and must still be an empty list after
    // the read.
    p.certifications = personnel::TexteList{};
    p.carteIdentitePath = "/docs/ci.pdf";
    p.documentsPaths = personnel::TexteList{"/docs/a.pdf"};
    // Zero is a real value here and must not be taken for a missing one on the way back.
    p.soldeConges = 0.0;
    p.soldeRTT = 2.5;
    p.joursTravailles = personnel::TexteList{"Lundi", "Mardi"};
    p.notes = "RAS";
    return p;
}

// Property ids are positions in this list, counted from 0. Adding or renaming a column can shift
// the ids of others, and then both the list and the fixed ids below have to change.
TEST_F(PersonnelIsarTest, SixtyNineColumnsInNameOrder) {
    std::vector<std::string> names;
    for (const auto& c : PersonnelIsar::schema().columns()) names.push_back(c.name);
    const std::vector<std::string> expected = {
        "adresse", "avatar", "banque", "bic", "businessId", "carteIdentitePath", "certificationsJson", "codeBarre",
        "codePostal", "contactUrgenceLien", "contactUrgenceNom", "contactUrgenceTelephone", "createdAt", "cvPath",
        "dateDebutContrat", "dateEmbauche", "dateFinContrat", "dateFinPeriodeEssai", "dateNaissance", "dateSortie",
        "dateValiditeCarteIdentite", "deletePending", "departementId", "diplomesJson", "documentsPathsJson",
        "dureeHebdomadaire", "email", "emailPersonnel", "horairesDebut", "horairesFin", "iban", "joursTravallesJson",
        "lieuNaissance", "motifInactivite", "mutuelle", "nationalite", "niveauEtudes", "nom", "nomNaissance",
        "nombreEnfants", "nombreEnfantsACharge", "notes", "numeroAdhesionMutuelle", "numeroCarteIdentite",
        "numeroSecuriteSociale", "offrePrestations", "pays", "poste", "posteId", "pourcentageTempsPartiel", "prenom",
        "prevoyance", "primesJson", "salaireBase", "sexe", "situationFamiliale", "soldeConges", "soldeRTT",
        "soldeRecuperations", "statut", "syncPending", "tauxHoraire", "telephone", "telephonePersonnel",
        "tempsPartiel", "titulaireCompte", "typeContrat", "updatedAt", "ville"};
    EXPECT_EQ(names, expected);
    const auto& s = PersonnelIsar::schema();
    EXPECT_EQ(s.propertyId("businessId"), 4);
    // Names sort by character code, capitals before small letters: nomNaissance (N is 78) comes
    // before nombreEnfants (b is 98), and soldeRTT before soldeRecuperations.
    EXPECT_EQ(s.propertyId("nomNaissance") + 1, s.propertyId("nombreEnfants"));
    EXPECT_EQ(s.propertyId("soldeRTT") + 1, s.propertyId("soldeRecuperations"));
    EXPECT_EQ(s.propertyId("ville"), 68);
    // Id 37 is nom, counting from adresse at 0. readProperty returns a variant, and std::get
    // throws if the column does not hold text.
    EXPECT_EQ(std::get<std::string>(s.readProperty(PersonnelIsar::fromDomain(personnelIsarSample()), 37)), "Martin");
    try {
        // With 69 columns the last valid id is 68, so 69 is the first one past the end. FAIL is
        // reached only when nothing was thrown.
        s.readProperty(PersonnelIsar{}, 69);
        FAIL() << "no property 69";
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 69");
    }
    // Both properties are needed: BusinessIdReplacesAndOrdersByValue counts on a second put with
    // the same value taking the place of the first row.
    EXPECT_TRUE(s.column("businessId").index.unique && s.column("businessId").index.replace);
    EXPECT_EQ(s.column("nom").index.type, store::Index::Type::value);
    EXPECT_FALSE(s.column("prenom").index.caseSensitive);
    EXPECT_EQ(s.column("codeBarre").index.type, store::Index::Type::hash);
    EXPECT_EQ(s.column("email").index.type, store::Index::Type::hash);
    EXPECT_EQ(s.column("statut").index.type, store::Index::Type::hash);
    for (const char* c : {"createdAt", "updatedAt", "syncPending"})
        EXPECT_EQ(s.column(c).index.type, store::Index::Type::value) << c;
    // The deletion mark is nearly always false: an index on it would take
    // the place of the one a "not deleted" read means to use.
    for (const char* c : {"adresse", "deletePending"}) EXPECT_FALSE(s.column(c).index.exists()) << c;
}

TEST_F(PersonnelIsarTest, RowCarriesListsAsJsonTextAndStampsTheClock) {
    PersonnelIsar row = PersonnelIsar::fromDomain(personnelIsarSample());
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_EQ(row.businessId, 12);
    // The text is compared whole, so the key order, the .0 kept on whole amounts and the explicit
    // null for an absent description all belong to the expected format.
    EXPECT_EQ(row.primesJson,
              R"([{"nom":"Transport","montant":50.0,"type":"mensuelle","description":null},)"
              R"({"nom":"Noël","montant":300.0,"type":"annuelle","description":"x"}])");
    EXPECT_EQ(row.diplomesJson, R"(["BTS","Licence"])");
    EXPECT_EQ(row.certificationsJson, "[]") << "an empty list is not null";
    EXPECT_EQ(row.joursTravallesJson, R"(["Lundi","Mardi"])");
    // An unset list gives no text at all, unlike the empty certifications above.
    EXPECT_FALSE(PersonnelIsar::fromDomain(Personnel{}).diplomesJson);
    EXPECT_FALSE(PersonnelIsar::fromDomain(Personnel{}).primesJson);
    // Equality with now() holds because the manual clock does not move between fromDomain and this
    // line.
    EXPECT_EQ(row.createdAt, DateTime::now());
    EXPECT_EQ(row.updatedAt, DateTime::now());
    EXPECT_FALSE(row.createdAt.isUtc());
    EXPECT_FALSE(row.syncPending);
    EXPECT_FALSE(row.deletePending);
}

TEST_F(PersonnelIsarTest, StoredAndReadBackEqualsTheRecordInLocalTime) {
    Personnel p = personnelIsarSample();
    PersonnelIsar row = PersonnelIsar::fromDomain(p);
    rows().put(row);
    auto back = rows().query().where(PersonnelIsar::businessIdEqualTo(12)).findFirst();
    ASSERT_TRUE(back);
    Personnel read = back->toDomain();
    Personnel expected = p;
    // Times come back from the store in local form, so the UTC dateNaissance has to be converted
    // before comparing; dateEmbauche was local already.
    expected.dateNaissance = p.dateNaissance->toLocal();
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.soldeConges, 0.0) << "not the constructor's 25";
    EXPECT_EQ(read.pourcentageTempsPartiel, 80.0);
    EXPECT_TRUE(read.certifications && read.certifications->empty());
    EXPECT_FALSE(read.emailPersonnel);
    EXPECT_FALSE(read.tauxHoraire);
    EXPECT_FALSE(read.nomNaissance);
    const std::string written = read.toJson()["dateNaissance"];
    EXPECT_EQ(written, p.dateNaissance->toLocal().toIso8601String());
    EXPECT_NE(written.back(), 'Z') << "a UTC date comes back local";

    // A record with few fields set: lists and optional numbers left unset must come back unset,
    // not as empty lists or zeros.
    Personnel nulls{.id = 13, .nom = "N", .prenom = "P", .email = "e", .poste = "p", .statut = "Inactif"};
    rows().put(PersonnelIsar::fromDomain(nulls));
    Personnel readNulls = rows().query().where(PersonnelIsar::businessIdEqualTo(13)).findFirst()->toDomain();
    EXPECT_EQ(readNulls, nulls);
    EXPECT_FALSE(readNulls.diplomes);
    EXPECT_FALSE(readNulls.primes);
    EXPECT_FALSE(readNulls.pourcentageTempsPartiel);
    EXPECT_FALSE(readNulls.posteId);
    // No row has this identifier, so findFirst gives an empty optional instead of throwing.
    EXPECT_FALSE(rows().query().where(PersonnelIsar::businessIdEqualTo(99)).findFirst());
}

// JSON has no notation for NaN or the infinities, so fromDomain throws and there is no row to
// store. One bad amount is enough: the sample's first bonus stays valid.
TEST_F(PersonnelIsarTest, NonFiniteBonusIsRefused) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        Personnel p = personnelIsarSample();
        p.primes->back().montant = bad;
        EXPECT_THROW(PersonnelIsar::fromDomain(p), std::domain_error);
    }
}

// NULL in a column whose field is not optional reads as a fixed default for its type: empty text,
// the smallest int64, 0 for a double, false, or the epoch in local time. Optional fields read as
// unset. The sample holds other values in these columns, so a dureeHebdomadaire of 0, for
// instance, cannot be left over from its 28.5.
TEST_F(PersonnelIsarTest, RowLackingPropertiesReadsTheStoreDefaults) {
    PersonnelIsar row = PersonnelIsar::fromDomain(personnelIsarSample());
    const std::int64_t key = rows().put(row);
    for (const char* c : {"nom", "businessId", "dureeHebdomadaire", "offrePrestations", "createdAt", "salaireBase",
                          "posteId", "diplomesJson", "nombreEnfants"})
        setNull(key, c);
    PersonnelIsar back = *rows().get(key);
    EXPECT_EQ(back.nom, "");
    EXPECT_EQ(back.businessId, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(back.dureeHebdomadaire, 0);
    EXPECT_FALSE(back.offrePrestations);
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_FALSE(back.salaireBase);
    EXPECT_FALSE(back.posteId);
    EXPECT_EQ(back.nombreEnfants, std::numeric_limits<std::int64_t>::min()) << "not 0";
    Personnel p = back.toDomain();
    EXPECT_EQ(p.id, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(p.diplomes);
}

TEST_F(PersonnelIsarTest, MalformedJsonTextFailsTheRead) {
    const std::int64_t key = rows().put(PersonnelIsar::fromDomain(personnelIsarSample()));
    // The texts break the reader in different ways: not JSON, wrong outer type, wrong element
    // type, missing key. The text null is valid JSON but no array, so it fails, whereas an SQL
    // NULL in diplomesJson simply reads as no list.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"primesJson", R"({"nom":"a","type":"b"})"},  // an object, not an array
        {"primesJson", "[1]"},
        {"primesJson", R"([{"nom":"a"}])"},            // a bonus without its type
        {"primesJson", "null"},
        {"joursTravallesJson", R"(["Lundi",3])"},
        {"diplomesJson", "pas du JSON"},
        {"documentsPathsJson", "{}"},
        {"certificationsJson", "\"BTS\""},
    };
    for (const auto& [column, text] : bad) {
        PersonnelIsar good = *rows().get(key);
        // Shows that the row was readable before the damage, so the throw below comes from this
        // column alone.
        EXPECT_NO_THROW(good.toDomain());
        setText(key, column, text);
        EXPECT_THROW(rows().get(key)->toDomain(), JsonReadError) << column << " = " << text;
        // The sample again has businessId 12, so it replaces the damaged row, and the next turn
        // expects to find it under the same key.
        rows().put(PersonnelIsar::fromDomain(personnelIsarSample()));
    }
}

TEST_F(PersonnelIsarTest, BusinessIdReplacesAndOrdersByValue) {
    Personnel a = personnelIsarSample();
    rows().put(PersonnelIsar::fromDomain(a));
    // Same id 12 with another nom, so the second put replaces the row and the count stays at 1.
    Personnel b = a;
    b.nom = "Dupont";
    rows().put(PersonnelIsar::fromDomain(b));
    ASSERT_EQ(rows().count(), 1);
    EXPECT_EQ(rows().findAll().front().nom, "Dupont");

    for (std::int64_t id : {10, 9, 100}) {
        Personnel p = a;
        p.id = id;
        rows().put(PersonnelIsar::fromDomain(p));
    }
    // Ids sort as numbers: 9, 10, 12, 100. Sorted as text they would run 10, 100, 12, 9, and the
    // descending query would return 9.
    auto sorted = rows().query().sortBy(store::Sort::asc("businessId")).findAll();
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0].businessId, 9);
    EXPECT_EQ(sorted[1].businessId, 10);
    EXPECT_EQ(sorted[2].businessId, 12);
    EXPECT_EQ(rows().query().sortBy(store::Sort::desc("businessId")).findFirst()->businessId, 100)
        << "the largest identifier, for the next one";
}

TEST_F(PersonnelIsarTest, PendingRowsAreFoundByEitherFlag) {
    // Row 1 has syncPending, row 2 deletePending, row 3 both and row 4 neither. The combined
    // filter therefore gives 1, 2 and 3, and syncPending false leaves 2 and 4.
    for (std::int64_t id : {1, 2, 3, 4}) {
        Personnel p = personnelIsarSample();
        p.id = id;
        // fromDomain leaves both flags false, so they are set on the row afterwards.
        PersonnelIsar row = PersonnelIsar::fromDomain(p);
        row.syncPending = id == 1 || id == 3;
        row.deletePending = id == 2 || id == 3;
        rows().put(row);
    }
    auto pending = rows()
                       .query()
                       .where(PersonnelIsar::syncPendingEqualTo(true) || PersonnelIsar::deletePendingEqualTo(true))
                       .sortBy(store::Sort::asc("businessId"))
                       .findAll();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[2].businessId, 3) << "both flags: listed once";
    EXPECT_EQ(rows().query().where(PersonnelIsar::syncPendingEqualTo(false)).count(), 2);
}

}  // namespace
}  // namespace tavrin
