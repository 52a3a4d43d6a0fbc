#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::stocks {

// The prices of one article in one warehouse; a price of 0 means the
// warehouse has none of its own and the article's price applies.
struct ArticleEntrepot {
    std::string id;  // buildId(articleId, entrepotId)
    std::string articleId;
    std::string entrepotId;
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;  // rate in percent
    std::string unite;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;

    // Joined as is, no trimming and no escaping.
    static std::string buildId(const std::string& articleId, const std::string& entrepotId) {
        return "ae_" + articleId + "_" + entrepotId;
    }

    Json toJson() const;
    // Missing keys: prices 0, tva 20, unite "piece", createdAt now.
    static ArticleEntrepot fromJson(const Json& j);
};

}  // namespace tavrin::stocks
