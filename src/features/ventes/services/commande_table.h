#pragma once

#include <string>

#include "features/users/models/user.h"
#include "features/ventes/models/commande.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::ventes {

// A free table tapped on the floor plan: its draft order, which a client
// machine has the server machine open once for the key of the user's action.
inline constexpr const char* kOpOuvrirCommandeTable = "ventes.ouvrirCommandeTable";

// The table's draft order, in one write: the order of id commandeId when it
// is stored already (the same tap pressed again after a lost answer), else
// the table's empty draft left by an earlier tap (on any machine), else a new
// dine-in draft of that id, numbered where it is stored, named after the
// table as stored and created by acteur (by the asking account on the
// server machine). Refused with VenteRefusee when the table was removed
// meanwhile or the account may not create orders.
Commande ouvrirCommandeTable(IsarDatabaseService& db, const users::User& acteur, const std::string& tableId,
                             const std::string& commandeId);

void registerCommandeTableLanOperation(LanOperationRegistry& registry);

}  // namespace tavrin::ventes
