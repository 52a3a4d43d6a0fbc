#pragma once

#include <string>

namespace tavrin::users {

// The first password of an account made for a staff member: four capitals
// then three digits, each drawn uniformly from the secure random source.
// Callers keep it only long enough to hash it and to show it once to the one
// who made the account; it is never logged.
std::string generateInitialPassword();

}  // namespace tavrin::users
