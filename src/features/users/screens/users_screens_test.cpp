/*
 * Drives the users and groups screens and their dialogs as a user would, by clicks, keys and typed
 * text, against real services holding a small set of accounts. Widgets are found by object name,
 * and the French texts they show are what most checks compare. Hooks in the screens' options
 * replace questions, file choosers and dialogs, so a test decides each answer. Reads go through a
 * worker hook that runs them inline, except where a test queues them or leaves the screen its own
 * thread. Writes made through `service` bypass `users` and the screens, which show them after a
 * reload, a tick of `refresh` or a new `initialize()`.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "core/theme/app_theme.h"
#include <QScrollArea>

#include "core/database/isar_models/users/user_isar.h"
#include "core/theme/lumo_badge.h"
#include "platform/sqlite.h"
#include "platform/csv.h"
#include "features/users/widgets/admin_list_scaffold.h"

#include "core/widgets/message_bar.h"
#include "features/users/screens/groups_management_screen.h"
#include "features/users/screens/users_management_screen.h"
#include "features/users/services/users_test_fixture.h"
#include "features/users/widgets/group_form_dialog.h"
#include "features/users/widgets/permission_editor.h"
#include "features/users/widgets/user_form_dialog.h"

namespace tavrin::users {
namespace {

// Searches the whole subtree by type and object name. ASSERT_NE needs a void function, so a
// missing child is recorded as a failure and null is returned; a caller that must stop there
// checks the pointer itself.
template <class W>
W* child(QWidget* root, const char* name) {
    auto* w = root->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Every text a user reads under a widget: labels and badges, one a line.
QString shownText(QWidget* root) {
    QStringList out;
    for (auto* w : root->findChildren<QWidget*>()) {
        // Visibility is judged relative to `root`, so the result leaves out rows hidden inside the
        // pane but does not depend on `root` itself being on screen.
        if (!w->isVisibleTo(root)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<LumoBadge*>(w)) out << b->label();
    }
    // A caption and its value that follow each other as children end up on successive lines, which
    // lets a test match the pair at once, as in "Groupe de permissions\nVente".
    return out.join("\n");
}

// Clicks the middle of a row of a card list.
void clickRow(AdminListView* list, const QString& id) {
    // The rectangle is taken in the viewport's coordinates, and the click goes to the viewport
    // because that is the widget receiving mouse events in a Qt item view. A failed ASSERT here
    // leaves this helper but not the test, so callers check the selection afterwards.
    const QRect r = list->rowRect(id);
    ASSERT_TRUE(r.isValid()) << id.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// The screens' reads, run where the test stands.
void inlineLoad(std::function<void()> work, std::function<void()> done) {
    // Both halves run on the caller's thread, so a load has been read and applied when the call
    // that started it returns. Tests using this can check labels on the next line without spinning
    // the event loop.
    work();
    done();
}

// Fixture with one group and three accounts of different kinds: an administrator, a group member
// and an inactive account with rights of its own. The counts expected in the tests (3 in all, 2
// active, 1 inactive) follow from these, so a change here moves them.
class UsersScreensTest : public testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        boss = User{.id = "u-boss", .username = "chef", .email = "chef@exemple.fr", .firstName = "Claire", .lastName = "Chef",
                    .isAdmin = true, .createdAt = DateTime::now()};
        // Two edge cases sit in this map: "consulter" is not in the clients catalogue, and
        // "caisse" has an empty list. Figures taken from the stored map therefore differ from
        // those on the module cards.
        service->addPermissionGroup(PermissionGroup{.id = "g-vente", .name = "Vente", .description = "Comptoir et caisse",
                                                    .permissions = PermissionMap{{"clients", {"consulter", "creer"}}, {"caisse", {}}},
                                                    .createdAt = DateTime::now()});
        for (const auto& u : {boss,
                              User{.id = "u-1", .username = "lea", .email = "lea@exemple.fr", .firstName = "Léa", .lastName = "Martin",
                                   .groupId = "g-vente", .groupName = "Vente", .createdAt = DateTime::now()},
                              User{.id = "u-2", .username = "paul", .email = "paul@exemple.fr", .firstName = "Paul", .lastName = "Durand",
                                   .directPermissions = PermissionMap{{"clients", {"consulter"}}}, .isActive = false,
                                   .createdAt = DateTime::now()}})
            service->addUser(u);
        // Runs after the accounts and the group are stored, so that `users` starts with them; a
        // test that later adds rows through `service` calls it again or lets a screen reload.
        users->initialize();
        signInAs(boss);
    }
    // Fills in the fixture's services and counter, keeping the hooks the test has set and its
    // worker if it brought one. The screen is sized and shown because row clicks need a layout and
    // a hidden screen ignores refresh ticks. The caller owns it, and as a local of the test it
    // goes before the fixture's members it points to.
    std::unique_ptr<UsersManagementScreen> usersScreen(UsersManagementScreen::Options o = {}) {
        o.users = users.get();
        o.database = service.get();
        o.refreshCounter = &refresh;
        if (!o.worker) o.worker = inlineLoad;
        auto s = std::make_unique<UsersManagementScreen>(o);
        s->resize(1280, 800);
        s->show();
        return s;
    }
    User boss;
    // One counter shared by all the screens of a test. Tests give it a new value for each tick (1,
    // 2, 3...), and the checks follow directly after `set()`, with no event processing between.
    PostedValueNotifier<int> refresh{0};
};

// Counters describe all the accounts while search and filter act on the list alone, so the total
// stays 3 when "VEN" leaves one row.
TEST_F(UsersScreensTest, UsersScreenCountersSearchAndFilters) {
    auto screen = usersScreen();
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "3") << "the built-in account is never counted";
    EXPECT_EQ(child<QLabel>(screen.get(), "statActive")->text(), "2");
    EXPECT_EQ(child<QLabel>(screen.get(), "statInactive")->text(), "1");
    auto* list = child<AdminListView>(screen.get(), "userList");
    EXPECT_EQ(list->rows()->rowCount(), 3);

    child<QLineEdit>(screen.get(), "searchController")->setText("VEN");  // a group name, other case
    ASSERT_EQ(screen->filteredUsers().size(), 1u);
    EXPECT_EQ(screen->filteredUsers()[0].id, "u-1");
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "3");
    child<QLineEdit>(screen.get(), "searchController")->setText("zzz");
    EXPECT_EQ(child<QLabel>(screen.get(), "emptyState")->text(), "Aucun résultat\npour \"zzz\"");
    child<QLineEdit>(screen.get(), "searchController")->clear();
    // The search field is empty again, so the empty list below must use the general wording rather
    // than the one quoting the search. Once u-2 is deleted two active accounts remain, yet this
    // filter has nothing to show.
    screen->setFilterMode(UsersManagementScreen::FilterMode::inactive);
    EXPECT_EQ(list->rows()->rowCount(), 1);
    users->deleteUser("u-2");
    screen->reload();
    EXPECT_EQ(child<QLabel>(screen.get(), "emptyState")->text(), "Aucun utilisateur");

    // The reference time is passed in, so the expected texts do not depend on the clock of the
    // machine running the test.
    const DateTime now = DateTime::local(2025, 3, 20, 12, 0);
    struct Case {
        std::chrono::seconds ago;
        const char* text;
    };
    // Durations are rounded down: 61 minutes read 1h, 23 h 59 min still read 23h, and 25 hours
    // read 1j. Fifteen days back from 20 March is past the relative wording and gives the date,
    // 05/03/2025.
    for (const Case& c : std::vector<Case>{{std::chrono::seconds(59), "À l'instant"},
                                           {std::chrono::minutes(61), "Il y a 1h"},
                                           {std::chrono::hours(23) + std::chrono::minutes(59), "Il y a 23h"},
                                           {std::chrono::minutes(5), "Il y a 5 min"},
                                           {std::chrono::hours(25), "Il y a 1j"},
                                           {std::chrono::hours(24 * 15), "05/03/2025"}})
        EXPECT_EQ(UsersManagementScreen::formatDateTime(now.subtract(c.ago), now), QString::fromUtf8(c.text));

    // Group colours cycle by six over the group list; an unknown name is grey.
    for (int i = 0; i < 6; ++i)
        service->addPermissionGroup(PermissionGroup{.id = "g-" + std::to_string(i), .name = "G" + std::to_string(i),
                                                    .createdAt = DateTime::now()});
    // Picks up the six groups just written to the store. With the two already there the list holds
    // 8, so index 6 exists and, with a cycle of six, shares the colour of index 0 (6 % 6 = 0).
    users->initialize();
    const auto& groups = users->groups();
    ASSERT_GE(groups.size(), 7u);
    EXPECT_EQ(screen->groupColor(groups[6].name), screen->groupColor(groups[0].name));
    EXPECT_NE(screen->groupColor(groups[1].name), screen->groupColor(groups[0].name));
    EXPECT_EQ(screen->groupColor(std::string("inconnu")), QColor(0xFF9E9E9E));
}

TEST_F(UsersScreensTest, UsersScreenDetailAndActions) {
    // The deletion question is answered yes at once, so the refusal checked further down comes
    // from the service and not from a declined confirmation.
    auto screen = usersScreen({.confirmDelete = [](const User&) { return true; }});
    // The keyboard chooses a row as a click does.
    auto* list = child<AdminListView>(screen.get(), "userList");
    list->setFocus();
    list->setCurrentIndex(list->rows()->index(2));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(screen->selectedUser());
    // Compared with the id the model gives for row 2 rather than a fixed one, so the check does
    // not rest on the sort order of the list.
    EXPECT_EQ(QString::fromStdString(screen->selectedUser()->id), list->rows()->row(2).id);
    clickRow(list, "u-1");
    ASSERT_TRUE(screen->selectedUser());
    EXPECT_EQ(screen->selectedUser()->id, "u-1");
    auto* details = child<QWidget>(screen.get(), "userDetails");
    const QString text = shownText(details);
    EXPECT_TRUE(text.contains("Permissions héritées du groupe"));
    EXPECT_TRUE(text.contains("Groupe de permissions\nVente"));
    EXPECT_FALSE(text.contains("Téléphone")) << "no phone, no row";
    // The clients catalogue has no "consulter": only "creer" is shown and counted.
    auto* clients = child<QWidget>(details, "module:clients");
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(child<LumoBadge>(clients, "permissionCount")->label(), "1 permission");
    EXPECT_EQ(child<QPushButton>(details, "toggleStatusButton")->text(), "Désactiver");

    // Goes through the service and reloads: the inactive count goes from 1 (u-2) to 2, and
    // `selectedUser()` gives the changed account without selecting it again. The second call below
    // undoes it.
    screen->toggleUserStatus();
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Utilisateur lea désactivé");
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::warning);
    EXPECT_EQ(child<QLabel>(screen.get(), "statInactive")->text(), "2");
    EXPECT_FALSE(screen->selectedUser()->isActive);
    screen->toggleUserStatus();
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Utilisateur lea activé");

    // An edition that leaves the group stores the manual rights instead.
    screen->applyEdition(Json{{"username", "lea.m"}, {"groupId", nullptr}, {"directPermissions", {{"clients", {"consulter"}}}},
                              {"entrepotIds", Json::array()}, {"password", ""}});
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Utilisateur lea.m modifié");
    // A copy, so it stays as it was when another account is selected below. A null `groupId` in
    // the edition clears the group's name along with its id, and "consulter" is stored as given
    // although the clients catalogue does not list it.
    const auto edited = *screen->selectedUser();
    EXPECT_FALSE(edited.groupId);
    EXPECT_FALSE(edited.groupName);
    EXPECT_EQ(edited.directPermissions, (PermissionMap{{"clients", {"consulter"}}}));

    // An administrator's rights read as the single administrator line.
    screen->selectUser("u-boss");
    auto* bossDetails = child<QWidget>(screen.get(), "userDetails");
    EXPECT_NE(bossDetails->findChild<QLabel*>("adminLine"), nullptr);
    EXPECT_EQ(bossDetails->findChild<QWidget*>("module:clients"), nullptr);
    EXPECT_TRUE(shownText(bossDetails).contains("Aucun groupe assigné"));
    // The signed-in account is the selected one, which the service refuses to delete; the message
    // tells why and the selection remains.
    screen->deleteUser();
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Erreur : Impossible de supprimer votre propre compte");
    EXPECT_TRUE(screen->selectedUser());

    // A user with only the right to edit may not touch an administrator: said, not swallowed.
    signInAs(User{.id = "u-clerk", .username = "clerk", .directPermissions = PermissionMap{{"utilisateurs", {"modifier"}}}});
    screen->toggleUserStatus();
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Erreur: Seul un administrateur peut modifier un compte administrateur");
    EXPECT_TRUE(screen->selectedUser()->isActive);
}

// The dialog stores nothing itself: a valid `submit()` hands a JSON map to the callback, captured
// here in `handed`. A rejected one returns false and puts the reason in the label beside the
// field.
TEST_F(UsersScreensTest, UserFormDialogValidatesAndHandsOverTheMap) {
    std::optional<Json> handed;
    User paul;
    for (const auto& u : users->users())
        if (u.id == "u-2") paul = u;
    UserFormDialog dialog(paul, users->groups(), AppModule::getAvailableModules(std::nullopt), [&](const Json& r) { handed = r; });
    auto* name = child<QLineEdit>(&dialog, "usernameController");
    name->setText("ab");
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(child<QLabel>(&dialog, "usernameError")->text(), "Minimum 3 caracteres");
    // The minimum of three counts the typed text with its spaces, six characters here, while the
    // map receives the trimmed "ab". The name no longer blocks, so the five-character password is
    // what stops this submit.
    name->setText("  ab  ");
    child<QLineEdit>(&dialog, "passwordController")->setText("12345");
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(child<QLabel>(&dialog, "passwordError")->text(), "Minimum 6 caracteres");
    // When an existing account is edited an empty password is accepted, unlike a short one, and is
    // handed over as an empty string.
    child<QLineEdit>(&dialog, "passwordController")->clear();
    // An enabled module whose features are all unticked is handed over as {"consulter"} and not as
    // an empty list. The clients module is left alone and keeps the "consulter" it was loaded
    // with, though no box stands for it.
    dialog.editor()->setModuleEnabled("caisse", true);
    for (const auto& f : AppModule::getFeaturesForModule("caisse")) dialog.editor()->setFeature("caisse", f.key, false);
    ASSERT_TRUE(dialog.submit());
    ASSERT_TRUE(handed);
    EXPECT_EQ((*handed)["username"], "ab");
    EXPECT_EQ((*handed)["password"], "");
    EXPECT_EQ((*handed)["isAdmin"], false);
    EXPECT_EQ((*handed)["directPermissions"]["caisse"], Json::array({"consulter"}));
    EXPECT_EQ((*handed)["directPermissions"]["clients"], Json::array({"consulter"}));
}

// The hooks answer for the user: both confirmations say yes and `chooseMembers` takes each
// candidate it is offered. What is refused or left out below is thus the work of the screen and
// the service.
TEST_F(UsersScreensTest, GroupsScreenMembersAndForms) {
    GroupsManagementScreen screen({.users = users.get(),
                                   .modules = AppModule::getAvailableModules(std::nullopt),
                                   .confirmDelete = [](const PermissionGroup&, int) { return true; },
                                   .confirmRemove = [](const User&, const PermissionGroup&) { return true; },
                                   .chooseMembers = [](const std::vector<User>& c) {
                                       std::vector<std::string> ids;
                                       for (const auto& u : c) ids.push_back(u.id);
                                       return ids;
                                   },
                                   .refreshCounter = &refresh, .worker = inlineLoad});
    screen.resize(1280, 800);
    screen.show();
    EXPECT_EQ(child<QLabel>(&screen, "groupCountBadge")->text(), "2 groupes");
    // Matches the group's description, "Comptoir et caisse", regardless of case; its name,
    // "Vente", does not contain the text.
    child<QLineEdit>(&screen, "searchController")->setText("COMPTOIR");
    ASSERT_EQ(screen.filteredGroups().size(), 1u);
    child<QLineEdit>(&screen, "searchController")->clear();

    clickRow(child<AdminListView>(&screen, "groupList"), "g-vente");
    ASSERT_TRUE(screen.selectedGroup());
    EXPECT_EQ(child<QLabel>(&screen, "figureMembers")->text(), "1");
    EXPECT_EQ(child<QLabel>(&screen, "figureModules")->text(), "2") << "an empty list counts as an active module";
    // Counts the keys of the stored map, "consulter" and "creer" of clients and none of caisse,
    // which makes 2. The card's badge below counts the keys the catalogue knows, which makes 1.
    EXPECT_EQ(child<QLabel>(&screen, "figurePermissions")->text(), "2");
    EXPECT_NE(screen.findChild<QWidget*>("member:u-1"), nullptr);
    // Only the module with features has a card; the clients catalogue counts "creer" alone.
    EXPECT_EQ(screen.findChild<QWidget*>("module:caisse"), nullptr);
    EXPECT_EQ(child<LumoBadge>(child<QWidget>(&screen, "module:clients"), "permissionCount")->label(), "1 permission");
    // Of the three accounts u-boss is left out as an administrator and u-1 as a member, which
    // leaves u-2; being inactive does not exclude it.
    const auto candidates = screen.addableUsers(*screen.selectedGroup());
    ASSERT_EQ(candidates.size(), 1u) << "never an administrator, never a member";
    EXPECT_EQ(candidates[0].id, "u-2");

    // The confirmation hook would say yes, so what keeps the group is that u-1 still belongs to
    // it.
    screen.showDeleteGroupDialog();
    EXPECT_TRUE(users->getGroupById("g-vente")) << "a group with members stays";
    screen.showAddMembersDialog();
    EXPECT_EQ(users->getUsersByGroup("g-vente").size(), 2u);
    EXPECT_EQ(MessageBar::of(&screen)->text(), "1 utilisateur ajouté au groupe");
    QTest::mouseClick(child<QWidget>(&screen, "remove:u-2"), Qt::LeftButton);
    EXPECT_EQ(MessageBar::of(&screen)->text(), "Paul Durand retiré du groupe");
    // Read back from the database service and not from `users`, to show that the removal was
    // written. Joining the group and leaving it did not touch the account's direct rights.
    for (const auto& u : service->getUsers())
        if (u.id == "u-2") {
            EXPECT_FALSE(u.groupId);
            EXPECT_EQ(u.directPermissions, (PermissionMap{{"clients", {"consulter"}}})) << "own rights stay";
        }

    // The group form: a blank name is refused; a refused save keeps it open with the error.
    signInAs(User{.id = "u-clerk", .username = "clerk", .directPermissions = PermissionMap{{"utilisateurs", {"creer"}}}});
    // The hook records the dialog instead of running it, so `showCreateGroupDialog()` returns at
    // once and the test drives the form. It stays null if no dialog was opened, which the cast and
    // the check below catch.
    QWidget* opened = nullptr;
    GroupsManagementScreen withForm({.users = users.get(), .modules = AppModule::getAvailableModules(std::nullopt),
                                     .openDialog = [&](QWidget* d) { opened = d; }, .refreshCounter = &refresh, .worker = inlineLoad});
    withForm.showCreateGroupDialog();
    auto* form = qobject_cast<GroupFormDialog*>(opened);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->submit());
    // `isHidden()` and not `isVisible()`: the form itself is never shown here, so none of its
    // children would count as visible.
    EXPECT_FALSE(child<QLabel>(form, "nameError")->isHidden());
    child<QLineEdit>(form, "nameController")->setText("  Caisse  ");
    form->editor()->toggleAllModules();
    EXPECT_FALSE(form->submit()) << "granting rights he lacks";
    EXPECT_TRUE(MessageBar::of(form)->text().startsWith("Erreur: Vous ne pouvez pas accorder"));
    // The first toggle enabled all the modules; this one clears them again. The refused form has
    // kept the typed name, so the same dialog can now save, and the group is stored under the
    // trimmed "Caisse".
    form->editor()->toggleAllModules();
    EXPECT_TRUE(form->submit());
    bool found = false;
    for (const auto& g : users->groups()) found |= g.name == "Caisse";
    EXPECT_TRUE(found);
    // The hook did no more than keep the pointer, so the test deletes the form, while the screen
    // that created it is still alive.
    delete form;
}


// Another machine's write reaches this one's database (the sync does it);
// the change feed's tick reloads both screens silently, selection kept.
TEST_F(UsersScreensTest, ARefreshTickShowsAnotherMachinesWriteAndKeepsTheSelection) {
    auto screen = usersScreen();
    screen->selectUser("u-1");
    child<QLineEdit>(screen.get(), "searchController")->setText("a");
    // Works on a copy and writes it through the database service, so neither `users` nor the
    // screen hears of the change before a tick.
    User renamed = *screen->selectedUser();
    renamed.firstName = "Léonie";
    renamed.phone = "0611223344";
    service->updateUser(renamed);
    service->addUser(User{.id = "u-3", .username = "zoe", .email = "zoe@exemple.fr", .firstName = "Zoé", .lastName = "Abel",
                          .createdAt = DateTime::now()});
    // A tick received while hidden starts no load, so the total stays at 3 although four accounts
    // are stored. The next tick after `show()` catches up with both writes.
    screen->hide();
    refresh.set(1);
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "3") << "a hidden screen does not reload";
    screen->show();
    refresh.set(2);
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "4");
    ASSERT_TRUE(screen->selectedUser());
    EXPECT_EQ(screen->selectedUser()->firstName, "Léonie") << "the selected account in its fresh copy";
    EXPECT_EQ(child<QLineEdit>(screen.get(), "searchController")->text(), "a") << "what is typed stays";
    EXPECT_EQ(child<AdminListView>(screen.get(), "userList")->selectedId(), "u-1");
    EXPECT_TRUE(shownText(child<QWidget>(screen.get(), "userDetails")).contains("Téléphone\n0611223344"));

    // Deleted elsewhere: the pane goes back to its prompt.
    service->deleteUser("u-1");
    // The selection is kept by id across a reload; since u-1 no longer exists in what was read, it
    // is dropped instead of leaving a stale copy on screen.
    refresh.set(3);
    EXPECT_FALSE(screen->selectedUser());

    GroupsManagementScreen groups({.users = users.get(), .modules = AppModule::getAvailableModules(std::nullopt),
                                   .refreshCounter = &refresh, .worker = inlineLoad});
    groups.resize(1280, 800);
    groups.show();
    groups.selectGroup("g-vente");
    // Same route as for the accounts: a copy is changed and stored behind the screen's back, then
    // a tick brings it in. u-1 was the group's one member and was deleted above, hence the 0
    // expected for the members.
    PermissionGroup changed = *groups.selectedGroup();
    changed.description = "Vente au comptoir";
    service->updatePermissionGroup(changed);
    refresh.set(4);
    ASSERT_TRUE(groups.selectedGroup());
    EXPECT_EQ(groups.selectedGroup()->description, "Vente au comptoir");
    EXPECT_EQ(child<AdminListView>(&groups, "groupList")->selectedId(), "g-vente");
    EXPECT_EQ(child<QLabel>(&groups, "figureMembers")->text(), "0") << "the member deleted elsewhere left";
}


// The reads run apart and land later: a load overtaken by a newer one is
// dropped, as is one that lands after the screen closed.
TEST_F(UsersScreensTest, ALoadOvertakenByANewerOneIsDropped) {
    // Holds each load as its two halves, `first` reading and `second` applying, so the test picks
    // the order in which they run. The index is the order of the requests: 0 on opening, 1 for
    // `reload()`, 2 for the tick, 3 for the last reload. Declared before the screen, it outlives
    // the worker that refers to it.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> pending;
    auto screen = usersScreen({.worker = [&](std::function<void()> work, std::function<void()> done) {
        pending.emplace_back(std::move(work), std::move(done));
    }});
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(child<QLabel>(screen.get(), "statTotal")->text(), "3") << "nothing shown before the reads land";
    pending[0].first();
    pending[0].second();
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "3");
    screen->selectUser("u-1");

    screen->reload();
    pending[1].first();  // reads three accounts
    service->addUser(User{.id = "u-3", .username = "zoe", .email = "zoe@exemple.fr", .firstName = "Zoé", .lastName = "Abel",
                          .createdAt = DateTime::now()});
    // Load 1 has read three accounts but has not been applied. The tick starts load 2 without
    // waiting for it, and that one sees the fourth account.
    refresh.set(1);
    ASSERT_EQ(pending.size(), 3u);
    pending[2].first();
    pending[2].second();
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "4");
    // Applying by order of arrival would bring the total back from 4 to 3. The newer load has
    // already landed, so this result is discarded, both in the screen and in the accounts held by
    // `users`.
    pending[1].second();
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "4") << "the older read came last and is dropped";
    EXPECT_EQ(users->visibleUsers().size(), 4u) << "the service keeps the newer accounts";
    EXPECT_EQ(child<AdminListView>(screen.get(), "userList")->selectedId(), "u-1");

    screen->reload();
    // Destroys the screen between the request and its two halves. Both still run afterwards, so
    // neither may reach into the screen that asked for them.
    screen.reset();
    pending[3].first();
    pending[3].second();  // the screen is gone: nothing to apply, nothing breaks
}

// A read that fails keeps what the screen showed and says why.
TEST_F(UsersScreensTest, AFailedLoadKeepsTheListsAndShowsTheError) {
    auto screen = usersScreen();
    screen->selectUser("u-1");
    // The table's name comes from the schema, so the test follows it if it changes. Renaming the
    // table makes the next read of the accounts fail in the database itself, with the connection
    // still open.
    const std::string table = UserIsar::schema().name();
    db().writeTxn([&] {
        db().withWriteConnection([&](SqliteConnection& c) {
            c.exec("ALTER TABLE " + quoteIdentifier(table) + " RENAME TO " + quoteIdentifier(table + "_hors_service"));
        });
    });
    screen->reload();
    // Checks the prefix alone, since what follows is the text of the underlying error. The lists,
    // the counters and the selection must be those of the load before.
    EXPECT_TRUE(MessageBar::of(screen.get())->text().startsWith("Erreur: ")) << MessageBar::of(screen.get())->text().toStdString();
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "3");
    EXPECT_EQ(screen->filteredUsers().size(), 3u);
    ASSERT_TRUE(screen->selectedUser());
    EXPECT_EQ(screen->selectedUser()->id, "u-1");

    // The load starts as the screen is built: the error is there without `show()`. The groups
    // displayed are those `users` had already loaded, since this screen has no earlier state of
    // its own to fall back on.
    GroupsManagementScreen groups({.users = users.get(), .modules = AppModule::getAvailableModules(std::nullopt),
                                   .refreshCounter = &refresh, .worker = inlineLoad});
    EXPECT_TRUE(MessageBar::of(&groups)->text().startsWith("Erreur: "));
    EXPECT_EQ(child<QLabel>(&groups, "groupCountBadge")->text(), "2 groupes") << "the service's groups stay";
}

// Without a worker of its own the screen reads on a thread and shows the
// outcome once it returned.
TEST_F(UsersScreensTest, TheDefaultLoadReadsOnAThread) {
    UsersManagementScreen screen({.users = users.get(), .database = service.get(), .refreshCounter = &refresh});
    // The result arrives through the event loop, so the macro keeps processing events and testing
    // again until the text matches or its time runs out. Both sides must have the same type, hence
    // the explicit QString.
    QTRY_COMPARE(child<QLabel>(&screen, "statTotal")->text(), QString("3"));
    screen.reload();  // left running: the screen waits for it as it closes
}

TEST_F(UsersScreensTest, AddMembersDialogSearchEnterAndChips) {
    // An account that already belongs to another group, with a phone number to search by. The
    // group's name is carried by the account itself.
    service->addUser(User{.id = "u-3", .username = "zoe", .email = "zoe@exemple.fr", .firstName = "Zoé", .lastName = "Abel",
                          .phone = "0699887766", .groupId = "g-other", .groupName = "Autre", .createdAt = DateTime::now()});
    users->initialize();
    QWidget* opened = nullptr;
    // No `chooseMembers` hook this time, so the screen builds its real dialog and passes it to
    // `openDialog`, where the test takes hold of it.
    GroupsManagementScreen screen({.users = users.get(), .modules = AppModule::getAvailableModules(std::nullopt),
                                   .openDialog = [&](QWidget* d) { opened = d; }, .refreshCounter = &refresh, .worker = inlineLoad});
    screen.resize(1280, 800);
    screen.show();
    screen.selectGroup("g-vente");
    screen.showAddMembersDialog();
    auto* dialog = qobject_cast<AddMembersDialog*>(opened);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    auto* search = child<QLineEdit>(dialog, "memberSearch");
    auto* add = child<QPushButton>(dialog, "addButton");
    EXPECT_EQ(child<AdminListView>(dialog, "candidateList")->rows()->rowCount(), 2) << "a member of another group is offered";
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->text(), "Ajouter (0)");

    search->setText("0699");  // by phone
    EXPECT_EQ(child<QLabel>(dialog, "resultCount")->text(), "1 résultat trouvé");
    // Return picks the first result and empties the field, ready for the next name; the choice
    // itself is kept when the results change.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(dialog->selection(), std::vector<std::string>{"u-3"});
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(child<QLabel>(dialog, "selectionCount")->text(), "1 sélectionné");
    search->setText("ZO");
    // Return adds but does not toggle: u-3 is the first result and already chosen, so it is not
    // taken out again and the text stays in the field.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(search->text(), "ZO") << "the first result is already chosen: nothing changes";
    EXPECT_EQ(dialog->selection().size(), 1u);
    search->setText("personne");
    EXPECT_EQ(child<QLabel>(dialog, "resultCount")->text(), "0 résultat trouvé");
    EXPECT_EQ(child<QLabel>(dialog, "noCandidate")->text(), "Aucun utilisateur trouvé");
    search->clear();
    // Here u-2 is not chosen yet, so toggling adds it. The button and the counter follow the
    // selection, and the counter's wording moves to the plural at two.
    dialog->toggle("u-2");
    EXPECT_EQ(add->text(), "Ajouter (2)");
    EXPECT_EQ(child<QLabel>(dialog, "selectionCount")->text(), "2 sélectionnés");
    add->click();
    EXPECT_EQ(MessageBar::of(&screen)->text(), "2 utilisateurs ajoutés au groupe");
    // The dialog's choice was saved and the screen reloaded: u-1, plus u-2 and u-3, makes 3.
    EXPECT_EQ(child<QLabel>(&screen, "figureMembers")->text(), "3");
    for (const auto& u : service->getUsers()) {
        if (u.id == "u-3") {
            EXPECT_EQ(u.groupName, "Vente") << "moved from its former group";
        }
    }
}


TEST_F(UsersScreensTest, ImportRunsBehindItsDialogAndExportReportsTheWrite) {
    const auto csvPath = dir.file("comptes.csv");
    // Seven columns are announced. The first row stops after six, without a group, and still
    // creates an account; the second has no e-mail and is skipped without being counted as an
    // error, which gives 1, 0, 0.
    csv::writeFileBytes(csvPath, "Email;Nom;Prenom;Telephone;Actif;Admin;Groupe\nnina@exemple.fr;Nina;Roux;;1;0\n;x;y\n");
    // The hooks below capture these by reference, so assigning to them changes what the next
    // import or export is told. The first two start empty, which stands for a user who cancels.
    std::optional<std::filesystem::path> pick;
    std::optional<std::string> format;
    std::filesystem::path target = dir.file("export.csv");
    auto screen = usersScreen({.pickImportFile = [&] { return pick; },
                               .saveFile = [&](const SaveFileRequest&) -> std::optional<std::filesystem::path> { return target; },
                               .chooseExportFormat = [&] { return format; }});
    screen->importUsers();  // no file chosen: nothing
    EXPECT_EQ(screen->findChild<QDialog*>("importProgress"), nullptr);
    pick = csvPath;
    screen->importUsers();
    auto* progress = screen->findChild<QDialog*>("importProgress");
    ASSERT_NE(progress, nullptr);
    // `importUsers()` returns while the import is still under way behind its progress dialog, so
    // the test runs the event loop until the outcome appears, for five seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return MessageBar::of(screen.get())->text().startsWith("Import réussi"); }, 5000));
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Import réussi: 1 créés, 0 modifiés, 0 erreurs");
    EXPECT_EQ(child<QLabel>(screen.get(), "statTotal")->text(), "4") << "the list reloaded";

    screen->exportUsers();  // no format chosen: nothing
    // The message of the import is still there, which shows that the cancelled export reported
    // nothing.
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Import réussi: 1 créés, 0 modifiés, 0 erreurs");
    // The accounts are read on the screen's worker; the file is written once they are back.
    format = "CSV";
    screen->exportUsers();
    const QString exporte = "Utilisateurs exportés avec succès: " + QString::fromStdString(target.string());
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessageBar::of(screen.get())->text() == exporte; }, 5000))
        << MessageBar::of(screen.get())->text().toStdString();
    // The folder does not exist, so the write fails. The message bar still shows the earlier
    // success, which cannot satisfy the wait because it begins differently. Two prefixes are
    // expected, the screen's and then that of the CSV export; the rest depends on the system.
    target = dir.file("absent/dossier/export.csv");
    screen->exportUsers();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return MessageBar::of(screen.get())->text().startsWith("Erreur lors de l'export: Erreur lors de l'export CSV: ");
        },
        5000))
        << MessageBar::of(screen.get())->text().toStdString();
}


TEST_F(UsersScreensTest, EditDialogFromTheScreenOffersTheLocations) {
    service->addEntrepot(stocks::Entrepot{.id = "e-1", .nom = "Dépôt central", .createdAt = DateTime::now()});
    service->addEntrepot(stocks::Entrepot{.id = "e-2", .nom = "Boutique", .type = stocks::TypeEmplacement::pointVente,
                                          .createdAt = DateTime::now()});
    User lea;
    for (const auto& u : users->users())
        if (u.id == "u-1") lea = u;
    // One id of a stored location between two that match none. The mix shows what editing does to
    // the unknown ids and to the order.
    lea.entrepotIds = {"e-gone", "e-1", "e-old"};
    service->updateUser(lea);
    QWidget* opened = nullptr;
    // Built after the account was updated, so its first load already reads the three ids.
    auto screen = usersScreen({.openDialog = [&](QWidget* d) { opened = d; }, .gestionEntrepots = [] { return true; }});
    screen->selectUser("u-1");
    child<QPushButton>(screen.get(), "editButton")->click();
    auto* dialog = qobject_cast<UserFormDialog*>(opened);
    ASSERT_NE(dialog, nullptr);
    const QString offered = QString::number(service->getEntrepotsActifs().size());  // the seeded one too
    EXPECT_EQ(child<QLabel>(dialog, "locationBadge")->text(), "3/" + offered) << "ids no longer offered stay counted";
    auto* depot = child<QCheckBox>(dialog, "location:e-1");
    EXPECT_TRUE(depot->isChecked());
    // Ticking e-2 brings the count to 4 and unticking e-1 brings it back to 3.
    child<QCheckBox>(dialog, "location:e-2")->setChecked(true);
    depot->setChecked(false);
    EXPECT_EQ(child<QLabel>(dialog, "locationBadge")->text(), "3/" + offered);
    ASSERT_TRUE(dialog->submit());
    // Unknown ids keep their place and a newly ticked one goes to the end: {e-gone, e-1, e-old}
    // gains e-2, then loses e-1, which gives {e-gone, e-old, e-2}.
    EXPECT_EQ(screen->selectedUser()->entrepotIds, (std::vector<std::string>{"e-gone", "e-old", "e-2"}));
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Utilisateur lea modifié");

    // Without warehouse management the selector stays hidden; with none offered it says so.
    UserFormDialog plain(lea, users->groups(), AppModule::getAvailableModules(std::nullopt), [](const Json&) {});
    plain.setLocations({}, false);
    EXPECT_TRUE(child<QWidget>(&plain, "locationSelector")->isHidden());
    plain.setLocations({}, true);
    EXPECT_NE(plain.findChild<QWidget*>("noLocation"), nullptr);
}


// The group dialog's three columns of features keep inside it: every
// feature's name shows whole, however long.
TEST_F(UsersScreensTest, TheGroupDialogsFeatureNamesShowWhole) {
    // The style sheet decides fonts and margins, so sizes are measured with it. It applies to the
    // whole application and is taken off at the end so that later tests do not inherit it; the
    // checks here are EXPECTs, which do not leave the function before that.
    qApp->setStyleSheet(AppTheme::styleSheet());
    const auto modules = AppModule::getAvailableModules(std::nullopt);
    GroupFormDialog form(std::nullopt, modules, [](const std::string&, const std::string&, const PermissionMap&, GroupFormDialog::SaveDone) {});
    form.show();
    for (const auto& m : modules) {
        // Enabling a module unfolds its features, whose labels are measured below. A module
        // without a check box in the form is passed over.
        auto* box = form.findChild<QCheckBox*>(QString::fromStdString("moduleCheck:" + m.code));
        if (box) box->setChecked(true);
    }
    // Lets the pending layout requests run; before that the geometries would not be the final
    // ones.
    QCoreApplication::processEvents();
    int vus = 0;
    for (auto* nom : form.findChildren<QLabel*>("featureLabel")) {
        if (!nom->isVisibleTo(&form)) continue;
        ++vus;
        QWidget* tuile = nom->parentWidget();
        // The label's rectangle in its tile's coordinates, so that it can be compared with the
        // tile's own `rect()`.
        const QRect dansTuile(nom->mapTo(tuile, QPoint(0, 0)), nom->size());
        EXPECT_TRUE(tuile->rect().contains(dansTuile)) << nom->text().toStdString();
        // A label that wraps needs more height as it gets narrower; less than `heightForWidth()`
        // at its present width would cut off lines.
        EXPECT_GE(nom->height(), nom->heightForWidth(nom->width())) << nom->text().toStdString();
        // The tile is measured against the viewport of the nearest enclosing scroll area, or
        // against the form if there is none. Width alone is checked, since an area may scroll
        // vertically.
        QWidget* vue = &form;
        for (QWidget* w = tuile->parentWidget(); w; w = w->parentWidget())
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                vue = zone->viewport();
                break;
            }
        const QRect dansVue(tuile->mapTo(vue, QPoint(0, 0)), tuile->size());
        // `QRect::right()` is left + width - 1: a tile of 300 at x = 0 ends at 299 and fits a view
        // of 300.
        EXPECT_LE(dansVue.right(), vue->width()) << nom->text().toStdString() << ": its tile runs out of the editor";
    }
    // Without this the test would pass having checked nothing, should the labels be renamed or
    // stay hidden.
    EXPECT_GT(vus, 0);
    qApp->setStyleSheet({});
}

TEST_F(UsersScreensTest, PermissionEditorsOfTheTwoForms) {
    std::optional<PermissionMap> saved;
    const auto modules = AppModule::getAvailableModules(std::nullopt);
    // The save hook answers through `done`, here called at once and with an empty outcome, so
    // `submit()` has its result before it returns.
    GroupFormDialog form(users->getGroupById("g-vente"), modules,
                         [&](const std::string&, const std::string&, const PermissionMap& p, GroupFormDialog::SaveDone done) {
                             saved = p;
                             done({});
                         });
    PermissionEditor* group = form.editor();
    // An empty list in the stored map: enabled, nothing ticked, its "Tout" box empty.
    EXPECT_TRUE(child<QCheckBox>(&form, "moduleCheck:caisse")->isChecked());
    for (const auto& f : AppModule::getFeaturesForModule("caisse"))
        EXPECT_FALSE(child<QCheckBox>(&form, ("feature:caisse:" + f.key).c_str())->isChecked());
    EXPECT_FALSE(group->moduleFullyChecked("caisse"));
    auto* all = child<QPushButton>(&form, "toggleAllModules");
    EXPECT_EQ(all->text(), "Tout sélectionner");
    ASSERT_TRUE(form.submit());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved->find("caisse"), std::vector<std::string>{"consulter"}) << "an enabled module never stores an empty list";

    GroupFormDialog fresh(std::nullopt, modules, [](const std::string&, const std::string&, const PermissionMap&, GroupFormDialog::SaveDone) {});
    auto* freshAll = child<QPushButton>(&fresh, "toggleAllModules");
    // Leaves clients enabled but one feature short. The general button must then complete that
    // module too, and not just enable the others.
    child<QCheckBox>(&fresh, "moduleCheck:clients")->setChecked(true);
    child<QCheckBox>(&fresh, "feature:clients:creer")->setChecked(false);
    freshAll->click();
    EXPECT_EQ(freshAll->text(), "Tout désélectionner");
    for (const auto& m : modules) EXPECT_TRUE(fresh.editor()->moduleFullyChecked(m.code)) << m.code;
    // "Tout" of a complete module empties it and leaves it enabled.
    child<QPushButton>(&fresh, "moduleAll:clients")->click();
    EXPECT_TRUE(fresh.editor()->moduleEnabled("clients"));
    EXPECT_TRUE(fresh.editor()->grantedKeys("clients").empty());
    // The text of the general button depends on the modules being enabled, not on their features
    // being ticked. Clients is now empty but enabled, so the next click clears everything instead
    // of filling it.
    EXPECT_EQ(freshAll->text(), "Tout désélectionner") << "every module is still enabled";
    freshAll->click();
    EXPECT_EQ(freshAll->text(), "Tout sélectionner");
    EXPECT_TRUE(fresh.editor()->permissions().empty());

    // The account form: its per-module chip disables a complete module.
    User paul;
    for (const auto& u : users->users())
        if (u.id == "u-2") paul = u;
    UserFormDialog account(paul, users->groups(), modules, [](const Json&) {});
    auto* chip = child<QPushButton>(&account, "moduleAll:clients");
    // The account starts with "consulter", which has no box in the clients catalogue. Disabling
    // and enabling the module ticks all its features, which is what makes the chip offer "Tout
    // décocher".
    child<QCheckBox>(&account, "moduleCheck:clients")->setChecked(false);
    child<QCheckBox>(&account, "moduleCheck:clients")->setChecked(true);
    EXPECT_EQ(chip->text(), "Tout décocher");
    // Differs from the group form, where the same click on a complete module empties it but leaves
    // it enabled.
    chip->click();
    EXPECT_FALSE(account.editor()->moduleEnabled("clients"));
    auto* accountAll = child<QPushButton>(&account, "toggleAllModules");
    EXPECT_EQ(accountAll->text(), "Tout cocher");
    accountAll->click();
    EXPECT_TRUE(account.editor()->allSelected());
    EXPECT_EQ(accountAll->text(), "Tout décocher");
}


// A 1280 x 800 window with the side bar open leaves the screen 1050 px: the
// header's title reads whole, its buttons staying reachable by their icons.
TEST_F(UsersScreensTest, TheHeaderTitleReadsWholeBesideAnOpenSideBar) {
    auto screen = usersScreen();
    for (int width : {1280, 1050}) {
        screen->resize(width, 800);
        QApplication::processEvents();
        // Qt does not shrink a window below the minimum its layout asks for. Stopping here keeps
        // the measures below from being taken at a larger width than the one intended.
        ASSERT_EQ(screen->width(), width);
        auto* title = child<QLabel>(screen.get(), "headerTitle");
        // The width the text takes in the title's own font; a narrower label would cut it.
        EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << width;
        for (const char* name : {"manageGroupsButton", "importButton", "exportButton"}) {
            auto* b = child<QPushButton>(screen.get(), name);
            EXPECT_TRUE(b->isVisibleTo(screen.get())) << name;
            EXPECT_LE(b->geometry().right(), b->parentWidget()->width()) << name << " " << width;
            // In a narrow header a button may drop its text and keep its icon; its tool tip is
            // then what still names it.
            if (b->text().isEmpty()) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << name;
            }
        }
    }
    // Takes no part in the checks: with the variable set, the narrow layout is also saved as a
    // picture in that folder. The local name hides the fixture's `dir` from here on.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        screen->resize(1050, 800);
        QApplication::processEvents();
        screen->grab().save(dir + "/users-1050.png");
    }
}

}  // namespace
}  // namespace tavrin::users
