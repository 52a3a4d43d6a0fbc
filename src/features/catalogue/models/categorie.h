#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// Second level of the catalogue tree: under a family, above the articles.
struct Categorie {
    std::string id{};
    std::string familleId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};  // file name
    bool actif = true;
    std::int64_t ordre = 0;               // display order
    std::optional<std::string> couleur{};  // hexadecimal colour text
    std::optional<std::string> icone{};    // icon name, see iconeData
    bool visibleAuPos = true;            // shown at the point of sale
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    // The Material Icons glyph name to draw: none without an icon name (the
    // screen draws its own default), the name itself when it is one of the
    // category icons (exact match), else "category".
    std::optional<std::string_view> iconeData() const;

    Json toJson() const;
    // Required: id, familleId, code, nom, createdAt, updatedAt.
    static Categorie fromJson(const Json& j);

    friend bool operator==(const Categorie&, const Categorie&) = default;
};

}  // namespace tavrin::catalogue
