#pragma once

// Accounts that ask the server machine's keyed operations directly, with
// their own credentials (a client machine asks with a machine's): how a
// test shows that the server checks the asking account's rights itself.
#include <chrono>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "features/users/models/user.h"
#include "platform/json.h"
#include "platform/password_hash.h"

namespace tavrin::testing {

// The password of each account is "mdp-" followed by its name.
inline void addAskingAccount(IsarDatabaseService& db, const char* id, const char* name, bool admin,
                             users::PermissionMap rights) {
    db.addUser(users::User{.id = id, .username = name, .email = std::string(name) + "@example.fr",
                           .passwordHash = hashPassword(std::string("mdp-") + name),
                           .directPermissions = std::move(rights), .isActive = true, .isAdmin = admin});
}

inline LanResponse askAsAccount(const std::string& serverUrl, const char* name, const std::string& operation,
                                const std::string& key, const Json& args) {
    const Json body{{"key", key}, {"args", args}};
    return lanRequest(LanEndpoint{serverUrl, name, std::string("mdp-") + name}, "POST",
                      "/tavrin_erp/_operation/" + operation, body.dump(), std::chrono::milliseconds(5000));
}

}  // namespace tavrin::testing
