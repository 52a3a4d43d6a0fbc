#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// Top level of the set-menu tree, apart from the article catalogue.
struct FormuleFamille {
    std::string id{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    bool actif = true;
    std::int64_t ordre = 0;  // display rank
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    // code, nom, actif, ordre and updatedAt always replace; description,
    // updatedBy and updatedByName replace when given (none keeps them); the
    // identifier and the creation fields are kept.
    FormuleFamille copyWith(std::string code, std::string nom, bool actif, std::int64_t ordre,
                            const DateTime& updatedAt, std::optional<std::string> description = std::nullopt,
                            std::optional<std::string> updatedBy = std::nullopt,
                            std::optional<std::string> updatedByName = std::nullopt) const;

    Json toJson() const;
    // Required: id, code, nom, createdAt, updatedAt.
    static FormuleFamille fromJson(const Json& j);

    friend bool operator==(const FormuleFamille&, const FormuleFamille&) = default;
};

// Second level of the set-menu tree, under a set-menu family.
struct FormuleCategorie {
    std::string id{};
    std::string formuleFamilleId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    bool actif = true;
    std::int64_t ordre = 0;  // display rank
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    // As FormuleFamille::copyWith; the family is kept too.
    FormuleCategorie copyWith(std::string code, std::string nom, bool actif, std::int64_t ordre,
                              const DateTime& updatedAt, std::optional<std::string> description = std::nullopt,
                              std::optional<std::string> updatedBy = std::nullopt,
                              std::optional<std::string> updatedByName = std::nullopt) const;

    Json toJson() const;
    // Required: id, formuleFamilleId, code, nom, createdAt, updatedAt.
    static FormuleCategorie fromJson(const Json& j);

    friend bool operator==(const FormuleCategorie&, const FormuleCategorie&) = default;
};

}  // namespace tavrin::catalogue
