/*
 * Decides whether a user may take a caller's road: the user is asked for afresh at each check, so
 * a sign-out between two checks counts, and a refusal leaves as an exception.
 */
#include "features/crm/services/crm_rights.h"

#include <stdexcept>

#include "features/users/services/user_service.h"

namespace tavrin::crm {

CrmCurrentUser crmLoggedInUser() {
    return [] { return users::UserService::instance().signedInUser(); };
}

bool crmUserHolds(const std::optional<users::User>& user, const CrmRight& right) {
    if (!user) return false;
    return user->isAdmin || user->hasFeaturePermission(right.module, right.feature);
}

void requireCrmRight(const CrmCurrentUser& currentUser, const std::optional<CrmRight>& right) {
    if (!right) return;
    // An empty callable counts as nobody logged in.
    const auto user = currentUser ? currentUser() : std::nullopt;
    if (!crmUserHolds(user, *right)) throw std::runtime_error(kCrmPermissionRefusee);
}

}  // namespace tavrin::crm
