#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/users/models/permission_group.h"

namespace tavrin {

// Stored permission group of the "permission_groups" collection; the
// permission map is JSON text.
struct PermissionGroupIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    DateTime createdAt{};
    std::string description{};
    bool isActive = true;
    std::string name{};  // ordered index, case ignored
    std::string permissionsJson = "{}";
    std::optional<DateTime> updatedAt{};

    static const store::CollectionSchema<PermissionGroupIsar>& schema();
    // Refuses a group without id (EmptyBusinessIdError, logged).
    static PermissionGroupIsar fromDomain(const users::PermissionGroup& g);
    // JsonReadError when permissionsJson is not an object of arrays (the
    // empty text included).
    users::PermissionGroup toDomain() const;

    static store::Filter businessIdEqualTo(std::string_view v) {
        return store::Filter::equalTo("businessId", std::string(v));
    }
};

}  // namespace tavrin
