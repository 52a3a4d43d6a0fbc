/*
 * Declares the row type for client groups together with the query pieces used on it. Filters and
 * sorts refer to columns by text, which the compiler cannot check, so those names must match the
 * ones given in schema().
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/groupe.h"

namespace tavrin {

// Stored client group of the "groupes_clients" collection.
struct GroupeClientIsar {
    // A fresh row carries kAutoIncrement, leaving the key to the store; the identifier known to
    // the domain is businessId.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::optional<std::string> description;
    std::string couleur = "#006699";
    std::string iconeNom = "label";
    bool actif = true;
    std::string createdBy;
    std::string createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    double pourcentageReduction = 0.0;
    double remiseDefaut = 0.0;
    std::int64_t ordre = 0;
    std::vector<std::string> articleIds;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<GroupeClientIsar>& schema();
    static GroupeClientIsar fromDomain(const clients::Groupe& g);
    clients::Groupe toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // Ascending: a group left at the default 0 comes before one with ordre 1.
    static store::Sort sortByOrdre() { return store::Sort::asc("ordre"); }
};

}  // namespace tavrin
