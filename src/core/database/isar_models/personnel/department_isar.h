#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/personnel/models/department.h"
#include "platform/date_time.h"

namespace tavrin {

// One department in the local database, with its row time stamps and sync flags.
struct DepartmentIsar {
    static constexpr std::string_view collectionName = "departments";

    std::int64_t id = store::kAutoIncrement;
    std::int64_t businessId = 0;
    std::int64_t couleurValue = 0;  // the 32-bit ARGB value
    DateTime createdAt{};           // the record's dateCreation
    bool deletePending = false;
    std::optional<std::int64_t> departementParentId{};
    std::optional<std::string> description{};
    std::string nom{};
    std::optional<std::int64_t> responsableId{};
    std::string statut{};
    bool syncPending = false;
    DateTime updatedAt{};

    static const store::CollectionSchema<DepartmentIsar>& schema();

    // A new row, both flags false; createdAt is dateCreation or, without one, now
    // (device clock), and updatedAt now.
    static DepartmentIsar fromDomain(const personnel::Department& d);
    personnel::Department toDomain() const;

    static store::Filter businessIdEqualTo(std::int64_t id) { return store::Filter::equalTo("businessId", id); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
