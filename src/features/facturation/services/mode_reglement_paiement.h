#pragma once

#include <optional>

#include "features/facturation/models/mode_reglement.h"
#include "features/ventes/models/paiement.h"
#include "features/ventes/models/type_paiement.h"

namespace tavrin::facturation {

// The settlement mode of money taken in as a payment of this type; none for a
// sale on credit, which hands in no money.
inline std::optional<ModeReglement> modeReglementDePaiement(ventes::TypePaiement t) {
    switch (t) {
        case ventes::TypePaiement::especes: return ModeReglement::especes;
        case ventes::TypePaiement::cb: return ModeReglement::carteBancaire;
        case ventes::TypePaiement::cheque: return ModeReglement::cheque;
        case ventes::TypePaiement::avoir: return ModeReglement::avoir;
        case ventes::TypePaiement::virement: return ModeReglement::virement;
        case ventes::TypePaiement::mobileMoney: return ModeReglement::mobileMoney;
        case ventes::TypePaiement::credit: return std::nullopt;
    }
    return std::nullopt;
}

// A payment drawn on the client's own account, no money handed in: a sale on
// credit, or an "Avoir" using the credit the client holds there (an advance,
// or a cancelled sale kept as credit). It settles no money: no treasury entry,
// nothing to hand back. The payer organisation's share, an "avoir" under its
// own name, is neither.
inline bool paiementTireSurLeCompteClient(const ventes::Paiement& p) {
    return p.type == ventes::TypePaiement::credit || (p.type == ventes::TypePaiement::avoir && !p.estTiersPayant());
}

}  // namespace tavrin::facturation
