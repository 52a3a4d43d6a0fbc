#include "core/database/isar_models/stocks/emplacement_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<EmplacementIsar>& EmplacementIsar::schema() {
    using namespace store;
    static const CollectionSchema<EmplacementIsar> s("EmplacementIsar", &EmplacementIsar::id, {
        prop("businessId", &EmplacementIsar::businessId, Index::uniqueReplace()),
        prop("entrepotId", &EmplacementIsar::entrepotId, Index::hash()),
        prop("code", &EmplacementIsar::code, Index::value()),
        prop("nom", &EmplacementIsar::nom, Index::value()),
        prop("type", &EmplacementIsar::type),
        prop("parentEmplacementId", &EmplacementIsar::parentEmplacementId),
        prop("isDefault", &EmplacementIsar::isDefault, Index::value()),
        prop("actif", &EmplacementIsar::actif, Index::value()),
        prop("createdAt", &EmplacementIsar::createdAt, Index::value()),
        prop("updatedAt", &EmplacementIsar::updatedAt, Index::value()),
        prop("syncPending", &EmplacementIsar::syncPending, Index::value()),
        prop("deletePending", &EmplacementIsar::deletePending),
    });
    return s;
}

EmplacementIsar EmplacementIsar::fromDomain(const stocks::Emplacement& e) {
    requireBusinessId("EmplacementIsar", e.id);
    return EmplacementIsar{
        .id = store::kAutoIncrement,
        .businessId = e.id,
        .entrepotId = e.entrepotId,
        .code = e.code,
        .nom = e.nom,
        .type = e.type,
        .parentEmplacementId = e.parentEmplacementId,
        .isDefault = e.isDefault,
        .actif = e.actif,
        .createdAt = e.createdAt,
        .updatedAt = e.updatedAt,
        .syncPending = false,
        .deletePending = false,
    };
}

stocks::Emplacement EmplacementIsar::toDomain() const {
    return stocks::Emplacement{
        .id = businessId,
        .entrepotId = entrepotId,
        .code = code,
        .nom = nom,
        .type = type,
        .parentEmplacementId = parentEmplacementId,
        .isDefault = isDefault,
        .actif = actif,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
