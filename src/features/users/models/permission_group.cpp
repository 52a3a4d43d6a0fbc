/*
 * Copies a permission group with selected changes and converts it to and from its JSON object,
 * leaving the permissions member to PermissionMap.
 */
#include "features/users/models/permission_group.h"

namespace tavrin::users {

// An unset optional means "keep", so a copy can replace updatedAt but not clear it, while an empty
// permission map that is given does replace the old one.
PermissionGroup PermissionGroup::copyWith(const Changes& c) const {
    PermissionGroup g = *this;
    if (c.name) g.name = *c.name;
    if (c.description) g.description = *c.description;
    if (c.permissions) g.permissions = *c.permissions;
    if (c.updatedAt) g.updatedAt = *c.updatedAt;
    return g;
}

Json PermissionGroup::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["description"] = description;
    j["permissions"] = permissions.toJson();
    j["isActive"] = isActive;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

PermissionGroup PermissionGroup::fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initializers must follow the declaration order of the struct.
    return {
        .id = json::stringOr(j, "id", ""),
        .name = json::stringOr(j, "name", ""),
        .description = json::stringOr(j, "description", ""),
        .permissions = PermissionMap::fromJsonMember(j, "permissions"),
        .isActive = json::boolOr(j, "isActive", true),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::optDate(j, "updatedAt"),
    };
}

}  // namespace tavrin::users
