/*
 * Checks what the staff record's JSON reader accepts, fills in or refuses, the exact form its
 * writer gives, and the values computed from dates, names and codes. Two fixtures feed the tests:
 * a document with six keys, and a record with its fields filled in. Tests that depend on the
 * current time set the shared device clock through a scope object, so such a scope has to be alive
 * when the computed value is read.
 */
#include "features/personnel/models/personnel.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::personnel {
namespace {

// Puts the device clock at a given instant for the life of the scope.
class PersonnelClockScope {
public:
    explicit PersonnelClockScope(DateTime t) { Clock::setInstance(std::make_shared<ManualClock>(t)); }
    // Sets null, not the instance that was there before, so these scopes must not be nested: the
    // end of an inner one would also take away the outer one's clock.
    ~PersonnelClockScope() { Clock::setInstance(nullptr); }
};

// Holds the six keys the reader requires and nothing else. Each call builds a new document, so a
// test can add, null or erase a key without affecting another.
Json personnelMinimalDoc() {
    return Json{{"id", 7}, {"nom", "Martin"}, {"prenom", "Léa"}, {"email", "lea@x.fr"}, {"poste", "Vendeuse"},
                {"statut", "Actif"}};
}

// Values such as "Femme", "CDD" and 28.5 differ from the reader's fallbacks "Homme", "CDI" and 35,
// so losing one of them in a round trip breaks the equality instead of being filled back in
// unnoticed.
Personnel personnelEveryFieldSet() {
    Personnel p;
    p.id = 12;
    p.sexe = "Femme";
    p.nom = "Martin";
    p.nomNaissance = "Durand";
    p.prenom = "Léa";
    // UTC here and local time for other dates, so the round trip has to keep the kind of time as
    // well as the instant.
    p.dateNaissance = DateTime::utc(1990, 6, 15);
    p.lieuNaissance = "Lyon";
    p.nationalite = "Française";
    p.numeroSecuriteSociale = "290069912345678";
    p.numeroCarteIdentite = "X123";
    // The final 5 is in microseconds, to show that the written text does not stop at milliseconds.
    p.dateValiditeCarteIdentite = DateTime::local(2030, 1, 1, 0, 0, 0, 0, 5);
    p.codeBarre = "B-0012";
    p.email = "lea@x.fr";
    p.emailPersonnel = "lea@perso.fr";
    p.telephone = "0102030405";
    p.telephonePersonnel = "0607080910";
    p.adresse = "1 rue X";
    p.codePostal = "69001";
    p.ville = "Lyon";
    p.pays = "France";
    p.contactUrgenceNom = "Paul";
    p.contactUrgenceTelephone = "0611111111";
    p.contactUrgenceLien = "Conjoint";
    p.situationFamiliale = "Marié(e)";
    p.nombreEnfants = 2;
    p.nombreEnfantsACharge = 1;
    p.poste = "Vendeuse";
    p.posteId = 3;
    p.departementId = 4;
    p.dateEmbauche = DateTime::local(2015, 9, 1);
    p.dateFinPeriodeEssai = DateTime::local(2015, 12, 1);
    p.typeContrat = "CDD";
    p.dateDebutContrat = DateTime::local(2015, 9, 1);
    p.dateFinContrat = DateTime::utc(2026, 8, 31, 23, 59, 59, 999);
    p.offrePrestations = true;
    p.dureeHebdomadaire = 28.5;
    p.tempsPartiel = true;
    p.pourcentageTempsPartiel = 80.0;
    p.salaireBase = 1850.5;
    p.tauxHoraire = 14.2;
    // One bonus without a description and one with it, so both the null and the text pass through
    // the writer and the reader.
    p.primes = PrimeList{{"Transport", 50.0, "mensuelle", std::nullopt}, {"Noël", 300.0, "annuelle", "fin d'année"}};
    p.iban = "FR76...";
    p.bic = "AGRIFRPP";
    p.banque = "Banque";
    p.titulaireCompte = "Léa Martin";
    p.niveauEtudes = "Bac+2";
    p.diplomes = TexteList{"BTS"};
    // Empty but present, which must stay distinct from the null of a field that was never set.
    p.certifications = TexteList{};
    p.avatar = "avatars/12.png";
    p.carteIdentitePath = "/docs/ci.pdf";
    p.cvPath = "/docs/cv.pdf";
    p.documentsPaths = TexteList{"/docs/a.pdf", "/docs/b.pdf"};
    p.soldeConges = 12.5;
    p.soldeRTT = 2.0;
    p.soldeRecuperations = 1.5;
    p.statut = "Congé parental";
    p.motifInactivite = "Autre";
    p.dateSortie = DateTime::local(2027, 1, 31);
    p.horairesDebut = "08:00";
    p.horairesFin = "17:00";
    p.joursTravailles = TexteList{"Lundi", "Mardi", "Mercredi"};
    p.mutuelle = "Mutuelle X";
    p.numeroAdhesionMutuelle = "M-1";
    p.prevoyance = "Prévoyance Y";
    p.notes = "RAS";
    return p;
}

TEST(PersonnelTest, SixKeyDocumentReadsEveryFallback) {
    Personnel p = Personnel::fromJson(personnelMinimalDoc());
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.sexe, "Homme");
    EXPECT_EQ(p.telephone, "");
    EXPECT_EQ(p.pays, "France");
    EXPECT_EQ(p.typeContrat, "CDI");
    EXPECT_EQ(p.nombreEnfants, 0);
    EXPECT_EQ(p.nombreEnfantsACharge, 0);
    // These two check that the optional holds no value; an identifier read as 0 would fail here.
    EXPECT_FALSE(p.posteId);
    EXPECT_FALSE(p.departementId);
    EXPECT_FALSE(p.offrePrestations);
    EXPECT_FALSE(p.tempsPartiel);
    EXPECT_EQ(p.dureeHebdomadaire, 35.0);
    EXPECT_EQ(p.soldeConges, 25.0);
    EXPECT_EQ(p.soldeRTT, 0.0);
    EXPECT_EQ(p.soldeRecuperations, 0.0);
    // Everything else is null: the record equals a default one with the read values.
    Personnel expected{.id = 7, .nom = "Martin", .prenom = "Léa", .email = "lea@x.fr", .pays = "France",
                       .poste = "Vendeuse", .statut = "Actif"};
    EXPECT_EQ(p, expected);
    EXPECT_FALSE(Personnel{}.pays) << "the record itself has no country by default";
}

TEST(PersonnelTest, ReaderRefusesMissingKeysAndWrongKinds) {
    Json doc = personnelMinimalDoc();
    // Whole numbers are accepted where a decimal is stored, so 39 reads as 39.0. The reverse is
    // refused below: 2.0 is not taken for an integer field, even though it has no fraction.
    doc["dureeHebdomadaire"] = 39;
    doc["salaireBase"] = 2000;
    Personnel p = Personnel::fromJson(doc);
    EXPECT_EQ(p.dureeHebdomadaire, 39.0);
    EXPECT_EQ(p.salaireBase, 2000.0);

    // For a required key, null and absent must fail alike. The same copy goes through both: first
    // the value becomes null, then the key is erased.
    for (const char* key : {"id", "nom", "prenom", "email", "poste", "statut"}) {
        Json d = personnelMinimalDoc();
        d[key] = nullptr;
        EXPECT_THROW(Personnel::fromJson(d), JsonReadError) << key;
        d.erase(key);
        EXPECT_THROW(Personnel::fromJson(d), JsonReadError) << key;
    }
    // Each pair replaces or adds one key in an otherwise valid document, so that value alone can
    // cause the error. The lists show that a wrong item inside an array is refused as well as a
    // wrong type for the whole field.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"nombreEnfants", 2.0},         {"id", 7.0},           {"posteId", 3.0},
        {"telephone", 5},               {"ville", 5},          {"tempsPartiel", "oui"},
        {"dureeHebdomadaire", "35"},    {"dateNaissance", "le 3 mai"}, {"dateEmbauche", 20240101},
        {"diplomes", Json::array({1})}, {"diplomes", "BTS"},   {"primes", Json::array({1})},
        {"primes", Json::array({Json{{"nom", "x"}}})},  // a bonus without "type"
    };
    for (const auto& [key, value] : bad) {
        Json d = personnelMinimalDoc();
        d[key] = value;
        EXPECT_THROW(Personnel::fromJson(d), JsonReadError) << key << " = " << value.dump();
    }
    EXPECT_THROW(Personnel::fromJson(Json::array()), JsonReadError);
}

TEST(PersonnelTest, WriterGivesAll65KeysInFieldOrderAndReadsBack) {
    Json empty = Personnel{}.toJson();
    // Stops the test here on a wrong size, as the checks below would only repeat the failure at
    // length.
    ASSERT_EQ(empty.size(), 65u);
    EXPECT_EQ(Personnel::fieldCount, 65u);
    std::vector<std::string> keys;
    for (auto it = empty.begin(); it != empty.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expectedKeys = {
        "id", "sexe", "nom", "nomNaissance", "prenom", "dateNaissance", "lieuNaissance", "nationalite",
        "numeroSecuriteSociale", "numeroCarteIdentite", "dateValiditeCarteIdentite", "codeBarre", "email",
        "emailPersonnel", "telephone", "telephonePersonnel", "adresse", "codePostal", "ville", "pays",
        "contactUrgenceNom", "contactUrgenceTelephone", "contactUrgenceLien", "situationFamiliale",
        "nombreEnfants", "nombreEnfantsACharge", "poste", "posteId", "departementId", "dateEmbauche",
        "dateFinPeriodeEssai", "typeContrat", "dateDebutContrat", "dateFinContrat", "offrePrestations",
        "dureeHebdomadaire", "tempsPartiel", "pourcentageTempsPartiel", "salaireBase", "tauxHoraire", "primes",
        "iban", "bic", "banque", "titulaireCompte", "niveauEtudes", "diplomes", "certifications", "avatar",
        "carteIdentitePath", "cvPath", "documentsPaths", "soldeConges", "soldeRTT", "soldeRecuperations",
        "statut", "motifInactivite", "dateSortie", "horairesDebut", "horairesFin", "joursTravailles", "mutuelle",
        "numeroAdhesionMutuelle", "prevoyance", "notes"};
    // Compares sequences, so it also needs Json to keep insertion order: with keys sorted by name,
    // "adresse" would come before "id".
    EXPECT_EQ(keys, expectedKeys);
    std::vector<std::string> notNull;
    for (auto it = empty.begin(); it != empty.end(); ++it)
        if (!it.value().is_null()) notNull.push_back(it.key());
    // These 17 keys have a default value; the other 48 are still written, as null, so a document
    // has the same keys whatever is filled in.
    EXPECT_EQ(notNull, (std::vector<std::string>{"id", "sexe", "nom", "prenom", "email", "telephone", "nombreEnfants",
                                                 "nombreEnfantsACharge", "poste", "typeContrat", "offrePrestations",
                                                 "dureeHebdomadaire", "tempsPartiel", "soldeConges", "soldeRTT",
                                                 "soldeRecuperations", "statut"}));
    EXPECT_TRUE(empty["primes"].is_null());
    EXPECT_TRUE(empty["diplomes"].is_null());
    EXPECT_TRUE(empty["pays"].is_null());
    EXPECT_TRUE(empty["soldeConges"].is_number_float());

    Personnel full = personnelEveryFieldSet();
    Json j = full.toJson();
    // A UTC date ends in "Z" and a local one has no suffix, which is how the reader can tell them
    // apart. Microseconds appear in the next line because they are not zero there.
    EXPECT_EQ(j["dateNaissance"], "1990-06-15T00:00:00.000Z");
    EXPECT_EQ(j["dateValiditeCarteIdentite"], "2030-01-01T00:00:00.000005");
    EXPECT_EQ(j["soldeRTT"].dump(), "2.0");
    EXPECT_EQ(j["primes"][0].dump(), R"({"nom":"Transport","montant":50.0,"type":"mensuelle","description":null})");
    // An empty list is written as an empty array and not as null, otherwise reading it back would
    // give a record without certifications and the equality below would fail.
    EXPECT_EQ(j["certifications"], Json::array());
    Personnel back = Personnel::fromJson(j);
    EXPECT_EQ(back, full);
    // Tested apart from the equality, to pin the kind of time of one UTC and one local date
    // directly.
    EXPECT_TRUE(back.dateNaissance->isUtc());
    EXPECT_FALSE(back.dateEmbauche->isUtc());
    EXPECT_EQ(Personnel::fromJson(Json::parse(j.dump())), full) << "through text too";
}

TEST(PersonnelTest, PrimeReaderDefaultsAmountAndRequiresNameAndType) {
    Prime p = Prime::fromJson(Json{{"nom", "Panier"}, {"type", "ponctuelle"}});
    // No "montant" key was given, so the amount falls back to 0.0, whereas a missing name or type
    // throws below.
    EXPECT_EQ(p.montant, 0.0);
    EXPECT_FALSE(p.description);
    EXPECT_EQ(Prime::fromJson(Json{{"nom", "a"}, {"type", "b"}, {"montant", 12}}).montant, 12.0);
    EXPECT_THROW(Prime::fromJson(Json{{"type", "b"}}), JsonReadError);
    EXPECT_THROW(Prime::fromJson(Json{{"nom", "a"}}), JsonReadError);
}

TEST(PersonnelTest, CopyWithChangesOnlyTheIdentifier) {
    Personnel full = personnelEveryFieldSet();
    Personnel copy = full.copyWith(99);
    EXPECT_EQ(copy.id, 99);
    // Putting the first identifier back lets a single equality cover the remaining fields.
    copy.id = full.id;
    EXPECT_EQ(copy, full);
}

TEST(PersonnelTest, AgeAndSeniorityCountCalendarYears) {
    // born serves as both birth date and hiring date, so years is the expected result of the two
    // computations.
    struct Case {
        DateTime born;
        DateTime now;
        std::int64_t years;
    };
    // The result is the difference in years, less one when the month and day have not been
    // reached. Born on 29 February 2000, seen on 28 February 2023: 23 - 1 = 22; one day later, 23.
    // A hiring on 3 November 2024 seen on 14 June 2024 gives 0 - 1 = -1, so negative results are
    // not raised to zero.
    const std::vector<Case> cases = {
        {DateTime::local(2000, 2, 29), DateTime::local(2023, 2, 28, 23, 59), 22},
        {DateTime::local(2000, 2, 29), DateTime::local(2023, 3, 1, 0, 1), 23},
        {DateTime::local(2000, 2, 29), DateTime::local(2024, 2, 29, 9), 24},
        {DateTime::local(1990, 6, 15, 22), DateTime::local(2024, 6, 15, 1), 34},  // time of day plays no part
        {DateTime::local(1990, 6, 15), DateTime::local(2024, 6, 14, 23, 59), 33},
        {DateTime::local(2024, 11, 3), DateTime::local(2024, 6, 14), -1},  // hired later this year
        {DateTime::local(2025, 1, 3), DateTime::local(2024, 6, 14), -1},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so its clock is cleared before the next case sets
        // another.
        PersonnelClockScope clock(c.now);
        Personnel p{.dateNaissance = c.born, .dateEmbauche = c.born};
        EXPECT_EQ(p.age(), c.years) << c.born.toIso8601String() << " at " << c.now.toIso8601String();
        EXPECT_EQ(p.ancienneteAnnees(), c.years);
    }
    // Without the date there is no value at all, rather than 0 years.
    EXPECT_FALSE(Personnel{}.age());
    EXPECT_FALSE(Personnel{}.ancienneteAnnees());
}

TEST(PersonnelTest, TrialPeriodEndsAtTheInstantOfItsEnd) {
    // Midnight at the start of 10 March: the last second of the 9th is still in the trial period,
    // and 9:00 on the 10th is already outside it.
    Personnel p{.dateFinPeriodeEssai = DateTime::local(2024, 3, 10)};
    {
        // The braces end this scope, and clear its clock, before the second one is made.
        PersonnelClockScope clock(DateTime::local(2024, 3, 9, 23, 59, 59));
        EXPECT_TRUE(p.isEnPeriodeEssai());
    }
    {
        PersonnelClockScope clock(DateTime::local(2024, 3, 10, 9));
        EXPECT_FALSE(p.isEnPeriodeEssai());
    }
    EXPECT_FALSE(Personnel{}.isEnPeriodeEssai());
}

TEST(PersonnelTest, NamesLabelsAndOptions) {
    // First name, a space, then last name, with no trimming: an empty first name leaves the
    // leading space, and a trailing space in the last name is kept.
    EXPECT_EQ((Personnel{.nom = "Martin", .prenom = ""}).fullName(), " Martin");
    EXPECT_EQ((Personnel{.nom = "Martin ", .prenom = "Léa"}).fullName(), "Léa Martin ");

    EXPECT_EQ(Personnel::getTypeContratLabel("CDI"), "CDI - Contrat à Durée Indéterminée");
    EXPECT_EQ(Personnel::getTypeContratLabel("CDD"), "CDD - Contrat à Durée Déterminée");
    EXPECT_EQ(Personnel::getTypeContratLabel("Interim"), "Intérim");
    EXPECT_EQ(Personnel::getTypeContratLabel("Stage"), "Stage");
    // A code that is not in the table comes back unchanged. Matching is exact, so "cdi" is not
    // treated as "CDI".
    EXPECT_EQ(Personnel::getTypeContratLabel("Intérim"), "Intérim");
    EXPECT_EQ(Personnel::getTypeContratLabel("cdi"), "cdi");
    EXPECT_EQ(Personnel::getSituationFamilialeLabel(std::nullopt), "Non défini");
    EXPECT_EQ(Personnel::getSituationFamilialeLabel("Pacsé(e)"), "Pacsé(e)");
    EXPECT_EQ(Personnel::getSituationFamilialeLabel("Autre chose"), "Autre chose");

    EXPECT_EQ(Personnel::getSexesOptions(), (std::vector<std::string>{"Homme", "Femme", "Autre"}));
    EXPECT_EQ(Personnel::getTypeContratsOptions(),
              (std::vector<std::string>{"CDI", "CDD", "Stage", "Alternance", "Freelance", "Interim", "Prestataire"}));
    EXPECT_EQ(Personnel::getStatutsOptions().front(), "Actif");
    EXPECT_EQ(Personnel::getStatutsOptions().size(), 6u);
    EXPECT_EQ(Personnel::getSituationsFamilialesOptions().back(), "Veuf/Veuve");
    EXPECT_EQ(Personnel::getMotifsInactiviteOptions().size(), 8u);
    // Checks a position as well as the size, since a list can keep its eight entries and still
    // change order.
    EXPECT_EQ(Personnel::getMotifsInactiviteOptions()[4], "Rupture conventionnelle");
    EXPECT_EQ(Personnel::getNiveauxEtudesOptions(),
              (std::vector<std::string>{"Sans diplôme", "CAP/BEP", "Bac", "Bac+2", "Bac+3", "Bac+5", "Doctorat"}));
}

}  // namespace
}  // namespace tavrin::personnel
