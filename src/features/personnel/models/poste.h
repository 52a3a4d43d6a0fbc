#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::personnel {

// A position: it belongs to one department and may report to a superior position.
struct Poste {
    std::int64_t id = 0;
    std::string titre{};
    std::optional<std::string> description{};
    std::int64_t departementId = 0;
    std::optional<std::int64_t> superieurPosteId{};  // none at the top
    std::string statut = "actif";                    // "actif" or "inactif", lower case
    std::optional<DateTime> dateCreation{};

    bool operator==(const Poste&) const = default;

    Json toJson() const;
    // "id", "titre" and "departementId" required.
    static Poste fromJson(const Json& j);

    // A field not given keeps its value; departementId is always kept.
    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<std::string> titre{};
        std::optional<std::string> description{};
        std::optional<std::int64_t> superieurPosteId{};
        std::optional<std::string> statut{};
        std::optional<DateTime> dateCreation{};
    };
    Poste copyWith(const Changes& c) const;

    // Exactly "actif".
    bool isActif() const { return statut == "actif"; }
};

}  // namespace tavrin::personnel
