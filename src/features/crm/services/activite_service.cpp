/*
 * Puts the right and the date rule in front of the activity storage. Both writes check the right,
 * then the date, and reach the storage only when neither has thrown, so a refusal leaves the store
 * as it was. Reads turn the stored records into activities, and the statistics are counted from
 * that same read.
 */
#include "features/crm/services/activite_service.h"

#include <stdexcept>

#include "features/crm/services/crm_activity_service.h"

namespace tavrin::crm {

namespace {

// Only the calendar date counts: earlier on the current day is still today.
bool activiteAvantAujourdhui(const DateTime& debut) {
    // Both sides are taken in local time, and the first part that differs decides: 31 December
    // 2025 is before 1 January 2026 by its year, although its month and day are larger.
    const DateTime d = debut.toLocal(), n = DateTime::now();
    if (d.year() != n.year()) return d.year() < n.year();
    if (d.month() != n.month()) return d.month() < n.month();
    return d.day() < n.day();
}

}  // namespace

ActiviteService& ActiviteService::instance() {
    // Never deleted, so it can still be used while other statics are being destroyed at exit.
    static ActiviteService* service = new ActiviteService();
    return *service;
}

ActiviteService::ActiviteService() : ActiviteService(Options{}) {}

ActiviteService::ActiviteService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

CrmActivityService& ActiviteService::storage() const {
    return options_.storage ? *options_.storage : CrmActivityService::instance();
}

void ActiviteService::initialize() { storage().initialize(); }

std::vector<Activite> ActiviteService::getActivites() {
    // One record that fails to convert also empties the whole result; no partial list is returned.
    try {
        std::vector<Activite> out;
        for (const auto& c : storage().getAll()) out.push_back(activiteFromCrm(c, TypeActivite::rendezvous));
        return out;
    } catch (...) {
        return {};
    }
}

Activite ActiviteService::ajouterActivite(const Activite& activite, const std::optional<CrmRight>& road) {
    requireCrmRight(options_.currentUser, road);
    if (activiteAvantAujourdhui(activite.dateDebut)) throw std::runtime_error(kActiviteCreationPassee);
    storage().create(crmActiviteFrom(activite));
    // An id given while storing is therefore not in the result.
    return activite;
}

Activite ActiviteService::modifierActivite(const Activite& ouverte, const Activite& editee, RecordPatchSession& session,
                                          const std::optional<CrmRight>& road) {
    requireCrmRight(options_.currentUser, road);
    // The edited start is the one tested, not the start the activity had when opened.
    if (activiteAvantAujourdhui(editee.dateDebut)) throw std::runtime_error(kActiviteModificationPassee);
    return storage().modifier(ouverte, editee, session);
}

std::vector<std::pair<std::string, int>> ActiviteService::getStatistiques() {
    const auto liste = getActivites();
    int aujourdhui = 0, retard = 0, terminees = 0, planifiees = 0;
    // One instant serves the whole count, so midnight cannot fall between two activities. The
    // figures overlap: an activity planned for today counts under both "aujourdhui" and
    // "planifiees".
    const DateTime now = DateTime::now();
    for (const auto& a : liste) {
        if (a.estAujourdhui(now)) ++aujourdhui;
        if (a.estEnRetard(now)) ++retard;
        if (a.statut == StatutActivite::termine) ++terminees;
        if (a.statut == StatutActivite::planifie) ++planifiees;
    }
    return {{"total", static_cast<int>(liste.size())},
            {"aujourdhui", aujourdhui},
            {"enRetard", retard},
            {"terminees", terminees},
            {"planifiees", planifiees}};
}

}  // namespace tavrin::crm
