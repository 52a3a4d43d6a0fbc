#pragma once

#include <vector>

#include "features/ventes/models/vente.h"

namespace tavrin {

class IsarDatabaseService;
namespace notifications {
class NotificationService;
}

namespace ventes {

// The counter's right to type the price of an article sold without one.
inline constexpr const char* kDroitSaisirPrix = "panier_saisir_prix";
// Set in the server machine's preferences once the administrators were told of that right.
inline constexpr const char* kDroitSaisirPrixAnnonce = "annonce_droit_panier_saisir_prix";

// Run by the server machine at its start: once, each active administrator
// is told that the right to type a price now exists (no stored group held it
// before) and which point-of-sale users lack it, so that a till whose users
// typed prices before is set right before it refuses a sale. Whether the
// notices went (a failure leaves the announcement for the next start).
bool annoncerDroitSaisirPrix(IsarDatabaseService& db, notifications::NotificationService& notices);

// The payer, rate and price group of the sale's client as stored, in place
// of what the till sent; none on a sale without client. A client id that is
// not stored is refused (VenteRefusee).
void couvertureDuClientStocke(IsarDatabaseService& db, Vente& vente);

// The payments each as its mode allows them, read against the database in
// the caller's transaction: finite amounts, credit and "Avoir" only for a
// stored client, an "Avoir" within the credit that client holds, the payer's
// share only for a stored client with a payer, within what its coverage
// gives the sale's lines (the sale's stored payer rows counted with the new). Refused (VenteRefusee) with
// the reason.
void verifierModesDePaiement(IsarDatabaseService& db, const Vente& vente, const std::vector<Paiement>& paiements);

// The sale's payments checked as above and against its total: beyond it,
// cash is the change handed back (the payment keeps what the sale costs, the
// cash handed over is kept apart), any other excess is refused.
void reglerPaiementsSurLeTotal(IsarDatabaseService& db, Vente& vente);

}  // namespace ventes
}  // namespace tavrin
