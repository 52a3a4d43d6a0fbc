#pragma once

#include <functional>
#include <optional>
#include <string>

#include "features/users/models/user.h"

namespace tavrin::crm {

inline constexpr const char* kCrmPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// The right a caller's road needs: the module code and the feature key it
// is checked under. A road without one (the client file's) checks nothing.
struct CrmRight {
    std::string module;
    std::string feature;
};

using CrmCurrentUser = std::function<std::optional<users::User>()>;

// The logged-in user of the process's user service, as a copy that a
// worker may take while the main thread signs in or out.
CrmCurrentUser crmLoggedInUser();

// Whether the user holds the right: an administrator holds every one,
// nobody logged in none.
bool crmUserHolds(const std::optional<users::User>& user, const CrmRight& right);

// Throws std::runtime_error with the refusal when the road names a right
// that the user does not hold.
void requireCrmRight(const CrmCurrentUser& currentUser, const std::optional<CrmRight>& right);

}  // namespace tavrin::crm
