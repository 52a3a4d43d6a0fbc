#pragma once

#include <cstdint>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"

namespace tavrin {

namespace store {
class Store;
}

// The last number given under one numbering key ("FAC_2025", "REG_2025",
// "TKT_25"...) on this machine. Counters never leave the machine.
struct SequenceFacturationIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};  // the numbering key, case-sensitive
    std::int64_t valeur = 0;

    static const store::CollectionSchema<SequenceFacturationIsar>& schema();
    static SequenceFacturationIsar fromValues(const std::string& key, std::int64_t value);

    // Draws the next number under the key: reads the counter (0 when the key
    // has none), adds 1 and stores the result, all in one write transaction,
    // so two numberings at once can never be handed the same number. Joins
    // the caller's write transaction when there is one. Returns the new value.
    // With `by`, draws that many numbers at once and returns the last one.
    static std::int64_t incrementAndGet(store::Store& store, const std::string& key, std::int64_t by = 1);

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
