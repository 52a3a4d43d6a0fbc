/*
 * Holds the session's working location in memory while handing its id to the database under the
 * user's id, and narrows the active warehouses down to those a user is bound to.
 */
#include "features/stocks/services/emplacement_session_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"

namespace tavrin {

EmplacementSessionService& EmplacementSessionService::instance() {
    static EmplacementSessionService service(IsarDatabaseService::instance());
    return service;
}

void EmplacementSessionService::setEmplacementActif(const std::string& userId,
                                                    const stocks::Emplacement& emplacement) {
    emplacementActif_ = emplacement;
    db_.setEmplacementDeTravail(userId, emplacement.id);
}

std::vector<stocks::Entrepot> EmplacementSessionService::getEntrepotsAccessibles(
    const std::vector<std::string>& entrepotIds, bool isAdmin) {
    auto actifs = db_.getEntrepotsActifs();
    if (isAdmin || entrepotIds.empty()) return actifs;
    // The filter runs over active warehouses, so a listed id that is inactive or unknown adds
    // nothing; a list made up of such ids gives an empty result.
    std::erase_if(actifs, [&](const stocks::Entrepot& e) {
        return std::find(entrepotIds.begin(), entrepotIds.end(), e.id) == entrepotIds.end();
    });
    return actifs;
}

}  // namespace tavrin
