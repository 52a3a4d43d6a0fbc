/*
 * Checks the JSON form of a permission group, its defaults and its rejected inputs, and which
 * fields a copy keeps.
 */
#include "features/users/models/permission_group.h"

#include <gtest/gtest.h>

namespace tavrin::users {
namespace {

TEST(PermissionGroupTest, JsonForm) {
    const auto g = PermissionGroup::fromJson(Json::parse(R"({"createdAt": "2024-05-01T08:00:00Z"})"));
    EXPECT_EQ(g, (PermissionGroup{.createdAt = DateTime::utc(2024, 5, 1, 8)}));
    EXPECT_TRUE(g.isActive);
    const Json j = g.toJson();
    // Defaults are written out, not left off: the empty map becomes {} and the unset date null.
    // The time gains milliseconds, from 08:00:00Z to 08:00:00.000Z.
    EXPECT_EQ(j.dump(),
              R"({"id":"","name":"","description":"","permissions":{},"isActive":true,)"
              R"("createdAt":"2024-05-01T08:00:00.000Z","updatedAt":null})");

    const auto p = PermissionGroup::fromJson(Json::parse(
        R"({"createdAt": "2024-05-01", "permissions": {"stocks": ["sortie_stock", "transfert_stock"], "pos": []}})"));
    // "pos" grants nothing but stays an entry, and the comparison depends on entry order, so the
    // round trip below must preserve both.
    EXPECT_EQ(p.permissions, (PermissionMap{{"stocks", {"sortie_stock", "transfert_stock"}}, {"pos", {}}}));
    EXPECT_EQ(PermissionGroup::fromJson(p.toJson()), p);

    EXPECT_THROW(PermissionGroup::fromJson(Json::parse(R"({"name": "x"})")), JsonReadError);
    // An optional date may be missing or null, but a malformed one is an error and is not read as
    // unset. The permissions are as strict: an object of arrays, so {"a": {}} and [] both fail.
    EXPECT_THROW(PermissionGroup::fromJson(Json::parse(R"({"createdAt": "2024-05-01", "updatedAt": "x"})")),
                 JsonReadError);
    EXPECT_THROW(PermissionGroup::fromJson(Json::parse(R"({"createdAt": "2024-05-01", "permissions": {"a": {}}})")),
                 JsonReadError);
    EXPECT_THROW(PermissionGroup::fromJson(Json::parse(R"({"createdAt": "2024-05-01", "permissions": []})")),
                 JsonReadError);
}

TEST(PermissionGroupTest, CopyKeepsIdStateAndCreation) {
    // isActive is false, against its default, so a copy that rebuilt the group from defaults would
    // be noticed.
    const PermissionGroup g{.id = "g1", .name = "Caisse", .isActive = false, .createdAt = DateTime::utc(2024, 1, 1)};
    const auto c = g.copyWith({.name = "Caissiers", .permissions = PermissionMap{{"pos", {"caisse_ouvrir"}}},
                               .updatedAt = DateTime::utc(2024, 2, 1)});
    EXPECT_EQ(c.name, "Caissiers");
    EXPECT_EQ(c.id, "g1");
    EXPECT_FALSE(c.isActive);
    EXPECT_EQ(c.createdAt, g.createdAt);
    EXPECT_EQ(c.updatedAt, DateTime::utc(2024, 2, 1));
    EXPECT_EQ(c.description, "");
}

}  // namespace
}  // namespace tavrin::users
