/*
 * Maps a supplier category between its domain value and its stored row, and describes the row's
 * columns to the store. All fields are copied unchanged, so schema and both conversions have to
 * list the same ones.
 */
#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"

namespace tavrin {

const store::CollectionSchema<CategorieFournisseurIsar>& CategorieFournisseurIsar::schema() {
    using namespace store;
    using C = CategorieFournisseurIsar;
    // The index on businessId replaces on conflict, which keeps one row per category. The one on
    // ordre is not unique: two categories may hold the same rank, and it serves the column that
    // sortByOrdre sorts on.
    static const CollectionSchema<C> s("CategorieFournisseurIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("nom", &C::nom),
        prop("description", &C::description),
        prop("colorValue", &C::colorValue),
        prop("icone", &C::icone),
        prop("ordre", &C::ordre, Index::value()),
        prop("estSysteme", &C::estSysteme),
        prop("createdAt", &C::createdAt),
    });
    return s;
}

CategorieFournisseurIsar CategorieFournisseurIsar::fromDomain(const fournisseurs::CategorieFournisseurModel& c) {
    // r.id keeps its kAutoIncrement default, so a put finds an existing row through businessId.
    CategorieFournisseurIsar r;
    r.businessId = c.id;
    r.nom = c.nom;
    r.description = c.description;
    r.colorValue = c.colorValue;
    r.icone = c.icone;
    r.ordre = c.ordre;
    r.estSysteme = c.estSysteme;
    r.createdAt = c.createdAt;
    return r;
}

fournisseurs::CategorieFournisseurModel CategorieFournisseurIsar::toDomain() const {
    return fournisseurs::CategorieFournisseurModel{
        .id = businessId,
        .nom = nom,
        .description = description,
        .colorValue = colorValue,
        .icone = icone,
        .ordre = ordre,
        .estSysteme = estSysteme,
        .createdAt = createdAt,
    };
}

}  // namespace tavrin
