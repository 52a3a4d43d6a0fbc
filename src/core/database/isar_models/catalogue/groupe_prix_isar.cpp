#include "core/database/isar_models/catalogue/groupe_prix_isar.h"

namespace tavrin {

const store::CollectionSchema<GroupePrixIsar>& GroupePrixIsar::schema() {
    using namespace store;
    using G = GroupePrixIsar;
    // Built on the first call and shared afterwards. The unique index on businessId makes a put
    // with a known identifier replace the row already there.
    static const CollectionSchema<G> s("GroupePrixIsar", &G::id, {
        prop("businessId", &G::businessId, Index::uniqueReplace()),
        prop("nom", &G::nom, Index::value()),
        prop("description", &G::description),
        prop("pourcentageReduction", &G::pourcentageReduction),
        prop("remiseDefaut", &G::remiseDefaut),
        prop("actif", &G::actif),
        prop("ordre", &G::ordre),
        prop("createdAt", &G::createdAt, Index::value()),
        prop("updatedAt", &G::updatedAt),
        prop("createdBy", &G::createdBy),
        prop("createdByName", &G::createdByName),
        prop("updatedBy", &G::updatedBy),
        prop("updatedByName", &G::updatedByName),
    });
    return s;
}

GroupePrixIsar GroupePrixIsar::fromDomain(const catalogue::GroupePrix& g) {
    GroupePrixIsar r;
    // The domain id goes to businessId; the row's own id stays at kAutoIncrement.
    r.businessId = g.id;
    r.nom = g.nom;
    r.description = g.description;
    r.pourcentageReduction = g.pourcentageReduction;
    r.remiseDefaut = g.remiseDefaut;
    r.actif = g.actif;
    r.ordre = g.ordre;
    r.createdAt = g.createdAt;
    r.updatedAt = g.updatedAt;
    r.createdBy = g.createdBy;
    r.createdByName = g.createdByName;
    r.updatedBy = g.updatedBy;
    r.updatedByName = g.updatedByName;
    return r;
}

catalogue::GroupePrix GroupePrixIsar::toDomain() const {
    catalogue::GroupePrix g;
    g.id = businessId;
    g.nom = nom;
    g.description = description;
    g.pourcentageReduction = pourcentageReduction;
    g.remiseDefaut = remiseDefaut;
    g.actif = actif;
    g.ordre = ordre;
    g.createdAt = createdAt;
    g.updatedAt = updatedAt;
    g.createdBy = createdBy;
    g.createdByName = createdByName;
    g.updatedBy = updatedBy;
    g.updatedByName = updatedByName;
    return g;
}

}  // namespace tavrin
