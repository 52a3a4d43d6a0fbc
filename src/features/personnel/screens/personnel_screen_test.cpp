// The staff hub on a real database: its figures, the side bar's two forms,
// pages made anew at each selection, a refused seeding that no longer
// leaves the indicator, and no listener left once closed.
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/screens/personnel_screen.h"

#include <QPushButton>

#include "core/database/isar_models/personnel/department_isar.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/department_detail_screen.h"
#include "features/personnel/widgets/notification_dialog.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// The clock stands still at 2 June 2025, 10:00, so a leave counts as in progress by its dates
// alone, whatever day the tests run.
class PersonnelHubTest : public PersonnelScreensTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines after it use the sign-in and the clock it
        // provides.
        PersonnelScreensTest::SetUp();
        signInAs(admin());
        clock->set(DateTime::local(2025, 6, 2, 10, 0));
    }
    // Answers the hub once its first load has ended. A test that needs the loading state has to
    // push the hub itself, without the settle.
    PersonnelHubScreen* hub() {
        auto* h = new PersonnelHubScreen(services());
        stack->push(h);
        settle();
        return h;
    }
    // The dates, 1 to 6 June, surround the fixed clock, so every leave added here is in progress.
    void leave(std::int64_t id, std::int64_t pid) {
        service->addConge({.id = id, .personnelId = pid, .dateDebut = DateTime::local(2025, 6, 1),
                           .dateFin = DateTime::local(2025, 6, 6)});
    }
};

// Of the three statuses, " actif " and "Actif" count as employees despite the spaces and the
// capital, while "Congé maladie" does not, hence 2.
TEST_F(PersonnelHubTest, FiguresSideBarAndFreshPages) {
    addMember(1, "Ana", "Durand", " actif ");
    addMember(2, "Ben", "Martin", "Congé maladie");
    addMember(3, "Cal", "Roux", "Actif");
    leave(1, 1);
    leave(2, 1);
    auto* h = hub();
    EXPECT_FALSE(h->loading());
    EXPECT_EQ(label(h, "hubEmployes"), "2");
    EXPECT_EQ(label(h, "hubEnConge"), "2") << "a member with two leaves in progress counts twice";
    EXPECT_TRUE(qobject_cast<PersonnelScreen*>(h->page()));
    EXPECT_FALSE(h->navItems()[PersonnelHubScreen::kPaie]->isHidden());

    // Folded, an item has no text and carries its name as a tool tip; unfolding must clear the tip
    // again.
    h->setExpanded(false);
    EXPECT_TRUE(find(h, "hubFigures")->isHidden());
    EXPECT_EQ(h->navItems()[1]->toolTip(), "Congés");
    EXPECT_TRUE(h->navItems()[1]->text().isEmpty());
    h->setExpanded(true);
    EXPECT_TRUE(h->navItems()[1]->toolTip().isEmpty());

    auto* dir = qobject_cast<PersonnelScreen*>(h->page());
    // This search is the probe for the end of the test: a directory kept alive would still show
    // Ana alone, a new one shows all three members.
    dir->setSearch("Ana");
    h->select(PersonnelHubScreen::kConges);
    settle();
    auto* conges = qobject_cast<CongesScreen*>(h->page());
    ASSERT_TRUE(conges);
    conges->notify(*conges->service().getCongeById(1));
    settle();
    auto* notice = conges->findChild<NotificationDialog*>();
    ASSERT_TRUE(notice) << "the leave page sends its notices";
    notice->reject();
    settle();
    h->select(PersonnelHubScreen::kOrganisation);
    settle();
    auto* organisation = qobject_cast<DepartementsScreen*>(h->page());
    ASSERT_TRUE(organisation);
    // The detail goes on the stack above the hub, so it is popped before the hub selects its next
    // page.
    auto* departement = organisation->openDetail(organisation->service().departments().at(0));
    EXPECT_TRUE(qobject_cast<DepartmentDetailScreen*>(departement)) << "a department opens its page";
    EXPECT_EQ(stack->top(), departement);
    stack->pop();
    settle();
    h->select(PersonnelHubScreen::kPaie);
    settle();
    EXPECT_TRUE(qobject_cast<PaieScreen*>(h->page()));
    h->select(PersonnelHubScreen::kRepertoire);
    settle();
    auto* fresh = qobject_cast<PersonnelScreen*>(h->page());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->shown().size(), 3u) << "a new directory, without the search";

    // A data change updates the figures and keeps the page.
    leave(3, 3);
    // The counter is what the hub follows; the leave just added only shows after this tick, taking
    // the figure from 2 to 3.
    refresh.set(refresh.value() + 1);
    settle();
    EXPECT_EQ(label(h, "hubEnConge"), "3");
    EXPECT_EQ(h->page(), fresh);
}

TEST_F(PersonnelHubTest, ARefusedSeedingClearsTheIndicatorAndSaysWhy) {
    const std::string table = quoteIdentifier(DepartmentIsar::schema().name());
    db().withWriteConnection([&](SqliteConnection& c) {
        // The trigger is in place before the hub exists, so the department insert made by the
        // first load aborts and that load ends in an error.
        c.exec("CREATE TRIGGER refus_hub BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    auto* h = hub();
    EXPECT_FALSE(h->loading());
    EXPECT_TRUE(h->page());
    EXPECT_TRUE(message().startsWith("Erreur de chargement: ")) << message().toStdString();
}

// Pushes the hub by hand, because hub() would settle and the first load would be over before the
// tick.
TEST_F(PersonnelHubTest, ARefreshDuringTheFirstLoadStillEndsTheIndicator) {
    addMember(1, "Ana", "Durand", "Actif");
    auto* h = new PersonnelHubScreen(services());
    stack->push(h);
    ASSERT_TRUE(h->loading());
    // The refresh's silent reload replaces the first load, whose result is dropped.
    refresh.set(refresh.value() + 1);
    settle();
    EXPECT_FALSE(h->loading());
    EXPECT_TRUE(h->page());
    EXPECT_EQ(label(h, "hubEmployes"), "1");
}

TEST_F(PersonnelHubTest, ClosingLeavesNothingThatReloads) {
    // QPointer turns null when the widget is destroyed, which proves the hub is gone before the
    // last tick is sent.
    QPointer<PersonnelHubScreen> h(hub());
    h->select(PersonnelHubScreen::kConges);
    settle();
    stack->pop();
    settle();
    ASSERT_FALSE(h);
    // A tick after closing reaches no screen of the hub.
    refresh.set(refresh.value() + 1);
    settle();
}

}  // namespace
}  // namespace tavrin::personnel
