#pragma once

#include <optional>
#include <string>

#include "features/clients/models/mouvement_compte_client.h"
#include "features/ventes/models/type_paiement.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::tresorerie {

// Money a client hands in on the client's account (a debt paid, an advance),
// recorded as a settlement is: the account's credit movement, a settlement of
// the client with its entry (treasury account debit, clients credit), the
// cash-in on the mode's treasury account and, in cash with a session open on
// this till, the drawer's expected cash.
struct DepotCompteClient {
    // Built by the dialog with the identifier drawn at its opening: a retry
    // after a lost answer is the same deposit.
    clients::MouvementCompteClient mouvement;
    ventes::TypePaiement mode = ventes::TypePaiement::especes;
    std::string nomMode;
    // The till's cashier, whose open session takes a cash deposit.
    std::optional<std::string> caissierId;
};

inline constexpr const char* kOpDepotCompteClient = "tresorerie.depotCompteClient";

// Stores the deposit once for its movement's id and returns the stored
// movement; on a client machine through the keyed operation route.
clients::MouvementCompteClient enregistrerDepotCompteClient(IsarDatabaseService& db, const DepotCompteClient& depot);

void registerDepotCompteClientLanOperation(LanOperationRegistry& registry);

}  // namespace tavrin::tresorerie
