#pragma once

#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::facturation {

// One line of an invoice or of a credit note; prices exclude VAT.
struct LigneFacture {
    std::string id{};
    std::optional<std::string> articleId{};
    std::optional<std::string> varianteId{};
    std::string code{};
    std::string description{};
    double quantite = 0;  // negative on the lines of a cancellation invoice
    std::string unite = "unité";
    double prixUnitaireHT = 0;
    double remise = 0;
    // "montant": remise is an amount for the whole line; any other text: a percentage.
    std::string remiseType = "pourcentage";
    std::optional<std::string> taxeId{};
    double tauxTva = 19.25;
    std::optional<std::string> compteComptable{};
    // A line invoiced from a sale: what the client pays for it, VAT included,
    // as the sale counted it. Its VAT is then the part its rate holds of it,
    // its amount without tax the rest, so that the invoice says what the
    // sale, the ticket and the books said. None on a line priced before VAT.
    std::optional<double> montantTTCVente{};

    double montantRemise() const;
    double montantHT() const;
    double montantTVA() const;
    double montantTTC() const;

    // The same line under a new identifier and quantity (cancellation lines).
    LigneFacture copyWith(const std::string& newId, double newQuantite) const;

    Json toJson() const;
    // Throws JsonReadError on a missing id, description, quantite or prixUnitaireHT,
    // or on a value of the wrong JSON type.
    static LigneFacture fromJson(const Json& j);
};

}  // namespace tavrin::facturation
