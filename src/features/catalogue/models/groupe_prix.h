#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// A named tariff. Its reduction and default discount are stored and
// exchanged only; no price is computed from them. No copy operation: a
// change replaces the whole record.
struct GroupePrix {
    std::string id{};
    std::string nom{};
    std::optional<std::string> description{};
    double pourcentageReduction = 0;  // percent
    double remiseDefaut = 0;
    bool actif = true;
    std::int64_t ordre = 0;  // display order, ascending
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    Json toJson() const;
    // Required: id, nom, createdAt, updatedAt.
    static GroupePrix fromJson(const Json& j);

    friend bool operator==(const GroupePrix&, const GroupePrix&) = default;
};

}  // namespace tavrin::catalogue
