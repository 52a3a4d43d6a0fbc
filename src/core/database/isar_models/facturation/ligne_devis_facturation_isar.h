/*
 * Declares a flat copy of a quote line, with no link back to its quote.
 */
#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/facturation/models/ligne_devis.h"

namespace tavrin {

// The stored form of one invoicing quote line, embedded in its quote's row.
struct LigneDevisFacturationIsar {
    // The shared copy reads and fills these members by name with designated initializers, so they
    // must keep the names and the relative order used there or the copy won't compile.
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

    static const store::EmbeddedSchema<LigneDevisFacturationIsar>& schema();
    static LigneDevisFacturationIsar fromDomain(const facturation::LigneDevis& l);
    facturation::LigneDevis toDomain() const;
};

}  // namespace tavrin
