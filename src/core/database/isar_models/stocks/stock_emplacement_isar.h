#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/stock_emplacement.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of the stock of an article or variant at a location
// ("stock_emplacements"), with its pending-sync marks.
struct StockEmplacementIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string articleId;
    std::string emplacementId;
    std::optional<std::string> varianteId;
    double quantite = 0;
    std::optional<double> seuilAlerte;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<StockEmplacementIsar>& schema();
    // Refuses (EmptyBusinessIdError) a record without identifier.
    static StockEmplacementIsar fromDomain(const stocks::StockEmplacement& s);
    stocks::StockEmplacement toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter articleIdEqualTo(const std::string& v) { return store::Filter::equalTo("articleId", v); }
    static store::Filter emplacementIdEqualTo(const std::string& v) {
        return store::Filter::equalTo("emplacementId", v);
    }
    static store::Filter varianteIdEqualTo(const std::string& v) { return store::Filter::equalTo("varianteId", v); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
