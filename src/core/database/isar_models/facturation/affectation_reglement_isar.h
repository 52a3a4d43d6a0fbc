/*
 * Declares a value with an embedded schema instead of a collection schema, so it has no key of its
 * own.
 */
#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/facturation/models/reglement.h"

namespace tavrin {

// One allocation, embedded in its settlement's row.
struct AffectationReglementIsar {
    // Declaration order matters, since fromDomain fills these members by position.
    std::string factureId{};
    std::string factureNumero{};
    std::optional<std::string> echeanceId{};
    double montantAffecte = 0;

    static const store::EmbeddedSchema<AffectationReglementIsar>& schema();
    static AffectationReglementIsar fromDomain(const facturation::AffectationReglement& a);
    facturation::AffectationReglement toDomain() const;
};

}  // namespace tavrin
