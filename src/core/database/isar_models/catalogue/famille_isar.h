/*
 * Declares the row type for catalogue families, with its schema, its conversions to and from the
 * record, and filters by identifier and by pending mark.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/famille.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a catalogue family.
struct FamilleIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};
    // This default holds for a newly built row only. A stored row whose column is NULL reads false
    // instead, and ordre then reads the smallest 64-bit integer rather than 0.
    bool actif = true;
    std::int64_t ordre = 0;
    DateTime createdAt{};
    DateTime updatedAt{};
    bool syncPending = false;
    bool deletePending = false;
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<FamilleIsar>& schema();

    // A new row (no storage key, both marks false).
    static FamilleIsar fromDomain(const catalogue::Famille& f);
    catalogue::Famille toDomain() const;

    // The filters name their property as text, which has to match the name given in the schema.
    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter syncPendingEqualTo() { return store::Filter::equalTo("syncPending", true); }
    static store::Filter deletePendingEqualTo() { return store::Filter::equalTo("deletePending", true); }
};

}  // namespace tavrin
