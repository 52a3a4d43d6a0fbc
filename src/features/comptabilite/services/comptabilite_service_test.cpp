/*
 * Exercises the accounting service from an empty store through to reversals: seeding, lookup of
 * accounts by role, balance checks, numbering, date ranges and automatic entries. Calls go through
 * compta, while service reaches the store beneath it, both to prepare data and to check what was
 * kept. That split matters because compta holds cached answers which direct store writes do not
 * touch. Numbers, years and ids depend on the fixture's clock, which moves only when a test sets
 * it.
 */
#include "features/comptabilite/services/comptabilite_service.h"

#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "features/facturation/models/facture.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;

// Gathers numbers into a set so membership can be tested whatever the order. Duplicates collapse
// here, so the size of the chart has to be checked on the vector instead.
std::set<std::string> numerosDe(const std::vector<Compte>& comptes) {
    std::set<std::string> out;
    for (const auto& c : comptes) out.insert(c.numero);
    return out;
}

// Builds an entry with at most one line per side. A zero amount produces no line, so
// ecriture("vide", 0, 0) has none at all. The number is made from the id, without drawing on the
// journal's counter.
Ecriture ecriture(const std::string& id, double debit, double credit, DateTime date = DateTime::local(2026, 3, 1)) {
    std::vector<LigneEcriture> lignes;
    if (debit != 0) lignes.push_back({.id = "l1", .compteNumero = "512000", .debit = debit});
    if (credit != 0) lignes.push_back({.id = "l2", .compteNumero = "411000", .credit = credit});
    return Ecriture{.id = id, .numero = "OD-2026-" + id, .journalCode = "OD", .date = date, .libelle = id,
                    .lignes = lignes};
}

// --- set-up -------------------------------------------------------------------------------

TEST_F(ComptaTest, AnEmptyStoreReceivesTheChartTheJournalsAndTheYearInOneWrite) {
    // Taken before seeding so that only the events caused by the seed are counted, 21 + 6 + 1 =
    // 28.
    const auto before = events().size();
    seed();
    const auto comptes = compta->getComptes();
    EXPECT_EQ(comptes.size(), 21u);
    // The accounts the automatic entries post to are in the chart.
    for (const char* n : {"411000", "530000", "512000", "707000", "445710", "658000", "758000", "370000", "607000"})
        EXPECT_TRUE(numerosDe(comptes).contains(n)) << n;
    const auto c411 = compta->getCompteById("compte_411000");
    ASSERT_TRUE(c411);
    EXPECT_TRUE(c411->lettrable);
    EXPECT_EQ(c411->libelle, "Clients");

    const auto journaux = compta->getJournaux();
    ASSERT_EQ(journaux.size(), 6u);
    EXPECT_EQ(journaux[0].id, "journal_vt");
    EXPECT_EQ(journaux[4].libelle, "Opérations Diverses");

    const auto exercices = compta->getExercices();
    ASSERT_EQ(exercices.size(), 1u);
    EXPECT_EQ(exercices[0].id, "exerc_2026");
    EXPECT_EQ(exercices[0].libelle, "Exercice 2026");
    EXPECT_EQ(exercices[0].dateDebut, DateTime::local(2026, 1, 1));
    // The year ends on 31 December at 00:00, the start of that day and not its last instant.
    EXPECT_EQ(exercices[0].dateFin, DateTime::local(2026, 12, 31));
    // One change event per record.
    EXPECT_EQ(events().size() - before, 21u + 6u + 1u);
}

TEST_F(ComptaTest, InitializeAddsOnlyWhatIsMissing) {
    // Describes the store before initialize() and the counts expected after it. An empty annee
    // means no year is stored beforehand; statutApres is read only when a year is expected.
    struct Case {
        const char* name;
        bool comptes;
        bool journaux;
        std::optional<StatutExercice> annee;
        std::size_t comptesApres, journauxApres;
        StatutExercice statutApres;
    };
    // A collection holding even one record is left as it is, so 1 account stays 1 instead of
    // growing to 21, while an empty journal list is filled with 6.
    const Case cases[] = {
        {"accounts only", true, false, std::nullopt, 1, 6, StatutExercice::ouvert},
        {"full store: nothing, no year either", true, true, std::nullopt, 1, 1, StatutExercice::ouvert},
        {"a closed year stays closed", true, false, StatutExercice::cloture, 1, 6, StatutExercice::cloture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so each starts by deleting what the previous one left;
        // otherwise row two would find six journals where it expects one.
        for (const auto& x : service->getComptes()) service->deleteCompte(x.id);
        for (const auto& x : service->getJournaux()) service->deleteJournal(x.id);
        for (const auto& x : service->getExercices()) service->deleteExercice(x.id);
        if (c.comptes) avecCompte("101000");
        if (c.journaux) service->addJournal(Journal{.id = "journal_vt", .code = "VT"});
        // Uses the same id that seeding gives the 2026 year, so a year overwritten or added twice
        // would show up in the status or the count.
        if (c.annee)
            service->addExercice(ExerciceComptable{.id = "exerc_2026", .dateDebut = DateTime::local(2026),
                                                   .statut = *c.annee});
        compta->initialize();
        EXPECT_EQ(compta->getComptes().size(), c.comptesApres);
        EXPECT_EQ(compta->getJournaux().size(), c.journauxApres);
        const auto exercices = compta->getExercices();
        // A year is expected unless accounts and journals were both present and no year was
        // stored. Row two is the one that reaches the else branch.
        if (!c.comptes || !c.journaux || c.annee) {
            ASSERT_EQ(exercices.size(), 1u);
            EXPECT_EQ(exercices[0].statut, c.statutApres);
        } else {
            EXPECT_TRUE(exercices.empty());
        }
    }
}

// --- roles --------------------------------------------------------------------------------

TEST_F(ComptaTest, RolesTakeTheFirstPrefixAndKeepTheirAnswerUntilTheCacheIsEmptied) {
    seed();
    // Added before the test's first cash lookup, since the answer found then is kept. The seeded
    // 530000 also qualifies, so the result shows that prefix order decides.
    avecCompte("571000", "Caisse centrale");
    ASSERT_TRUE(compta->getCompteCaisse());
    EXPECT_EQ(compta->getCompteCaisse()->numero, "571000") << "571 comes before 530";

    // A heading starting with 4431 is skipped for the detail 44571x.
    avecCompte("443100", "TVA facturée", TypeCompte::titrage);
    ASSERT_TRUE(compta->getCompteTVACollectee());
    EXPECT_EQ(compta->getCompteTVACollectee()->numero, "445710");

    // "none" is an answer that holds until the cache is emptied.
    EXPECT_FALSE(compta->getCompteVentesMarchandises() && compta->getCompteVentesMarchandises()->numero == "701000");
    sansCompte("707000");
    // This lookup finds nothing, and that empty result is what gets cached and returned again
    // after 701000 is stored.
    EXPECT_FALSE(compta->getCompteVentesMarchandises());
    service->addCompte(Compte{.id = "compte_701000", .numero = "701000", .libelle = "Ventes"});
    EXPECT_FALSE(compta->getCompteVentesMarchandises()) << "a write behind the service leaves the cache";
    // The account changed here has nothing to do with sales. The edit serves to empty the cache by
    // going through compta, after which the lookup reaches 701000.
    auto any = *compta->getCompteById("compte_101000");
    auto renomme = any;
    renomme.libelle = "Capital social";
    compta->modifierCompte(any, renomme);
    ASSERT_TRUE(compta->getCompteVentesMarchandises());
    EXPECT_EQ(compta->getCompteVentesMarchandises()->numero, "701000");

    EXPECT_FALSE(compta->getCompteByNumero("411")) << "the whole number is compared";
    EXPECT_TRUE(compta->getCompteByNumero("411000"));
}

TEST_F(ComptaTest, TheOpenYearThatStartsLatestIsTheCurrentOne) {
    EXPECT_FALSE(compta->getExerciceEnCours());
    compta->addExercice({.id = "exerc_2024", .dateDebut = DateTime::local(2024), .statut = StatutExercice::cloture});
    EXPECT_FALSE(compta->getExerciceEnCours());
    // No status is given for 2025 and 2026, so they rely on the field's default, which counts as
    // open.
    compta->addExercice({.id = "exerc_2025", .dateDebut = DateTime::local(2025)});
    compta->addExercice({.id = "exerc_2026", .dateDebut = DateTime::local(2026)});
    EXPECT_EQ(compta->getExerciceEnCours()->id, "exerc_2026");
}

// --- posting and numbering ------------------------------------------------------------------

TEST_F(ComptaTest, AnEntryIsPostedOnlyWhenItBalancesWithinACent) {
    // The gap is 0.005, under a cent, so the entry is accepted. The next one has no lines, and its
    // totals of 0 and 0 balance.
    compta->addEcriture(ecriture("a", 100.00, 99.995));
    compta->addEcriture(ecriture("vide", 0, 0));
    // Caught by hand because the message is compared too, including how amounts print: 100.00
    // appears as 100.0. In binary, 100.00 - 99.99 comes out slightly above 0.01.
    try {
        compta->addEcriture(ecriture("b", 100.00, 99.99));
        FAIL() << "an entry off by a cent is refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "L'écriture doit être équilibrée (débit = crédit). Débit: 100.0, Crédit: 99.99");
    }
    std::set<std::string> ids;
    for (const auto& e : ecritures()) ids.insert(e.id);
    EXPECT_EQ(ids, (std::set<std::string>{"a", "vide"}));
}

TEST_F(ComptaTest, NumbersFollowTheJournalAndTheLocalYearOfPosting) {
    EXPECT_EQ(compta->generateNumeroEcriture("BQ"), "BQ-2026-00001");
    // The counter is keyed by journal and year and holds the last number issued, so it reads 1
    // after one draw.
    EXPECT_EQ(service->getSequenceCompta("BQ_2026"), 1);
    EXPECT_EQ(compta->generateNumeroEcriture("VT"), "VT-2026-00001");
    // 31 December late and 1 January just after midnight, local time (still
    // 2026 in UTC): two series.
    clock->set(DateTime::local(2026, 12, 31, 23, 59));
    EXPECT_EQ(compta->generateNumeroEcriture("BQ"), "BQ-2026-00002");
    // Where local time is an hour ahead of UTC, this instant is 23:30 on 31 December in UTC.
    // Taking the year from UTC would continue the old series with BQ-2026-00003.
    clock->set(DateTime::local(2027, 1, 1, 0, 30));
    EXPECT_EQ(compta->generateNumeroEcriture("BQ"), "BQ-2027-00001");
}

// If both threads read the same counter value they would issue the same number, and the merged set
// would hold fewer than 50. Each thread fills its own vector, so the generator is the only thing
// they share.
TEST_F(ComptaTest, TwoThreadsNumberingOneJournalNeverShareANumber) {
    std::vector<std::string> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 25; ++i) a.push_back(compta->generateNumeroEcriture("VT"));
    });
    std::thread t2([&] {
        for (int i = 0; i < 25; ++i) b.push_back(compta->generateNumeroEcriture("VT"));
    });
    // Both joins must come before the vectors are read, as the threads write to them without a
    // lock.
    t1.join();
    t2.join();
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 50u);
    EXPECT_TRUE(all.contains("VT-2026-00050"));
}

TEST_F(ComptaTest, DateRangesIncludeBothEnds) {
    compta->addEcriture(ecriture("midi", 1, 1, DateTime::local(2026, 3, 15, 12, 0)));
    compta->addEcriture(ecriture("dix", 1, 1, DateTime::local(2026, 3, 15, 10, 0)));
    const auto ids = [&](DateTime a, DateTime b) {
        std::set<std::string> out;
        for (const auto& e : compta->getEcrituresByDateRange(a, b)) out.insert(e.id);
        return out;
    };
    const DateTime midi = DateTime::local(2026, 3, 15, 12, 0);
    // A range whose two ends are the same instant still finds the entry dated at that instant.
    EXPECT_EQ(ids(midi, midi), std::set<std::string>{"midi"});
    EXPECT_TRUE(ids(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 15)).empty())
        << "an entry at 10:00 is after a range ending at midnight";
    EXPECT_EQ(ids(DateTime::local(2026, 3, 15, 10, 0), midi).size(), 2u);
}

TEST_F(ComptaTest, TwoAutomaticEntriesOfOneMillisecondAreBothKept) {
    seed();
    tresorerie::OperationTresorerie op{.id = "op_1", .numero = "OPT-2026-00001",
                                       .type = tresorerie::TypeOperation::sortie,
                                       .categorie = tresorerie::CategorieOperation::fraisGeneraux,
                                       .compteNom = "Caisse", .montant = 50, .libelle = "Essence",
                                       .statut = tresorerie::StatutOperation::validee};
    compta->genererEcritureOperation(op);
    // Only the id changes, so the two operations are otherwise identical and are posted at the
    // same clock reading.
    op.id = "op_2";
    compta->genererEcritureOperation(op);
    const auto stored = ecritures();
    ASSERT_EQ(stored.size(), 2u) << "the clock did not move between them";
    EXPECT_NE(stored[0].id, stored[1].id);
    // The id carries the clock in milliseconds, hence the division by 1000. What follows the last
    // underscore has to tell the two entries apart.
    EXPECT_TRUE(stored[0].id.starts_with("ecr_" + std::to_string(clock->nowMicrosecondsUtc() / 1000) + "_"));
    EXPECT_NE(stored[0].numero, stored[1].numero);
}

// --- reversal -------------------------------------------------------------------------------

TEST_F(ComptaTest, AReversalMirrorsTheEntryOnceAndKeepsItsSource) {
    seed();
    // The invoice's entry is stored with the invoice, and its reversal with
    // the invoice's cancellation, as the invoicing's roads write them.
    facturation::Facture facture{.id = "fac-1", .numero = "F-1", .clientNom = "Dupont",
                                 .dateFacture = DateTime::local(2026, 3, 1),
                                 .lignes = {{.id = "l", .quantite = 1, .prixUnitaireHT = 250, .tauxTva = 0}},
                                 .statut = facturation::StatutFacture::validee};
    // The number is preset and leaves the OD counter unused, which is why the reversal below
    // receives OD-2026-00001.
    Ecriture source{.id = "src", .numero = "OD-2026-src", .journalId = "journal_od", .journalCode = "OD",
                    .date = DateTime::local(2026, 3, 1), .libelle = "Facture F-1 - Dupont",
                    .lignes = {{.id = "l1", .compteNumero = "411000", .debit = 250},
                               {.id = "l2", .compteNumero = "707000", .credit = 250}},
                    .statut = StatutEcriture::validee, .factureId = "fac-1"};
    service->runInWriteTransaction([&] {
        service->addFacture(facture);
        compta->addEcriture(source);
    });

    const DateTime jour = DateTime::local(2026, 4, 2);
    facture.statut = facturation::StatutFacture::annulee;
    Ecriture miroir;
    service->runInWriteTransaction([&] {
        service->updateFacture(facture);
        miroir = compta->genererEcritureAnnulation("src", jour, "Erreur de saisie");
    });
    EXPECT_EQ(miroir.libelle, "Annulation Facture F-1 - Dupont");
    EXPECT_EQ(miroir.factureId, std::optional<std::string>("fac-1"));
    EXPECT_EQ(miroir.journalCode, "OD");
    EXPECT_EQ(miroir.numero, "OD-2026-00001");
    EXPECT_EQ(miroir.date, jour);
    // Each string reads account:debit:credit. The 250 debited to 411000 returns as a credit, and
    // the 250 credited to 707000 as a debit.
    EXPECT_EQ(lignes(miroir), (std::vector<std::string>{"411000:0:250", "707000:250:0"}));
    EXPECT_EQ(miroir.statut, StatutEcriture::validee);

    // A second request returns the stored reversal despite its different date and reason, so the
    // store still holds two entries: the source and one mirror.
    const Ecriture encore = compta->genererEcritureAnnulation("src", DateTime::local(2026, 5, 1), "");
    EXPECT_EQ(encore.id, miroir.id);
    EXPECT_EQ(encore.numero, miroir.numero);
    EXPECT_EQ(ecritures().size(), 2u);

    // An unknown id is refused, and so is reversing an entry that is itself a reversal.
    EXPECT_THROW(compta->genererEcritureAnnulation("inconnue", jour, ""), std::runtime_error);
    EXPECT_THROW(compta->genererEcritureAnnulation(miroir.id, jour, ""), std::runtime_error);
}

TEST_F(ComptaTest, AReversalJoinsTheCallersTransaction) {
    seed();
    compta->addEcriture(ecriture("src", 10, 10));
    // The throw comes after the reversal is written. Had the reversal committed in a transaction
    // of its own, two entries would remain; src survives because it was posted beforehand.
    EXPECT_THROW(service->runInWriteTransaction([&] {
        compta->genererEcritureAnnulation("src", DateTime::local(2026, 4, 2), "");
        throw std::runtime_error("la vente n'a pas pu être annulée");
    }),
                 std::runtime_error);
    EXPECT_EQ(ecritures().size(), 1u) << "the caller's failure takes the reversal with it";
}

}  // namespace
}  // namespace tavrin::comptabilite
