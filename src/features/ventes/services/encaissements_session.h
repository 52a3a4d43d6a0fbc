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
// The cash line is the sales' cash alone: a client's deposit or cash-in
// taken into the drawer, and cash handed back for a sale of an earlier
// session, are no takings of this session's sales.
std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& session, const std::vector<const Vente*>& ventes);
std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& session, const std::vector<Vente>& ventes);
// The cash the sales paid into the drawer in this session.
double especesDesVentes(const SessionCaisse& session, const std::vector<const Vente*>& ventes);
// What else moved the drawer's expected cash (deposits and cash-ins in,
// late refunds and cancelled cash-ins out): shown on its own line beside
// the modes, which add up to the sales; 0 when nothing did.
double especesHorsVentes(const SessionCaisse& session, const std::vector<const Vente*>& ventes);
double especesHorsVentes(const SessionCaisse& session, const std::vector<Vente>& ventes);
// The label of that line.
inline constexpr const char* kLibelleEspecesHorsVentes = "Espèces hors ventes";

}  // namespace tavrin::ventes
