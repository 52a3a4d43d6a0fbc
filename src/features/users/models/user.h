#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/users/models/permission_map.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::users {

// A login account.
struct User {
    std::string id{};
    std::string username{};
    std::string email{};
    // The salted, self-describing hash the user service makes (older plain
    // SHA-256 texts too). Opaque here: kept and written byte for byte, never
    // parsed, trimmed or compared; "" matches no password.
    std::string passwordHash{};
    std::string firstName{};
    std::string lastName{};
    std::optional<std::string> phone{};
    std::optional<std::string> avatarUrl{};
    std::optional<std::string> groupId{};    // the permission group, if any
    std::optional<std::string> groupName{};  // that group's name, copied
    PermissionMap directPermissions{};       // the login merges the group's in
    bool isActive = true;
    bool isAdmin = false;  // passes every check, sees every warehouse
    DateTime createdAt{};
    std::optional<DateTime> updatedAt{};
    std::optional<DateTime> lastLogin{};
    // A pending password reset, as the user service records it (a hash of
    // the code): opaque text.
    std::optional<std::string> resetToken{};
    std::optional<DateTime> resetTokenExpiry{};
    bool mustChangePassword = false;
    std::optional<std::int64_t> personnelId{};
    std::vector<std::string> entrepotIds{};  // empty: every active warehouse

    struct Changes {
        std::optional<std::string> username{};
        std::optional<std::string> passwordHash{};
        std::optional<std::string> firstName{};
        std::optional<std::string> lastName{};
        std::optional<std::string> phone{};
        std::optional<std::string> groupId{};
        std::optional<std::string> groupName{};
        std::optional<PermissionMap> directPermissions{};
        std::optional<bool> isActive{};
        std::optional<bool> isAdmin{};
        std::optional<DateTime> updatedAt{};
        std::optional<DateTime> lastLogin{};
        std::optional<std::string> resetToken{};
        std::optional<DateTime> resetTokenExpiry{};
        std::optional<bool> mustChangePassword{};
        std::optional<std::vector<std::string>> entrepotIds{};
        // The only ways to clear a field: they win over a given groupId/groupName.
        bool clearGroupId = false;
        bool clearGroupName = false;
    };
    // id, email, avatarUrl, createdAt and personnelId are always kept.
    User copyWith(const Changes& c) const;

    // firstName + " " + lastName, as they are.
    std::string fullName() const;
    // First letters of both names, upper-cased; "" for two empty names.
    std::string initials() const;
    // An administrator passes; otherwise the code must have a non-empty list
    // in directPermissions (exact, case-sensitive code).
    bool hasAccessToModule(std::string_view moduleCode) const;
    // An administrator passes; otherwise the key must be listed under that
    // very module code (exact, case-sensitive).
    bool hasFeaturePermission(std::string_view moduleCode, std::string_view featureKey) const;
    // Token and expiry set, and the machine's clock still before the expiry.
    bool isResetTokenValid() const;

    // Every key, nulls included, the secrets too (LAN document, cloud).
    Json toJson() const;
    // Only "createdAt" is required; "entrepotIds" falls back to the older
    // "emplacementIds" only when missing or null.
    static User fromJson(const Json& j);
    bool operator==(const User&) const = default;
};

// The keys of a user's JSON form that never go into change-event or audit
// payloads.
inline constexpr std::array<std::string_view, 3> kUserSecretKeys = {"passwordHash", "resetToken", "resetTokenExpiry"};

// The user JSON map without its secrets: what the change events and the audit
// trail store. The LAN document and the cloud keep the full form.
Json stripUserSecrets(Json userMap);

}  // namespace tavrin::users
