#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::stocks {

// The quantity of one article, or one variant, at one location.
struct StockEmplacement {
    std::string id;  // buildId or buildVarianteId
    std::string articleId;
    std::optional<std::string> varianteId;
    std::string emplacementId;
    double quantite = 0;
    std::optional<double> seuilAlerte;  // none: never shown as low
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    // The parts are joined as they are (no trimming, no escaping): every
    // writer and every look-up builds the identifiers this same way.
    static std::string buildId(const std::string& articleId, const std::string& emplacementId) {
        return "se_" + articleId + "_" + emplacementId;
    }
    static std::string buildVarianteId(const std::string& varianteId, const std::string& emplacementId) {
        return "se_v_" + varianteId + "_" + emplacementId;
    }

    Json toJson() const;
    static StockEmplacement fromJson(const Json& j);

    StockEmplacement copyWith(double newQuantite, const DateTime& newUpdatedAt) const;
};

}  // namespace tavrin::stocks
