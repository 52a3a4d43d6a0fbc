#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/clients/models/message.h"
#include "features/clients/models/tiers_payant.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class LanOperationRegistry;
class LanOperationRight;
}  // namespace tavrin

namespace tavrin::clients {

// The deletion of a client from the directory: its record and its contact
// card go together, which a client machine has the server machine run once
// for its key.
inline constexpr const char* kOpSupprimerClientAnnuaire = "supprimerClientAnnuaire";

// The client import: the groups it created and its new clients, written
// together.
inline constexpr const char* kOpImporterClientsAnnuaire = "importerClientsAnnuaire";
// A group with its members: the group record, the clients that move in and
// those whose chip was removed, which leave it for no group.
inline constexpr const char* kOpEnregistrerGroupeAnnuaire = "enregistrerGroupeAnnuaire";
// A group's deletion, its members left without group.
inline constexpr const char* kOpSupprimerGroupeAnnuaire = "supprimerGroupeAnnuaire";

// A new client or a new payer, made once for the key of the user's action.
// The record of that id already stored (a first press whose answer was
// lost, then pressed again) is answered as it stands: never a second one.
inline constexpr const char* kOpCreerClientAnnuaire = "creerClientAnnuaire";
inline constexpr const char* kOpCreerTiersPayant = "creerTiersPayant";
// A message recorded in a client's file, once for its key and its id.
inline constexpr const char* kOpEnregistrerMessageClient = "enregistrerMessageClient";

// Payers removed from the directory (their rules, clients and sales keep
// their references), and one coverage rule removed.
inline constexpr const char* kOpSupprimerTiersPayants = "supprimerTiersPayants";
inline constexpr const char* kOpSupprimerRegleCouverture = "supprimerRegleCouverture";

// What every client bought, as the client file counts it, computed where
// the documents are: no arguments; answer {"achats": {client id: amount}}.
inline constexpr const char* kReadAchatsClients = "clients.achats";

void registerClientDirectoryLanOperations(LanOperationRegistry& registry);

// Who may import clients; a block of client codes is drawn for them alone.
LanOperationRight clientImportRight();

// Stores the new client as the server machine decides it: its code drawn from
// the shared counter, its balance and counters at zero, its author and dates
// set there. Here on the machine holding the database, else through the
// server under this thread's operation key. Returns the client as stored.
Client creerClient(IsarDatabaseService& db, const Client& c);
// Stores the new payer (its author and dates set where it is stored); the
// payer as stored.
TiersPayant creerTiersPayant(IsarDatabaseService& db, const TiersPayant& t);
// Records the message as sent now, for a client that exists; the one of that
// id already recorded stays as it is.
void enregistrerMessageClient(IsarDatabaseService& db, const Message& m);
// Each payer still stored removed, in one write; one gone already is no error.
void supprimerTiersPayants(IsarDatabaseService& db, const std::vector<std::string>& ids);
void supprimerRegleCouverture(IsarDatabaseService& db, const std::string& regleId);

// Who removes a client, for the deletion journal: the journal of this
// machine when it holds the database (none: no entry); a client machine's
// removal is journalled by the server machine in its own.
struct ClientSuppression {
    JournalOperationService* journal = nullptr;
    std::string userId;
    std::string userName;
};

// Removes the client record and marks its contact card deleted, in one
// write on the machine holding the database (journalled first there, a blank
// or generic identifier refused before anything goes), else through the
// server under this thread's operation key, which journals the client it
// removes in the server machine's journal, once; one already gone is no error.
void supprimerClientEtFiche(IsarDatabaseService& db, const std::string& clientId, const ClientSuppression& qui);

// Stores the new groups, then the clients, in one write on the machine
// holding the database, else through the server under the import right.
// The group stored (added when there is no patch, else the patch of what its
// dialog changed applied to it as stored now), the clients of `entrants` put in
// it and those of `sortants` still in it taken out, each client read where
// it is written so that no other field goes back to an older copy.
void enregistrerGroupeEtMembres(IsarDatabaseService& db, const Groupe& g, const std::optional<RecordPatch>& patch,
                                const std::vector<std::string>& entrants, const std::vector<std::string>& sortants);
// Every client of the group left without group, then the group deleted.
void supprimerGroupeEtLibererMembres(IsarDatabaseService& db, const std::string& groupeId);

void importerClientsEtGroupes(IsarDatabaseService& db, const std::vector<Groupe>& groupes,
                              const std::vector<Client>& clients);

}  // namespace tavrin::clients
