/*
 * Implements the account record: copying with changes, permission checks, the validity of a
 * pending reset, and the JSON form. The checks read directPermissions and isAdmin alone, so group
 * permissions count once they have been merged into that map. toJson writes the full record,
 * secrets included, and stripUserSecrets is the separate step that callers apply to the result
 * before storing it in event or audit payloads.
 */
#include "features/users/models/user.h"

#include <algorithm>

#include "platform/text.h"

namespace tavrin::users {

User User::copyWith(const Changes& c) const {
    User u = *this;
    if (c.username) u.username = *c.username;
    if (c.passwordHash) u.passwordHash = *c.passwordHash;
    if (c.firstName) u.firstName = *c.firstName;
    if (c.lastName) u.lastName = *c.lastName;
    if (c.phone) u.phone = *c.phone;
    // The group's id and name change independently: a caller that moves an account to another
    // group has to give both, or the old name stays beside the new id.
    if (c.groupId) u.groupId = *c.groupId;
    if (c.groupName) u.groupName = *c.groupName;
    if (c.directPermissions) u.directPermissions = *c.directPermissions;
    if (c.isActive) u.isActive = *c.isActive;
    if (c.isAdmin) u.isAdmin = *c.isAdmin;
    if (c.updatedAt) u.updatedAt = *c.updatedAt;
    if (c.lastLogin) u.lastLogin = *c.lastLogin;
    if (c.resetToken) u.resetToken = *c.resetToken;
    if (c.resetTokenExpiry) u.resetTokenExpiry = *c.resetTokenExpiry;
    if (c.mustChangePassword) u.mustChangePassword = *c.mustChangePassword;
    // A given empty list is a value, not an absence: it replaces {"E1"} by {}, which widens the
    // account to every active warehouse.
    if (c.entrepotIds) u.entrepotIds = *c.entrepotIds;
    // The flags come after the assignments above so that they win when a value is given as well.
    if (c.clearGroupId) u.groupId.reset();
    if (c.clearGroupName) u.groupName.reset();
    return u;
}

std::string User::fullName() const { return firstName + " " + lastName; }

std::string User::initials() const {
    return text::firstCharUpper(firstName) + text::firstCharUpper(lastName);
}

bool User::hasAccessToModule(std::string_view moduleCode) const {
    if (isAdmin) return true;
    const auto* keys = directPermissions.find(moduleCode);
    // A code present with an empty list is refused just like a code without an entry.
    return keys != nullptr && !keys->empty();
}

bool User::hasFeaturePermission(std::string_view moduleCode, std::string_view featureKey) const {
    if (isAdmin) return true;
    const auto* keys = directPermissions.find(moduleCode);
    return keys != nullptr && std::find(keys->begin(), keys->end(), featureKey) != keys->end();
}

bool User::isResetTokenValid() const {
    // Both parts are needed: a token without an expiry does not count as valid for ever, it is
    // refused.
    if (!resetToken || !resetTokenExpiry) return false;
    return DateTime::now().isBefore(*resetTokenExpiry);
}

Json User::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["username"] = username;
    j["email"] = email;
    j["passwordHash"] = passwordHash;
    j["firstName"] = firstName;
    j["lastName"] = lastName;
    j["phone"] = json::value(phone);
    j["avatarUrl"] = json::value(avatarUrl);
    j["groupId"] = json::value(groupId);
    j["groupName"] = json::value(groupName);
    j["directPermissions"] = directPermissions.toJson();
    j["isActive"] = isActive;
    j["isAdmin"] = isAdmin;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["lastLogin"] = json::value(lastLogin);
    j["resetToken"] = json::value(resetToken);
    j["resetTokenExpiry"] = json::value(resetTokenExpiry);
    j["mustChangePassword"] = mustChangePassword;
    j["personnelId"] = json::value(personnelId);
    // Written under the newer key alone, so a document read through "emplacementIds" changes to
    // "entrepotIds" when it is next saved.
    j["entrepotIds"] = json::value(entrepotIds);
    return j;
}

User User::fromJson(const Json& j) {
    json::requireObject(j);
    User u;
    u.id = json::stringOr(j, "id", "");
    u.username = json::stringOr(j, "username", "");
    u.email = json::stringOr(j, "email", "");
    u.passwordHash = json::stringOr(j, "passwordHash", "");
    u.firstName = json::stringOr(j, "firstName", "");
    u.lastName = json::stringOr(j, "lastName", "");
    u.phone = json::optString(j, "phone");
    u.avatarUrl = json::optString(j, "avatarUrl");
    u.groupId = json::optString(j, "groupId");
    u.groupName = json::optString(j, "groupName");
    u.directPermissions = PermissionMap::fromJsonMember(j, "directPermissions");
    u.isActive = json::boolOr(j, "isActive", true);
    u.isAdmin = json::boolOr(j, "isAdmin", false);
    // The one member without a fallback: a missing, null or unreadable date rejects the whole
    // account.
    u.createdAt = json::requireDate(j, "createdAt");
    u.updatedAt = json::optDate(j, "updatedAt");
    u.lastLogin = json::optDate(j, "lastLogin");
    u.resetToken = json::optString(j, "resetToken");
    u.resetTokenExpiry = json::optDate(j, "resetTokenExpiry");
    u.mustChangePassword = json::boolOr(j, "mustChangePassword", false);
    u.personnelId = json::optInt(j, "personnelId");
    // Older documents name the warehouses "emplacementIds"; an empty
    // "entrepotIds" is an answer, not an absence.
    const char* entrepotKey = json::find(j, "entrepotIds") != nullptr ? "entrepotIds" : "emplacementIds";
    // The key actually read is passed as the path, so an error names the member found in the
    // document. With neither key present the list stays empty.
    if (const Json* ids = json::find(j, entrepotKey)) u.entrepotIds = textListOf(*ids, entrepotKey);
    return u;
}

// Works on its own copy, so the caller's full document keeps its secrets. Just the top-level keys
// are removed, and a value that is not an object comes back unchanged.
Json stripUserSecrets(Json userMap) {
    if (userMap.is_object())
        for (auto key : kUserSecretKeys) userMap.erase(std::string(key));
    return userMap;
}

}  // namespace tavrin::users
