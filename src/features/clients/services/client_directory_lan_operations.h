#pragma once

#include <string>

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::clients {

// The deletion of a client from the directory: its record and its contact
// card go together, which a client machine has the server machine run once
// for its key.
inline constexpr const char* kOpSupprimerClientAnnuaire = "supprimerClientAnnuaire";

void registerClientDirectoryLanOperations(LanOperationRegistry& registry);

// Removes the client record and marks its contact card deleted, in one
// write on the machine holding the database, else through the server.
void supprimerClientEtFiche(IsarDatabaseService& db, const std::string& clientId);

}  // namespace tavrin::clients
