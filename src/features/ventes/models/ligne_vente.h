#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::ventes {

// A line of a sale or of a customer order. Its unit price includes VAT,
// although the field keeps the name prixUnitaireHT that every document uses.
struct LigneVente {
    std::string id{};
    std::string articleId{};
    std::optional<std::string> varianteId{};
    std::string articleCode{};
    std::string articleNom{};
    std::optional<std::string> articleImage{};
    double quantite = 0;
    double prixUnitaireHT = 0;  // VAT included
    std::optional<double> prixAchat{};
    double tva = 0;             // percent
    double remise = 0;          // percent
    std::optional<std::int64_t> prestataireId{};
    std::optional<std::string> prestataireNom{};
    std::optional<std::string> zoneImpressionId{};
    std::optional<std::string> emplacementId{};
    std::optional<std::string> emplacementNom{};
    std::optional<std::string> formuleId{};

    // Net line amount after the line discount, VAT included.
    double montantHT() const;
    // The VAT contained in montantHT: net × rate ÷ (rate + 100); 0 without a positive rate.
    double montantTVA() const;

    struct Changes {
        std::optional<double> quantite{};
        std::optional<double> prixUnitaireHT{};
        std::optional<double> remise{};
        // Given as std::nullopt inside: the location is cleared.
        std::optional<std::optional<std::string>> emplacementId{};
        std::optional<std::optional<std::string>> emplacementNom{};
    };
    LigneVente copyWith(const Changes& c) const;

    Json toJson() const;
    static LigneVente fromJson(const Json& j);

    bool operator==(const LigneVente&) const = default;
};

// A quantity counted as whole articles, truncated toward zero. A quantity
// that is no number (a stored line that lacks it) or beyond any count is 0.
std::int64_t nombreArticlesDe(double quantite);

}  // namespace tavrin::ventes
