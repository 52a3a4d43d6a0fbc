#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/emplacement.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of a location ("emplacements"), with its pending-sync marks.
struct EmplacementIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string entrepotId;
    std::string code;
    std::string nom;
    std::optional<std::string> type;
    std::optional<std::string> parentEmplacementId;
    bool isDefault = false;
    bool actif = false;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<EmplacementIsar>& schema();
    // Refuses (EmptyBusinessIdError) a location without identifier.
    static EmplacementIsar fromDomain(const stocks::Emplacement& e);
    stocks::Emplacement toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter entrepotIdEqualTo(const std::string& v) { return store::Filter::equalTo("entrepotId", v); }
    static store::Filter isDefaultEqualTo(bool v) { return store::Filter::equalTo("isDefault", v); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
