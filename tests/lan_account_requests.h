#pragma once

// Accounts that ask the server machine's keyed operations directly, with
// their own credentials (a client machine asks with a machine's): how a
// test shows that the server checks the asking account's rights itself.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The two accounts every rights table asks beside the module's own one: a
// seller ("vendeuse", sales only) and an administrator ("gerant").
inline void addSellerAndManagerAccounts(IsarDatabaseService& db) {
    addAskingAccount(db, "u-vente", "vendeuse", false, users::PermissionMap{{"ventes", {"vendre"}}});
    addAskingAccount(db, "u-gerant", "gerant", true, {});
}

// One account's request and the status it must get (422: refused).
struct AccountRequestCase {
    const char* qui;
    const char* route;
    Json args;
    int status;
};

// Asks each case in turn, under the keys keyPrefix1, keyPrefix2...: the status
// must be the case's, a refusal must name the permission, and `check` (when
// given) looks further at each answer.
inline void expectAccountAnswers(const std::string& serverUrl, const std::vector<AccountRequestCase>& cases,
                                 const std::string& keyPrefix,
                                 const std::function<void(const AccountRequestCase&, const LanResponse&)>& check = {}) {
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qui) + " " + c.route);
        const LanResponse r = askAsAccount(serverUrl, c.qui, c.route, keyPrefix + std::to_string(++n), c.args);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 403 || c.status == 422) {
            EXPECT_NE(r.body.find("permission"), std::string::npos) << r.body;
        }
        if (check) check(c, r);
    }
}

}  // namespace tavrin::testing
