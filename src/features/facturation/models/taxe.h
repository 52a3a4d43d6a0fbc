#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

enum class TypeTaxe { pourcentage, montantFixe };
constexpr auto enumTable(TypeTaxe) { return EnumTable<TypeTaxe, 2>{"TypeTaxe", {"pourcentage", "montantFixe"}}; }

// A tax that quote and invoice lines apply: a percentage, or a fixed amount
// in the main currency.
struct Taxe {
    std::string id{};
    std::string code{};
    std::string nom{};
    double taux = 0;
    TypeTaxe type = TypeTaxe::pourcentage;
    bool inclus = false;
    std::optional<std::string> compteCollecte{};
    std::optional<std::string> compteDeductible{};
    std::optional<std::string> mentionLegale{};
    bool actif = true;
    bool parDefaut = false;
    DateTime createdAt{};
    DateTime updatedAt{};

    // "TVA (19.25%)", "Timbre (1500 XAF)".
    std::string libelleFormate() const;

    // The three built-in taxes, new at each call, stamped with one reading of the device clock.
    static std::vector<Taxe> taxesParDefaut();

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a wrong JSON type or a bad date text.
    static Taxe fromJson(const Json& j);
};

}  // namespace tavrin::facturation
