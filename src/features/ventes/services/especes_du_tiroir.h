#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "features/facturation/models/mode_reglement.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/models/session_caisse.h"

namespace tavrin::ventes {

// The cash of a session's drawer that already reached a cash account while
// the till was open, of the operations given (those dated from its opening
// on) and the shop's cash accounts: the cashier's cash taken on a client's
// account or an invoice, less what the cashier paid out of the drawer. The
// closing moves only the rest of the session's cash; the books' check counts
// that rest as the treasury still to come. Operations stored before they
// named their mode carried the session's reference instead.
inline double especesDuTiroirDejaEnTresorerie(const SessionCaisse& s,
                                              const std::vector<tresorerie::OperationTresorerie>& operations,
                                              const std::vector<std::string>& caisses) {
    double total = 0;
    for (const auto& o : operations) {
        if (std::find(caisses.begin(), caisses.end(), o.compteId) == caisses.end() ||
            o.statut != tresorerie::StatutOperation::validee)
            continue;
        // What the cashier paid out of the drawer left it and the cash account at once.
        if (tresorerie::TresorerieService::estSortieDuTiroir(o)) {
            if (o.createdBy == s.caissierId) total -= o.montant;
            continue;
        }
        if (o.categorie != tresorerie::CategorieOperation::reglementClient) continue;
        const bool duTiroir = o.modeReglement ? *o.modeReglement == facturation::ModeReglement::especes &&
                                                    o.createdBy == s.caissierId
                                              : o.reference == s.reference;
        if (duTiroir) total += o.type == tresorerie::TypeOperation::entree ? o.montant : -o.montant;
    }
    return total;
}

}  // namespace tavrin::ventes
