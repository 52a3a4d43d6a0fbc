/*
 * Converts a fiscal year between its domain form and its stored row, and describes that row to the
 * store. The domain id travels as `businessId`, while the row's own key stays out of the domain
 * object.
 */
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"

namespace tavrin {

const store::CollectionSchema<ExerciceComptableIsar>& ExerciceComptableIsar::schema() {
    using namespace store;
    using R = ExerciceComptableIsar;
    // Built once, on the first call, then shared by reference. The entries stay in name order
    // because their position is the property id. The unique index lets a put with a known
    // `businessId` replace the older row.
    static const CollectionSchema<R> s("ExerciceComptableIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("closedAt", &R::closedAt),
        prop("closedBy", &R::closedBy),
        prop("createdAt", &R::createdAt, Index::value()),
        prop("dateDebut", &R::dateDebut, Index::value()),
        prop("dateFin", &R::dateFin, Index::value()),
        prop("libelle", &R::libelle, Index::value()),
        prop("statut", &R::statut, Index::hash()),
    });
    return s;
}

// `id` keeps its auto-increment default, so the result never carries the key of a row already
// stored.
ExerciceComptableIsar ExerciceComptableIsar::fromDomain(const comptabilite::ExerciceComptable& e) {
    return ExerciceComptableIsar{
        .businessId = e.id,
        .libelle = e.libelle,
        .dateDebut = e.dateDebut,
        .dateFin = e.dateFin,
        .statut = std::string(enumName(e.statut)),
        .createdAt = e.createdAt,
        .closedAt = e.closedAt,
        .closedBy = e.closedBy,
    };
}

comptabilite::ExerciceComptable ExerciceComptableIsar::toDomain() const {
    return comptabilite::ExerciceComptable{
        .id = businessId,
        .libelle = libelle,
        .dateDebut = dateDebut,
        .dateFin = dateFin,
        .statut = enumFromNameOr(statut, comptabilite::StatutExercice::ouvert),
        .createdAt = createdAt,
        .closedAt = closedAt,
        .closedBy = closedBy,
    };
}

}  // namespace tavrin
