#include "core/database/isar_models/personnel/poste_isar.h"

namespace tavrin {

const store::CollectionSchema<PosteIsar>& PosteIsar::schema() {
    using namespace store;
    // Built once, on the first call, and shared by later callers.
    static const CollectionSchema<PosteIsar> s("PosteIsar", &PosteIsar::id, {
        prop("businessId", &PosteIsar::businessId, Index::uniqueReplace()),
        prop("createdAt", &PosteIsar::createdAt, Index::value()),
        prop("deletePending", &PosteIsar::deletePending),
        prop("departementId", &PosteIsar::departementId, Index::value()),
        prop("description", &PosteIsar::description),
        prop("statut", &PosteIsar::statut, Index::hash()),
        prop("superieurPosteId", &PosteIsar::superieurPosteId),
        prop("syncPending", &PosteIsar::syncPending, Index::value()),
        prop("titre", &PosteIsar::titre, Index::value()),
        prop("updatedAt", &PosteIsar::updatedAt, Index::value()),
    });
    return s;
}

PosteIsar PosteIsar::fromDomain(const personnel::Poste& p) {
    // Read once, so a record without dateCreation gets identical createdAt and updatedAt values.
    const DateTime now = DateTime::now();
    PosteIsar row;
    row.businessId = p.id;
    row.createdAt = p.dateCreation ? *p.dateCreation : now;
    row.departementId = p.departementId;
    row.description = p.description;
    row.statut = p.statut;
    row.superieurPosteId = p.superieurPosteId;
    row.titre = p.titre;
    row.updatedAt = now;
    return row;
}

// dateCreation is filled even if the record given to fromDomain had none. updatedAt and the two
// flags have no place in the record and are dropped.
personnel::Poste PosteIsar::toDomain() const {
    return personnel::Poste{
        .id = businessId,
        .titre = titre,
        .description = description,
        .departementId = departementId,
        .superieurPosteId = superieurPosteId,
        .statut = statut,
        .dateCreation = createdAt,
    };
}

}  // namespace tavrin
