/*
 * Describes how a department is laid out in the store and converts between the record and its row.
 * The schema ties each column name to a member, while the two conversions copy field by field. The
 * time stamp updatedAt and the two pending flags belong to the row alone and are not handed back
 * to the record.
 */
#include "core/database/isar_models/personnel/department_isar.h"

namespace tavrin {

const store::CollectionSchema<DepartmentIsar>& DepartmentIsar::schema() {
    using namespace store;
    // Built on the first call and shared afterwards, so references to it stay valid. The list is
    // in name order, which fixes the property ids; the storage key id is passed apart and is not a
    // property.
    static const CollectionSchema<DepartmentIsar> s("DepartmentIsar", &DepartmentIsar::id, {
        prop("businessId", &DepartmentIsar::businessId, Index::uniqueReplace()),
        prop("couleurValue", &DepartmentIsar::couleurValue),
        prop("createdAt", &DepartmentIsar::createdAt, Index::value()),
        prop("deletePending", &DepartmentIsar::deletePending),
        prop("departementParentId", &DepartmentIsar::departementParentId),
        prop("description", &DepartmentIsar::description),
        prop("nom", &DepartmentIsar::nom, Index::value()),
        prop("responsableId", &DepartmentIsar::responsableId),
        prop("statut", &DepartmentIsar::statut, Index::hash()),
        prop("syncPending", &DepartmentIsar::syncPending, Index::value()),
        prop("updatedAt", &DepartmentIsar::updatedAt, Index::value()),
    });
    return s;
}

DepartmentIsar DepartmentIsar::fromDomain(const personnel::Department& d) {
    // Read once, so a department without a creation date gets identical createdAt and updatedAt.
    const DateTime now = DateTime::now();
    DepartmentIsar row;
    row.businessId = d.id;
    row.couleurValue = d.couleur;
    row.createdAt = d.dateCreation ? *d.dateCreation : now;
    row.departementParentId = d.departementParentId;
    row.description = d.description;
    row.nom = d.nom;
    row.responsableId = d.responsableId;
    row.statut = d.statut;
    row.updatedAt = now;
    return row;
}

personnel::Department DepartmentIsar::toDomain() const {
    // The colour column is a signed 64-bit integer, so the cast keeps its low 32 bits: 4280391411
    // becomes 0xFF2196F3 again.
    return personnel::Department{
        .id = businessId,
        .nom = nom,
        .description = description,
        .responsableId = responsableId,
        .departementParentId = departementParentId,
        .couleur = static_cast<std::uint32_t>(couleurValue),
        .statut = statut,
        .dateCreation = createdAt,
    };
}

}  // namespace tavrin
