#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// A short free text attached to any record, named by targetType and
// targetId. A deleted comment keeps its row with the flag set.
struct Commentaire {
    std::string id;  // "cmt_" + application clock in milliseconds
    std::string targetId;
    std::string targetType;
    std::string userId;
    std::string userName;
    std::string content;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;  // set when deleted
    bool deleted = false;

    // "_deleted": true is written only for a deleted comment.
    Json toJson() const;
    // Texts read "" when missing or null and fail on another type;
    // "createdAt" is required; only the boolean true under "_deleted" reads
    // as deleted.
    static Commentaire fromJson(const Json& j);

    bool operator==(const Commentaire&) const = default;
};

inline constexpr std::array<std::string_view, 7> kCommentaireTargetTypes = {
    "article", "client", "facture", "tiers_payant", "entrepot", "mouvement_stock", "expression_besoin"};

}  // namespace tavrin
