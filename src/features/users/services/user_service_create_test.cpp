// Accounts made for staff members: the refusals in their order, the account
// as stored, and what the creator may grant.
#include <gtest/gtest.h>

#include "features/users/services/users_test_fixture.h"

namespace tavrin::users {
namespace {

class UserCreateTest : public testing::UsersServiceTest {
protected:
    // The base SetUp has to run first, because addStaff below goes straight to service, which
    // comes from the base fixture.
    void SetUp() override {
        UsersServiceTest::SetUp();
        addStaff(2, "Awa", "Diop", "awa.diop@site.test", "06 12 34");
        // Jean's phone is an empty string here. The account later made from this record is
        // expected to hold no phone at all, not an empty one.
        addStaff(3, "Jean", "Roux", "jean.roux@site.test", "");
        User taken;
        taken.id = "u_taken";
        taken.username = "pris";
        // Being inactive frees neither the name "pris" nor staff record 1: the refusal test
        // expects both to block a new account.
        taken.isActive = false;
        taken.personnelId = 1;
        addAccount(taken);
        PermissionGroup vendeurs{.id = "g_vente", .name = "Vendeurs", .permissions = {{"pos", {"vendre"}}}};
        service->addPermissionGroup(vendeurs);
        // The group was written through service, behind the back of users, so this call must
        // follow it for users to know "g_vente".
        users->initialize();
    }
    void addStaff(std::int64_t id, const std::string& prenom, const std::string& nom, const std::string& email,
                  const std::string& telephone) {
        personnel::Personnel p;
        p.id = id;
        p.prenom = prenom;
        p.nom = nom;
        p.email = email;
        p.telephone = telephone;
        p.statut = "Actif";
        service->addPersonnel(p);
    }
    // Gives back the refusal's text, or "" when the account was really created. An unexpected
    // success therefore leaves an account behind, which uses up that username and staff record for
    // later calls in the same test.
    std::string refusal(const UserService::NewAccount& a) {
        try {
            users->createUser(a);
        } catch (const UserServiceError& e) {
            return e.what();
        }
        return "";
    }
    static User admin() {
        User u;
        u.id = "boss";
        u.username = "boss";
        u.isAdmin = true;
        return u;
    }
};

TEST_F(UserCreateTest, RefusalsComeInTheirOrder) {
    signInAs(admin());
    // Each call repairs the fault just reported and keeps the later ones. Here the name, the staff
    // record and the group are all wrong and only the name is reported; with "neuf" the staff
    // record is reported next, and so on down to the group.
    EXPECT_EQ(refusal({.password = "x", .personnelId = 1, .username = "pris", .groupId = "nope"}),
              "Un utilisateur avec ce nom existe deja");
    EXPECT_EQ(refusal({.password = "x", .personnelId = 1, .username = "neuf", .groupId = "nope"}),
              "Ce personnel a deja un compte utilisateur");
    EXPECT_EQ(refusal({.password = "x", .personnelId = 99, .username = "neuf", .groupId = "nope"}),
              "Personnel non trouve");
    EXPECT_EQ(refusal({.password = "x", .personnelId = 2, .username = "neuf", .groupId = "nope"}),
              "Groupe non trouve");
    // A refusal that wrote the account on one side only, database or held list, would make these
    // two counts differ.
    EXPECT_EQ(service->getUsers().size(), users->users().size());
}

TEST_F(UserCreateTest, TheAccountIsNamedFromTheStaffRecord) {
    signInAs(admin());
    const auto before = users->users().size();
    const User awa = users->createUser({.password = "Secret-2025",
                                        .personnelId = 2,
                                        .username = "adiop",
                                        .directPermissions = {{"pos", {"vendre"}}},
                                        .entrepotIds = {"W1"}});
    // Jean gets both a group and a direct right, unlike Awa. The group wins: the direct right on
    // stocks is expected to be dropped, not merged.
    const User jean = users->createUser({.password = "Autre-2025",
                                         .personnelId = 3,
                                         .username = "jroux",
                                         .groupId = "g_vente",
                                         .directPermissions = {{"stocks", {"voir"}}}});
    EXPECT_TRUE(awa.id.starts_with("user_"));
    EXPECT_NE(awa.id, jean.id) << "one millisecond, two accounts";
    EXPECT_EQ(awa.email, "awa.diop@site.test");
    EXPECT_EQ(awa.firstName, "Awa");
    EXPECT_EQ(awa.lastName, "Diop");
    EXPECT_EQ(awa.phone, "06 12 34");
    EXPECT_FALSE(jean.phone);
    EXPECT_TRUE(awa.mustChangePassword);
    EXPECT_TRUE(awa.isActive);
    EXPECT_FALSE(awa.isAdmin);
    EXPECT_EQ(awa.personnelId, 2);
    EXPECT_EQ(awa.entrepotIds, std::vector<std::string>{"W1"});
    EXPECT_FALSE(awa.updatedAt);
    EXPECT_FALSE(awa.lastLogin);
    EXPECT_TRUE(verifyPassword("Secret-2025", awa.passwordHash));
    EXPECT_FALSE(verifyPassword("secret-2025", awa.passwordHash));
    EXPECT_EQ(awa.directPermissions, (PermissionMap{{"pos", {"vendre"}}}));
    EXPECT_TRUE(jean.directPermissions.empty()) << "a group member's rights come from the group";
    EXPECT_EQ(jean.groupName, "Vendeurs");
    EXPECT_EQ(users->users().size(), before + 2);
    // Stays false when no row has Awa's id, so a missing row fails the test just as a wrong hash
    // or staff link does.
    bool stored = false;
    for (const auto& u : service->getUsers())
        if (u.id == awa.id) stored = u.passwordHash == awa.passwordHash && u.personnelId == 2;
    EXPECT_TRUE(stored);
}

TEST_F(UserCreateTest, TheCreatorNeedsTheRightAndGrantsOnlyWhatHeHolds) {
    User chef;
    chef.id = "chef";
    chef.username = "chef";
    chef.directPermissions = {{"pos", {"vendre"}}};
    signInAs(chef);
    // He holds the right he would need to grant, but not "creer" on "utilisateurs", so he is
    // refused although this request grants nothing.
    EXPECT_EQ(refusal({.password = "x", .personnelId = 2, .username = "adiop"}),
              "Vous n'avez pas le droit de créer des utilisateurs ou des groupes");

    chef.directPermissions = {{"utilisateurs", {"creer"}}, {"pos", {"vendre"}}};
    // chef is a local record, so he is signed in again for the checks to run with his new rights.
    signInAs(chef);
    EXPECT_NE(refusal({.password = "x", .personnelId = 2, .username = "adiop",
                       .directPermissions = {{"stocks", {"voir"}}}}),
              "");
    EXPECT_NE(refusal({.password = "x", .personnelId = 2, .username = "adiop", .isAdmin = true}), "");
    EXPECT_NE(refusal({.password = "x", .personnelId = 2, .username = "adiop", .groupId = "role_admin"}), "");
    // Same username and staff record as the refused calls above. Had one of them stored an
    // account, this one would be refused as a duplicate.
    const User ok = users->createUser(
        {.password = "x", .personnelId = 2, .username = "adiop", .directPermissions = {{"pos", {"vendre"}}}});
    EXPECT_EQ(ok.directPermissions, (PermissionMap{{"pos", {"vendre"}}}));
    // Through a group whose rights he holds.
    EXPECT_EQ(users->createUser({.password = "x", .personnelId = 3, .username = "jroux", .groupId = "g_vente"})
                  .groupId,
              "g_vente");
}

}  // namespace
}  // namespace tavrin::users
