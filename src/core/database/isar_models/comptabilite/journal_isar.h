#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/comptabilite/models/journal.h"

namespace tavrin {

// The stored accounting journal ("journaux"). A row lacking `actif` reads as
// an inactive journal, unlike the JSON form.
struct JournalIsar {
    static constexpr const char* kCollectionName = "journaux";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string code;
    std::string libelle;
    std::string type;  // value name; any other text reads as `operationsDiverses`
    std::optional<std::string> compteTresorerieId;
    bool actif = false;
    DateTime createdAt;

    static const store::CollectionSchema<JournalIsar>& schema();
    static JournalIsar fromDomain(const comptabilite::Journal& j);
    comptabilite::Journal toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
