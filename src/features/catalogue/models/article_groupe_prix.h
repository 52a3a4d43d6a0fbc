#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// The selling price of one article for one group (a client group or a payer
// organisation): a replacement price for sales made for that group, not a
// discount. No copy operation: a change replaces the whole record.
struct ArticleGroupePrix {
    std::string id{};
    std::string articleId{};
    std::string groupePrixId{};
    std::string groupePrixNom{};  // the group's name when the price was set
    double prixVente = 0;       // main currency
    std::optional<double> prixAchat{};
    DateTime createdAt{};
    DateTime updatedAt{};

    Json toJson() const;
    // Required: groupePrixId, prixVente. Missing dates are the device's local time.
    static ArticleGroupePrix fromJson(const Json& j);

    friend bool operator==(const ArticleGroupePrix&, const ArticleGroupePrix&) = default;
};

}  // namespace tavrin::catalogue
