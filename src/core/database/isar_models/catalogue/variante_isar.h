/*
 * Keeps a variant as a flat row, together with two marks that the domain type does not receive,
 * and offers a lookup by business identifier.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/variante.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a shared variant.
struct VarianteIsar {
    // Key within the store; the identifier shared with the domain type is businessId.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> image{};
    bool actif = true;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<VarianteIsar>& schema();

    // A new row (no storage key, both marks false).
    static VarianteIsar fromDomain(const catalogue::Variante& v);
    catalogue::Variante toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

}  // namespace tavrin
