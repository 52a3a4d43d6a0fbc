#include "core/database/isar_models/stocks/stock_emplacement_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<StockEmplacementIsar>& StockEmplacementIsar::schema() {
    using namespace store;
    static const CollectionSchema<StockEmplacementIsar> s("StockEmplacementIsar", &StockEmplacementIsar::id, {
        prop("businessId", &StockEmplacementIsar::businessId, Index::uniqueReplace()),
        prop("articleId", &StockEmplacementIsar::articleId, Index::hash()),
        prop("emplacementId", &StockEmplacementIsar::emplacementId, Index::hash()),
        prop("varianteId", &StockEmplacementIsar::varianteId, Index::hash()),
        prop("quantite", &StockEmplacementIsar::quantite),
        prop("seuilAlerte", &StockEmplacementIsar::seuilAlerte),
        prop("createdAt", &StockEmplacementIsar::createdAt, Index::value()),
        prop("updatedAt", &StockEmplacementIsar::updatedAt, Index::value()),
        prop("syncPending", &StockEmplacementIsar::syncPending, Index::value()),
        prop("deletePending", &StockEmplacementIsar::deletePending),
    });
    return s;
}

StockEmplacementIsar StockEmplacementIsar::fromDomain(const stocks::StockEmplacement& s) {
    requireBusinessId("StockEmplacementIsar", s.id);
    return StockEmplacementIsar{
        .id = store::kAutoIncrement,
        .businessId = s.id,
        .articleId = s.articleId,
        .emplacementId = s.emplacementId,
        .varianteId = s.varianteId,
        .quantite = s.quantite,
        .seuilAlerte = s.seuilAlerte,
        .createdAt = s.createdAt,
        .updatedAt = s.updatedAt,
        .syncPending = false,
        .deletePending = false,
    };
}

stocks::StockEmplacement StockEmplacementIsar::toDomain() const {
    return stocks::StockEmplacement{
        .id = businessId,
        .articleId = articleId,
        .varianteId = varianteId,
        .emplacementId = emplacementId,
        .quantite = quantite,
        .seuilAlerte = seuilAlerte,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
