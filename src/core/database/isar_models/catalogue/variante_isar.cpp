/*
 * Translates shared variants to and from stored rows and declares their columns. The marks
 * syncPending and deletePending live on the row alone: neither conversion carries them, so code
 * that needs them must work with the row and not with the domain object.
 */
#include "core/database/isar_models/catalogue/variante_isar.h"

namespace tavrin {

const store::CollectionSchema<VarianteIsar>& VarianteIsar::schema() {
    using namespace store;
    using V = VarianteIsar;
    // Putting a row whose businessId is already stored replaces the old row, marks included.
    static const CollectionSchema<V> s("VarianteIsar", &V::id, {
        prop("businessId", &V::businessId, Index::uniqueReplace()),
        prop("nom", &V::nom, Index::value()),
        prop("description", &V::description),
        prop("codeBarre", &V::codeBarre, Index::hash()),
        prop("image", &V::image),
        prop("actif", &V::actif),
        prop("createdAt", &V::createdAt, Index::value()),
        prop("updatedAt", &V::updatedAt, Index::value()),
        prop("createdBy", &V::createdBy),
        prop("createdByName", &V::createdByName),
        prop("updatedBy", &V::updatedBy),
        prop("updatedByName", &V::updatedByName),
        prop("syncPending", &V::syncPending, Index::value()),
        prop("deletePending", &V::deletePending),
    });
    return s;
}

VarianteIsar VarianteIsar::fromDomain(const catalogue::Variante& v) {
    // Both marks start false. A caller that wants one raised sets it between this call and the
    // put.
    VarianteIsar r;
    r.businessId = v.id;
    r.nom = v.nom;
    r.description = v.description;
    r.codeBarre = v.codeBarre;
    r.image = v.image;
    r.actif = v.actif;
    r.createdAt = v.createdAt;
    r.updatedAt = v.updatedAt;
    r.createdBy = v.createdBy;
    r.createdByName = v.createdByName;
    r.updatedBy = v.updatedBy;
    r.updatedByName = v.updatedByName;
    return r;
}

catalogue::Variante VarianteIsar::toDomain() const {
    catalogue::Variante v;
    v.id = businessId;
    v.nom = nom;
    v.description = description;
    v.codeBarre = codeBarre;
    v.image = image;
    v.actif = actif;
    v.createdAt = createdAt;
    v.updatedAt = updatedAt;
    v.createdBy = createdBy;
    v.createdByName = createdByName;
    v.updatedBy = updatedBy;
    v.updatedByName = updatedByName;
    return v;
}

}  // namespace tavrin
