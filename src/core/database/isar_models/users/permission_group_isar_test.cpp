#include "core/database/isar_models/users/permission_group_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using users::PermissionGroup;
using users::PermissionMap;

TEST(PermissionGroupIsarTest, PropertiesInNameOrder) {
    const auto& s = PermissionGroupIsar::schema();
    const char* names[] = {"businessId", "createdAt", "description", "isActive", "name", "permissionsJson",
                           "updatedAt"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
    EXPECT_THROW(s.readProperty(PermissionGroupIsar{}, 7), store::StoreError);
}

TEST(PermissionGroupIsarTest, RoundTripAndReplacement) {
    testing::TempStore st({&PermissionGroupIsar::schema()});
    auto col = st->collection<PermissionGroupIsar>();
    const PermissionGroup g{.id = "g1", .name = "Caisse", .description = "Caissiers",
                            .permissions = PermissionMap{{"stocks", {"sortie_stock"}}, {"pos", {}}},
                            .createdAt = DateTime::utc(2024, 1, 1)};
    PermissionGroupIsar row = PermissionGroupIsar::fromDomain(g);
    EXPECT_EQ(row.permissionsJson, R"({"stocks":["sortie_stock"],"pos":[]})");
    col.put(row);
    col.put(PermissionGroupIsar::fromDomain(g.copyWith({.name = "Caisse 2"})));
    ASSERT_EQ(col.count(), 1);

    const auto back = col.query().where(PermissionGroupIsar::businessIdEqualTo("g1")).findFirst()->toDomain();
    EXPECT_EQ(back.name, "Caisse 2");
    EXPECT_EQ(back.permissions, g.permissions);
    EXPECT_EQ(back.updatedAt, std::nullopt);
    EXPECT_TRUE(back.createdAt.isAtSameMomentAs(g.createdAt));

    EXPECT_EQ(PermissionGroupIsar::fromDomain(PermissionGroup{.id = "g2"}).permissionsJson, "{}");
    EXPECT_THROW((PermissionGroupIsar{.permissionsJson = ""}).toDomain(), JsonReadError);
    EXPECT_THROW((PermissionGroupIsar{.permissionsJson = R"({"a": 1})"}).toDomain(), JsonReadError);

    // Names sort regardless of case.
    col.put(PermissionGroupIsar::fromDomain(PermissionGroup{.id = "g3", .name = "achats"}));
    const auto sorted = col.query().sortBy(store::Sort::asc("name")).findAll();
    EXPECT_EQ(sorted.front().name, "achats");
}

TEST(PermissionGroupIsarTest, EmptyIdIsRefused) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(PermissionGroupIsar::fromDomain(PermissionGroup{.name = "Sans id"}), EmptyBusinessIdError);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tavrin
