#pragma once

#include <optional>
#include <string>

#include "features/users/models/permission_map.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::users {

// A named set of permissions shared by its member accounts.
struct PermissionGroup {
    std::string id{};
    std::string name{};  // copied onto members as their groupName
    std::string description{};
    PermissionMap permissions{};
    bool isActive = true;  // the LAN login applies only active groups
    DateTime createdAt{};
    std::optional<DateTime> updatedAt{};

    struct Changes {
        std::optional<std::string> name{};
        std::optional<std::string> description{};
        std::optional<PermissionMap> permissions{};
        std::optional<DateTime> updatedAt{};
    };
    // id, isActive and createdAt are always kept.
    PermissionGroup copyWith(const Changes& c) const;

    Json toJson() const;
    // Only "createdAt" is required.
    static PermissionGroup fromJson(const Json& j);
    bool operator==(const PermissionGroup&) const = default;
};

}  // namespace tavrin::users
