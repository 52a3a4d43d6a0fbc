/*
 * Declares the stored form of a time-clock record, with its conversions and the filter and sort
 * that queries on it use.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/pointage/models/pointage.h"
#include "platform/date_time.h"

namespace tavrin {

// One time-clock record in the local database.
struct PointageIsar {
    static constexpr std::string_view collectionName = "pointages";

    // Key inside the local store, distinct from businessId, which carries the record's own
    // identifier.
    std::int64_t id = store::kAutoIncrement;
    std::int64_t businessId = 0;
    DateTime date{};
    bool estAbsent = false;
    bool estModifie = false;
    // The four times are optional each on its own, so a record may have an arrival and no
    // departure yet.
    std::optional<DateTime> heureArrivee{};
    std::optional<DateTime> heureDepart{};
    std::optional<DateTime> heureRetourPause{};
    std::optional<DateTime> heureSortiePause{};
    std::optional<std::string> motifAbsence{};
    std::optional<std::string> note{};
    // Applies to rows built in code; a NULL column reads as the smallest int64 instead.
    std::int64_t pauseMinutes = 0;
    std::int64_t personnelId = 0;

    static const store::CollectionSchema<PointageIsar>& schema();

    static PointageIsar fromDomain(const pointage::Pointage& p);
    pointage::Pointage toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
    static store::Sort sortByDateDesc() { return store::Sort::desc("date"); }
};

}  // namespace tavrin
