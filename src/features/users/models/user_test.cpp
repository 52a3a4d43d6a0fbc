/*
 * Checks the account record: reading and writing its JSON form, removing secrets, permission
 * checks, display names, reset expiry and copying. Most tests build a User directly or from a
 * short JSON text that carries "createdAt", since reading fails without it. The reset test also
 * replaces the shared clock and has to put it back before it ends.
 */
#include "features/users/models/user.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::users {
namespace {

// A long self-describing hash, as the user service writes it.
const std::string kUserLongHash = "pbkdf2-sha256$600000$" + std::string(64, 's') + "$" + std::string(86, 'H') + "==";

TEST(UserTest, OnlyCreatedAtReadsAsAFreshAccount) {
    const User u = User::fromJson(Json::parse(R"({"createdAt": "2024-02-03T04:05:06Z"})"));
    // Comparing with a User that has just its date set covers the remaining fields at once; the
    // single checks below spell out the defaults that matter most.
    EXPECT_EQ(u, (User{.createdAt = DateTime::utc(2024, 2, 3, 4, 5, 6)}));
    EXPECT_EQ(u.id, "");
    EXPECT_EQ(u.passwordHash, "");
    EXPECT_TRUE(u.isActive);
    EXPECT_FALSE(u.isAdmin);
    EXPECT_TRUE(u.directPermissions.empty());
    EXPECT_TRUE(u.entrepotIds.empty());

    EXPECT_THROW(User::fromJson(Json::object()), JsonReadError);
    EXPECT_THROW(User::fromJson(Json::parse(R"({"createdAt": null})")), JsonReadError);
    EXPECT_THROW(User::fromJson(Json::parse(R"({"createdAt": "hier"})")), JsonReadError);

    // An explicit null must read like a missing member, giving each flag its own default: true for
    // isActive, false for the other two.
    const User nulls = User::fromJson(Json::parse(
        R"({"createdAt": "2024-02-03T04:05:06", "isActive": null, "isAdmin": null, "mustChangePassword": null})"));
    EXPECT_TRUE(nulls.isActive);
    EXPECT_FALSE(nulls.isAdmin);
    EXPECT_FALSE(nulls.mustChangePassword);
    EXPECT_FALSE(nulls.createdAt.isUtc());  // zone-less text stays local
}

TEST(UserTest, WarehouseListAndItsOlderKey) {
    struct Case {
        const char* members;
        std::vector<std::string> expected;
    };
    // The older key counts when the newer one is missing or null. An empty "entrepotIds" still
    // wins, so the fourth case gives {} and not {"E2"}. Elements become texts: 12 gives "12",
    // while 3.0 keeps its decimal and gives "3.0".
    const Case cases[] = {
        {R"("entrepotIds": ["E1"], "emplacementIds": ["E2"])", {"E1"}},
        {R"("emplacementIds": ["E2"])", {"E2"}},
        {R"("entrepotIds": null, "emplacementIds": ["E2"])", {"E2"}},
        {R"("entrepotIds": [], "emplacementIds": ["E2"])", {}},
        {R"("entrepotIds": [12, "A", 3.0])", {"12", "A", "3.0"}},
        {R"("other": 1)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        // The members are spliced in after the required date, so a case can fail only through its
        // warehouse keys.
        const User u = User::fromJson(Json::parse(std::string(R"({"createdAt": "2024-01-01", )") + c.members + "}"));
        EXPECT_EQ(u.entrepotIds, c.expected);
        EXPECT_FALSE(u.toJson().contains("emplacementIds"));
    }
    // An object is not taken for an empty list: that would silently grant every warehouse.
    EXPECT_THROW(User::fromJson(Json::parse(R"({"createdAt": "2024-01-01", "entrepotIds": {}})")), JsonReadError);
}

TEST(UserTest, PermissionsKeepTextForms) {
    const User u = User::fromJson(Json::parse(
        R"({"createdAt": "2024-01-01", "directPermissions": {"tresorerie": ["rapprocher", 7], "pos": []}})"));
    ASSERT_NE(u.directPermissions.find("tresorerie"), nullptr);
    // The number 7 becomes the text "7" on reading and is written back as a text, so the stored
    // form changes while the granted key does not.
    EXPECT_EQ(*u.directPermissions.find("tresorerie"), (std::vector<std::string>{"rapprocher", "7"}));
    EXPECT_TRUE(u.directPermissions.find("pos")->empty());
    EXPECT_EQ(u.toJson()["directPermissions"].dump(), R"({"tresorerie":["rapprocher","7"],"pos":[]})");
    try {
        User::fromJson(Json::parse(R"({"createdAt": "2024-01-01", "directPermissions": {"pos": "tout"}})"));
        FAIL();
    } catch (const JsonReadError& e) {
        // The path joins the member and the module code, which tells which module's list is
        // malformed.
        EXPECT_EQ(e.key(), "directPermissions.pos");
    }
    // Single fields are stricter than list elements: a number is not turned into a user name, and
    // 5.0 is refused as an integer although its value is whole.
    EXPECT_THROW(User::fromJson(Json::parse(R"({"createdAt": "2024-01-01", "username": 5})")), JsonReadError);
    EXPECT_THROW(User::fromJson(Json::parse(R"({"createdAt": "2024-01-01", "personnelId": 5.0})")), JsonReadError);
}

TEST(UserTest, WritesEveryKeyAndKeepsTheHashByteForByte) {
    // Two blanks before the hash and one after it would be lost by a trim anywhere on the way, and
    // the comparisons below would then fail.
    User u{.id = "u1", .username = "amina", .email = "a@x.cm", .passwordHash = "  " + kUserLongHash + " ",
           .firstName = "Amina", .lastName = "Bello", .createdAt = DateTime::utc(2024, 1, 1),
           .resetToken = "c0ffee", .resetTokenExpiry = DateTime::utc(2024, 1, 2), .personnelId = 4};
    const Json j = u.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    // Both the set and the order of the 21 keys are fixed. A new field of User has to be added to
    // toJson, fromJson and this list together.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "username", "email", "passwordHash", "firstName", "lastName",
                                              "phone", "avatarUrl", "groupId", "groupName", "directPermissions",
                                              "isActive", "isAdmin", "createdAt", "updatedAt", "lastLogin",
                                              "resetToken", "resetTokenExpiry", "mustChangePassword", "personnelId",
                                              "entrepotIds"}));
    EXPECT_TRUE(j["phone"].is_null());
    EXPECT_TRUE(j["updatedAt"].is_null());
    EXPECT_EQ(j["personnelId"], 4);
    EXPECT_EQ(j["createdAt"], "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(j["passwordHash"], u.passwordHash);  // blanks included: never trimmed
    EXPECT_EQ(User::fromJson(j), u);
    // The second round trip goes through text, so escaping and parsing are covered too, not just
    // the in-memory object.
    EXPECT_EQ(User::fromJson(Json::parse(j.dump())).passwordHash, u.passwordHash);
}

TEST(UserTest, SecretsStrippedFromPayloads) {
    User u{.id = "u1", .passwordHash = kUserLongHash, .createdAt = DateTime::utc(2024, 1, 1),
           .resetToken = "t", .resetTokenExpiry = DateTime::utc(2024, 1, 2)};
    const Json full = u.toJson();
    const Json safe = stripUserSecrets(full);
    EXPECT_FALSE(safe.contains("passwordHash"));
    EXPECT_FALSE(safe.contains("resetToken"));
    EXPECT_FALSE(safe.contains("resetTokenExpiry"));
    // toJson writes unset members as null, so the three secret keys are present even without a
    // pending reset: 21 keys become 18. The size check also shows that nothing else was removed.
    EXPECT_EQ(safe.size(), full.size() - 3);
    EXPECT_EQ(safe["id"], "u1");
    EXPECT_TRUE(full.contains("passwordHash"));  // the full form is untouched
    // An array has no keys to erase and must come back as it was.
    EXPECT_EQ(stripUserSecrets(Json::parse("[1]")), Json::parse("[1]"));
}

TEST(UserTest, PermissionChecks) {
    // No permission is listed, so the flag alone lets these two checks pass, even for a module
    // code and a key that do not exist.
    const User admin{.isAdmin = true};
    EXPECT_TRUE(admin.hasAccessToModule("nimporte"));
    EXPECT_TRUE(admin.hasFeaturePermission("nimporte", "quoi"));

    // Each module covers one way to be refused or admitted: an empty list, a plain grant, and a
    // key that differs from the usual one by its capital letter.
    const User u{.directPermissions = {{"clients", {}}, {"ventes", {"ventes_valider"}}, {"pos", {"Caisse_ouvrir"}}}};
    EXPECT_FALSE(u.hasAccessToModule("clients"));  // an empty list grants nothing
    EXPECT_FALSE(u.hasFeaturePermission("clients", "creer"));
    EXPECT_TRUE(u.hasAccessToModule("ventes"));
    EXPECT_FALSE(u.hasAccessToModule("Ventes"));
    EXPECT_FALSE(u.hasFeaturePermission("pos", "ventes_valider"));  // granted under another module only
    EXPECT_FALSE(u.hasFeaturePermission("pos", "caisse_ouvrir"));   // case counts
    EXPECT_TRUE(u.hasFeaturePermission("pos", "Caisse_ouvrir"));
    EXPECT_FALSE(u.hasAccessToModule("stocks"));
}

TEST(UserTest, NamesAndResetToken) {
    // The first letter takes two bytes in UTF-8, so initials must work on characters, not bytes.
    // The empty last name adds no initial, but fullName still writes its separating blank.
    const User u{.firstName = "émile", .lastName = ""};
    EXPECT_EQ(u.initials(), "É");
    EXPECT_EQ(u.fullName(), "émile ");
    EXPECT_EQ((User{.firstName = "amina", .lastName = "bello"}).initials(), "AB");
    EXPECT_EQ(User{}.initials(), "");

    // Fixes the time at 10:00 so that the result does not depend on the machine: an expiry at
    // 11:00 is still ahead, one at 9:00 has passed.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 1, 15, 10, 0)));
    User r{.resetToken = "h", .resetTokenExpiry = DateTime::utc(2024, 1, 15, 11, 0)};
    EXPECT_TRUE(r.isResetTokenValid());
    EXPECT_FALSE(r.copyWith({.resetTokenExpiry = DateTime::utc(2024, 1, 15, 9, 0)}).isResetTokenValid());
    // A token without an expiry and an expiry without a token are both refused, even though the
    // time in the second case would still be valid.
    EXPECT_FALSE((User{.resetToken = "h"}).isResetTokenValid());
    EXPECT_FALSE((User{.resetTokenExpiry = DateTime::utc(2024, 1, 15, 11, 0)}).isResetTokenValid());
    // The clock is shared by the whole test program, so the fixed one must not stay installed for
    // later tests. EXPECT checks do not end the test, so this line is reached after a failed one.
    Clock::setInstance(nullptr);
}

TEST(UserTest, CopyKeepsIdentityAndClearsOnlyTheGroup) {
    const User u{.id = "u1", .email = "a@x", .avatarUrl = "p.png", .groupId = "g1", .groupName = "Caisse",
                 .createdAt = DateTime::utc(2024, 1, 1), .personnelId = 3};
    // Gives a new group id and the clearing flag together to show which wins. groupName has its
    // own flag and is left as it was.
    const User c = u.copyWith({.username = "nouveau", .groupId = "g2", .isAdmin = true, .clearGroupId = true});
    EXPECT_EQ(c.username, "nouveau");
    EXPECT_EQ(c.groupId, std::nullopt);  // the flag wins over the value
    EXPECT_EQ(c.groupName, "Caisse");
    EXPECT_TRUE(c.isAdmin);
    EXPECT_EQ(c.id, "u1");
    EXPECT_EQ(c.email, "a@x");
    EXPECT_EQ(c.avatarUrl, "p.png");
    EXPECT_EQ(c.personnelId, 3);
    EXPECT_EQ(u.copyWith({.clearGroupName = true}).groupName, std::nullopt);
    // With no change given the copy equals the original, updatedAt included: copyWith does not
    // stamp a date by itself.
    EXPECT_EQ(u.copyWith({}), u);
}

}  // namespace
}  // namespace tavrin::users
