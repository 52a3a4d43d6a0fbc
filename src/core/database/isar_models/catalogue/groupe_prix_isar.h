#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/groupe_prix.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a price group (no sync marks).
struct GroupePrixIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string nom{};
    std::optional<std::string> description{};
    double pourcentageReduction = 0;
    double remiseDefaut = 0;
    bool actif = true;
    std::int64_t ordre = 0;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<GroupePrixIsar>& schema();

    static GroupePrixIsar fromDomain(const catalogue::GroupePrix& g);
    catalogue::GroupePrix toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    // Smallest rank first; a row stored without a rank comes before all others.
    static store::Sort sortByOrdre() { return store::Sort::asc("ordre"); }
};

}  // namespace tavrin
