#include "features/users/services/lan_operation_acteur.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"

namespace tavrin::users {

std::optional<User> acteurDeLOperation(IsarDatabaseService& db, const LanOperationCaller& caller) {
    if (caller.machine) return User{.id = caller.account, .username = caller.account, .isAdmin = true};
    for (User u : db.getUsers()) {
        if (u.username != caller.account) continue;
        if (!u.isActive) return std::nullopt;
        if (u.isAdmin || !u.groupId) return u;
        // The group's rights and the account's own, as a login resolves them.
        PermissionMap merged;
        for (const auto& g : db.getPermissionGroups())
            if (g.id == *u.groupId)
                for (const auto& [code, keys] : g.permissions) merged.set(code, keys);
        for (const auto& [code, keys] : u.directPermissions) {
            std::vector<std::string> list = merged.find(code) ? *merged.find(code) : std::vector<std::string>{};
            for (const auto& k : keys)
                if (std::find(list.begin(), list.end(), k) == list.end()) list.push_back(k);
            merged.set(code, std::move(list));
        }
        u.directPermissions = std::move(merged);
        return u;
    }
    return std::nullopt;
}

}  // namespace tavrin::users
