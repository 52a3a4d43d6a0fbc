#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::projets {

// A team of staff members that works on projects.
struct EquipeProjet {
    std::string id{};
    std::string nom{};
    std::vector<std::int64_t> personnelIds{};  // Personnel::id
    std::optional<std::string> description{};
    DateTime updatedAt{};

    bool operator==(const EquipeProjet&) const = default;

    Json toJson() const;
    // "id", "nom" and "updatedAt" required.
    static EquipeProjet fromJson(const Json& j);

    // nom and personnelIds are always given; a description not given is kept.
    struct Changes {
        std::string nom{};
        std::vector<std::int64_t> personnelIds{};
        std::optional<std::string> description{};
    };
    // updatedAt always becomes now (device clock).
    EquipeProjet copyWith(const Changes& c) const;
};

}  // namespace tavrin::projets
