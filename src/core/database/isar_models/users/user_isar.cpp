#include "core/database/isar_models/users/user_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<UserIsar>& UserIsar::schema() {
    using namespace store;
    static const CollectionSchema<UserIsar> s("UserIsar", &UserIsar::id, {
        prop("avatarUrl", &UserIsar::avatarUrl),
        prop("businessId", &UserIsar::businessId, Index::uniqueReplace()),
        prop("createdAt", &UserIsar::createdAt),
        prop("directPermissionsJson", &UserIsar::directPermissionsJson),
        prop("email", &UserIsar::email, Index::hash()),
        prop("emplacementDeTravailId", &UserIsar::emplacementDeTravailId),
        prop("entrepotIdsJson", &UserIsar::entrepotIdsJson),
        prop("firstName", &UserIsar::firstName),
        prop("groupId", &UserIsar::groupId),
        prop("groupName", &UserIsar::groupName),
        prop("isActive", &UserIsar::isActive),
        prop("isAdmin", &UserIsar::isAdmin),
        prop("lastLogin", &UserIsar::lastLogin),
        prop("lastName", &UserIsar::lastName),
        prop("mustChangePassword", &UserIsar::mustChangePassword),
        prop("passwordHash", &UserIsar::passwordHash),
        prop("personnelId", &UserIsar::personnelId),
        prop("phone", &UserIsar::phone),
        prop("resetToken", &UserIsar::resetToken),
        prop("resetTokenExpiry", &UserIsar::resetTokenExpiry),
        prop("updatedAt", &UserIsar::updatedAt),
        prop("username", &UserIsar::username, Index::uniqueHash()),
    });
    return s;
}

UserIsar UserIsar::fromDomain(const users::User& u) {
    requireBusinessId("UserIsar", u.id);
    UserIsar r;
    r.avatarUrl = u.avatarUrl;
    r.businessId = u.id;
    r.createdAt = u.createdAt;
    r.directPermissionsJson = u.directPermissions.toJsonText();
    r.email = u.email;
    r.emplacementDeTravailId = std::nullopt;
    r.entrepotIdsJson = json::dumpCompact(json::value(u.entrepotIds));
    r.firstName = u.firstName;
    r.groupId = u.groupId;
    r.groupName = u.groupName;
    r.isActive = u.isActive;
    r.isAdmin = u.isAdmin;
    r.lastLogin = u.lastLogin;
    r.lastName = u.lastName;
    r.mustChangePassword = u.mustChangePassword;
    r.passwordHash = u.passwordHash;
    r.personnelId = u.personnelId;
    r.phone = u.phone;
    r.resetToken = u.resetToken;
    r.resetTokenExpiry = u.resetTokenExpiry;
    r.updatedAt = u.updatedAt;
    r.username = u.username;
    return r;
}

users::User UserIsar::toDomain() const {
    users::User u;
    u.id = businessId;
    u.username = username;
    u.email = email;
    u.passwordHash = passwordHash;
    u.firstName = firstName;
    u.lastName = lastName;
    u.phone = phone;
    u.avatarUrl = avatarUrl;
    u.groupId = groupId;
    u.groupName = groupName;
    try {
        u.directPermissions = users::PermissionMap::fromJsonText(directPermissionsJson);
    } catch (const JsonReadError& e) {
        throw e.nestedIn("directPermissionsJson");
    }
    u.isActive = isActive;
    u.isAdmin = isAdmin;
    u.createdAt = createdAt;
    u.updatedAt = updatedAt;
    u.lastLogin = lastLogin;
    u.resetToken = resetToken;
    u.resetTokenExpiry = resetTokenExpiry;
    u.mustChangePassword = mustChangePassword;
    u.personnelId = personnelId;
    if (!entrepotIdsJson.empty()) {
        try {
            u.entrepotIds = users::textListOf(json::parseText(entrepotIdsJson), "");
        } catch (const JsonReadError& e) {
            throw e.nestedIn("entrepotIdsJson");
        }
    }
    return u;
}

}  // namespace tavrin
