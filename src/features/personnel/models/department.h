#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::personnel {

// A department of the organisation; departments form a tree through departementParentId.
struct Department {
    // Opaque, red 00, green 66, blue 99: what a department without a colour shows.
    static constexpr std::uint32_t couleurParDefaut = 0xFF006699;

    std::int64_t id = 0;
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::int64_t> responsableId{};        // Personnel::id of the manager
    std::optional<std::int64_t> departementParentId{};  // none at the top of the tree
    std::uint32_t couleur = couleurParDefaut;           // ARGB, alpha in the top byte
    std::string statut = "actif";                       // "actif" or "inactif", lower case
    std::optional<DateTime> dateCreation{};

    bool operator==(const Department&) const = default;

    Json toJson() const;
    // "id" and "nom" required; "couleur" an integer of which the low 32 bits are kept.
    static Department fromJson(const Json& j);

    // A field not given keeps its value; statut is always kept.
    struct Changes {
        std::optional<std::int64_t> id{};
        std::optional<std::string> nom{};
        std::optional<std::string> description{};
        std::optional<std::int64_t> responsableId{};
        std::optional<std::int64_t> departementParentId{};
        std::optional<std::uint32_t> couleur{};
        std::optional<DateTime> dateCreation{};
    };
    Department copyWith(const Changes& c) const;

    // Exactly "actif": "Actif" is not.
    bool isActif() const { return statut == "actif"; }
};

}  // namespace tavrin::personnel
