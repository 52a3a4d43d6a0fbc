#include "core/database/isar_models/catalogue/famille_isar.h"

namespace tavrin {

const store::CollectionSchema<FamilleIsar>& FamilleIsar::schema() {
    using namespace store;
    using F = FamilleIsar;
    // One instance, built on the first call, serves all callers. Putting a family whose businessId
    // is already stored replaces that row, so a repeated save does not pile up duplicates.
    static const CollectionSchema<F> s("FamilleIsar", &F::id, {
        prop("businessId", &F::businessId, Index::uniqueReplace()),
        prop("code", &F::code, Index::hash()),
        prop("nom", &F::nom, Index::value()),
        prop("description", &F::description),
        prop("image", &F::image),
        prop("actif", &F::actif, Index::value()),
        prop("ordre", &F::ordre),
        prop("createdAt", &F::createdAt, Index::value()),
        prop("updatedAt", &F::updatedAt, Index::value()),
        prop("syncPending", &F::syncPending, Index::value()),
        prop("deletePending", &F::deletePending),
        prop("createdBy", &F::createdBy),
        prop("createdByName", &F::createdByName),
        prop("updatedBy", &F::updatedBy),
        prop("updatedByName", &F::updatedByName),
    });
    return s;
}

FamilleIsar FamilleIsar::fromDomain(const catalogue::Famille& f) {
    FamilleIsar r;
    r.businessId = f.id;
    r.code = f.code;
    r.nom = f.nom;
    r.description = f.description;
    r.image = f.image;
    r.actif = f.actif;
    r.ordre = f.ordre;
    r.createdAt = f.createdAt;
    r.updatedAt = f.updatedAt;
    r.createdBy = f.createdBy;
    r.createdByName = f.createdByName;
    r.updatedBy = f.updatedBy;
    r.updatedByName = f.updatedByName;
    return r;
}

// Neither the storage key nor the marks reach the record; code that needs them has to keep the row
// itself.
catalogue::Famille FamilleIsar::toDomain() const {
    catalogue::Famille f;
    f.id = businessId;
    f.code = code;
    f.nom = nom;
    f.description = description;
    f.image = image;
    f.actif = actif;
    f.ordre = ordre;
    f.createdAt = createdAt;
    f.updatedAt = updatedAt;
    f.createdBy = createdBy;
    f.createdByName = createdByName;
    f.updatedBy = updatedBy;
    f.updatedByName = updatedByName;
    return f;
}

}  // namespace tavrin
