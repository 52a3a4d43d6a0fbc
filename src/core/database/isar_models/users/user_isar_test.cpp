#include "core/database/isar_models/users/user_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "core/sync/models/sync_event.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using users::PermissionMap;
using users::User;

const std::string kUserIsarHash =
    "pbkdf2-sha256$600000$c2VsLWxvbmctYWxlYXRvaXJlLTMyLW9jdGV0cw$" + std::string(300, 'x') + "$fin";

User userIsarSample(std::string id = "u1", std::string username = "amina") {
    return User{.id = std::move(id), .username = std::move(username), .email = "amina@tavrin.cm",
                .passwordHash = kUserIsarHash, .firstName = "Amina", .lastName = "Bello", .phone = "+237 6 99",
                .groupId = "g1", .groupName = "Caisse",
                .directPermissions = PermissionMap{{"pos", {"caisse_ouvrir", "7"}}, {"clients", {}}},
                .createdAt = DateTime::utc(2024, 1, 1, 8, 0, 0, 0, 5), .updatedAt = DateTime::utc(2024, 1, 2),
                .resetToken = "sha256:abc", .resetTokenExpiry = DateTime::utc(2024, 1, 3), .personnelId = 12,
                .entrepotIds = {"E1", "E2"}};
}

TEST(UserIsarTest, PropertiesInNameOrder) {
    const auto& s = UserIsar::schema();
    EXPECT_EQ(s.name(), "UserIsar");
    const char* names[] = {"avatarUrl", "businessId", "createdAt", "directPermissionsJson", "email",
                           "emplacementDeTravailId", "entrepotIdsJson", "firstName", "groupId", "groupName",
                           "isActive", "isAdmin", "lastLogin", "lastName", "mustChangePassword", "passwordHash",
                           "personnelId", "phone", "resetToken", "resetTokenExpiry", "updatedAt", "username"};
    for (int i = 0; i < 22; ++i) EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
    try {
        s.readProperty(UserIsar{}, 22);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 22");
    }
}

TEST(UserIsarTest, RoundTripThroughTheStore) {
    testing::TempStore st({&UserIsar::schema()});
    auto col = st->collection<UserIsar>();
    const User u = userIsarSample();
    UserIsar row = UserIsar::fromDomain(u);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_EQ(row.directPermissionsJson, R"({"pos":["caisse_ouvrir","7"],"clients":[]})");
    EXPECT_EQ(row.entrepotIdsJson, R"(["E1","E2"])");
    EXPECT_EQ(row.emplacementDeTravailId, std::nullopt);
    col.put(row);

    const auto stored = col.query().where(UserIsar::businessIdEqualTo("u1")).findFirst();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->passwordHash, kUserIsarHash);  // opaque, byte for byte
    const User back = stored->toDomain();
    EXPECT_EQ(back.passwordHash, u.passwordHash);
    EXPECT_EQ(back.directPermissions, u.directPermissions);
    EXPECT_EQ(back.entrepotIds, u.entrepotIds);
    EXPECT_EQ(back.personnelId, 12);
    EXPECT_FALSE(back.createdAt.isUtc());
    EXPECT_TRUE(back.createdAt.isAtSameMomentAs(u.createdAt));
    EXPECT_TRUE(back.resetTokenExpiry->isAtSameMomentAs(*u.resetTokenExpiry));
    EXPECT_EQ(back.lastLogin, std::nullopt);
    // Apart from the zone of the dates, the record comes back whole.
    User expected = u;
    expected.createdAt = u.createdAt.toLocal();
    expected.updatedAt = u.updatedAt->toLocal();
    expected.resetTokenExpiry = u.resetTokenExpiry->toLocal();
    EXPECT_EQ(back, expected);

    const UserIsar empty = UserIsar::fromDomain(User{.id = "u2", .username = "b"});
    EXPECT_EQ(empty.directPermissionsJson, "{}");
    EXPECT_EQ(empty.entrepotIdsJson, "[]");
}

TEST(UserIsarTest, WorkingLocationIsRowOnly) {
    testing::TempStore st({&UserIsar::schema()});
    auto col = st->collection<UserIsar>();
    UserIsar row = UserIsar::fromDomain(userIsarSample());
    row.emplacementDeTravailId = "EMP-1";
    col.put(row);

    // Replacing the row from the record drops the working location.
    UserIsar next = UserIsar::fromDomain(userIsarSample().copyWith({.firstName = "Aminata"}));
    next.id = row.id;
    col.put(next);
    ASSERT_EQ(col.count(), 1);
    EXPECT_EQ(col.findAll().front().emplacementDeTravailId, std::nullopt);
    EXPECT_EQ(col.findAll().front().toDomain().firstName, "Aminata");
}

TEST(UserIsarTest, BusinessIdReplacesUsernameRefuses) {
    testing::TempStore st({&UserIsar::schema(), &SyncEvent::schema()});
    auto col = st->collection<UserIsar>();
    auto events = st->collection<SyncEvent>();
    col.put(UserIsar::fromDomain(userIsarSample("u1", "amina")));

    // Same businessId, no key: replaces.
    col.put(UserIsar::fromDomain(userIsarSample("u1", "amina").copyWith({.lastName = "B."})));
    ASSERT_EQ(col.count(), 1);
    EXPECT_EQ(col.findAll().front().lastName, "B.");

    // Same username under another businessId: refused, nothing stored, even
    // together with other writes of the same transaction.
    EXPECT_THROW(col.put(UserIsar::fromDomain(userIsarSample("u2", "amina"))), store::UniqueViolationError);
    // A write and its change event share one transaction: the refused row
    // takes the event down with it.
    EXPECT_THROW(st->writeTxn([&] {
        col.put(UserIsar::fromDomain(userIsarSample("u3", "bob")));
        const User clash = userIsarSample("u4", "amina");
        events.put(SyncEvent::create("users", clash.id, SyncEvent::kInsert, users::stripUserSecrets(clash.toJson()),
                                     "device", DateTime::now()));
        col.put(UserIsar::fromDomain(clash));
    }),
                 store::UniqueViolationError);
    EXPECT_EQ(col.count(), 1);
    EXPECT_EQ(events.count(), 0);
    EXPECT_FALSE(col.query().where(UserIsar::businessIdEqualTo("u3")).findFirst());

    // Usernames are case-sensitive.
    col.put(UserIsar::fromDomain(userIsarSample("u5", "Amina")));
    EXPECT_EQ(col.count(), 2);
}

TEST(UserIsarTest, EmptyIdIsRefused) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(UserIsar::fromDomain(User::fromJson(Json::parse(R"({"createdAt": "2024-01-01"})"))),
                 EmptyBusinessIdError);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("UserIsar"), std::string::npos);
}

TEST(UserIsarTest, MissingPropertiesAndStoredJson) {
    testing::TempStore st({&UserIsar::schema()});
    auto col = st->collection<UserIsar>();
    UserIsar row = UserIsar::fromDomain(userIsarSample());
    const auto key = col.put(row);
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "UserIsar" SET "entrepotIdsJson" = NULL, "isActive" = NULL, "createdAt" = NULL,
                     "phone" = NULL, "firstName" = NULL WHERE id = ?)",
                  {key});
    });
    const User u = col.get(key)->toDomain();
    EXPECT_TRUE(u.entrepotIds.empty());  // the empty text counts as []
    EXPECT_FALSE(u.isActive);
    EXPECT_EQ(u.createdAt.microsecondsSinceEpoch(), 0);
    EXPECT_EQ(u.phone, std::nullopt);
    EXPECT_EQ(u.firstName, "");

    UserIsar bad = row;
    bad.directPermissionsJson = "";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad.directPermissionsJson = R"({"pos": "x"})";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad.directPermissionsJson = "[]";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad = row;
    bad.entrepotIdsJson = "{}";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
    bad.entrepotIdsJson = R"([3, "A"])";
    EXPECT_EQ(bad.toDomain().entrepotIds, (std::vector<std::string>{"3", "A"}));
}

}  // namespace
}  // namespace tavrin
