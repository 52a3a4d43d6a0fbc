#include "core/database/isar_models/parametres/parametres_modules_isar.h"

#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/store/store.h"

namespace tavrin {

const store::CollectionSchema<ParametresModulesIsar>& ParametresModulesIsar::schema() {
    using namespace store;
    static const CollectionSchema<ParametresModulesIsar> s("ParametresModulesIsar", &ParametresModulesIsar::id, {
        prop("businessId", &ParametresModulesIsar::businessId, Index::uniqueReplace()),
        prop("parametresJson", &ParametresModulesIsar::parametresJson),
        prop("updatedAt", &ParametresModulesIsar::updatedAt),
    });
    return s;
}

parametres::ParametresModules ParametresModulesIsar::toDomain() const {
    Json j = json::parseText(parametresJson);
    return parametres::ParametresModules::fromJson(j);
}

bool ParametresModulesIsar::carryOverToParametres(store::Store& st) {
    // One write transaction: the check and the copy cannot interleave with
    // another first write of the key.
    return st.writeTxn([&] {
        auto settings = st.collection<ParametresIsar>();
        if (settings.query().where(ParametresIsar::businessIdEqualTo(ParametresIsar::kParametresModules)).findFirst())
            return false;
        auto legacy = st.collection<ParametresModulesIsar>()
                          .query()
                          .where(businessIdEqualTo(ParametresIsar::kParametresModules))
                          .findFirst();
        if (!legacy) return false;
        ParametresIsar row = ParametresIsar::fromParametresModules(legacy->toDomain());
        settings.put(row);
        return true;
    });
}

}  // namespace tavrin
