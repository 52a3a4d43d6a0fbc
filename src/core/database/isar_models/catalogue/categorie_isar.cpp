#include "core/database/isar_models/catalogue/categorie_isar.h"

namespace tavrin {

const store::CollectionSchema<CategorieIsar>& CategorieIsar::schema() {
    using namespace store;
    using C = CategorieIsar;
    // Built on the first call and shared by reference afterwards. The filters in the header look
    // properties up by these names as text, so the two must change together. With uniqueReplace,
    // putting a known businessId replaces the stored row.
    static const CollectionSchema<C> s("CategorieIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("familleId", &C::familleId, Index::hash()),
        prop("code", &C::code, Index::hash()),
        prop("nom", &C::nom, Index::value()),
        prop("description", &C::description),
        prop("image", &C::image),
        prop("actif", &C::actif, Index::value()),
        prop("ordre", &C::ordre),
        prop("couleur", &C::couleur),
        prop("icone", &C::icone),
        prop("visibleAuPos", &C::visibleAuPos, Index::value()),
        prop("createdAt", &C::createdAt, Index::value()),
        prop("updatedAt", &C::updatedAt, Index::value()),
        prop("syncPending", &C::syncPending, Index::value()),
        prop("deletePending", &C::deletePending),
        prop("createdBy", &C::createdBy),
        prop("createdByName", &C::createdByName),
        prop("updatedBy", &C::updatedBy),
        prop("updatedByName", &C::updatedByName),
    });
    return s;
}

CategorieIsar CategorieIsar::fromDomain(const catalogue::Categorie& c) {
    CategorieIsar r;
    r.businessId = c.id;
    r.familleId = c.familleId;
    r.code = c.code;
    r.nom = c.nom;
    r.description = c.description;
    r.image = c.image;
    r.actif = c.actif;
    r.ordre = c.ordre;
    r.couleur = c.couleur;
    r.icone = c.icone;
    r.visibleAuPos = c.visibleAuPos;
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    r.createdBy = c.createdBy;
    r.createdByName = c.createdByName;
    r.updatedBy = c.updatedBy;
    r.updatedByName = c.updatedByName;
    return r;
}

// The storage key and both marks are left behind, so a row taken through the record and back has
// lost its pending state.
catalogue::Categorie CategorieIsar::toDomain() const {
    catalogue::Categorie c;
    c.id = businessId;
    c.familleId = familleId;
    c.code = code;
    c.nom = nom;
    c.description = description;
    c.image = image;
    c.actif = actif;
    c.ordre = ordre;
    c.couleur = couleur;
    c.icone = icone;
    c.visibleAuPos = visibleAuPos;
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    c.createdBy = createdBy;
    c.createdByName = createdByName;
    c.updatedBy = updatedBy;
    c.updatedByName = updatedByName;
    return c;
}

}  // namespace tavrin
