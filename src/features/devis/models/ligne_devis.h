#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::devis {

// A line of a quote. Prices are before VAT; the discount is an amount for the
// whole line when remiseType is exactly "montant", a percentage otherwise.
struct LigneDevis {
    std::string id{};
    std::optional<std::string> articleId{};
    std::optional<std::string> varianteId{};
    std::string code{};
    std::string description{};
    double quantite = 0;
    std::string unite = "unité";
    double prixUnitaireHT = 0;
    double remise = 0;
    std::string remiseType = "pourcentage";
    std::optional<std::string> taxeId{};
    double tauxTva = 19.25;  // percent
    std::optional<std::string> compteComptable{};

    double montantRemise() const;
    double montantHT() const;
    double montantTVA() const;
    double montantTTC() const;

    Json toJson() const;
    static LigneDevis fromJson(const Json& j);

    bool operator==(const LigneDevis&) const = default;
};

}  // namespace tavrin::devis
