/*
 * Gives the invoicing module one shared reader of its quotes, sorted on each call from what the
 * database returns.
 */
#include "features/facturation/services/devis_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::facturation {

DevisService& DevisService::instance() {
    // The result is dropped: the call makes sure the invoicing service exists before this one is
    // built.
    FacturationService::instance();
    static DevisService service(IsarDatabaseService::instance());
    return service;
}

std::vector<Devis> DevisService::getDevis() {
    auto all = db_.getAllDevisFacturation();
    // Stable, so quotes with the same date keep the order the database gave them.
    std::stable_sort(all.begin(), all.end(), [](const Devis& a, const Devis& b) { return a.dateDevis > b.dateDevis; });
    return all;
}

}  // namespace tavrin::facturation
