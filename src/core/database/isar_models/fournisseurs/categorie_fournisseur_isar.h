/*
 * Declares the stored form of a supplier category, together with its conversions, a lookup by
 * domain identifier and the display order.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/fournisseurs/models/categorie_fournisseur.h"

namespace tavrin {

// Stored supplier category of the "categories_fournisseur" collection.
struct CategorieFournisseurIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::optional<std::string> description;
    // Held in 64 bits because a colour with its top bit set, such as 0x80FF0000 (2164195328),
    // exceeds a signed 32-bit integer.
    std::int64_t colorValue = fournisseurs::CategorieFournisseurModel::kColorValueDefaut;
    std::optional<std::string> icone;
    std::int64_t ordre = 0;
    bool estSysteme = false;
    DateTime createdAt;

    static const store::CollectionSchema<CategorieFournisseurIsar>& schema();
    static CategorieFournisseurIsar fromDomain(const fournisseurs::CategorieFournisseurModel& c);
    fournisseurs::CategorieFournisseurModel toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // Ascending, so rank 1 comes before rank 2. The order of equal ranks is not fixed here.
    static store::Sort sortByOrdre() { return store::Sort::asc("ordre"); }
};

}  // namespace tavrin
