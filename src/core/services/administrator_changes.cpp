#include "core/services/administrator_changes.h"

#include <atomic>

namespace tavrin {

namespace {
// Read by workers that save the settings, written on sign-in and sign-out.
std::atomic<bool> administratorChangesRefused{false};
}  // namespace

void AdministratorChanges::signedIn(bool administrator) { administratorChangesRefused = !administrator; }

void AdministratorChanges::signedOut() { administratorChangesRefused = false; }

bool AdministratorChanges::allowed() { return !administratorChangesRefused; }

void AdministratorChanges::require() {
    if (!allowed()) throw AdministratorRequired();
}

}  // namespace tavrin
