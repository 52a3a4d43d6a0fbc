#include "features/users/services/lan_operation_acteur.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"

namespace tavrin::users {

namespace {
constexpr const char* kAgirEnSonNom = "Opération refusée : ce compte ne peut agir qu'en son propre nom";
}

std::optional<User> acteurDeLOperation(IsarDatabaseService& db, const LanOperationCaller& caller) {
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
    // The server machine's own credential names no account.
    if (caller.machine) return User{.id = caller.account, .username = caller.account, .isAdmin = true};
    return std::nullopt;
}

void enregistrerAuNomDeLAppelant(Json& args, const LanOperationCaller& caller, const std::optional<User>& acteur,
                                 const char* idKey, const char* nameKey) {
    if (caller.machine || !args.is_object()) return;
    if (!acteur) throw LanOperationForbidden(kAgirEnSonNom);
    if (const auto it = args.find(idKey); it != args.end() && !it->is_null()) {
        if (!it->is_string() || (!it->get_ref<const std::string&>().empty() && *it != acteur->id))
            throw LanOperationForbidden(kAgirEnSonNom);
    }
    args[idKey] = acteur->id;
    if (nameKey) args[nameKey] = acteur->fullName();
}

}  // namespace tavrin::users
