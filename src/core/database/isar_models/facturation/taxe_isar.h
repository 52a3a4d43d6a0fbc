/*
 * Declares the row under which a tax is stored, with its column description, its conversions to
 * and from the domain and a filter by domain identifier.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/taxe.h"

namespace tavrin {

// The stored tax.
struct TaxeIsar {
    // Local key, distinct from businessId. Left at kAutoIncrement, it lets the store choose the
    // key.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string code{};
    std::string nom{};
    double taux = 0;
    std::string type{};
    bool inclus = false;
    std::optional<std::string> compteCollecte{};
    std::optional<std::string> compteDeductible{};
    std::optional<std::string> mentionLegale{};
    // A row written before this property existed reads inactive (the JSON reader says active).
    bool actif = false;
    bool parDefaut = false;
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<TaxeIsar>& schema();
    static TaxeIsar fromDomain(const facturation::Taxe& t);
    facturation::Taxe toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        // The text has to equal the column name given in schema(), and values match
        // case-sensitively.
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
