#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// One settings document as a row: its key in businessId (unique, replacing,
// case-sensitive) and the document as JSON text. The collection holds at
// most one row per key; a write always builds a whole new row.
struct ParametresIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string parametresJson{};
    DateTime updatedAt{};  // when the row was built, on the application clock

    // The settings keys in use.
    static constexpr std::string_view kParametresGeneraux = "parametres_generaux";
    static constexpr std::string_view kParametresModules = "parametres_modules";
    static constexpr std::string_view kRenameModules = "rename_modules";
    static constexpr std::string_view kTablesSalle = "tables_salle";
    static constexpr std::string_view kSystemValuePrefix = "system_value_";
    // "system_value_" followed by the value's name.
    static std::string systemValueKey(std::string_view name);

    static const store::CollectionSchema<ParametresIsar>& schema();

    // A new row (no key yet) holding the map's compact text under key,
    // stamped with the application clock.
    static ParametresIsar fromJsonMap(const Json& map, std::string_view key);
    // The stored text decoded; JsonReadError when it is not JSON (the empty
    // text included) or not an object.
    Json toJsonMap() const;

    // The general settings row.
    static ParametresIsar fromDomain(const parametres::ParametresGeneraux& p);
    parametres::ParametresGeneraux toDomain() const;
    // The module settings row.
    static ParametresIsar fromParametresModules(const parametres::ParametresModules& m);
    parametres::ParametresModules toParametresModules() const;

    static store::Filter businessIdEqualTo(std::string_view key) {
        return store::Filter::equalTo("businessId", std::string(key));
    }
};

}  // namespace tavrin
