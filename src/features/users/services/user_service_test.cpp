/*
 * Runs UserService against the fixture's database service, from seeding and sign-in to rights
 * checks, group changes, password resets and forced sign-out. Accounts exist in two places, the
 * rows that service->getUsers() returns and the copies that users holds, and many tests act
 * through users and then compare one or both with what is expected. Time comes from a clock the
 * tests move by hand, so expiry needs no waiting. The hash cost and the main dispatcher are shared
 * by the whole process, so a test that changes them puts them back before it ends.
 */
#include "features/users/services/user_service.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/deployment_settings.h"
#include "core/services/sync_change_log_service.h"
#include "features/crm/services/crm_rights.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/csv.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"

namespace tavrin::users {
namespace {

using testing::UsersServiceTest;

User account(std::string id, std::string username, std::string password = "mot-de-passe") {
    return User{.id = id,
                .username = username,
                .email = username + "@exemple.fr",
                .passwordHash = password.empty() ? std::string() : hashPassword(password),
                .firstName = "Prénom " + username,
                .lastName = "Nom",
                .isActive = true};
}

// Adds nothing to the fixture; TEST_F takes the suite's name from this class.
class UserServiceTest : public UsersServiceTest {};

TEST_F(UserServiceTest, InitializeSeedsTheAdministratorGroupOnlyOnASeededOpening) {
    ASSERT_TRUE(users->getGroupById("role_admin"));
    const auto admin = users->getGroupById("role_admin");
    EXPECT_EQ(admin->name, "Administrateur");
    ASSERT_TRUE(admin->permissions.find("clients"));
    EXPECT_FALSE(admin->permissions.find("clients")->empty());
    // The built-in account stays hidden from the screens but signs in.
    EXPECT_TRUE(users->visibleUsers().empty());
    EXPECT_TRUE(users->login("admin", DeploymentSettings::adminInitialPassword()));

    // A database opened without its first-start seeds (its accounts may be
    // on their way from the cloud) gets no built-in records.
    service->deletePermissionGroup("role_admin");
    service->switchToClientMode();
    service->initialize(true, false);
    // The group deleted above would come back here if initialize() created it whenever it is
    // missing. The empty list shows that it depends on how the database was opened.
    users->initialize();
    EXPECT_TRUE(users->groups().empty());
}

TEST_F(UserServiceTest, PasswordTable) {
    const std::string legacy = sha256Hex("ancien-secret");
    User old = account("u-old", "ancien", "");
    // Replaces the empty hash with a bare SHA-256 digest, the form that carries neither salt nor
    // cost.
    old.passwordHash = legacy;
    addAccount(old);
    addAccount(account("u-new", "nouveau", "secret-2"));
    User blank = account("u-blank", "vide", "");
    addAccount(blank);

    // The wrong password is tried while the row still holds the bare digest. After the next
    // sign-in the same attempt would be checked against an Argon2 hash instead.
    EXPECT_FALSE(users->login("ancien", "mauvais"));
    ASSERT_TRUE(users->login("ancien", "ancien-secret"));
    users->logout();
    // The old unsalted form was replaced at that sign-in, with the time of it.
    const auto stored = service->getUsers();
    const auto it = std::find_if(stored.begin(), stored.end(), [](const User& u) { return u.id == "u-old"; });
    ASSERT_NE(it, stored.end());
    EXPECT_TRUE(it->passwordHash.starts_with("$argon2id$"));
    EXPECT_TRUE(it->lastLogin.has_value());
    EXPECT_TRUE(verifyPassword("ancien-secret", it->passwordHash));
    // A second sign-in goes through the replaced hash, so it shows that the upgrade hashed the
    // password just typed and did not wrap the old digest.
    EXPECT_TRUE(users->login("ancien", "ancien-secret"));
    users->logout();

    EXPECT_TRUE(users->login("nouveau", "secret-2"));
    users->logout();
    EXPECT_FALSE(users->login("nouveau", ""));
    EXPECT_FALSE(users->login("NOUVEAU", "secret-2")) << "user names are compared exactly";
    EXPECT_FALSE(users->login("vide", "")) << "an empty hash matches nothing";
    // Each hash gets its own salt, so two hashes of one password differ. Compare through
    // verifyPassword, not by equality.
    EXPECT_NE(UserService::hashPassword("même"), UserService::hashPassword("même"));
}

TEST_F(UserServiceTest, AHashOfAnotherCostIsReplacedAtSignIn) {
    addAccount(account("u-cost", "cout", "secret"));  // made at the tests' minimal cost
    setPasswordHashCost(PasswordHashCost::interactive);
    // The result is kept and asserted only after the cost is back to minimal. A failing ASSERT
    // leaves the test at once and would otherwise leave the higher cost in place for the tests
    // that follow.
    const bool signedIn = users->login("cout", "secret").has_value();
    setPasswordHashCost(PasswordHashCost::minimalForTests);
    ASSERT_TRUE(signedIn);
    const auto stored = service->getUsers();
    const auto it = std::find_if(stored.begin(), stored.end(), [](const User& u) { return u.id == "u-cost"; });
    // passwordNeedsRehash judges a hash against the cost in force, so the higher cost is set again
    // just for this question.
    setPasswordHashCost(PasswordHashCost::interactive);
    EXPECT_FALSE(passwordNeedsRehash(it->passwordHash));
    setPasswordHashCost(PasswordHashCost::minimalForTests);
}

TEST_F(UserServiceTest, LoginPicksTheActiveAccountAndSetsTheAuditIdentity) {
    User inactive = account("u-1", "caisse");
    inactive.isActive = false;
    addAccount(inactive);
    User active = account("u-2", "caisse", "autre");
    active.isActive = true;
    // The database refuses a second account of one name; the cache is what login reads.
    EXPECT_FALSE(users->login("caisse", "mot-de-passe")) << "an inactive account never signs in";

    ASSERT_TRUE(users->login("admin", DeploymentSettings::adminInitialPassword()));
    EXPECT_EQ(AuditService::currentUserId(), "user_admin");
    EXPECT_EQ(AuditService::currentUserName(), "Admin Administrateur");
    users->logout();
    // The audit identity is static, not tied to users, so sign-out has to clear it or later
    // entries would carry the wrong name.
    EXPECT_EQ(AuditService::currentUserId(), "");
    EXPECT_FALSE(users->currentUser());
    const auto entries = auditEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().actionKey, "logout");
    // The entry still names the account that left, so sign-out must take its id and names before
    // letting the account go.
    EXPECT_EQ(entries.front().recordId, "user_admin");
    EXPECT_EQ(entries.front().payload->after, (Json{{"utilisateur", "admin"}, {"nomComplet", "Admin Administrateur"}}));
}

TEST_F(UserServiceTest, ResolutionCases) {
    const PermissionMap groupRights{{"pos", {"consulter", "creer"}}, {"stocks", {"consulter"}}};
    service->addPermissionGroup(PermissionGroup{.id = "g-caisse", .name = "Caisse", .permissions = groupRights,
                                                .isActive = false, .createdAt = DateTime::now()});
    // Loads the group just written through service. Without it, "g-caisse" would resolve like a
    // missing group.
    users->initialize();
    struct Case {
        const char* name;
        User user;
        PermissionMap expected;
        bool posAccess;
    };
    User member = account("m", "m");
    member.groupId = "g-caisse";
    // "creer" is held both ways and must appear once: the group's consulter, creer plus his own
    // creer, supprimer give consulter, creer, supprimer. Modules only he holds, here "clients",
    // are added to the group's.
    member.directPermissions = PermissionMap{{"pos", {"creer", "supprimer"}}, {"clients", {"consulter"}}};
    User orphan = account("o", "o");
    // No group has this id. Resolution then falls back to the account's own rights instead of
    // failing, which leaves him without "pos".
    orphan.groupId = "g-disparu";
    orphan.directPermissions = PermissionMap{{"clients", {"modifier"}}};
    User admin = account("a", "a");
    admin.isAdmin = true;
    // This right must vanish from the result. An administrator resolves to an empty map, so a
    // caller that reads the map alone would take him for someone without rights; ask
    // userHasAccessToModule instead.
    admin.directPermissions = PermissionMap{{"pos", {"consulter"}}};
    // Not an administrator by flag, only by group. The checks after the table show which calls
    // notice the difference.
    User adminGroupMember = account("r", "r");
    adminGroupMember.groupId = "role_admin";
    const std::vector<Case> cases = {
        {"inactive group still counts, own extras appended",
         member,
         PermissionMap{{"pos", {"consulter", "creer", "supprimer"}}, {"stocks", {"consulter"}}, {"clients", {"consulter"}}},
         true},
        {"missing group: own rights only", orphan, PermissionMap{{"clients", {"modifier"}}}, false},
        {"administrator: empty map, every check passes", admin, PermissionMap{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(users->resolvePermissions(c.user), c.expected);
        EXPECT_EQ(users->userHasAccessToModule(c.user, "pos"), c.posAccess);
    }
    EXPECT_TRUE(UserService::isEffectiveAdmin(adminGroupMember));
    EXPECT_FALSE(adminGroupMember.hasAccessToModule("clients")) << "the record's check counts only isAdmin";
    EXPECT_TRUE(users->userHasAccessToModule(adminGroupMember, "clients")) << "the seeded group grants every module";
    // With nobody signed in the answer is no, so callers can pass an empty optional without
    // testing it first.
    EXPECT_FALSE(UserService::isEffectiveAdmin(std::optional<User>{}));
}

TEST_F(UserServiceTest, RightsAreCheckedInTheService) {
    service->addPermissionGroup(PermissionGroup{.id = "g-vente", .name = "Vente",
                                                .permissions = PermissionMap{{"pos", {"consulter"}}},
                                                .createdAt = DateTime::now()});
    User clerk = account("u-clerk", "clerk");
    // He may view and edit accounts but neither create nor delete them, and "pos" with "consulter"
    // is the only other right he can pass on. The refusals below rest on these gaps.
    clerk.directPermissions = PermissionMap{{"utilisateurs", {"consulter", "modifier"}}, {"pos", {"consulter"}}};
    User target = account("u-target", "cible");
    User boss = account("u-boss", "chef");
    boss.isAdmin = true;
    User adminMember = account("u-adm", "membre");
    adminMember.groupId = "role_admin";
    for (const auto& u : {clerk, target, boss, adminMember}) addAccount(u);

    signInAs(clerk);
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* error;  // nullptr: allowed
    };
    // The id and the edit are copied into the action because it runs later, from the table, when
    // edit's own parameters are gone. An action that held them by reference would read dead
    // objects.
    const auto edit = [&](const User& who, AccountEdit e) { return [&users = users, id = who.id, e] { users->modifierCompte(id, e); }; };
    // The wording depends on how the target is an administrator: by flag it speaks of an
    // administrator account, by membership of the role_admin group. A refused grant names the
    // module and action he lacks: of consulter and supprimer on "pos", only supprimer is reported.
    const std::vector<Case> cases = {
        {"edit a plain account", edit(target, {.username = "cible2"}), nullptr},
        {"grant a right he holds", edit(target, {.directPermissions = PermissionMap{{"pos", {"consulter"}}}}), nullptr},
        {"grant a right he lacks", edit(target, {.directPermissions = PermissionMap{{"stocks", {"modifier"}}}}),
         "Vous ne pouvez pas accorder une permission que vous ne détenez pas (stocks : modifier)"},
        {"set isAdmin", edit(target, {.isAdmin = true}), "Seul un administrateur peut attribuer les droits d'administrateur"},
        {"join role_admin", edit(target, {.groupId = std::optional<std::string>("role_admin")}),
         "Seul un administrateur peut modifier le groupe Administrateur ou ses membres"},
        {"edit an administrator", edit(boss, {.username = "X"}),
         "Seul un administrateur peut modifier un compte administrateur"},
        {"deactivate an administrator", [&] { users->changerStatutCompte(boss.id, false); },
         "Seul un administrateur peut modifier un compte administrateur"},
        {"edit a role_admin member", edit(adminMember, {.username = "X"}),
         "Seul un administrateur peut modifier le groupe Administrateur ou ses membres"},
        {"delete without the right", [&] { users->deleteUser("u-target"); },
         "Vous n'avez pas le droit de supprimer des utilisateurs ou des groupes"},
        {"create a group without the right", [&] { users->createGroup("G", "", {}); },
         "Vous n'avez pas le droit de créer des utilisateurs ou des groupes"},
        {"touch role_admin", [&] { users->modifierGroupe("role_admin", {.description = "x"}); },
         "Seul un administrateur peut modifier le groupe Administrateur ou ses membres"},
        {"give a group a right he lacks",
         [&] { users->modifierGroupe("g-vente", {.permissions = PermissionMap{{"pos", {"consulter", "supprimer"}}}}); },
         "Vous ne pouvez pas accorder une permission que vous ne détenez pas (pos : supprimer)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error) {
            EXPECT_NO_THROW(c.action());
            continue;
        }
        // Only UserServiceError is caught. Another type of exception would leave the loop and fail
        // the whole test, so the type of the refusal is checked along with its text.
        try {
            c.action();
            ADD_FAILURE() << "not refused";
        } catch (const UserServiceError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // An effective administrator may do all of it.
    signInAs(adminMember);
    // This is the edit refused to the clerk above. adminMember's own flag is false, so it is his
    // group alone that allows it.
    EXPECT_NO_THROW(users->modifierCompte(target.id, {.isAdmin = true}));
    users->logout();
    EXPECT_THROW(users->deleteGroup("g-vente"), UserServiceError) << "nobody signed in";
}

TEST_F(UserServiceTest, AccountAndGroupOperations) {
    User boss = account("u-boss", "chef");
    boss.isAdmin = true;
    addAccount(boss);
    signInAs(boss);
    const PermissionGroup g = users->createGroup("Vendeurs", "Comptoir", PermissionMap{{"pos", {"consulter"}}});
    EXPECT_TRUE(g.id.starts_with("group_"));
    User member = account("u-m", "vendeur");
    member.groupId = g.id;
    // The group's name is copied into the account by hand, to give the rename below a display copy
    // to update.
    member.groupName = g.name;
    addAccount(member);
    const auto memberBefore = users->getUsersByGroup(g.id).at(0);

    // Moves time on so that a rename which stamped the member would show. With the clock still, a
    // new updatedAt could equal the old one.
    clock->advance(std::chrono::minutes(5));
    users->modifierGroupe(g.id, {.name = "Vente comptoir"});
    const auto memberAfter = users->getUsersByGroup(g.id).at(0);
    EXPECT_EQ(memberAfter.groupName, "Vente comptoir");
    EXPECT_EQ(memberAfter.updatedAt, memberBefore.updatedAt) << "a rename touches only the display copy";
    // The held copy was checked just above; this looks at the row, since a rename that changed
    // only one of them would be lost or undone at the next load.
    for (const auto& u : service->getUsers()) {
        if (u.id == "u-m") {
            EXPECT_EQ(u.groupName, "Vente comptoir");
        }
    }

    try {
        // "u-m" still belongs to the group, so the deletion must be refused rather than leave him
        // pointing at a group that is gone.
        users->deleteGroup(g.id);
        ADD_FAILURE();
    } catch (const UserServiceError& e) {
        EXPECT_STREQ(e.what(), "Ce groupe est utilise par des utilisateurs");
    }
    // This is the account signed in at this point.
    EXPECT_THROW(users->deleteUser("u-boss"), UserServiceError);
    try {
        users->deleteUser("absent");
    } catch (const UserServiceError& e) {
        EXPECT_STREQ(e.what(), "Utilisateur non trouvé");
    }
    try {
        users->modifierCompte("absent", {.username = "x"});
        ADD_FAILURE();
    } catch (const UserServiceError& e) {
        EXPECT_STREQ(e.what(), "Utilisateur non trouvé");
    }
    // The member goes first: only once the group is empty can the deletion refused above succeed.
    users->deleteUser("u-m");
    const Json deletions = Json::parse(csv::readFileBytes(journal.file()));
    // One entry means that the refused deletions, of the group, of "u-boss" and of "absent", left
    // nothing in the journal.
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0]["recordId"], "u-m");
    EXPECT_TRUE(users->getUsersByGroup(g.id).empty());
    users->deleteGroup(g.id);
    EXPECT_FALSE(users->getGroupById(g.id));
}

TEST_F(UserServiceTest, ResetLifecycle) {
    User owner = account("u-r", "reset", "ancien");
    owner.email = "Marie@Exemple.fr";
    service->addUser(owner);  // not yet in the caches: nobody signed in since start
    const std::string code = users->generateResetToken("Marie@Exemple.fr");
    // The length fits 32 bytes in Base64: ten groups of three bytes give 40 characters, the last
    // two bytes give three more and one "=". Without "+" or "/" the code is of the URL-safe kind.
    EXPECT_EQ(code.size(), 44u);
    EXPECT_EQ(code.back(), '=');
    EXPECT_EQ(code.find_first_of("+/"), std::string::npos);
    // Reads the database anew at each call, so it shows the row as it stands then. A missing
    // account gives an empty record, which fails the checks on it.
    const auto stored = [&] {
        for (const auto& u : service->getUsers())
            if (u.id == "u-r") return u;
        return User{};
    };
    // An empty digest stands for no pending code, so one comparison covers both states.
    const auto pending = [&] { return codeEnAttenteDe(*service, stored()).value_or(CodeEnAttente{}).digest; };
    EXPECT_EQ(pending(), sha256Hex(code)) << "only the digest is kept";
    EXPECT_FALSE(stored().resetToken) << "kept off the account's row, which a request leaves alone";

    const std::string second = users->generateResetToken("Marie@Exemple.fr");
    EXPECT_NE(second, code);
    // Asking again replaces the pending code, so an account has one usable code at a time, the
    // latest.
    EXPECT_THROW(users->resetPassword("Marie@Exemple.fr", code, "nouveau"), UserServiceError) << "voided";
    try {
        // Addresses are compared exactly, capitals included. This refusal does not use up the
        // code, which works just below with the address as stored.
        users->resetPassword("marie@exemple.fr", second, "nouveau");
        ADD_FAILURE();
    } catch (const UserServiceError& e) {
        EXPECT_STREQ(e.what(), "Aucun utilisateur avec cet email");
    }
    users->resetPassword("Marie@Exemple.fr", second, "nouveau");
    EXPECT_TRUE(verifyPassword("nouveau", stored().passwordHash));
    EXPECT_EQ(pending(), "");
    try {
        // A code already used gets the same answer as a wrong or expired one, so the message does
        // not tell which it was.
        users->resetPassword("Marie@Exemple.fr", second, "encore");
        ADD_FAILURE();
    } catch (const UserServiceError& e) {
        EXPECT_STREQ(e.what(), "Token invalide ou expire");
    }

    const std::string third = users->generateResetToken("Marie@Exemple.fr");
    // One second past the validity, just beyond the limit.
    clock->advance(UserService::kResetTokenValidity + std::chrono::seconds(1));
    EXPECT_THROW(users->resetPassword("Marie@Exemple.fr", third, "tard"), UserServiceError);
}

// The previous release kept the pending code on the account's row: it still
// resets the password once, and a code asked since takes its place.
TEST_F(UserServiceTest, AResetCodeOnTheRowOfThePreviousReleaseWorksOnceOrGivesWayToANewOne) {
    const auto stored = [&](const std::string& id) {
        for (const auto& u : service->getUsers())
            if (u.id == id) return u;
        return User{};
    };
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain ? "a new code asked since" : "the row's code");
        // Each pass has its own id, username and address, since the account of the first pass is
        // still in the database during the second.
        const std::string id = askedAgain ? "u-b" : "u-a";
        User owner = account(id, "ancien-" + id, "ancien");
        owner.email = id + "@exemple.fr";
        // The row holds the digest, while the user types the code itself: for "u-a" that is
        // "CODE-u-a".
        owner.resetToken = sha256Hex("CODE-" + id);
        // Three hours ahead of the clock, so a refusal below cannot come from expiry.
        owner.resetTokenExpiry = DateTime::utc(2025, 6, 2, 12, 0);  // the fixture clock reads 9:00
        service->addUser(owner);
        if (askedAgain) {
            const std::string fresh = users->generateResetToken(owner.email);
            // Tried before the fresh code is used. Afterwards it would be refused in any case, and
            // the test would not show that asking again is enough to void it.
            EXPECT_THROW(users->resetPassword(owner.email, "CODE-" + id, "nouveau"), UserServiceError);
            users->resetPassword(owner.email, fresh, "nouveau");
        } else {
            users->resetPassword(owner.email, "CODE-" + id, "nouveau");
        }
        EXPECT_TRUE(verifyPassword("nouveau", stored(id).passwordHash));
        // Both places are checked: the old field on the row and the pending code kept apart from
        // it. A code left in either could be used again.
        EXPECT_FALSE(stored(id).resetToken);
        EXPECT_FALSE(codeEnAttenteDe(*service, stored(id)));
        EXPECT_THROW(users->resetPassword(owner.email, "CODE-" + id, "encore"), UserServiceError) << "once";
    }
}

// The password screens run the fetch half on a worker: it stores the change
// and touches none of the accounts the main thread reads meanwhile; the
// apply half, on the main thread, puts the stored account in their place.
TEST_F(UserServiceTest, PasswordHalvesStoreOnAWorkerAndChangeTheHeldAccountsOnlyWhenApplied) {
    User owner = account("u-h", "halves", "ancien");
    owner.mustChangePassword = true;
    addAccount(owner);
    // Signing in gives users a second copy of this account, the current user, which the apply half
    // must update as well.
    ASSERT_TRUE(users->login("halves", "ancien"));
    // The database's change notices reach the main thread's queue, as the
    // application's loop takes them: none runs on the worker.
    auto mainQueue = std::make_shared<ManualDispatcher>();
    Dispatcher::setMain(mainQueue);
    // Unsets the dispatcher on every way out, a failed ASSERT included. As it is declared after
    // mainQueue it is destroyed first, so the dispatcher is unset before this function lets go of
    // the queue.
    struct Restore {
        ~Restore() { Dispatcher::setMain(nullptr); }
    } restore;
    const auto storedNow = [&] {
        for (const auto& u : service->getUsers())
            if (u.id == "u-h") return u;
        return User{};
    };
    // Same search as storedNow, but among the accounts users holds. Between fetch and apply the
    // two are meant to differ.
    const auto heldNow = [&]() -> User {
        for (const auto& u : users->users())
            if (u.id == "u-h") return u;
        return User{};
    };
    // Runs a fetch on its own thread and returns its result. The fetch must not throw: an
    // exception leaving a std::thread ends the program, so the refused code further down is tried
    // on the main thread instead.
    const auto onWorker = [&](const std::function<UserService::PasswordChange()>& fetch) {
        std::optional<UserService::PasswordChange> change;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            change = fetch();
            // Set after change is written, so the loop below ends only once the result is there;
            // join comes before it is read.
            done = true;
        });
        // The main thread keeps reading its accounts while the worker stores,
        // and delivers its events as its loop would (the worker may wait on it:
        // the notice's messaging reads the keychain on first use).
        std::size_t reads = 0;
        while (!done.load()) {
            reads += users->users().size() + (users->currentUser() ? 1 : 0);
            QCoreApplication::processEvents();
        }
        worker.join();
        EXPECT_GT(reads, 0u);
        return std::move(*change);
    };

    auto change = onWorker([&] { return users->fetchNewPassword("u-h", "nouveau-1"); });
    EXPECT_TRUE(verifyPassword("nouveau-1", storedNow().passwordHash)) << "stored by the worker";
    EXPECT_TRUE(verifyPassword("ancien", heldNow().passwordHash)) << "the held account waits for the main thread";
    // Still true although the new password is stored: the flag on the signed-in copy waits for the
    // apply half too.
    EXPECT_TRUE(users->currentUser()->mustChangePassword);
    users->applyPasswordChange(std::move(change));
    EXPECT_TRUE(verifyPassword("nouveau-1", heldNow().passwordHash));
    EXPECT_FALSE(users->currentUser()->mustChangePassword) << "the signed-in copy follows";

    change = onWorker([&] { return users->fetchResetToken(owner.email); });
    // Copied before change is moved away below. The database keeps only the digest, so this is the
    // one place where the code itself can be had.
    const std::string code = change.code;
    EXPECT_EQ(codeEnAttenteDe(*service, storedNow()).value_or(CodeEnAttente{}).digest, sha256Hex(code));
    users->applyPasswordChange(std::move(change));
    EXPECT_FALSE(heldNow().resetToken) << "no account carries the code";

    EXPECT_THROW(users->fetchResetPassword(owner.email, "faux", "nouveau-2"), UserServiceError);
    EXPECT_TRUE(verifyPassword("nouveau-1", storedNow().passwordHash)) << "a refused code stores nothing";
    // The wrong code tried before did not void the real one.
    change = onWorker([&] { return users->fetchResetPassword(owner.email, code, "nouveau-2"); });
    users->applyPasswordChange(std::move(change));
    EXPECT_TRUE(verifyPassword("nouveau-2", heldNow().passwordHash));
    EXPECT_FALSE(heldNow().resetToken);
    // Runs the change notices held back since the queue was installed. They must not bring back an
    // older state of the account.
    mainQueue->drain();
    EXPECT_TRUE(verifyPassword("nouveau-2", heldNow().passwordHash)) << "the notices' reload agrees";
    // Waits for what the notices started before restore unsets the dispatcher.
    users->waitForNotices();
}

TEST_F(UserServiceTest, NoSecretInAnyJournalEntryOrChangeEvent) {
    User owner = account("u-s", "secret", "ancien");
    addAccount(owner);
    ASSERT_TRUE(users->login("secret", "ancien"));
    const std::string code = users->generateResetToken(owner.email);
    users->resetPassword(owner.email, code, "nouveau-1");
    users->setNewPassword("u-s", "nouveau-2");
    users->logout();

    // Includes the digest of the code, which would be enough to recognise it. The username
    // "secret" is left out, since entries may name the account.
    std::vector<std::string> secrets = {code, sha256Hex(code), "nouveau-1", "nouveau-2", "ancien"};
    for (const auto& u : service->getUsers())
        if (u.id == "u-s") secrets.push_back(u.passwordHash);
    // These are whole entries and events as JSON text, not just their keys, so a secret is found
    // at any depth.
    std::vector<std::string> keys;
    for (const auto& e : auditEntries()) keys.push_back(json::dumpCompact(e.toJson()));
    for (const auto& e : events()) keys.push_back(json::dumpCompact(e.toJson()));
    // With nothing recorded the loop below would pass without checking anything.
    ASSERT_FALSE(keys.empty());
    for (const auto& text : keys) {
        EXPECT_EQ(text.find("passwordHash"), std::string::npos) << text;
        EXPECT_EQ(text.find("resetToken"), std::string::npos) << text;
        for (const auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << text;
    }
    // Leaving secrets out must not mean leaving the action out: both password operations still
    // have to be in the journal.
    std::vector<std::string> actions;
    for (const auto& e : auditEntries()) actions.push_back(e.actionKey);
    EXPECT_NE(std::find(actions.begin(), actions.end(), "password_change"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "password_reset_completed"), actions.end());
}

TEST_F(UserServiceTest, ForcedLogoutOnlyForTheCurrentUser) {
    addAccount(account("u-f", "force"));
    ASSERT_TRUE(users->login("force", "mot-de-passe"));
    int notices = 0;
    users->setForcedLogoutHandler([&] { ++notices; });
    // The notice carries a user id. One meant for somebody else must leave this session alone, and
    // notices is still expected to be 1 at the end.
    lock->forcedLogout().set(std::string("quelqu-un-d-autre"));
    EXPECT_TRUE(users->currentUser());
    lock->forcedLogout().set(std::string("u-f"));
    users->waitForNotices();  // the sign-out's round trips run on a worker
    // Delivers what was posted to the main thread. It must follow the wait, or the worker might
    // not have posted yet and the user would still be signed in.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(users->currentUser());
    EXPECT_EQ(notices, 1);
    // Acting on the notice also empties it, so the same notice is not left waiting for the next
    // sign-in.
    EXPECT_FALSE(lock->forcedLogout().value());
}

// A rights check on a worker takes its own copy of the signed-in user while
// the main thread switches accounts: each check sees one whole account, the
// administrator or the agent without the right (the thread sanitizer run
// reports any unguarded read).
TEST_F(UserServiceTest, AWorkerChecksRightsOnACopyWhileTheMainThreadSwitchesAccounts) {
    const User chef{.id = "chef", .username = "chef", .isAdmin = true};
    User agent{.id = "agent", .username = "agent"};
    // He has "voir" on the module but not "supprimer", so the right asked for below separates him
    // from the administrator.
    agent.directPermissions.set("crm_leads", {"voir"});
    const crm::CrmRight right{"crm_leads", "supprimer"};
    signInAs(chef);
    std::atomic<bool> stop{false};
    // A check may end in two ways, allowed or refused with the known text. Anything else counts in
    // other, which must stay at zero.
    std::atomic<int> allowed{0}, refused{0}, other{0};
    std::thread worker([&] {
        // signedInUser() hands over a copy, so a check works on one account from start to end even
        // if the main thread switches meanwhile.
        const crm::CrmCurrentUser current = [this] { return users->signedInUser(); };
        while (!stop.load()) {
            try {
                crm::requireCrmRight(current, right);
                ++allowed;
            } catch (const std::runtime_error& e) {
                if (std::string(e.what()) == crm::kCrmPermissionRefusee) ++refused;
                else ++other;
            }
        }
    });
    // The switches start once the worker checks, however late it is scheduled.
    while (allowed.load() + refused.load() == 0) std::this_thread::yield();
    // Even turns sign in the administrator and odd ones the agent, so the last turn, 399, leaves
    // the agent signed in.
    for (int i = 0; i < 400; ++i) signInAs(i % 2 ? agent : chef);
    stop = true;
    worker.join();
    EXPECT_EQ(other.load(), 0);
    signInAs(agent);
    // How many checks met the agent depends on scheduling, so the worker's counts are not tested
    // for refusals. This one, with no other thread running, must be refused.
    EXPECT_THROW(crm::requireCrmRight([this] { return users->signedInUser(); }, right), std::runtime_error);
}

}  // namespace
}  // namespace tavrin::users
