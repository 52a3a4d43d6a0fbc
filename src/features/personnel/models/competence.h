#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::personnel {

// An entry of the skill catalogue. Categories in use: "technique", "soft-skill",
// "langue", "certification".
struct Competence {
    std::int64_t id = 0;
    std::string nom{};
    std::optional<std::string> description{};
    std::string categorie = "technique";

    bool operator==(const Competence&) const = default;

    Json toJson() const;
    // "id" and "nom" required; "categorie" "technique" when absent.
    static Competence fromJson(const Json& j);
};

}  // namespace tavrin::personnel
