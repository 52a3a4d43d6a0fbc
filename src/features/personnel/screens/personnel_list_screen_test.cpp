// The staff directory on a real database: filters, counts, empty states,
// the grid's columns, the board's order, rights, and the deletion journal.
#include "features/personnel/screens/personnel_list_screen.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <fstream>

#include "core/screens/module_screen_registry.h"
#include "features/personnel/screens/personnel_screens_registration.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/widgets/personnel_card.h"
#include "platform/json.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Keeps the list's order, so comparisons against these names check the order of the members as
// well as which ones are there.
std::vector<std::string> persListNames(const std::vector<Personnel>& v) {
    std::vector<std::string> out;
    for (const auto& p : v) out.push_back(p.prenom);
    return out;
}

// Derives the last name and email from the first name, so a search for "ben" has nothing to hit in
// the other members. The member is built in memory and isn't saved; a test hands it straight to
// the service or to a function.
Personnel persListMember(std::int64_t id, const std::string& prenom, const std::string& statut, const std::string& poste,
                         std::optional<std::int64_t> dept = std::nullopt) {
    Personnel p;
    p.id = id;
    p.prenom = prenom;
    p.nom = "N" + prenom;
    p.email = prenom + "@x.test";
    p.statut = statut;
    p.poste = poste;
    p.departementId = dept;
    return p;
}

class PersonnelDirectoryTest : public PersonnelScreensTest {};

// Runs the filter function without a screen, on four members chosen so that each rule separates at
// least two of them: "Actif" against "actif", "Serveur" inside "Serveur senior", and an empty
// position.
TEST_F(PersonnelDirectoryTest, FiltersAreExactOnStatusAndFoldedContainsOnPosition) {
    PersonnelService staff({persListMember(1, "Ana", "Actif", "Serveur"), persListMember(2, "Ben", "actif", "Serveur senior"),
                            persListMember(3, "Cal", "Suspension", "Cuisinier", 2), persListMember(4, "Dan", "Inactif", "", 9)},
                           *service);
    // `active` is checked apart from the names because the two can differ: a search narrows the
    // list while active() stays false.
    struct Case {
        const char* what;
        std::string search;
        PersonnelFilters filters;
        std::vector<std::string> expected;
        bool active;
    };
    const std::vector<Case> cases{
        {"nothing", "", {}, {"Ana", "Ben", "Cal", "Dan"}, false},
        {"search only is no filter", "ben", {}, {"Ben"}, false},
        {"status exact", "", {.statut = "Actif"}, {"Ana"}, true},
        {"position contains, folded", "", {.poste = "serveur"}, {"Ana", "Ben"}, true},
        {"empty position filters nothing", "", {.poste = ""}, {"Ana", "Ben", "Cal", "Dan"}, false},
        {"department", "", {.departementId = 2}, {"Cal"}, true},
        {"search then filters", "a", {.statut = "Actif"}, {"Ana"}, true},
    };
    // The same filters go through both functions. With poste = "" all four names come back and
    // active() is false, so an empty position behaves like no position at all.
    for (const auto& c : cases) {
        EXPECT_EQ(persListNames(personnelFiltered(staff, c.search, c.filters)), c.expected) << c.what;
        EXPECT_EQ(c.filters.active(), c.active) << c.what;
    }
    // The chips count the whole list: "actif" is active, "Suspension" only in the total.
    EXPECT_EQ(staff.activeCount(), 2);
    // Dan is the one inactive member. Two active and one inactive make three out of four, so the
    // two counts needn't add up to the total.
    EXPECT_EQ(staff.inactiveCount(), 1);
}

// Covers the two pure layout functions, which need neither a screen nor saved members.
TEST_F(PersonnelDirectoryTest, GridColumnsAndBoardOrder) {
    // Each limit is tried on both sides: 1200 gives 3 columns and 1199 gives 2, then 700 gives 2
    // and 699 gives 1.
    for (auto [w, cols] : {std::pair{1200, 3}, {1199, 2}, {700, 2}, {699, 1}}) EXPECT_EQ(personnelGridColumns(w), cols) << w;

    // Department 3 is left out on purpose, while member C below belongs to it.
    const std::vector<Department> depts{{.id = 1, .nom = "Direction"}, {.id = 5, .nom = "Finance"}};
    // The members come in as departments 5, none, 3, 1, 5. Sorted by id, with the member without
    // one last, that makes four columns: 1, 3, 5, none.
    const auto board = personnelBoardColumns({persListMember(1, "A", "Actif", "x", 5), persListMember(2, "B", "Actif", "x"),
                                              persListMember(3, "C", "Actif", "x", 3), persListMember(4, "D", "Actif", "x", 1),
                                              persListMember(5, "E", "Actif", "x", 5)},
                                             depts);
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0].departementId, 1);
    EXPECT_EQ(board[1].departementId, 3) << "an unknown department keeps its place by id";
    EXPECT_FALSE(board[1].department.has_value());
    EXPECT_EQ(board[2].departementId, 5);
    // A and E were first and last in the input; they share a column and keep their input order.
    EXPECT_EQ(persListNames(board[2].members), (std::vector<std::string>{"A", "E"}));
    EXPECT_FALSE(board[3].departementId.has_value()) << "no department comes last";
}

// Ana takes the fixture's default status and position. The assertions below rely on that status
// being exactly "Actif" and on the position not containing "senior".
TEST_F(PersonnelDirectoryTest, CountsEmptyStatesAndClearButtons) {
    signInAs(admin());
    addMember(1, "Ana", "Martin");
    addMember(2, "Ben", "Petit", "actif", "Serveur senior");
    addMember(3, "Cal", "Roux", "Suspension", "Cuisinier");
    auto* s = directory();
    EXPECT_EQ(label(s, "figureTotal"), "3");
    // Ana and Ben count as active whatever the case of the status. Cal's "Suspension" is in
    // neither count, hence 3, 2 and 0.
    EXPECT_EQ(label(s, "figureActifs"), "2");
    EXPECT_EQ(label(s, "figureInactifs"), "0");
    EXPECT_EQ(label(s, "resultCount"), QStringLiteral("3 résultat(s)"));

    s->setSearch("zzz");
    EXPECT_TRUE(s->shown().empty());
    EXPECT_EQ(label(s, "emptyText"), QStringLiteral("Aucun employé trouvé"));
    EXPECT_FALSE(find(s, "emptyClearFilters")->isVisibleTo(s)) << "a search alone is no filter";
    EXPECT_FALSE(find(s, "clearFiltersAction")->isVisibleTo(s));

    // The search has to be emptied first: left at "zzz", it would keep the list empty whatever the
    // filters.
    s->setSearch("");
    s->setStatusFilter("Actif");
    EXPECT_EQ(persListNames(s->shown()), (std::vector<std::string>{"Ana"})) << "exact: not 'actif'";
    // Ben is the senior one, but the status filter has already dropped his "actif", so the two
    // filters together leave nobody.
    s->setPosteFilter("senior");
    EXPECT_TRUE(s->shown().empty());
    EXPECT_TRUE(find(s, "emptyClearFilters")->isVisibleTo(s));
    EXPECT_TRUE(find(s, "clearFiltersAction")->isVisibleTo(s));
    // One click has to drop both the status and the position. The search is already empty, so all
    // three members return.
    QTest::mouseClick(find<QPushButton>(s, "emptyClearFilters"), Qt::LeftButton);
    EXPECT_EQ(s->shown().size(), 3u);
    EXPECT_FALSE(find(s, "clearFiltersAction")->isVisibleTo(s));
}

// Rights decide the actions, not the list: the one member is shown in each case, even with nobody
// signed in.
TEST_F(PersonnelDirectoryTest, RightsDecideTheActions) {
    addMember(1, "Ana", "Martin");
    struct Case {
        const char* what;
        std::optional<users::User> user;
        bool create, edit, del;
    };
    const std::vector<Case> cases{
        {"nobody signed in", std::nullopt, false, false, false},
        {"view only", holder({}), false, false, false},
        {"create only", holder({"creer_personnel"}), true, false, false},
        {"edit and delete", holder({"modifier_personnel", "supprimer_personnel"}), false, true, true},
        {"administrator", admin(), true, true, true},
    };
    // The user is set before the directory is built, because a screen reads the rights when it
    // starts. Each case therefore needs a new screen.
    for (const auto& c : cases) {
        if (c.user)
            signInAs(*c.user);
        else
            users->logout();
        auto* s = directory();
        EXPECT_EQ(s->shown().size(), 1u) << c.what;
        // The add button exists for everyone and is hidden without the right, whereas a card's
        // edit and delete buttons aren't created at all. That is why one check tests visibility
        // and the others test for null.
        EXPECT_EQ(find(s, "addPersonnelFab")->isVisibleTo(s), c.create) << c.what;
        auto* card = s->findChild<PersonnelCard*>();
        ASSERT_TRUE(card) << c.what;
        EXPECT_TRUE(find(card, "cardView")) << c.what;
        EXPECT_EQ(find(card, "cardEdit") != nullptr, c.edit) << c.what;
        EXPECT_EQ(find(card, "cardDelete") != nullptr, c.del) << c.what;
        // The list view offers the same actions through a menu on the row, so the rights are
        // checked there a second time, including the order of the entries.
        s->setViewMode(PersonnelViewMode::list);
        auto* menu = find<QToolButton>(s, "rowMenu");
        ASSERT_TRUE(menu && menu->menu());
        QStringList entries;
        for (QAction* a : menu->menu()->actions()) entries << a->text();
        QStringList expected{"Voir"};
        if (c.edit) expected << "Modifier";
        if (c.del) expected << "Supprimer";
        EXPECT_EQ(entries, expected) << c.what;
        // Takes this case's directory off the stack before the next user signs in.
        stack->pop();
        settle();
    }
}

TEST_F(PersonnelDirectoryTest, GridFollowsTheWidthAndNumbersTheShownList) {
    signInAs(admin());
    // Even numbers are "Caissier", so P2 and P4 pass the position filter below.
    for (int i = 1; i <= 4; ++i) addMember(i, "P" + std::to_string(i), "Nom", "Actif", i % 2 ? "Serveur" : "Caissier");
    auto* s = directory();
    auto* grid = find<QScrollArea>(s, "gridView");
    // The expected count comes from the grid's viewport, not the window, since the viewport is the
    // width the cards really have.
    EXPECT_EQ(s->gridColumns(), personnelGridColumns(grid->viewport()->width()));
    s->setPosteFilter("Caissier");
    auto cards = s->findChildren<PersonnelCard*>();
    ASSERT_FALSE(cards.isEmpty());
    // The number is the place in the filtered list, not the id: P2 has id 2 and shows "#1".
    EXPECT_EQ(label(cards.front(), "cardPosition"), "#1") << "the first shown card is number 1";
    EXPECT_EQ(cards.front()->personnel().prenom, "P2");
    stack->resize(700, 800);
    settle();
    EXPECT_EQ(s->gridColumns(), personnelGridColumns(grid->viewport()->width()));
}

// Two deletions on one screen: the first is allowed and journalled, the second is refused after
// the user has changed.
TEST_F(PersonnelDirectoryTest, DeletionJournalsAndKeepsFiltersAndARefusalShowsInTheDialog) {
    signInAs(admin());
    addMember(1, "Ana", "Martin");
    addMember(2, "Ben", "Petit", "Actif", "Serveur senior");
    addMember(3, "Cal", "Roux", "Actif", "Cuisinier");
    auto* s = directory();
    s->setPosteFilter("serveur");
    ASSERT_EQ(s->shown().size(), 2u);

    // The call returns the open dialog without waiting for an answer, so the test can press its
    // button itself.
    auto* dialog = s->deletePersonnel(2);
    QTest::mouseClick(find<QPushButton>(dialog, "deleteOk"), Qt::LeftButton);
    settle();
    // Ben is gone and Cal the "Cuisinier" is still filtered out, which leaves Ana.
    EXPECT_EQ(persListNames(s->shown()), (std::vector<std::string>{"Ana"})) << "the filter stays after a deletion";
    EXPECT_FALSE(s->service().getPersonnelById(2));
    std::ifstream in(journal.file());
    // One deletion writes one entry, with the id as text and the last name as the record's name.
    const Json entries = Json::parse(in);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["collection"], "personnels");
    EXPECT_EQ(entries[0]["recordId"], "2");
    EXPECT_EQ(entries[0]["recordNom"], "Petit");

    // Rights are read at start: a user who lost them meanwhile is refused by the service.
    signInAs(holder({}));
    // A QPointer turns null if the dialog is destroyed, so the check below can tell a closed
    // dialog from an open one without reading freed memory.
    QPointer<QWidget> refused = s->deletePersonnel(1);
    QTest::mouseClick(find<QPushButton>(refused, "deleteOk"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(refused && refused->isVisible()) << "the dialog stays open";
    EXPECT_TRUE(MessageBar::of(refused)->text().startsWith(QStringLiteral("Erreur: ")));
    EXPECT_EQ(MessageBar::of(refused)->kind(), MessageKind::failure);
    // The refused deletion has left the record in place.
    EXPECT_TRUE(s->service().getPersonnelById(1));
}

TEST_F(PersonnelDirectoryTest, ALoadKeepsTheSearchAndFilters) {
    signInAs(admin());
    addMember(1, "Ana", "Martin");
    addMember(2, "Ben", "Petit");
    auto* s = directory();
    s->setSearch("ben");
    s->setStatusFilter("Actif");
    // Benoit is saved behind the screen's back and matches both the search and the status, so he
    // appears as soon as a load really reads the database again.
    addMember(3, "Benoit", "Roux");
    // Changing the shared counter triggers the reload here; the refresh button further down is the
    // second way in. Both must keep the search and the filter.
    refresh.set(1);
    settle();
    EXPECT_EQ(persListNames(s->shown()), (std::vector<std::string>{"Ben", "Benoit"}));
    QTest::mouseClick(find<QToolButton>(s, "refreshAction"), Qt::LeftButton);
    settle();
    EXPECT_EQ(persListNames(s->shown()), (std::vector<std::string>{"Ben", "Benoit"}));
    // The box must still show the choice after the loads, or it would disagree with the filter in
    // force.
    EXPECT_EQ(find<QComboBox>(s, "statusFilter")->currentText(), "Actif");
}

TEST_F(PersonnelDirectoryTest, ADirectoryClosedDuringItsLoadLeavesTheLoadOnLiveServices) {
    signInAs(admin());
    for (int i = 1; i <= 200; ++i) addMember(i, "M" + std::to_string(i), "Nom");
    // Closed at once, each time: its load still runs on the worker and must
    // find the services it started with.
    for (int i = 0; i < 8; ++i) delete new PersonnelScreen(services());
    settle();
    // A directory opened afterwards must still load all 200 members.
    auto* s = directory();
    EXPECT_EQ(s->shown().size(), 200u);
}

// The registry finds screens by their text id, so these strings must match the registered ones
// exactly. Both screens share the settings code "personnel".
TEST_F(PersonnelDirectoryTest, TheDashboardsStaffEntryFindsTheDirectory) {
    ModuleScreenRegistry registry;
    registerPersonnelScreens(registry);
    const std::vector<ModuleItem> items{ModuleItem{.screenId = "PersonnelScreen"}, ModuleItem{.screenId = "PersonnelHubScreen"}};
    EXPECT_EQ(registry.registeredOnly(items).size(), 2u) << "the directory and the staff hub";
    EXPECT_EQ(registry.settingsModuleCode("PersonnelScreen"), std::optional<std::string>("personnel"));
    EXPECT_EQ(registry.settingsModuleCode("PersonnelHubScreen"), std::optional<std::string>("personnel"));
}

}  // namespace
}  // namespace tavrin::personnel
