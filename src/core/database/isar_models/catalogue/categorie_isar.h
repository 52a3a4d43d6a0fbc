#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/categorie.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a catalogue category. A row stored before a flag existed
// reads it false (hidden from the point of sale, inactive), whatever a new
// row starts with.
struct CategorieIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string familleId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};
    bool actif = true;
    std::int64_t ordre = 0;
    std::optional<std::string> couleur{};
    std::optional<std::string> icone{};
    bool visibleAuPos = true;
    DateTime createdAt{};
    DateTime updatedAt{};
    bool syncPending = false;
    bool deletePending = false;
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<CategorieIsar>& schema();

    // A new row (no storage key, both marks false).
    static CategorieIsar fromDomain(const catalogue::Categorie& c);
    catalogue::Categorie toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter syncPendingEqualTo() { return store::Filter::equalTo("syncPending", true); }
    static store::Filter deletePendingEqualTo() { return store::Filter::equalTo("deletePending", true); }
};

}  // namespace tavrin
