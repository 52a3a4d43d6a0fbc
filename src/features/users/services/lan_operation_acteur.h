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

}  // namespace tavrin::users
