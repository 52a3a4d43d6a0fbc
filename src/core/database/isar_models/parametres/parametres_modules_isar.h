#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/date_time.h"

namespace tavrin {

namespace store {
class Store;
}

// The older home of the module settings, same layout as ParametresIsar. It is
// only read, to carry its one row "parametres_modules" over into the
// settings collection; nothing writes it any more.
struct ParametresModulesIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string parametresJson{};
    DateTime updatedAt{};

    static const store::CollectionSchema<ParametresModulesIsar>& schema();

    // The stored text read as module settings; JsonReadError on text that is
    // not a JSON object or not a readable document.
    parametres::ParametresModules toDomain() const;

    static store::Filter businessIdEqualTo(std::string_view key) {
        return store::Filter::equalTo("businessId", std::string(key));
    }

    // Copies the older row into a new settings row "parametres_modules"
    // (through the document's reader and writer, so unknown keys go and
    // fallbacks come in), unless the settings collection already has one.
    // The older row stays. Returns whether a row was written. An unreadable
    // older row throws and writes nothing: the database opening decides.
    // The store must hold both collections.
    static bool carryOverToParametres(store::Store& st);
};

}  // namespace tavrin
