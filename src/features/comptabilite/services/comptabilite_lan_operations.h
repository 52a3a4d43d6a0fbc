#pragma once

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::comptabilite {

// A typed journal entry: its number drawn and the entry posted in one server
// write, once for the action's key (and once for the entry's id).
inline constexpr const char* kOpEnregistrerEcriture = "comptabilite.enregistrerEcriture";

void registerComptabiliteLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::comptabilite
