#include "features/catalogue/services/promotion_service.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin::catalogue {

PromotionService& PromotionService::instance() {
    static PromotionService service(IsarDatabaseService::instance());
    return service;
}

std::vector<Promotion> PromotionService::getPromotionsActives() {
    // Read whole and filtered here: a promotion that ends exactly now is still on.
    const DateTime now = DateTime::now();
    auto all = db_.getPromotions();
    std::erase_if(all, [&](const Promotion& p) { return !p.actif || p.dateDebut.isAfter(now) || p.dateFin.isBefore(now); });
    return all;
}

}  // namespace tavrin::catalogue
