#include "core/database/isar_models/users/permission_group_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<PermissionGroupIsar>& PermissionGroupIsar::schema() {
    using namespace store;
    static const CollectionSchema<PermissionGroupIsar> s("PermissionGroupIsar", &PermissionGroupIsar::id, {
        prop("businessId", &PermissionGroupIsar::businessId, Index::uniqueReplace()),
        prop("createdAt", &PermissionGroupIsar::createdAt),
        prop("description", &PermissionGroupIsar::description),
        prop("isActive", &PermissionGroupIsar::isActive),
        prop("name", &PermissionGroupIsar::name, Index::value()),
        prop("permissionsJson", &PermissionGroupIsar::permissionsJson),
        prop("updatedAt", &PermissionGroupIsar::updatedAt),
    });
    return s;
}

PermissionGroupIsar PermissionGroupIsar::fromDomain(const users::PermissionGroup& g) {
    // Must come before the row is built: businessId replaces on a clash, so two groups with an
    // empty id would overwrite each other.
    requireBusinessId("PermissionGroupIsar", g.id);
    return {
        .id = store::kAutoIncrement,
        .businessId = g.id,
        .createdAt = g.createdAt,
        .description = g.description,
        .isActive = g.isActive,
        .name = g.name,
        .permissionsJson = g.permissions.toJsonText(),
        .updatedAt = g.updatedAt,
    };
}

users::PermissionGroup PermissionGroupIsar::toDomain() const {
    users::PermissionGroup g;
    g.id = businessId;
    g.name = name;
    g.description = description;
    // Unreadable permissions fail the whole conversion, so no group comes back with an empty map
    // in their place. The error is rethrown with the name of the column it arose in.
    try {
        g.permissions = users::PermissionMap::fromJsonText(permissionsJson);
    } catch (const JsonReadError& e) {
        throw e.nestedIn("permissionsJson");
    }
    g.isActive = isActive;
    g.createdAt = createdAt;
    g.updatedAt = updatedAt;
    return g;
}

}  // namespace tavrin
