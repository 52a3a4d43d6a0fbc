/*
 * Declares the line record that DevisIsar holds in its lignes vector, with its schema and its
 * conversions to and from the domain line.
 */
#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/devis/models/ligne_devis.h"

namespace tavrin {

// Stored form of a quote line, embedded in DevisIsar.
struct LigneDevisIsar {
    std::string id{};
    // Optional here and below means that an absent value stays distinct from an empty text; code,
    // a plain string, can only be empty.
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

    static const store::EmbeddedSchema<LigneDevisIsar>& schema();
    static LigneDevisIsar fromDomain(const devis::LigneDevis& l);
    devis::LigneDevis toDomain() const;
};

}  // namespace tavrin
