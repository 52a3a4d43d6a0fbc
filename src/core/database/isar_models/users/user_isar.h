#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/users/models/user.h"

namespace tavrin {

// Stored account of the "users" collection. username is unique and
// refusing: a put that would give two rows one username fails and stores
// nothing. The permission map and the warehouse list are JSON text.
struct UserIsar {
    std::int64_t id = store::kAutoIncrement;
    std::optional<std::string> avatarUrl{};
    std::string businessId{};
    DateTime createdAt{};
    std::string directPermissionsJson = "{}";
    std::string email{};
    // The working location last chosen on this server; written straight into
    // the row by the database service, never part of the record.
    std::optional<std::string> emplacementDeTravailId{};
    std::string entrepotIdsJson = "[]";
    std::string firstName{};
    std::optional<std::string> groupId{};
    std::optional<std::string> groupName{};
    bool isActive = true;
    bool isAdmin = false;
    std::optional<DateTime> lastLogin{};
    std::string lastName{};
    bool mustChangePassword = false;
    std::string passwordHash{};
    std::optional<std::int64_t> personnelId{};
    std::optional<std::string> phone{};
    std::optional<std::string> resetToken{};
    std::optional<DateTime> resetTokenExpiry{};
    std::optional<DateTime> updatedAt{};
    std::string username{};

    static const store::CollectionSchema<UserIsar>& schema();
    // A new row (no key, no working location). Refuses an account without
    // id (EmptyBusinessIdError, logged).
    static UserIsar fromDomain(const users::User& u);
    // JsonReadError when directPermissionsJson is not an object of arrays
    // (the empty text included) or entrepotIdsJson neither empty nor an array.
    users::User toDomain() const;

    static store::Filter businessIdEqualTo(std::string_view v) {
        return store::Filter::equalTo("businessId", std::string(v));
    }
};

}  // namespace tavrin
