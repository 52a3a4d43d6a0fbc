#pragma once

#include <optional>

#include "core/services/lan_operations.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::users {

// The user an operation asked through the LAN server acts for: the active
// account of the request's credential with its group's rights merged in, or
// an administrator for the server machine itself; none for an unknown or
// inactive account (every right is then refused).
std::optional<User> acteurDeLOperation(IsarDatabaseService& db, const LanOperationCaller& caller);

// The user an operation is recorded for, under idKey (and nameKey) of its
// arguments. A machine names the signed-in user of its till there, and
// that stands. Any other caller is recorded as itself: arguments naming
// another user throw LanOperationForbidden, and the caller's own id and
// name are written in.
void enregistrerAuNomDeLAppelant(Json& args, const LanOperationCaller& caller, const std::optional<User>& acteur,
                                 const char* idKey, const char* nameKey = nullptr);

}  // namespace tavrin::users
