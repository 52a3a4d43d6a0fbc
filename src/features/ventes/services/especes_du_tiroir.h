#pragma once

#include <algorithm>
#include <optional>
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

// The session whose drawer took a client's cash (a cash-in or a deposit in
// cash on one of the shop's cash accounts): the cashier's session open when
// the money came in; none for other money, accounts or cash taken with no
// till open.
inline std::optional<SessionCaisse> tiroirDeLEncaissement(const tresorerie::OperationTresorerie& o,
                                                          const std::vector<SessionCaisse>& sessions,
                                                          const std::vector<std::string>& caisses) {
    if (o.type != tresorerie::TypeOperation::entree ||
        o.categorie != tresorerie::CategorieOperation::reglementClient ||
        o.modeReglement != facturation::ModeReglement::especes || o.createdBy.empty() ||
        std::find(caisses.begin(), caisses.end(), o.compteId) == caisses.end())
        return std::nullopt;
    for (const auto& s : sessions) {
        if (s.caissierId != o.createdBy || o.dateOperation.isBefore(s.dateOuverture)) continue;
        if (s.statut == StatutCaisse::ouverte || (s.dateFermeture && !s.dateFermeture->isBefore(o.dateOperation)))
            return s;
    }
    return std::nullopt;
}

// What, of the cash such drawers took, was handed back once their session
// had closed, by cancellations made from depuis to fin (none: up to now) of
// cash-ins dated before depuis: of that cashier's when caissierId is given,
// else those whose cashier has no till open (no drawer gave them back).
inline double especesRenduesApresCloture(const std::vector<tresorerie::OperationTresorerie>& operations,
                                         const std::vector<SessionCaisse>& sessions,
                                         const std::vector<std::string>& caisses, const DateTime& depuis,
                                         const std::optional<DateTime>& fin,
                                         const std::optional<std::string>& caissierId) {
    const auto tiroirOuvert = [&](const std::string& caissier) {
        return std::any_of(sessions.begin(), sessions.end(), [&](const SessionCaisse& s) {
            return s.caissierId == caissier && s.statut == StatutCaisse::ouverte;
        });
    };
    double total = 0;
    for (const auto& o : operations) {
        if (o.statut != tresorerie::StatutOperation::annulee || !o.dateOperation.isBefore(depuis) ||
            o.updatedAt.isBefore(depuis) || (fin && fin->isBefore(o.updatedAt)) ||
            (caissierId ? o.createdBy != *caissierId : tiroirOuvert(o.createdBy)))
            continue;
        const auto tiroir = tiroirDeLEncaissement(o, sessions, caisses);
        // Cancelled once its own session had closed: the drawer open at the
        // cancellation gave it back, not the one that took it.
        if (tiroir && tiroir->dateFermeture && tiroir->dateFermeture->isBefore(o.updatedAt)) total += o.montant;
    }
    return total;
}

// What of an open session's cash already reached a cash account, of the
// operations of the shop's cash accounts and its tills' sessions, up to fin
// (none: up to now): what its drawer put in or took out while it was open,
// less the cash it handed back for the cashier's cash-ins cancelled after
// their own session closed (the cancellation already took that out of the
// cash account). The closing moves only the rest; the books' check counts
// that rest as the treasury still to come.
inline double especesDeLaSessionDejaEnTresorerie(const SessionCaisse& s,
                                                 const std::vector<tresorerie::OperationTresorerie>& operations,
                                                 const std::vector<SessionCaisse>& sessions,
                                                 const std::vector<std::string>& caisses,
                                                 const std::optional<DateTime>& fin) {
    std::vector<tresorerie::OperationTresorerie> pendant;
    for (const auto& o : operations)
        if (!o.dateOperation.isBefore(s.dateOuverture) && !(fin && fin->isBefore(o.dateOperation))) pendant.push_back(o);
    return especesDuTiroirDejaEnTresorerie(s, pendant, caisses) -
           especesRenduesApresCloture(operations, sessions, caisses, s.dateOuverture, fin, s.caissierId);
}

}  // namespace tavrin::ventes
