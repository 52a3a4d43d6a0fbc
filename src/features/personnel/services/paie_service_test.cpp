// The payroll service over a real database file: the amounts of a generated
// payslip, identifiers the database draws, the two status steps applied to
// the stored payslip, the month summary, and one payslip per member and
// month whatever runs at once.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "database_service_fixture.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/paie_service.h"
#include "features/pointage/services/pointage_service.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::personnel {
namespace {

using namespace std::chrono_literals;

// A missing base or rate stays nullopt, which the draft treats differently from 0: a rate of 0 is
// kept, while an absent one is replaced by base ÷ 151.
Personnel paieSvcMembre(std::int64_t id, std::optional<double> base, std::optional<double> taux = std::nullopt) {
    Personnel p;
    p.id = id;
    p.prenom = "P";
    p.nom = "M" + std::to_string(id);
    p.statut = "Actif";
    p.salaireBase = base;
    p.tauxHoraire = taux;
    return p;
}

// Takes minutes so that rows can state part hours exactly; 4 * 60 overtime minutes reach the
// payslip as 4.0 decimal hours.
pointage::PointageResume paieSvcResume(int minutesTravail, int minutesSupp, int absents) {
    pointage::PointageResume r;
    r.heuresTravaillees = std::chrono::minutes(minutesTravail);
    r.heuresSupp = std::chrono::minutes(minutesSupp);
    r.joursAbsents = absents;
    return r;
}

Conge paieSvcConge(std::int64_t personnelId, DateTime debut, DateTime fin, StatutConge statut = StatutConge::actif) {
    return Conge{.personnelId = personnelId, .type = TypeConge::congesPayes, .dateDebut = debut, .dateFin = fin, .statut = statut};
}

// One row of the formula table: the inputs, then the expected results. brut is base plus overtime
// pay, net is brut less salariales and deductions, and cout is brut plus patronales, so an absence
// lowers the employer's cost only through the contributions.
struct PaieFormuleCas {
    const char* nom;
    std::optional<double> base;
    std::optional<double> taux;
    pointage::PointageResume resume;
    std::vector<Conge> conges;
    int mois;
    double tauxAttendu;
    double deductions;
    double salariales;
    double patronales;
    double brut;
    double net;
    double cout;
};

// Expected amounts are written out as numbers rather than recomputed, so a changed percentage,
// divisor or order of subtraction shows up in the row that depends on it.
TEST(PaieFormuleTest, GeneratedAmountsFollowTheFormulasUnrounded) {
    // Leave dates below are local times; a fixed zone keeps their month and weekday the same on
    // whatever machine runs the test.
    testing::ScopedTimeZone tz("Africa/Douala");
    const double h = 220000.0 / 151.0;
    // 12 March 2025 is a Wednesday, so a leave on it covers exactly one working day.
    const DateTime mercredi = DateTime::local(2025, 3, 12, 8);
    // First row traced: 3 absent days less 1 leave day leave 2, at 220000 ÷ 22 = 10000 each, so
    // 20000 is deducted. Overtime is 4 h × 1456.95 × 1.25 = 7284.77, which makes brut 227284.77.
    // Contributions apply to 207284.77: 22 % gives 45602.65 and 42 % gives 87059.60. In the last
    // row a day is worth −1000, so the stored deduction is 0 while contributions are taken on
    // −22000 + 1000 = −21000.
    const std::vector<PaieFormuleCas> cas{
        {"exemple", 220000, std::nullopt, paieSvcResume(160 * 60, 4 * 60, 3),
         {paieSvcConge(1, mercredi, DateTime::local(2025, 3, 12, 17))}, 3, h, 20000, 45602.649006622516,
         87059.602649006622, 227284.76821192053, 161682.11920529802, 314344.37086092715},
        {"ni salaire ni taux", std::nullopt, std::nullopt, paieSvcResume(600, 120, 2), {}, 3, 0, 0, 0, 0, 0, 0, 0},
        {"taux nul garde", 100000, 0.0, paieSvcResume(600, 120, 0), {}, 3, 0, 0, 22000, 42000, 100000, 78000, 142000},
        {"sans pointage", 100000, std::nullopt, pointage::PointageResume{}, {}, 3, 100000 / 151.0, 0, 22000, 42000,
         100000, 78000, 142000},
        // Leave days beyond the absent days deduct nothing, and no more.
        {"2 absents 5 conges", 220000, 1000.0, paieSvcResume(0, 0, 2),
         {paieSvcConge(1, DateTime::local(2025, 3, 3), DateTime::local(2025, 3, 7))}, 3, 1000, 0, 48400, 92400,
         220000, 171600, 312400},
        {"4 absents 1 conge", 220000, 1000.0, paieSvcResume(0, 0, 4), {paieSvcConge(1, mercredi, mercredi)}, 3, 1000,
         30000, 41800, 79800, 220000, 148200, 299800},
        // 28 March to 10 April: ten working days, all on March.
        {"conge a cheval, mars", 220000, 1000.0, paieSvcResume(0, 0, 12),
         {paieSvcConge(1, DateTime::local(2025, 3, 28), DateTime::local(2025, 4, 10))}, 3, 1000, 20000, 44000, 84000,
         220000, 156000, 304000},
        {"conge a cheval, avril", 220000, 1000.0, paieSvcResume(0, 0, 12),
         {paieSvcConge(1, DateTime::local(2025, 3, 28), DateTime::local(2025, 4, 10))}, 4, 1000, 120000, 22000,
         42000, 220000, 78000, 262000},
        // A negative base: the stored deduction is floored, the contribution base is not.
        {"base negative", -22000, 0.0, paieSvcResume(0, 0, 1), {}, 3, 0, 0, -4620, -8820, -22000, -17380, -30820},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const FichePaie f = PaieService::genererFichePaie(paieSvcMembre(1, c.base, c.taux), c.mois, 2025, c.resume, c.conges);
        // A draft carries identifier 0 until addFichePaie stores a copy under a drawn one.
        EXPECT_EQ(f.id, 0);
        EXPECT_EQ(f.personnelId, 1);
        EXPECT_EQ(f.mois, c.mois);
        EXPECT_EQ(f.statut, StatutPaie::brouillon);
        EXPECT_DOUBLE_EQ(f.heuresNormales, c.resume.heuresTravailleesDecimal());
        EXPECT_DOUBLE_EQ(f.heuresSupplementaires, c.resume.heuresSuppDecimal());
        EXPECT_DOUBLE_EQ(f.tauxHeuresSupp, 1.25);
        EXPECT_EQ(f.primes, 0.0);
        EXPECT_EQ(f.indemnites, 0.0);
        EXPECT_NEAR(f.tauxHoraire, c.tauxAttendu, 1e-9);
        EXPECT_NEAR(f.deductions, c.deductions, 1e-6);
        EXPECT_NEAR(f.cotisationsSalariales, c.salariales, 1e-6);
        EXPECT_NEAR(f.cotisationsPatronales, c.patronales, 1e-6);
        EXPECT_NEAR(f.salaireBrut(), c.brut, 1e-6);
        EXPECT_NEAR(f.salaireNet(), c.net, 1e-6);
        EXPECT_NEAR(f.coutEmployeur(), c.cout, 1e-6);
        // With g the contribution base, brut − deductions equals g, so the net is g − 0.22 g. A
        // negative base breaks this because its stored deduction was floored: the last row has g =
        // −21000, yet its net is −17380 and not −16380.
        if (c.base.value_or(0) >= 0) {
            const double g = f.cotisationsSalariales / 0.22;
            EXPECT_NEAR(f.salaireNet(), 0.78 * g, 1e-6);
        }
    }
}

// Every test gets a database through the base class's service, a fixed zone and a clock that moves
// only when advanced.
class PaieServiceTest : public tavrin::testing::DatabaseServiceTest {
protected:
    // Members are initialised before this body runs, so clock already exists when it becomes the
    // application clock.
    PaieServiceTest() {
        Clock::setInstance(clock);
    }
    // The application clock is global: without this reset, the manual clock would stay installed
    // for the tests that follow.
    ~PaieServiceTest() override { Clock::setInstance(nullptr); }

    // Writes straight through the database service, with the identifier and status the test
    // chooses, so no PaieService list learns of it until loadFichesPaie. Each payslip has one
    // overtime hour and one absent day, hence a 10000 deduction, so neither amount is trivially
    // zero.
    FichePaie stocker(std::int64_t id, std::int64_t personnelId, int mois, StatutPaie statut = StatutPaie::brouillon) {
        FichePaie f = PaieService::genererFichePaie(paieSvcMembre(personnelId, 220000), mois, 2025, paieSvcResume(0, 60, 1), {});
        f.id = id;
        f.statut = statut;
        service->addFichePaie(f);
        return f;
    }
    // Reads the database afresh at each call, which lets a test tell what was written from what a
    // PaieService list holds.
    std::optional<FichePaie> stored(std::int64_t id) {
        for (const auto& f : service->getFichesPaie())
            if (f.id == id) return f;
        return std::nullopt;
    }

    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 4, 2, 9, 0));
};

TEST_F(PaieServiceTest, NewPayslipsTakeDrawnIdentifiersAndTheApplicationClock) {
    PaieService paie({}, *service);
    paie.loadFichesPaie();
    const FichePaie first = paie.addFichePaie(PaieService::genererFichePaie(paieSvcMembre(1, 1000), 3, 2025, {}, {}));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.dateGeneration, DateTime::utc(2025, 4, 2, 9, 0));
    // Identifiers 2 and 7 leave a gap on purpose: the next draw must follow the largest stored one
    // and give 8, not fill in 3.
    stocker(2, 2, 3);
    stocker(7, 3, 3);
    PaieService other({}, *service);
    other.loadFichesPaie();
    EXPECT_EQ(other.addFichePaie(PaieService::genererFichePaie(paieSvcMembre(4, 1000), 3, 2025, {}, {})).id, 8);
    // Three payslips loaded plus the one just appended.
    EXPECT_EQ(other.fiches().size(), 4u);
    EXPECT_EQ(service->getFichesPaie().size(), 4u);
    // Another machine's list does not hold them: the draw still moves on.
    EXPECT_EQ(paie.addFichePaie(PaieService::genererFichePaie(paieSvcMembre(5, 1000), 3, 2025, {}, {})).id, 9);
}

// The rule is held by the database and not by the list, and it covers any status: the payslip
// already there is a paid one.
TEST_F(PaieServiceTest, ASecondPayslipOfAMemberAndMonthIsRefused) {
    stocker(1, 10, 3, StatutPaie::paye);
    PaieService paie({}, *service);  // a stale list: the stored payslip is not in it
    try {
        // The member's list is empty here, so only the write itself can discover the March
        // payslip.
        paie.addFichePaie(PaieService::genererFichePaie(paieSvcMembre(10, 1000), 3, 2025, {}, {}));
        FAIL() << "a second payslip was stored";
    } catch (const FichePaieExistanteError& e) {
        EXPECT_STREQ(e.what(), "Une fiche de paie existe déjà pour cet employé et ce mois");
    }
    // The append comes after the write, so a refused write leaves the list as it was.
    EXPECT_TRUE(paie.fiches().empty());
    EXPECT_EQ(service->getFichesPaie().size(), 1u);
    // Another month, or storing the same payslip again, is not a second one.
    EXPECT_NO_THROW(paie.addFichePaie(PaieService::genererFichePaie(paieSvcMembre(10, 1000), 4, 2025, {}, {})));
    // The same identifier replaces its own record, which is why the count ends at 2: March and
    // April.
    EXPECT_NO_THROW(service->addFichePaie(*stored(1)));
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
}

// The steps run in one direction, brouillon to valide to paye, and each attempt from another
// status must answer false and change nothing.
TEST_F(PaieServiceTest, DraftsAreValidatedThenPaidAndPaidIsFinal) {
    stocker(1, 1, 3);
    stocker(2, 2, 3);
    stocker(3, 3, 3, StatutPaie::paye);
    stocker(4, 4, 4);
    PaieService paie({}, *service);
    paie.loadFichesPaie();
    EXPECT_FALSE(paie.marquerPayee(1)) << "a draft is not paid";
    // Of March's three payslips, 1 and 2 are drafts and 3 is already paid. The second call finds 0
    // because the listed copies were replaced by the validated ones.
    EXPECT_EQ(paie.validerToutesFiches(3, 2025), 2);
    EXPECT_EQ(paie.validerToutesFiches(3, 2025), 0);
    EXPECT_EQ(paie.validerToutesFiches(5, 2025), 0);
    EXPECT_EQ(stored(1)->statut, StatutPaie::valide);
    // Both sides are reduced to microseconds since the epoch, so the comparison is of instants.
    EXPECT_EQ(stored(1)->dateValidation->microsecondsSinceEpoch(), DateTime::utc(2025, 4, 2, 9, 0).microsecondsSinceEpoch());
    EXPECT_EQ(stored(4)->statut, StatutPaie::brouillon) << "April is another month";
    // An hour between the steps makes the two dates distinguishable: payment must record 10:00 and
    // leave the 9:00 validation date alone.
    clock->advance(1h);
    EXPECT_TRUE(paie.marquerPayee(1));
    EXPECT_EQ(stored(1)->statut, StatutPaie::paye);
    EXPECT_EQ(stored(1)->datePaiement->microsecondsSinceEpoch(), DateTime::utc(2025, 4, 2, 10, 0).microsecondsSinceEpoch());
    EXPECT_EQ(stored(1)->dateValidation->microsecondsSinceEpoch(), DateTime::utc(2025, 4, 2, 9, 0).microsecondsSinceEpoch());
    EXPECT_FALSE(paie.validerFichePaie(1));
    EXPECT_FALSE(paie.marquerPayee(1));
    EXPECT_FALSE(paie.validerFichePaie(3));
    // An identifier no payslip holds is refused like a wrong status, with false and no exception.
    EXPECT_FALSE(paie.validerFichePaie(99));
    EXPECT_EQ(stored(3)->statut, StatutPaie::paye);
    EXPECT_EQ(paie.getFichePaieById(1)->statut, StatutPaie::paye);
    // Payslip 2 is the one left validated, 1 having moved on to paid.
    EXPECT_EQ(paie.getFichesByStatut(StatutPaie::valide, 2025, 3).size(), 1u);
    EXPECT_EQ(paie.getFicheForPersonnelMonth(3, 3, 2025)->id, 3);
    EXPECT_FALSE(paie.getFicheForPersonnelMonth(3, 4, 2025));
}

// Two services stand for two screens over one database. The step must be judged on the stored
// status, or ici's old draft copy would overwrite a paid payslip.
TEST_F(PaieServiceTest, AStaleDraftCopyLeavesAPaidPayslipPaid) {
    stocker(1, 1, 3);
    PaieService ici({}, *service);
    PaieService ailleurs({}, *service);
    ici.loadFichesPaie();
    ailleurs.loadFichesPaie();
    EXPECT_TRUE(ailleurs.validerFichePaie(1));
    EXPECT_TRUE(ailleurs.marquerPayee(1));
    EXPECT_FALSE(ici.validerFichePaie(1)) << "the stored payslip is no draft";
    // The refusal leaves the stale draft in ici's list, so it is still counted although nothing is
    // validated.
    EXPECT_EQ(ici.validerToutesFiches(3, 2025), 1) << "the count is of the listed drafts";
    EXPECT_EQ(stored(1)->statut, StatutPaie::paye);
    EXPECT_TRUE(stored(1)->datePaiement.has_value());
}

// The three March payslips have equal amounts and different statuses, so each total must be three
// times one payslip's; the April one must not add to it.
TEST_F(PaieServiceTest, TheMonthSummaryAddsEveryStatusUnrounded) {
    PaieService paie({}, *service);
    EXPECT_EQ(paie.getResumeMensuel(3, 2025), PaieResume{});
    stocker(1, 1, 3);
    stocker(2, 2, 3, StatutPaie::valide);
    stocker(3, 3, 3, StatutPaie::paye);
    stocker(4, 4, 4);
    paie.loadFichesPaie();
    const PaieResume r = paie.getResumeMensuel(3, 2025);
    EXPECT_EQ(r.nombreBrouillons, 1);
    EXPECT_EQ(r.nombreValidees, 1);
    EXPECT_EQ(r.nombrePayees, 1);
    const FichePaie f = *stored(1);
    EXPECT_DOUBLE_EQ(r.totalBrut, 3 * f.salaireBrut());
    EXPECT_DOUBLE_EQ(r.totalNet, 3 * f.salaireNet());
    // Absence deductions count among the contributions: 46600.66 + 10000 + 88964.90 = 145565.56
    // for each payslip.
    EXPECT_DOUBLE_EQ(r.totalCotisations, 3 * (f.cotisationsSalariales + f.deductions + f.cotisationsPatronales));
    EXPECT_DOUBLE_EQ(r.totalCoutEmployeur, 3 * f.coutEmployeur());
    EXPECT_EQ(paie.getResumeMensuel(5, 2025), PaieResume{});
}

// Races two generations for the same 30 members. Each thread has its own list, so a member the
// other has just stored can be caught only by the database's refusal, which must count as skipped
// and not stop the run.
TEST_F(PaieServiceTest, TwoGenerationsAtOnceLeaveOnePayslipPerMember) {
    std::vector<Personnel> actifs;
    for (int i = 1; i <= 30; ++i) actifs.push_back(paieSvcMembre(i, 100000 + i));
    pointage::PointageService pointages({}, *service);
    // One absence for member 3 shows that the generation reads the time clock: with a base of
    // 100003, one day costs 100003 ÷ 22.
    pointages.addPointage(pointage::Pointage{.personnelId = 3, .date = DateTime::local(2025, 3, 4), .estAbsent = true});
    pointages.loadPointages();
    // Sized beforehand so that each thread writes its own element without a lock.
    std::vector<GenerationPaie> faits(2);
    std::vector<std::thread> runs;
    for (int t = 0; t < 2; ++t)
        runs.emplace_back([&, t] {
            PaieService paie({}, *service);
            paie.loadFichesPaie();
            faits[t] = genererFichesDuMois(paie, actifs, 3, 2025, pointages, {});
        });
    // The threads use locals of this test by reference, and their results may be read only once
    // both have ended.
    for (auto& r : runs) r.join();
    // Sixty attempts in all: each member is made by one run and skipped by the other, however the
    // two interleave.
    EXPECT_EQ(faits[0].creees + faits[1].creees, 30);
    EXPECT_EQ(faits[0].ignorees + faits[1].ignorees, 30);
    const auto all = service->getFichesPaie();
    std::set<std::int64_t> membres, ids;
    for (const auto& f : all) {
        membres.insert(f.personnelId);
        ids.insert(f.id);
    }
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(membres.size(), 30u);
    EXPECT_EQ(ids.size(), 30u);
    for (const auto& f : all)
        if (f.personnelId == 3) {
            EXPECT_NEAR(f.deductions, 100003.0 / 22.0, 1e-6);
        }
    // Run again: every member already holds one.
    PaieService again({}, *service);
    // Here the loaded list already shows every member's payslip, so the skip no longer depends on
    // a refused write.
    again.loadFichesPaie();
    const GenerationPaie second = genererFichesDuMois(again, actifs, 3, 2025, pointages, {});
    EXPECT_EQ(second.creees, 0);
    EXPECT_EQ(second.ignorees, 30);
}

// The match is on the exact text: a trailing space or a lower-case initial is enough to leave a
// member out. Identifiers follow the position in the list, so 1 and 6 are the first and last
// entries.
TEST(PaiePayableTest, OnlyExactlyActifIsPaid) {
    std::vector<Personnel> all;
    for (const char* s : {"Actif", "Actif ", "actif", "Congé maladie", "Suspension", "Actif"}) {
        Personnel p;
        p.id = static_cast<std::int64_t>(all.size() + 1);
        p.statut = s;
        all.push_back(p);
    }
    const auto payable = personnelPayable(all);
    ASSERT_EQ(payable.size(), 2u);
    EXPECT_EQ(payable[0].id, 1);
    EXPECT_EQ(payable[1].id, 6);
}

}  // namespace
}  // namespace tavrin::personnel
