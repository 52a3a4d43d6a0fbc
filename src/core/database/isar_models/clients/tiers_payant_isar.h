/*
 * Declares the stored form of a payer organisation and the pieces for looking it up by its domain
 * id or listing it by name. The defaults describe an active organisation with no default cover.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/tiers_payant.h"

namespace tavrin {

// Stored payer organisation of the "tiers_payants" collection.
struct TiersPayantIsar {
    // Key inside the store, distinct from businessId; fromDomain leaves it at kAutoIncrement.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::string code;
    std::optional<std::string> description;
    std::optional<std::string> telephone;
    std::optional<std::string> email;
    std::optional<std::string> adresse;
    double couvertureDefaut = 0.0;
    std::optional<std::string> groupeId;
    std::optional<std::string> numeroConvention;
    // Plain text rather than an enum: the row itself accepts any value, and the two conversions do
    // the normalising.
    std::string typeOrganisme = "Autre";
    // Same value as the schema's fallback; keep the two equal.
    clients::NiveauCouverture niveauCouverture = clients::NiveauCouverture::global;
    bool couvertureParClient = false;
    bool actif = true;
    std::string createdBy;
    std::string createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<TiersPayantIsar>& schema();
    static TiersPayantIsar fromDomain(const clients::TiersPayant& t);
    clients::TiersPayant toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // Orders by the stored text of nom, ascending, so Alpha comes before Beta.
    static store::Sort sortByNom() { return store::Sort::asc("nom"); }
};

}  // namespace tavrin
