#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::projets {

// A column of the project and task boards.
struct ProjetStatut {
    std::string id{};
    std::string nom{};
    std::uint32_t couleur = 0;  // ARGB, alpha in the top byte
    std::int64_t ordre = 0;     // 0 is the first column
    bool estFinal = false;      // the status closes the work
    DateTime updatedAt{};

    bool operator==(const ProjetStatut&) const = default;

    Json toJson() const;
    // "id", "nom", "couleur" (an integer) and "updatedAt" required.
    static ProjetStatut fromJson(const Json& j);

    struct Changes {
        std::optional<std::string> nom{};
        std::optional<std::uint32_t> couleur{};
        std::optional<std::int64_t> ordre{};
        std::optional<bool> estFinal{};
    };
    // A field not given keeps its value; updatedAt always becomes now (device clock).
    ProjetStatut copyWith(const Changes& c) const;

    // The six statuses a machine starts with, from "Backlog" to "Annulé", all stamped
    // with one reading of the device clock.
    static std::vector<ProjetStatut> defauts();
};

}  // namespace tavrin::projets
