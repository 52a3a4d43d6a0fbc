#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/type_paiement.h"
#include "features/ventes/models/vente.h"

namespace tavrin::ventes {

// One line of a session's takings on the closing documents.
struct EncaissementMode {
    TypePaiement type = TypePaiement::especes;
    std::string libelle;  // "Espèces", "Carte bancaire", "Mobile Money", "Chèques", "Virements", "Avoirs",
                          // "Crédit / Tiers payant"
    std::optional<int> nombreVentes;  // sales that used the mode (cash, card, mobile money, credit notes)
    double montant = 0;
};

// The session's takings mode by mode, named as the payment dialog names
// them: cash and card always, mobile money, cheques and transfers when
// taken, the clients' credit spent, and what the sales left on account or
// to a payer organisation, so that the lines add up to the sales' total.
// Card and mobile money are apart although totalCB holds both.
std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& session, const std::vector<const Vente*>& ventes);
std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& session, const std::vector<Vente>& ventes);

}  // namespace tavrin::ventes
