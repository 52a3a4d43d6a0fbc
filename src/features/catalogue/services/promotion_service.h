#pragma once

#include <vector>

#include "features/catalogue/models/promotion.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::catalogue {

// The promotions of the catalogue as the counter reads them.
class PromotionService {
public:
    explicit PromotionService(IsarDatabaseService& db) : db_(db) {}
    static PromotionService& instance();

    // Switched on and inside their period at this instant of the application
    // clock, both ends included, in storage order.
    std::vector<Promotion> getPromotionsActives();

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::catalogue
