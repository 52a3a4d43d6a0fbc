#pragma once

#include <cstdint>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/regle_couverture.h"

namespace tavrin {

// Stored coverage rule of the "regles_couverture" collection; the per-client
// rates are held as JSON text.
struct RegleCouvertureIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string tiersPayantId;
    std::string niveau;
    std::string refId;
    std::string refNom;
    double tauxDefaut = 0.0;
    std::string clientOverridesJson = "{}";
    bool actif = true;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<RegleCouvertureIsar>& schema();
    static RegleCouvertureIsar fromDomain(const clients::RegleCouverture& r);
    // A bad clientOverridesJson (one non-number value included) gives no overrides.
    clients::RegleCouverture toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter tiersPayantIdEqualTo(const std::string& v) {
        return store::Filter::equalTo("tiersPayantId", v);
    }
};

}  // namespace tavrin
