#include "core/database/isar_models/facturation/sequence_facturation_isar.h"

#include "core/database/store/store.h"

namespace tavrin {

const store::CollectionSchema<SequenceFacturationIsar>& SequenceFacturationIsar::schema() {
    using namespace store;
    static const CollectionSchema<SequenceFacturationIsar> s("SequenceFacturationIsar", &SequenceFacturationIsar::id, {
        prop("businessId", &SequenceFacturationIsar::businessId, Index::uniqueReplace()),
        prop("valeur", &SequenceFacturationIsar::valeur),
    });
    return s;
}

SequenceFacturationIsar SequenceFacturationIsar::fromValues(const std::string& key, std::int64_t value) {
    return SequenceFacturationIsar{.id = store::kAutoIncrement, .businessId = key, .valeur = value};
}

std::int64_t SequenceFacturationIsar::incrementAndGet(store::Store& store, const std::string& key, std::int64_t by) {
    return store.writeTxn([&] {
        auto col = store.collection<SequenceFacturationIsar>();
        // Read inside the write transaction: no other writer can slip in between.
        auto row = col.query().where(businessIdEqualTo(key)).findFirst();
        SequenceFacturationIsar next = row ? *row : fromValues(key, 0);
        // A row whose value was lost reads the null integer: count from 0 again
        // rather than overflow.
        const std::int64_t courant = next.valeur == store::kNullInt ? 0 : next.valeur;
        next.valeur = courant + by;
        col.put(next);
        return next.valeur;
    });
}

}  // namespace tavrin
