/*
 * Drives CalendrierScreen through its public methods and its named child widgets, then compares
 * labels, button visibility and day lists with what was stored. A test first puts its activities
 * and, where rights matter, swaps the current user; only then does it call open(), which builds
 * the page on the fixture's services and waits. Dates are relative to the current day, except in
 * the format test, where fixed 2026 dates pin down the weekdays.
 */
#include "features/crm/screens/calendrier_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"

namespace tavrin::crm::calendrier_testing {
namespace {

using namespace tavrin::testing::crm_screens;

QDate calTestToday() { return QDate::currentDate(); }

DateTime calTestAt(const QDate& d, int h, int m) { return DateTime::local(d.year(), d.month(), d.day(), h, m); }

class CalendrierPage : public CrmScreenTest {
protected:
    // The base set-up runs first, then an admin becomes the current user, so a test that says
    // nothing about rights can create and modify.
    void SetUp() override {
        CrmScreenTest::SetUp();
        users->setCurrentUser(users::User{.id = "a", .isAdmin = true});
    }
    // The end is one hour after debut, so the start alone decides whether a planned activity is
    // late: one put at 10:00 yesterday ended at 11:00 yesterday.
    void put(const std::string& id, DateTime debut, StatutActivite s = StatutActivite::planifie) {
        service->addActivite(Activite{.id = id,
                                      .titre = "Activité " + id,
                                      .statut = s,
                                      .dateDebut = debut,
                                      .dateFin = debut + std::chrono::hours(1),
                                      .dateCreation = debut,
                                      .creePar = "Awa"});
    }
    // Passing all three services keeps the page off the process-wide ones. Call it after put(), as
    // the wait lets the first load finish before the test reads anything.
    CalendrierScreen* open() {
        auto* s = new CalendrierScreen({.activites = activites.get(), .users = users.get(), .refreshCounter = &refresh});
        pile->push(s);
        crmWait();
        return s;
    }
    // The name must be the object name of a QLabel below the page: findChild gives null otherwise,
    // and the result is dereferenced at once.
    QString text(CalendrierScreen* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
};

TEST_F(CalendrierPage, PastDaysListAndMarkNothingButStillCount) {
    const QDate today = calTestToday(), hier = today.addDays(-1), demain = today.addDays(1);
    put("hier", calTestAt(hier, 10, 0));  // planned, its end passed: late
    // Being finished keeps this one out of the late counter, even though its end at 01:30 has
    // passed at most hours of the day.
    put("minuit", calTestAt(today, 0, 30), StatutActivite::termine);
    // The hours are out of order so that the earliest-first check cannot pass on insertion order
    // alone, and five activities exceed the limit of three markers.
    for (int h : {15, 9, 11, 8, 14}) put("d" + std::to_string(h), calTestAt(demain, h, 0));
    CalendrierScreen* s = open();
    EXPECT_LE(s->minimumSizeHint().width(), 1280);
    EXPECT_LE(s->minimumSizeHint().height(), 800);
    // The total is 1 yesterday + 1 today + 5 tomorrow: the counters include the past activity that
    // the day list hides.
    EXPECT_EQ(text(s, "counterTotal"), "7");
    EXPECT_EQ(text(s, "counterLate"), "1");
    EXPECT_EQ(text(s, "counterToday"), "1");

    s->selectDay(hier);
    EXPECT_TRUE(s->activitesForDay(hier).empty());
    EXPECT_EQ(s->markersFor(hier), 0);
    EXPECT_TRUE(s->findChild<QLabel*>("dayEmpty")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("calendrierFab")->isVisible());
    EXPECT_EQ(text(s, "dayHeading").left(6), "Hier, ");

    s->selectDay(today);
    ASSERT_EQ(s->activitesForDay(today).size(), 1u) << "00:30 belongs to today";
    EXPECT_TRUE(s->findChild<QPushButton*>("calendrierFab")->isVisible());

    s->selectDay(demain);
    const auto jour = s->activitesForDay(demain);
    ASSERT_EQ(jour.size(), 5u);
    // The comparison can be strict because the five hours differ: 8, 9, 11, 14, 15.
    for (std::size_t i = 1; i < jour.size(); ++i) EXPECT_LT(jour[i - 1].dateDebut, jour[i].dateDebut);
    EXPECT_EQ(s->markersFor(demain), 3);
    EXPECT_EQ(text(s, "dayBadge"), "5");
    EXPECT_EQ(text(s, "counterDay"), "5");
    // The space after the number matters: without it, day 1 would also match a heading for day 12.
    EXPECT_TRUE(text(s, "dayHeading").startsWith("Demain, " + QString::number(demain.day()) + " "));
    s->selectDay(today.addDays(14));
    EXPECT_TRUE(text(s, "dayHeading").endsWith(QString::number(today.addDays(14).year())));
}

// The format button cycles "Month", "2 weeks", "Week" and the calendar shows
// that many weeks around the selected day; the choice stays as the day moves.
TEST_F(CalendrierPage, TheFormatButtonChangesTheWeeksShown) {
    CalendrierScreen* s = open();
    auto* button = s->findChild<QPushButton*>("calendrierFormat");
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday 18 March 2026 moves by 1 -
    // 3 = -2 days to Monday 16 March.
    auto weekOf = [](const QDate& d) { return d.addDays(1 - d.dayOfWeek()); };  // weeks start on Monday
    // The rows share one page and depend on their order: each row after the first adds one click,
    // so moving a row changes the label it meets.
    const struct {
        QDate day;
        const char* label;
        int weeks;
    } cases[] = {
        {QDate(2026, 3, 18), "Month", 6},
        {QDate(2026, 3, 18), "2 weeks", 2},
        {QDate(2026, 3, 18), "Week", 1},
        {QDate(2026, 3, 18), "Month", 6},
        {QDate(2026, 3, 31), "2 weeks", 2},  // the page's last rows: the week before comes with it
        {QDate(2026, 6, 1), "Week", 1},     // a month starting on a Monday
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) QTest::mouseClick(button, Qt::LeftButton);
        first = false;
        s->selectDay(c.day);
        EXPECT_EQ(button->text(), c.label);
        const QList<QDate> weeks = s->shownWeekStarts();
        ASSERT_EQ(weeks.size(), c.weeks) << c.label;
        if (c.weeks < 6) {
            EXPECT_TRUE(weeks.contains(weekOf(c.day))) << c.day.toString(Qt::ISODate).toStdString();
            for (int i = 1; i < weeks.size(); ++i) EXPECT_EQ(weeks[i - 1].daysTo(weeks[i]), 7);
        } else {
            // The month view may begin in the month before: 1 March 2026 is a Sunday, so its week
            // starts on Monday 23 February.
            EXPECT_LE(weeks.front(), QDate(c.day.year(), c.day.month(), 1));
        }
    }
}

TEST_F(CalendrierPage, AFinishedActivityCannotBeOpened) {
    put("fini", calTestAt(calTestToday(), 23, 0), StatutActivite::termine);
    CalendrierScreen* s = open();
    // Set up before the tap, so that a form that does open is rejected instead of waiting for
    // input, and the flag records it.
    auto opened = crmOnNextModal("activiteFormDialog", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    s->showActiviteDetails(s->activitesForDay(calTestToday()).at(0));
    crmWait();
    EXPECT_FALSE(*opened);
    EXPECT_EQ(message(), "Les activités terminées ne peuvent pas être modifiées");
}

TEST_F(CalendrierPage, CreateWithoutModifyRight) {
    put("rdv", calTestAt(calTestToday(), 23, 0));
    // Replaces the admin before the page opens with a user whose single right is to create.
    users->setCurrentUser(
        users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_calendrier", {"creer_rdv"}}}});
    CalendrierScreen* s = open();
    EXPECT_TRUE(s->mayCreate());
    EXPECT_FALSE(s->mayModify());
    EXPECT_TRUE(s->findChild<QPushButton*>("calendrierFab")->isVisible());
    auto opened = crmOnNextModal("activiteFormDialog", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    s->showActiviteDetails(s->activitesForDay(calTestToday()).at(0));
    EXPECT_FALSE(*opened) << "a tap opens nothing without the right to modify";

    // Creating from the floating button stores the activity and lists it.
    auto created = crmOnNextModal("activiteFormDialog", [](QWidget* w) {
        // Only the title is typed; the other fields keep the values the form opens with.
        w->findChild<LumoTextField*>("titreField")->setText("Appel Sahel");
        QTest::mouseClick(w->findChild<QPushButton*>("activiteSave"), Qt::LeftButton);
    });
    QTest::mouseClick(s->findChild<QPushButton*>("calendrierFab"), Qt::LeftButton);
    crmWait();
    EXPECT_TRUE(*created);
    EXPECT_EQ(service->getActivites().size(), 2u);
    // No day was selected after opening, so the new activity is expected on today, beside "rdv".
    EXPECT_EQ(s->activitesForDay(calTestToday()).size(), 2u);
    EXPECT_EQ(message(), "Activité créée avec succès");
}

TEST_F(CalendrierPage, NobodyLoggedInGetsNeitherRight) {
    users->logout();
    CalendrierScreen* s = open();
    EXPECT_FALSE(s->mayCreate());
    EXPECT_FALSE(s->findChild<QPushButton*>("calendrierFab")->isVisible());
    auto opened = crmOnNextModal("activiteFormDialog", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // Hiding the button is not enough: a long press also leads to the form and has to refuse
    // without the right.
    s->longPressDay(calTestToday());
    EXPECT_FALSE(*opened);
}

}  // namespace
}  // namespace tavrin::crm::calendrier_testing
