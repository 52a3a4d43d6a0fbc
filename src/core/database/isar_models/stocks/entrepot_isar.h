#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/entrepot.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of a warehouse ("entrepots"), with its pending-sync marks.
struct EntrepotIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::string code;
    stocks::TypeEmplacement type = stocks::TypeEmplacement::entrepot;
    std::optional<std::string> adresse;
    std::optional<std::string> description;
    std::optional<std::string> responsableId;
    std::optional<std::string> responsableNom;
    std::optional<double> capacite;
    bool actif = false;
    DateTime createdAt;
    std::optional<DateTime> updatedAt;
    bool syncPending = false;
    bool deletePending = false;

    static const store::CollectionSchema<EntrepotIsar>& schema();
    // Refuses (EmptyBusinessIdError) a warehouse without identifier.
    static EntrepotIsar fromDomain(const stocks::Entrepot& e);
    stocks::Entrepot toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter actifEqualTo(bool v) { return store::Filter::equalTo("actif", v); }
    static store::Filter syncPendingEqualTo(bool v) { return store::Filter::equalTo("syncPending", v); }
    static store::Filter deletePendingEqualTo(bool v) { return store::Filter::equalTo("deletePending", v); }
};

}  // namespace tavrin
