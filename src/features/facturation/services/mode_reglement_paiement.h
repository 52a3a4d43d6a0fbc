#pragma once

#include <optional>

#include "features/facturation/models/mode_reglement.h"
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

}  // namespace tavrin::facturation
