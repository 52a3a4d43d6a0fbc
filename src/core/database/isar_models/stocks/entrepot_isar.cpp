#include "core/database/isar_models/stocks/entrepot_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<EntrepotIsar>& EntrepotIsar::schema() {
    using namespace store;
    static const CollectionSchema<EntrepotIsar> s("EntrepotIsar", &EntrepotIsar::id, {
        prop("businessId", &EntrepotIsar::businessId, Index::uniqueReplace()),
        prop("nom", &EntrepotIsar::nom, Index::value()),
        prop("code", &EntrepotIsar::code, Index::hash()),
        prop("type", &EntrepotIsar::type, Index::hash(), stocks::TypeEmplacement::entrepot),
        prop("adresse", &EntrepotIsar::adresse),
        prop("description", &EntrepotIsar::description),
        prop("responsableId", &EntrepotIsar::responsableId),
        prop("responsableNom", &EntrepotIsar::responsableNom),
        prop("capacite", &EntrepotIsar::capacite),
        prop("actif", &EntrepotIsar::actif, Index::value()),
        prop("createdAt", &EntrepotIsar::createdAt, Index::value()),
        prop("updatedAt", &EntrepotIsar::updatedAt, Index::value()),
        prop("syncPending", &EntrepotIsar::syncPending, Index::value()),
        prop("deletePending", &EntrepotIsar::deletePending),
    });
    return s;
}

EntrepotIsar EntrepotIsar::fromDomain(const stocks::Entrepot& e) {
    requireBusinessId("EntrepotIsar", e.id);
    return EntrepotIsar{
        .id = store::kAutoIncrement,
        .businessId = e.id,
        .nom = e.nom,
        .code = e.code,
        .type = e.type,
        .adresse = e.adresse,
        .description = e.description,
        .responsableId = e.responsableId,
        .responsableNom = e.responsableNom,
        .capacite = e.capacite,
        .actif = e.actif,
        .createdAt = e.createdAt,
        .updatedAt = e.updatedAt,
        .syncPending = false,
        .deletePending = false,
    };
}

stocks::Entrepot EntrepotIsar::toDomain() const {
    return stocks::Entrepot{
        .id = businessId,
        .nom = nom,
        .code = code,
        .type = type,
        .adresse = adresse,
        .description = description,
        .responsableId = responsableId,
        .responsableNom = responsableNom,
        .capacite = capacite,
        .actif = actif,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
