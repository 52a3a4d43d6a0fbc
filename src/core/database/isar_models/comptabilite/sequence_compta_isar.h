#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"

namespace tavrin::store {
class Store;
}

namespace tavrin {

// One numbering counter of the accounting and of the quotes: `businessId` is
// the counter key, `valeur` the last number issued under it. Counters live
// only in the server machine's database: no record, no JSON form, no change
// event.
struct SequenceComptaIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::int64_t valeur = 0;

    static const store::CollectionSchema<SequenceComptaIsar>& schema();

    // A new row for the key (auto-increment key); stored, it replaces the
    // key's previous row.
    static SequenceComptaIsar fromValues(std::string key, std::int64_t value);

    // Issues the key's next number: reads the key's row (none: 0), stores the
    // value plus one and returns it, all in one write transaction, so that two
    // callers under one key, on any threads, never get the same number. The
    // first number of a key is 1; keys differ by case.
    static std::int64_t next(store::Store& st, const std::string& key);
    // The same, a missing key starting at startWhenMissing() (read inside the
    // transaction) instead of 0.
    static std::int64_t next(store::Store& st, const std::string& key,
                             const std::function<std::int64_t()>& startWhenMissing);

    // Counter keys: journal code, "_" and year ("VT_2025"); "DEV_" and year
    // for the quotes, whose two kinds share the one counter.
    static std::string cleJournal(std::string_view journalCode, int year);
    static std::string cleDevis(int year);
    // prefix, "-", year, "-", the value padded with zeros to five digits; a
    // larger value keeps all its digits ("VT-2025-00042", "DEV-2025-100000").
    static std::string formatNumero(std::string_view prefix, int year, std::int64_t value);

    static store::Filter businessIdEqualTo(const std::string& key) {
        return store::Filter::equalTo("businessId", key);
    }
};

}  // namespace tavrin
