#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/ventes/models/ligne_vente.h"

namespace tavrin {

// Stored form of a sale or order line, embedded in VenteIsar and CommandeIsar.
// It keeps every field of the line: the purchase price (margins), the
// location (stock release) and the set menu are read by other modules from
// lines loaded from the database, and a line saved again must not lose them.
struct LigneVenteEmbedded {
    std::string id{};
    std::string articleId{};
    std::optional<std::string> varianteId{};
    std::string articleCode{};
    std::string articleNom{};
    std::optional<std::string> articleImage{};
    double quantite = 0;
    double prixUnitaireHT = 0;
    double tva = 0;
    double remise = 0;
    std::optional<std::int64_t> prestataireId{};
    std::optional<std::string> prestataireNom{};
    std::optional<std::string> zoneImpressionId{};
    std::optional<double> prixAchat{};
    std::optional<std::string> emplacementId{};
    std::optional<std::string> emplacementNom{};
    std::optional<std::string> formuleId{};

    static const store::EmbeddedSchema<LigneVenteEmbedded>& schema();
    static LigneVenteEmbedded fromDomain(const ventes::LigneVente& l);
    // Values as stored: no default is put in for a rate or a discount.
    ventes::LigneVente toDomain() const;
};

}  // namespace tavrin
