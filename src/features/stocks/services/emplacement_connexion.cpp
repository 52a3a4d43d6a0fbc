/*
 * Chooses the location a user works in right after sign-in and records it in the session.
 * naviguerVersApp settles on a warehouse, then one of its locations is picked; only when several
 * points of sale are open to the user is the choice handed back to the caller.
 */
#include "features/stocks/services/emplacement_connexion.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/services/emplacement_session_service.h"

namespace tavrin::stocks {

std::optional<Emplacement> EmplacementConnexion::emplacementDeTravail(const std::vector<Emplacement>& lieux) {
    const Emplacement* premierActif = nullptr;
    for (const auto& e : lieux) {
        if (!e.actif) continue;
        // An active default wins even after an earlier active location was noted, while an
        // inactive default is skipped above.
        if (e.isDefault) return e;
        if (!premierActif) premierActif = &e;
    }
    if (!premierActif) return std::nullopt;
    return *premierActif;
}

void EmplacementConnexion::selectionnerEmplacementDeEntrepot(const std::string& userId, const std::string& entrepotId) {
    // Without an active location the session is left untouched, hence still cleared when coming
    // from naviguerVersApp.
    if (auto choisi = emplacementDeTravail(options_.db.getEmplacementsByEntrepot(entrepotId)))
        options_.session.setEmplacementActif(userId, *choisi);
}

void EmplacementConnexion::selectionnerEmplacementDefaultEntrepot(const std::string& userId) {
    const auto actifs = options_.db.getEntrepotsActifs();
    if (!actifs.empty()) selectionnerEmplacementDeEntrepot(userId, actifs.front().id);
}

std::optional<std::vector<Entrepot>> EmplacementConnexion::naviguerVersApp(const users::User& user) {
    // Nothing clears the working location at sign-out: a user for whom no
    // location can be chosen must not work in the previous user's.
    options_.session.clear();
    // An unset function counts as off; calling it would throw.
    if (!options_.gestionEntrepots || !options_.gestionEntrepots()) {
        selectionnerEmplacementDefaultEntrepot(user.id);
        return std::nullopt;
    }
    auto accessibles = options_.session.getEntrepotsAccessibles(user.entrepotIds, user.isAdmin);
    if (accessibles.empty()) {
        selectionnerEmplacementDefaultEntrepot(user.id);
        return std::nullopt;
    }
    std::vector<const Entrepot*> pdv;
    // Pointers into accessibles, valid because that vector is not changed afterwards.
    for (const auto& e : accessibles)
        if (e.type == TypeEmplacement::pointVente && e.actif) pdv.push_back(&e);
    // No location is set on this path: the caller must finish with
    // selectionnerEmplacementDeEntrepot.
    if (pdv.size() >= 2) return accessibles;
    const Entrepot& choisi = pdv.empty() ? accessibles.front() : *pdv.front();
    selectionnerEmplacementDeEntrepot(user.id, choisi.id);
    return std::nullopt;
}

}  // namespace tavrin::stocks
