#include "core/database/isar_models/clients/groupe_client_isar.h"

namespace tavrin {

const store::CollectionSchema<GroupeClientIsar>& GroupeClientIsar::schema() {
    using namespace store;
    using G = GroupeClientIsar;
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // or its address. Filters and sorts use these names; ordre is indexed for sortByOrdre.
    static const CollectionSchema<G> s("GroupeClientIsar", &G::id, {
        prop("businessId", &G::businessId, Index::uniqueReplace()),
        prop("nom", &G::nom),
        prop("description", &G::description),
        prop("couleur", &G::couleur),
        prop("iconeNom", &G::iconeNom),
        prop("actif", &G::actif),
        prop("createdBy", &G::createdBy),
        prop("createdByName", &G::createdByName),
        prop("updatedBy", &G::updatedBy),
        prop("updatedByName", &G::updatedByName),
        prop("pourcentageReduction", &G::pourcentageReduction),
        prop("remiseDefaut", &G::remiseDefaut),
        prop("ordre", &G::ordre, Index::value()),
        prop("articleIds", &G::articleIds),
        prop("createdAt", &G::createdAt),
        prop("updatedAt", &G::updatedAt),
    });
    return s;
}

GroupeClientIsar GroupeClientIsar::fromDomain(const clients::Groupe& g) {
    // Starts from the struct's defaults, so a field left out below still compiles and is stored as
    // its default, for example couleur as #006699.
    GroupeClientIsar r;
    r.businessId = g.id;
    r.nom = g.nom;
    r.description = g.description;
    r.couleur = g.couleur;
    r.iconeNom = g.iconeNom;
    r.actif = g.actif;
    r.createdBy = g.createdBy;
    r.createdByName = g.createdByName;
    r.updatedBy = g.updatedBy;
    r.updatedByName = g.updatedByName;
    r.pourcentageReduction = g.pourcentageReduction;
    r.remiseDefaut = g.remiseDefaut;
    r.ordre = g.ordre;
    r.articleIds = g.articleIds;
    r.createdAt = g.createdAt;
    r.updatedAt = g.updatedAt;
    return r;
}

clients::Groupe GroupeClientIsar::toDomain() const {
    return clients::Groupe{
        .id = businessId,
        .nom = nom,
        .description = description,
        .couleur = couleur,
        .iconeNom = iconeNom,
        .actif = actif,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .updatedBy = updatedBy,
        .updatedByName = updatedByName,
        .pourcentageReduction = pourcentageReduction,
        .remiseDefaut = remiseDefaut,
        .ordre = ordre,
        .articleIds = articleIds,
    };
}

}  // namespace tavrin
