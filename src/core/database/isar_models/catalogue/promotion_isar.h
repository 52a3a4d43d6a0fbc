/*
 * Holds one promotion as a flat row, with conversions to and from the domain type and ready-made
 * filters and a sort for queries. Combining actifEqualTo with the two date filters on the same
 * instant selects the promotions running at that instant.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/promotion.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of a promotion (no sync marks).
struct PromotionIsar {
    // Storage key, separate from businessId; fromDomain leaves it at this value.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string nom{};
    std::optional<std::string> description{};
    DateTime dateDebut{};
    DateTime dateFin{};
    // The initial value of a new row only: a NULL column reads as false.
    bool actif = true;
    // Same value as the schema's fallback for this column.
    catalogue::TypeRemise typeRemise = catalogue::TypeRemise::pourcentage;
    double valeurRemise = 0;
    std::vector<std::string> articleIds{};
    // Can be absent, unlike articleIds, where a NULL column reads as an empty list.
    std::optional<std::vector<std::string>> groupePrixIds{};
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};

    static const store::CollectionSchema<PromotionIsar>& schema();

    static PromotionIsar fromDomain(const catalogue::Promotion& p);
    catalogue::Promotion toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter actifEqualTo() { return store::Filter::equalTo("actif", true); }
    // Started at or before the instant (bound included).
    static store::Filter dateDebutLessThan(const DateTime& d) { return store::Filter::lessThan("dateDebut", d, true); }
    // Ending at or after the instant (bound included).
    static store::Filter dateFinGreaterThan(const DateTime& d) {
        return store::Filter::greaterThan("dateFin", d, true);
    }
    static store::Sort sortByDateDebutDesc() { return store::Sort::desc("dateDebut"); }
};

}  // namespace tavrin
