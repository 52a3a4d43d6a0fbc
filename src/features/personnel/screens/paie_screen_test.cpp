// The payroll page driven offscreen over a real database file: the month
// selector, the figures and tabs, the generation from time-clock records
// and leave stored through their services, validation and payment from the
// cards, the detail sheet, failures, and the menu held during work.
#include "features/personnel/screens/paie_screen.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <map>

#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "core/theme/app_theme.h"
#include "features/personnel/screens/personnel_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/personnel/services/paie_service.h"
#include "features/pointage/services/pointage_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

// Stores its data first and opens the page afterwards, since the page shows what its load read.
// The helpers write through the services to the database the page reads, and the tests then look
// widgets up by object name.
class PaieScreenTest : public staff_screens_testing::PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        // The clock stands at 10 April 2025, 10:00, so the page opens on April 2025 and a
        // validation made without moving the clock is stamped 10/04/2025 10:00.
        signInAs(admin());
        clock->set(DateTime::local(2025, 4, 10, 10, 0));
    }
    // Waits for the first load, so callers can read cards and figures at once. Anything stored
    // after this call needs a refresh or an action before the page shows it.
    PaieScreen* open() {
        auto* s = new PaieScreen(services());
        stack->push(s);
        settle();
        return s;
    }
    // The member is added first and then updated with the base salary, which the generation needs
    // for its amounts. The default status is the exact spelling the generation pays.
    Personnel paye(std::int64_t id, const std::string& prenom, const std::string& statut = "Actif", double base = 220000) {
        Personnel p = addMember(id, prenom, "Nom" + std::to_string(id), statut);
        p.salaireBase = base;
        service->updatePersonnel(p);
        return p;
    }
    // The month is fixed to March 2025, one before the month the page opens on, so a test using
    // this steps back once before generating.
    void absent(std::int64_t personnelId, int jour) {
        pointage::PointageService records({}, *service);
        records.addPointage(pointage::Pointage{.personnelId = personnelId, .date = DateTime::local(2025, 3, jour), .estAbsent = true});
    }
    // Computes a payslip directly, without time-clock records, and sets its status by hand instead
    // of through the validation or payment steps. The member need not exist in the database, which
    // gives payslips with an unknown employee. The 150 minutes of overtime are the 2,5h seen on
    // the detail sheet.
    FichePaie stocker(std::int64_t id, std::int64_t personnelId, int mois, int annee, StatutPaie statut, int absents = 0) {
        pointage::PointageResume r;
        r.joursAbsents = absents;
        r.heuresSupp = std::chrono::minutes(150);
        Personnel p;
        p.id = personnelId;
        p.salaireBase = 220000;
        FichePaie f = PaieService::genererFichePaie(p, mois, annee, r, {});
        f.id = id;
        f.statut = statut;
        service->addFichePaie(f);
        return f;
    }
    QStackedWidget* tab(PaieScreen* s, int i) { return find<QStackedWidget>(s, QStringLiteral("paieTab_%1").arg(i).toUtf8()); }
    QList<QWidget*> cards(PaieScreen* s, int i) {
        auto* pile = tab(s, i);
        // Index 1 of a tab's pile is the scrolled list and index 0 the empty state. With the empty
        // state in front the answer is no cards, and the cast below is not reached.
        if (pile->currentIndex() != 1) return {};
        QList<QWidget*> out;
        for (auto* w : static_cast<QScrollArea*>(pile->widget(1))->widget()->findChildren<QWidget*>(QStringLiteral("ficheCard")))
            out << w;
        return out;
    }
    QString tabText(PaieScreen* s, int i) { return find<QTabWidget>(s, "paieTabs")->tabText(i); }
    // The generation starts with the click on the confirmation, not with genererFiches itself. It
    // still runs when this returns, so callers settle before reading results. A failed ASSERT
    // leaves this helper but not the calling test.
    void confirmGeneration(PaieScreen* s) {
        QDialog* d = s->genererFiches();
        ASSERT_TRUE(d);
        d->findChild<QPushButton*>(QStringLiteral("confirmGenerer"))->click();
    }
    // Reads the database rather than the page, so it also tells what was stored when the page
    // shows something else. It compares the month alone, so a test using it keeps its payslips
    // within one year.
    std::vector<FichePaie> storedOf(int mois) {
        std::vector<FichePaie> out;
        for (const auto& f : service->getFichesPaie())
            if (f.mois == mois) out.push_back(f);
        return out;
    }
};

TEST(PaieMoisTest, NavigationCrossesTheYear) {
    EXPECT_EQ(paieMoisPrecedent(1, 2025), std::pair(12, 2024));
    EXPECT_EQ(paieMoisPrecedent(7, 2025), std::pair(6, 2025));
    EXPECT_EQ(paieMoisSuivant(12, 2025), std::pair(1, 2026));
    EXPECT_EQ(paieMoisSuivant(3, 2025), std::pair(4, 2025));
}

TEST_F(PaieScreenTest, MonthSelectorShowsAnotherMonthAtOnceWithoutReloading) {
    // The opening month comes from the clock. The 31st has no matching day in February, so steps
    // made on whole dates, not on month and year numbers, could skip a month here.
    clock->set(DateTime::local(2025, 1, 31, 23, 30));
    stocker(1, 1, 12, 2024, StatutPaie::brouillon);
    auto* s = open();
    EXPECT_EQ(label(s, "monthLabel"), "Janvier 2025");
    EXPECT_TRUE(cards(s, PaieScreen::kBrouillons).isEmpty());
    stocker(2, 2, 12, 2024, StatutPaie::paye);  // after the load: not shown until the next one
    find<QToolButton>(s, "previousMonth")->click();
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(label(s, "monthLabel"), "Décembre 2024");
    EXPECT_EQ(cards(s, PaieScreen::kBrouillons).size(), 1);
    // The paid payslip of December 2024 is already in the database, yet the tab counts 0: changing
    // month filters the payslips in memory.
    EXPECT_EQ(tabText(s, PaieScreen::kPayees), "Payées (0)");
    EXPECT_EQ(label(s, "figureMasse"), ventes::cashMoney(s->service().fiches()[0].salaireBrut()));
    // Twelve steps from December 2024 must land on December 2025, which passes the turn of the
    // year once.
    for (int i = 0; i < 12; ++i) s->nextMonth();
    EXPECT_EQ(label(s, "monthLabel"), "Décembre 2025");
    find<QToolButton>(s, "nextMonth")->click();
    EXPECT_EQ(label(s, "monthLabel"), "Janvier 2026");
}

TEST_F(PaieScreenTest, AnEmptyMonthShowsZerosAndTheGenerateButton) {
    auto* s = open();
    EXPECT_EQ(label(s, "monthLabel"), "Avril 2025");
    EXPECT_EQ(tabText(s, 0), "Brouillons (0)");
    EXPECT_EQ(tabText(s, 1), "validees (0)");
    EXPECT_EQ(tabText(s, 2), "Payées (0)");
    for (const char* f : {"figureMasse", "figureNet", "figureCotisations", "figureCout"}) EXPECT_EQ(label(s, f), ventes::cashMoney(0));
    EXPECT_EQ(label(s, "paieEmpty_0"), "Aucune fiche brouillon");
    EXPECT_EQ(label(s, "paieEmpty_1"), "Aucune fiche validee");
    EXPECT_EQ(label(s, "paieEmpty_2"), "Aucune fiche payée");
    EXPECT_EQ(tab(s, 0)->currentIndex(), 0);
    EXPECT_TRUE(find<QPushButton>(s, "emptyGenerer")->isVisibleTo(s));
    // Validating an empty month is not an error: the action runs and reports a count of 0.
    s->validerToutAction()->trigger();
    settle();
    EXPECT_EQ(message(), "0 fiche(s) validee(s)");
}

// The status is compared letter for letter: a trailing space or a small first letter leaves a
// member unpaid, as does a suspension. Members 1, 5 and 6 remain, the last two with the same two
// absent days and differing in their leave alone.
TEST_F(PaieScreenTest, GenerationPaysExactlyActifAndCountsEndedLeaveButNotCancelled) {
    paye(1, "Ana");
    paye(2, "Ben", "Actif ");
    paye(3, "Cal", "actif");
    paye(4, "Dia", "Suspension");
    paye(5, "Eve");
    paye(6, "Fod");
    for (int jour : {3, 4}) {
        absent(5, jour);
        absent(6, jour);
    }
    {
        CongeService leaves({}, *service);
        // The leave runs to 18:00 on 4 March, so it takes in both absent days, and it is long over
        // on the clock's 10 April.
        leaves.addConge(Conge{.personnelId = 5, .type = TypeConge::congesPayes, .dateDebut = DateTime::local(2025, 3, 3),
                              .dateFin = DateTime::local(2025, 3, 4, 18)});
        const Conge annule = leaves.addConge(Conge{.personnelId = 6, .type = TypeConge::congesPayes,
                                                   .dateDebut = DateTime::local(2025, 3, 3), .dateFin = DateTime::local(2025, 3, 4, 18)});
        leaves.annulerConge(annule.id);
    }
    auto* s = open();
    s->previousMonth();
    confirmGeneration(s);
    // Checked before settling, while the work is still under way: the busy state must be set as
    // soon as the confirmation is clicked, and asking again must open no second dialog.
    EXPECT_TRUE(s->busy());
    EXPECT_FALSE(s->genererAction()->isEnabled()) << "no second generation while one runs";
    EXPECT_FALSE(s->validerToutAction()->isEnabled());
    EXPECT_EQ(s->genererFiches(), nullptr);
    settle();
    EXPECT_EQ(message(), "Fiches de paie générées avec succès");
    EXPECT_TRUE(s->genererAction()->isEnabled());
    const auto fiches = storedOf(3);
    std::map<std::int64_t, FichePaie> parMembre;
    for (const auto& f : fiches) parMembre[f.personnelId] = f;
    // The map holds one entry per member, so three entries and three stored payslips together
    // prove that nobody received two.
    ASSERT_EQ(parMembre.size(), 3u);
    EXPECT_EQ(fiches.size(), 3u);
    EXPECT_TRUE(parMembre.count(1) && parMembre.count(5) && parMembre.count(6));
    EXPECT_EQ(parMembre[5].deductions, 0.0) << "an ended leave still covers its absent days";
    // Two absent days cost 20000 on a base of 220000, which is 10000 a day, the same rate as the
    // single absent day on the sheet in the next test.
    EXPECT_NEAR(parMembre[6].deductions, 20000.0, 1e-9) << "a cancelled leave covers nothing";
    EXPECT_EQ(tabText(s, 0), "Brouillons (3)");
    EXPECT_EQ(cards(s, 0).size(), 3);
    // The zero deduction reads "-0", not in red; a positive one in red.
    for (QWidget* c : cards(s, 0)) {
        auto* d = c->findChild<QLabel*>(QStringLiteral("ficheDeductions"));
        const bool f6 = c->property("ficheId").toLongLong() == parMembre[6].id;
        EXPECT_EQ(d->text(), QStringLiteral("-") + ventes::cashMoney(f6 ? 20000 : 0));
        EXPECT_EQ(d->styleSheet().contains(personnelCss(palette::rouge)), f6);
    }
    confirmGeneration(s);
    settle();
    EXPECT_EQ(storedOf(3).size(), 3u) << "generating again creates nothing";
}

TEST_F(PaieScreenTest, CardsValidateThenPayAndTheSheetShowsThePayslip) {
    paye(1, "Ana");
    stocker(1, 1, 4, 2025, StatutPaie::brouillon, 1);
    // Member 9 is not in the database, so this card must show the fallback name.
    stocker(2, 9, 4, 2025, StatutPaie::valide);
    auto* s = open();
    ASSERT_EQ(cards(s, 0).size(), 1);
    EXPECT_EQ(cards(s, 1)[0]->findChild<QLabel*>(QStringLiteral("ficheName"))->text(), "Employé inconnu");
    cards(s, 0)[0]->findChild<QPushButton*>(QStringLiteral("ficheValider"))->click();
    settle();
    EXPECT_EQ(tabText(s, 1), "validees (2)");
    // Moves the clock between validation and payment, so the sheet must show two different times
    // and a mix-up of the two dates would fail.
    clock->set(DateTime::local(2025, 4, 30, 16, 45));
    // Two cards stand in this tab, so the right one is found by its payslip id and not by its
    // position.
    for (QWidget* c : cards(s, 1))
        if (c->property("ficheId").toLongLong() == 1) c->findChild<QPushButton*>(QStringLiteral("fichePayer"))->click();
    settle();
    EXPECT_EQ(tabText(s, 2), "Payées (1)");
    QWidget* paid = cards(s, 2)[0];
    EXPECT_FALSE(paid->findChild<QPushButton*>()) << "a paid payslip has no button";
    QTest::mouseClick(paid, Qt::LeftButton);
    settle();
    auto* d = s->findChild<QDialog*>(QStringLiteral("ficheDetails"));
    ASSERT_TRUE(d) << "tapping the card opens its sheet";
    const FichePaie f = *s->service().getFichePaieById(1);
    EXPECT_EQ(label(d, "detailTitle"), "Fiche de paie - Avril 2025");
    EXPECT_EQ(label(d, "detailName"), "Ana Nom1");
    EXPECT_EQ(label(d, "detailHeuresSupp"), "2,5h");
    EXPECT_EQ(label(d, "detailMajoration"), "×1.25");
    EXPECT_EQ(label(d, "detailDeductions"), QStringLiteral("-") + ventes::cashMoney(10000));
    EXPECT_EQ(label(d, "detailNet"), ventes::cashMoney(f.salaireNet()));
    EXPECT_EQ(label(d, "detailPaiement"), "30/04/2025 16:45");
    EXPECT_EQ(label(d, "detailValidation"), "10/04/2025 10:00");
    EXPECT_EQ(label(d, "detailCout"), ventes::cashMoney(f.coutEmployeur()));
    // The sheet takes 80 % of the window's height; the 2 pixels absorb rounding.
    EXPECT_NEAR(d->height(), stack->window()->height() * 0.8, 2);
    d->reject();
}

TEST_F(PaieScreenTest, ARefusedWriteStopsTheGenerationWithItsMessage) {
    paye(1, "Ana");
    paye(2, "Ben");
    paye(3, "Cal");
    // A trigger makes the database refuse the payslip of member 2 alone, with members 1 and 3 on
    // either side. One stored payslip at the end shows that each is written on its own and that
    // the work stops at the refusal without reaching member 3.
    service->isar().withWriteConnection([](SqliteConnection& c) {
        c.exec("CREATE TRIGGER paieFail BEFORE INSERT ON " + quoteIdentifier(FichePaieIsar::schema().name()) +
               " WHEN NEW.\"personnelId\" = 2 BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    auto* s = open();
    confirmGeneration(s);
    settle();
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    EXPECT_TRUE(message().contains("disque plein")) << message().toStdString();
    EXPECT_FALSE(s->loading());
    EXPECT_FALSE(s->busy());
    ASSERT_EQ(storedOf(4).size(), 1u) << "the payslip stored before the refusal stays";
    EXPECT_EQ(storedOf(4)[0].personnelId, 1);
    // The card count shows that the page reloads after a failure as well, so the payslip stored
    // before it appears.
    EXPECT_EQ(cards(s, 0).size(), 1);
}

TEST_F(PaieScreenTest, EveryRefreshReloadsWithTheIndicator) {
    auto* s = open();
    EXPECT_FALSE(s->loading());
    stocker(1, 1, 4, 2025, StatutPaie::brouillon);
    // A reload switches the body to the indicator and back to the content, hence at least two
    // changes, the first of them to index 0.
    QSignalSpy shown(find<QStackedWidget>(s, "paieBody"), &QStackedWidget::currentChanged);
    refresh.set(refresh.value() + 1);
    settle();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0][0].toInt(), 0) << "the indicator first";
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(tabText(s, 0), "Brouillons (1)");
}

TEST_F(PaieScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Runs when the variable names a folder and is skipped otherwise. The folder must exist
    // already, as saving a pixmap does not create it.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    paye(1, "Awa");
    paye(2, "Jean");
    paye(3, "Léa");
    stocker(1, 1, 4, 2025, StatutPaie::brouillon, 1);
    stocker(2, 2, 4, 2025, StatutPaie::brouillon);
    stocker(3, 3, 4, 2025, StatutPaie::valide);
    stocker(4, 9, 4, 2025, StatutPaie::paye);
    auto* h = new PersonnelHubScreen(services());
    stack->push(h);
    settle();
    h->select(PersonnelHubScreen::kPaie);
    settle();
    // The page is taken from the hub, so the pictures include the hub around it, and the cast
    // checks that the selection really built the payroll page.
    auto* s = qobject_cast<PaieScreen*>(h->page());
    ASSERT_TRUE(s);
    for (int i = 0; i < 3; ++i) {
        find<QTabWidget>(s, "paieTabs")->setCurrentIndex(i);
        settle();
        stack->grab().save(dir + QStringLiteral("/paie_tab_%1.png").arg(i));
    }
    find<QTabWidget>(s, "paieTabs")->setCurrentIndex(0);
    QDialog* d = s->showFicheDetails(*s->service().getFichePaieById(1));
    settle();
    d->grab().save(dir + "/paie_detail.png");
    d->reject();
    // May 2025 has no payslip, which gives the picture of the empty state.
    s->nextMonth();
    settle();
    stack->grab().save(dir + "/paie_empty.png");
}

}  // namespace
}  // namespace tavrin::personnel
