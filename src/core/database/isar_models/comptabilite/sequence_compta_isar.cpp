/*
 * Issues consecutive numbers from counters kept in the store, one row per key, and builds the keys
 * and the printed numbers. A caller makes a key, draws a value with next, then formats it.
 */
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"

#include <cstdio>

#include "core/database/store/store.h"

namespace tavrin {

const store::CollectionSchema<SequenceComptaIsar>& SequenceComptaIsar::schema() {
    using namespace store;
    using R = SequenceComptaIsar;
    static const CollectionSchema<R> s("SequenceComptaIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("valeur", &R::valeur),
    });
    return s;
}

SequenceComptaIsar SequenceComptaIsar::fromValues(std::string key, std::int64_t value) {
    return SequenceComptaIsar{.businessId = std::move(key), .valeur = value};
}

std::int64_t SequenceComptaIsar::next(store::Store& st, const std::string& key) {
    return next(st, key, [] { return std::int64_t{0}; });
}

std::int64_t SequenceComptaIsar::next(store::Store& st, const std::string& key,
                                      const std::function<std::int64_t()>& startWhenMissing) {
    // Read, increment and write share one transaction; split apart, two callers could both read 41
    // and both issue 42.
    return st.writeTxn([&] {
        auto col = st.collection<SequenceComptaIsar>();
        std::int64_t current = 0;
        if (auto row = col.query().where(businessIdEqualTo(key)).findFirst()) {
            // A row without a value has issued nothing usable.
            if (row->valeur != store::kNullInt) current = row->valeur;
        } else {
            // Called just when the key has no row. If it returns 41, the first number issued is
            // 42; a row holding the null value does not come here and continues from 0.
            current = startWhenMissing();
        }
        const std::int64_t value = current + 1;
        // This row has a fresh auto-increment key; the unique index on `businessId` makes it
        // replace the old one.
        col.put(fromValues(key, value));
        return value;
    });
}

std::string SequenceComptaIsar::cleJournal(std::string_view journalCode, int year) {
    return std::string(journalCode) + "_" + std::to_string(year);
}

std::string SequenceComptaIsar::cleDevis(int year) { return "DEV_" + std::to_string(year); }

std::string SequenceComptaIsar::formatNumero(std::string_view prefix, int year, std::int64_t value) {
    char digits[32];
    // The width of five is a minimum, so 42 gives "00042" and 100000 stays whole. A 64-bit value
    // needs at most 20 characters with its sign, well within the buffer.
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(value));
    return std::string(prefix) + "-" + std::to_string(year) + "-" + digits;
}

}  // namespace tavrin
