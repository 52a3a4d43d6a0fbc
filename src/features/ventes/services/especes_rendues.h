#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "features/facturation/models/mode_reglement.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/models/session_caisse.h"

namespace tavrin::ventes {

// Cash of a sale handed back once its session had closed is stored under
// this label, followed by the sale's reference, " POS — " and the reference
// of the session whose cash paid it.
inline constexpr std::string_view kLibelleRemboursementTardif = "Remboursement Espèces ";

inline std::string libelleEspecesRenduesDeLaVente(const std::string& venteReference) {
    return std::string(kLibelleRemboursementTardif) + venteReference + " POS — ";
}

// The shop's cash account: the first active one.
inline std::optional<tresorerie::CompteTresorerie> compteCaisseActif(tresorerie::TresorerieService& tresorerie) {
    for (auto& c : tresorerie.getComptesByType(tresorerie::TypeCompte::caisse))
        if (c.estActif) return c;
    return std::nullopt;
}

// Cash of a closed session's sale handed back: the cash counted at that
// closing went to the cash account and to what it left in the drawer; handed
// back now, it comes out of a drawer open now (the refunder's, else the
// seller's), which then holds that much less at its own closing, or out of
// what the last closing left for the next opening. Either way the cash
// account follows at once, by an operation with no entry of its own: the
// entry the caller reverses moves the books once. Returns the open drawer
// written, if any.
std::optional<SessionCaisse> rendreEspecesApresCloture(IsarDatabaseService& db, tresorerie::TresorerieService& tresorerie,
                                                       const SessionCaisse& vendue, double montant,
                                                       const std::string& venteReference, const std::string& parId,
                                                       const std::string& parNom, const DateTime& now);

}  // namespace tavrin::ventes
