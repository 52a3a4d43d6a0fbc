/*
 * Declares the stored invoice line, the common line fields plus one optional amount.
 */
#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/facturation/models/ligne_facture.h"

namespace tavrin {

// The stored form of one invoice or credit-note line, embedded in its document's row.
struct LigneFactureIsar {
    std::string id{};
    std::optional<std::string> articleId{};
    std::optional<std::string> varianteId{};
    std::string code{};
    std::string description{};
    double quantite = 0;
    std::string unite{};
    double prixUnitaireHT = 0;
    double remise = 0;
    std::string remiseType{};
    std::optional<std::string> taxeId{};
    double tauxTva = 0;
    std::optional<std::string> compteComptable{};
    // The shared templates detect this member by its name. Renamed here alone, it would silently
    // drop out of the schema and the copies instead of failing to compile. Empty means no amount
    // was kept, which differs from 0.
    std::optional<double> montantTTCVente{};

    static const store::EmbeddedSchema<LigneFactureIsar>& schema();
    static LigneFactureIsar fromDomain(const facturation::LigneFacture& l);
    facturation::LigneFacture toDomain() const;
};

}  // namespace tavrin
