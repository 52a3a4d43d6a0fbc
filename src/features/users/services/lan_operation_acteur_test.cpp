#include "features/users/services/lan_operation_acteur.h"

#include <gtest/gtest.h>

namespace tavrin::users {
namespace {

// Who an operation is recorded for: the till's signed-in user named by a
// machine, or the asking account itself.
TEST(EnregistrerAuNomDeLAppelant, AMachineNamesItsUserAnyOtherCallerIsItself) {
    const User caissiere{.id = "u-1", .username = "lea", .firstName = "Léa", .lastName = "Martin"};
    const LanOperationCaller machine{.account = "gerant", .machine = true};
    const LanOperationCaller compte{.account = "lea"};
    struct Case {
        const char* what;
        LanOperationCaller caller;
        std::optional<User> acteur;
        Json args;
        std::optional<Json> recorded;  // none: refused
    };
    const std::vector<Case> cases = {
        {"a machine names the till's user", machine, User{.id = "gerant", .isAdmin = true},
         Json{{"userId", "u-9"}, {"userName", "Autre"}}, Json{{"userId", "u-9"}, {"userName", "Autre"}}},
        {"an account naming itself", compte, caissiere, Json{{"userId", "u-1"}, {"userName", "?"}},
         Json{{"userId", "u-1"}, {"userName", "Léa Martin"}}},
        {"an account naming nobody", compte, caissiere, Json::object(),
         Json{{"userId", "u-1"}, {"userName", "Léa Martin"}}},
        {"an empty name counts as nobody", compte, caissiere, Json{{"userId", ""}},
         Json{{"userId", "u-1"}, {"userName", "Léa Martin"}}},
        {"an account naming another user", compte, caissiere, Json{{"userId", "u-9"}}, std::nullopt},
        {"a user id that is no text", compte, caissiere, Json{{"userId", 9}}, std::nullopt},
        {"an account the server does not know", compte, std::nullopt, Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json args = c.args;
        if (!c.recorded) {
            EXPECT_THROW(enregistrerAuNomDeLAppelant(args, c.caller, c.acteur, "userId", "userName"),
                         LanOperationForbidden);
            continue;
        }
        enregistrerAuNomDeLAppelant(args, c.caller, c.acteur, "userId", "userName");
        EXPECT_EQ(args, *c.recorded);
    }
}

}  // namespace
}  // namespace tavrin::users
