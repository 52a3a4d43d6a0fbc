/*
 * Declares the row types for the families and categories of set menus, each with its schema,
 * conversions and a lookup by identifier. A category refers to its family through
 * formuleFamilleId, as text and not by storage key.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/formule_famille.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a set-menu family (no sync marks).
struct FormuleFamilleIsar {
    // The storage key, not carried by the record. A converted row keeps the auto-increment value,
    // and the store finds an earlier copy through businessId.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    // True for a newly built row, but a stored row with no value in this column reads false.
    bool actif = true;
    std::int64_t ordre = 0;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<FormuleFamilleIsar>& schema();

    static FormuleFamilleIsar fromDomain(const catalogue::FormuleFamille& f);
    catalogue::FormuleFamille toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

// The stored form of a set-menu category (no sync marks).
struct FormuleCategorieIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    // Holds the businessId of a FormuleFamilleIsar row. A stored row without a value reads as
    // empty text, so an empty link has to be expected.
    std::string formuleFamilleId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    bool actif = true;
    std::int64_t ordre = 0;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<FormuleCategorieIsar>& schema();

    static FormuleCategorieIsar fromDomain(const catalogue::FormuleCategorie& c);
    catalogue::FormuleCategorie toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

}  // namespace tavrin
