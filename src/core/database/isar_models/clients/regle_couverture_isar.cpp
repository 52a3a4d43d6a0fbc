/*
 * Stores coverage rules as rows, turning the per-client overrides into text on the way in and back
 * into their domain form on the way out. The other fields are copied unchanged, so a rule survives
 * the round trip as long as overridesToText and overridesFromText stay inverse to each other.
 */
#include "core/database/isar_models/clients/regle_couverture_isar.h"

namespace tavrin {

const store::CollectionSchema<RegleCouvertureIsar>& RegleCouvertureIsar::schema() {
    using namespace store;
    using R = RegleCouvertureIsar;
    // The index on tiersPayantId matches tiersPayantIdEqualTo. The overrides share one text
    // column, so an equality filter cannot pick out a single client's rate.
    static const CollectionSchema<R> s("RegleCouvertureIsar", &R::id, {
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("tiersPayantId", &R::tiersPayantId, Index::hash()),
        prop("niveau", &R::niveau),
        prop("refId", &R::refId),
        prop("refNom", &R::refNom),
        prop("tauxDefaut", &R::tauxDefaut),
        prop("clientOverridesJson", &R::clientOverridesJson),
        prop("actif", &R::actif),
        prop("createdAt", &R::createdAt),
        prop("updatedAt", &R::updatedAt),
    });
    return s;
}

RegleCouvertureIsar RegleCouvertureIsar::fromDomain(const clients::RegleCouverture& r) {
    RegleCouvertureIsar row;
    row.businessId = r.id;
    row.tiersPayantId = r.tiersPayantId;
    row.niveau = r.niveau;
    row.refId = r.refId;
    row.refNom = r.refNom;
    row.tauxDefaut = r.tauxDefaut;
    row.clientOverridesJson = clients::RegleCouverture::overridesToText(r.clientOverrides, r.id);
    row.actif = r.actif;
    row.createdAt = r.createdAt;
    row.updatedAt = r.updatedAt;
    return row;
}

// When the override text cannot be read the rule comes back without overrides, and saving that
// rule again overwrites the old text.
clients::RegleCouverture RegleCouvertureIsar::toDomain() const {
    return clients::RegleCouverture{
        .id = businessId,
        .tiersPayantId = tiersPayantId,
        .niveau = niveau,
        .refId = refId,
        .refNom = refNom,
        .tauxDefaut = tauxDefaut,
        .clientOverrides = clients::RegleCouverture::overridesFromText(clientOverridesJson),
        .actif = actif,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
