#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::facturation {

// One line of an invoicing quote. The quotes module has a line of the same
// name and form; the two are distinct types.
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
    std::string remiseType = "pourcentage";  // "montant": remise is an amount
    std::optional<std::string> taxeId{};
    double tauxTva = 19.25;
    std::optional<std::string> compteComptable{};

    double montantRemise() const;
    double montantHT() const;
    double montantTVA() const;
    double montantTTC() const;

    Json toJson() const;
    static LigneDevis fromJson(const Json& j);
};

}  // namespace tavrin::facturation
