// The staff file on a real database: header figures, the information rows,
// leave and time-clock tabs of the device clock's month, skills, and the
// edit action per right.
#include "features/personnel/screens/personnel_detail_screen.h"

#include <QFrame>
#include <QTabWidget>
#include <QToolButton>

#include "features/personnel/models/competence.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Checks the staff file screen end to end: each test stores what it needs through the service,
// signs a user in, opens the screen with the file helper, then reads what was built by looking up
// widgets by object name. Data and sign-in must come before the opening, because the expectations
// describe the state the screen found when it loaded. Dates are chosen around the fixture's fixed
// clock, so moving that clock would change which records fall in the current month and which trial
// periods have ended.
class PersonnelFileTest : public PersonnelScreensTest {
protected:
    // The fixture's clock reads Monday 2 June 2025, 09:00 UTC.
    PersonnelDetailScreen* file(const Personnel& p) {
        auto* s = new PersonnelDetailScreen(p, services());
        stack->push(s);
        // A new screen has loading() true and tabs() null, so a test may touch the tabs only after
        // this wait.
        settle();
        return s;
    }
    // The index counts from zero in tab order: 0 is information, 3 leave, 4 the time clock, 5
    // skills.
    QWidget* tab(PersonnelDetailScreen* s, int i) { return s->tabs()->widget(i); }
    // Searches the whole subtree and gives an empty list when nothing matches. Comparing the full
    // list therefore checks number and order too, while front() needs at least one match.
    QStringList texts(QWidget* root, const char* name) {
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>(name)) out << l->text();
        return out;
    }
    // Times are written as hour * 100 + minutes: 815 gives 815 / 100 = 8 and 815 % 100 = 15, so
    // 08:15. A nullopt leaves that side of the record unset.
    pointage::Pointage record(std::int64_t id, std::int64_t member, int month, int day, std::optional<int> in,
                              std::optional<int> out) {
        pointage::Pointage r;
        r.id = id;
        r.personnelId = member;
        r.date = DateTime::local(2025, month, day);
        if (in) r.heureArrivee = DateTime::local(2025, month, day, *in / 100, *in % 100);
        if (out) r.heureDepart = DateTime::local(2025, month, day, *out / 100, *out % 100);
        return r;
    }
};

TEST_F(PersonnelFileTest, WithoutDepartmentWithDefaultsAndTrialPeriod) {
    Personnel p = addMember(1, "Ana", "Martin", "Actif", "Serveur", 77);  // 77: no such department
    p.tempsPartiel = true;
    p.dureeHebdomadaire = 35;
    p.soldeConges = 25;
    p.dateFinPeriodeEssai = DateTime::local(2025, 9, 1);
    signInAs(holder({}));
    auto* s = file(p);
    EXPECT_FALSE(s->findChild<QToolButton*>("detailEdit")) << "no right to modify";
    EXPECT_EQ(label(s, "headerPoste"), "Serveur") << "no department: the position alone";
    EXPECT_EQ(label(s, "figureSoldeConges"), "25,0j");
    EXPECT_EQ(label(s, "figureEnConge"), "Non");
    QWidget* info = tab(s, 0);
    EXPECT_EQ(label(info, "row:Département"), QStringLiteral("Non assigné"));
    EXPECT_EQ(label(info, "row:Durée hebdomadaire"), "35,0h/semaine");
    EXPECT_EQ(label(info, "row:Temps partiel"), "100%") << "part time without a percentage";
    EXPECT_EQ(label(info, "row:Période d'essai"), QStringLiteral("Jusqu'au 01/09/2025"));
    EXPECT_EQ(label(info, "row:Type de contrat"), QStringLiteral("CDI - Contrat à Durée Indéterminée"));

    // Changing the local copy is enough, since the screen shows the record it is handed. 1 May
    // lies before the clock's 2 June, whereas 1 September lay after it.
    p.dateFinPeriodeEssai = DateTime::local(2025, 5, 1);
    signInAs(admin());
    auto* passed = file(p);
    EXPECT_TRUE(passed->findChild<QToolButton*>("detailEdit"));
    EXPECT_EQ(label(tab(passed, 0), "row:Période d'essai"), "<absent>") << "a passed trial period has no row";
}

TEST_F(PersonnelFileTest, LeaveAndTimeClockTabs) {
    signInAs(admin());
    const Personnel p = addMember(1, "Ana", "Martin");
    // A leave on Saturday and Sunday only.
    service->addConge({.id = 1, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = DateTime::local(2025, 6, 7),
                       .dateFin = DateTime::local(2025, 6, 8)});
    // Both days are in May, so they reach the header total but not the June tab.
    service->addPointage(record(1, 1, 5, 12, 800, 1700));
    service->addPointage(record(2, 1, 5, 13, 800, 1700));
    auto* earlier = file(p);
    EXPECT_EQ(label(earlier, "figureJoursTravailles"), "2") << "all dates count in the header";
    EXPECT_EQ(label(tab(earlier, 4), "emptyState"), "Aucun pointage ce mois");
    // 7 and 8 June are two calendar days but a weekend, hence a count of 0.
    EXPECT_EQ(texts(tab(earlier, 3), "congeJours"), QStringList{"0 jour(s)"});
    EXPECT_EQ(texts(tab(earlier, 3), "congeType"), QStringList{QStringLiteral("Congés payés")});
    stack->pop();
    settle();

    service->addPointage(record(3, 1, 6, 2, 815, std::nullopt));  // incomplete, late
    // 08:00 to 19:00 is 11 h; less the 1 h break it leaves 10 h, 2 h over the 8 h day.
    service->addPointage(record(4, 1, 6, 3, 800, 1900));        // on time, overtime
    auto* s = file(p);
    QWidget* clock = tab(s, 4);
    EXPECT_EQ(texts(clock, "pointageDate"), (QStringList{QStringLiteral("lun. 02/06"), QStringLiteral("mar. 03/06")}));
    EXPECT_EQ(texts(clock, "pointageDepart").front(), "--:--");
    EXPECT_EQ(texts(clock, "pointageDuree").front(), "0min");
    const auto bars = clock->findChildren<QFrame*>("pointageBar");
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->property("colour").toString(), QColor::fromRgba(palette::orange).name());
    EXPECT_EQ(bars[1]->property("colour").toString(), QColor::fromRgba(palette::actif).name());
    // The single entry also shows that the incomplete day gets no overtime label.
    EXPECT_EQ(texts(clock, "pointageSupp"), QStringList{"+2h"}) << "10 h worked less 1 h break, against 8 h";
    EXPECT_EQ(label(clock, "resumePresents"), "1") << "the incomplete day counts nowhere";
    EXPECT_EQ(label(clock, "resumeAbsences"), "0");
    // Four records are stored, but 2 June has no departure: two days in May plus 3 June make 3.
    EXPECT_EQ(label(s, "figureJoursTravailles"), "3");
}

TEST_F(PersonnelFileTest, SkillLevelsAndMissingSkills) {
    signInAs(admin());
    const Personnel p = addMember(1, "Ana", "Martin");
    service->addCompetence({.id = 100, .nom = "Anglais", .categorie = "langue"});
    service->addCompetence({.id = 101, .nom = "Tri", .categorie = "logistique"});
    // Levels 0 and 7 lie on either side of the rated range, and 999 matches no stored skill.
    service->assignCompetence({.personnelId = 1, .competenceId = 100, .niveau = 0});
    service->assignCompetence({.personnelId = 1, .competenceId = 101, .niveau = 7});
    service->assignCompetence({.personnelId = 1, .competenceId = 999, .niveau = 3});
    auto* s = file(p);
    QWidget* skills = tab(s, 5);
    EXPECT_EQ(texts(skills, "skillCategory"), (QStringList{"Langue", "logistique"})) << "the missing skill is left out";
    EXPECT_EQ(texts(skills, "skillLevel"), (QStringList{QStringLiteral("Non évalué"), QStringLiteral("Non évalué")}));
    const auto cards = skills->findChildren<QWidget*>("skillCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->findChildren<QFrame*>("levelBarFilled").size(), 0);
    // Level 7 reads as unrated, yet its bars stop at five.
    EXPECT_EQ(cards[1]->findChildren<QFrame*>("levelBarFilled").size(), 5);

    EXPECT_EQ(PersonnelDetailScreen::jourCourt(DateTime::local(2025, 6, 8)), QStringLiteral("dim. 08/06"));
}

}  // namespace
}  // namespace tavrin::personnel
