/*
 * Maps promotions to stored rows and back, and lists the columns the store keeps. The columns
 * behind the header's filters and its sort are indexed here, so a new filter on another column
 * also deserves a look at this list. A field left out of the schema or of either conversion comes
 * back with an initial value instead of the saved one.
 */
#include "core/database/isar_models/catalogue/promotion_isar.h"

namespace tavrin {

const store::CollectionSchema<PromotionIsar>& PromotionIsar::schema() {
    using namespace store;
    using P = PromotionIsar;
    // The last argument of typeRemise is the fallback on reading: a NULL column comes back as
    // pourcentage.
    static const CollectionSchema<P> s("PromotionIsar", &P::id, {
        prop("businessId", &P::businessId, Index::uniqueReplace()),
        prop("nom", &P::nom, Index::value()),
        prop("description", &P::description),
        prop("dateDebut", &P::dateDebut, Index::value()),
        prop("dateFin", &P::dateFin, Index::value()),
        prop("actif", &P::actif, Index::value()),
        prop("typeRemise", &P::typeRemise, Index::none(), catalogue::TypeRemise::pourcentage),
        prop("valeurRemise", &P::valeurRemise),
        prop("articleIds", &P::articleIds),
        prop("groupePrixIds", &P::groupePrixIds),
        prop("createdAt", &P::createdAt, Index::value()),
        prop("updatedAt", &P::updatedAt),
        prop("createdBy", &P::createdBy),
        prop("createdByName", &P::createdByName),
        prop("updatedBy", &P::updatedBy),
        prop("updatedByName", &P::updatedByName),
    });
    return s;
}

PromotionIsar PromotionIsar::fromDomain(const catalogue::Promotion& p) {
    PromotionIsar r;
    r.businessId = p.id;
    r.nom = p.nom;
    r.description = p.description;
    r.dateDebut = p.dateDebut;
    r.dateFin = p.dateFin;
    r.actif = p.actif;
    r.typeRemise = p.typeRemise;
    r.valeurRemise = p.valeurRemise;
    r.articleIds = p.articleIds;
    // Copied as an optional, so a missing list stays missing and does not turn into an empty one.
    r.groupePrixIds = p.groupePrixIds;
    r.createdAt = p.createdAt;
    r.updatedAt = p.updatedAt;
    r.createdBy = p.createdBy;
    r.createdByName = p.createdByName;
    r.updatedBy = p.updatedBy;
    r.updatedByName = p.updatedByName;
    return r;
}

// Dates are copied as they stand in the row. A row read from the store holds local times, even if
// the promotion was saved with UTC ones.
catalogue::Promotion PromotionIsar::toDomain() const {
    catalogue::Promotion p;
    p.id = businessId;
    p.nom = nom;
    p.description = description;
    p.dateDebut = dateDebut;
    p.dateFin = dateFin;
    p.actif = actif;
    p.typeRemise = typeRemise;
    p.valeurRemise = valeurRemise;
    p.articleIds = articleIds;
    p.groupePrixIds = groupePrixIds;
    p.createdAt = createdAt;
    p.updatedAt = updatedAt;
    p.createdBy = createdBy;
    p.createdByName = createdByName;
    p.updatedBy = updatedBy;
    p.updatedByName = updatedByName;
    return p;
}

}  // namespace tavrin
