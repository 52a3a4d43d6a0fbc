/*
 * Moves payer organisations between the domain and the store. Most fields are plain copies, but
 * typeOrganisme is normalised in both directions, so callers get a normalised value even from a
 * row that was written without fromDomain. The row's numeric id is not passed on; the domain id is
 * kept as businessId, and that is what ties a later save to the existing row.
 */
#include "core/database/isar_models/clients/tiers_payant_isar.h"

namespace tavrin {

const store::CollectionSchema<TiersPayantIsar>& TiersPayantIsar::schema() {
    using namespace store;
    using T = TiersPayantIsar;
    static const CollectionSchema<T> s("TiersPayantIsar", &T::id, {
        prop("businessId", &T::businessId, Index::uniqueReplace()),
        prop("nom", &T::nom, Index::value()),
        prop("code", &T::code),
        prop("description", &T::description),
        prop("telephone", &T::telephone),
        prop("email", &T::email),
        prop("adresse", &T::adresse),
        prop("couvertureDefaut", &T::couvertureDefaut),
        prop("groupeId", &T::groupeId),
        prop("numeroConvention", &T::numeroConvention),
        prop("typeOrganisme", &T::typeOrganisme),
        prop("niveauCouverture", &T::niveauCouverture, Index::none(), clients::NiveauCouverture::global),
        prop("couvertureParClient", &T::couvertureParClient),
        prop("actif", &T::actif),
        prop("createdBy", &T::createdBy),
        prop("createdByName", &T::createdByName),
        prop("updatedBy", &T::updatedBy),
        prop("updatedByName", &T::updatedByName),
        prop("createdAt", &T::createdAt),
        prop("updatedAt", &T::updatedAt),
    });
    return s;
}

TiersPayantIsar TiersPayantIsar::fromDomain(const clients::TiersPayant& t) {
    // Assigned one by one, so a new field forgotten here gives no compile error and is stored with
    // its default.
    TiersPayantIsar r;
    r.businessId = t.id;
    r.nom = t.nom;
    r.code = t.code;
    r.description = t.description;
    r.telephone = t.telephone;
    r.email = t.email;
    r.adresse = t.adresse;
    r.couvertureDefaut = t.couvertureDefaut;
    r.groupeId = t.groupeId;
    r.numeroConvention = t.numeroConvention;
    // Normalised before storing so that the column holds one spelling per type and equal types
    // compare equal as text.
    r.typeOrganisme = clients::TypeOrganismeHelper::normalize(t.typeOrganisme);
    r.niveauCouverture = t.niveauCouverture;
    r.couvertureParClient = t.couvertureParClient;
    r.actif = t.actif;
    r.createdBy = t.createdBy;
    r.createdByName = t.createdByName;
    r.updatedBy = t.updatedBy;
    r.updatedByName = t.updatedByName;
    r.createdAt = t.createdAt;
    r.updatedAt = t.updatedAt;
    return r;
}

// Initialisers follow the domain struct, where code comes before nom, the reverse of the row type;
// the compiler rejects any other order. Normalising again covers rows whose text did not pass
// through fromDomain.
clients::TiersPayant TiersPayantIsar::toDomain() const {
    return clients::TiersPayant{
        .id = businessId,
        .code = code,
        .nom = nom,
        .description = description,
        .telephone = telephone,
        .email = email,
        .adresse = adresse,
        .couvertureDefaut = couvertureDefaut,
        .groupeId = groupeId,
        .numeroConvention = numeroConvention,
        .typeOrganisme = clients::TypeOrganismeHelper::normalize(typeOrganisme),
        .actif = actif,
        .niveauCouverture = niveauCouverture,
        .couvertureParClient = couvertureParClient,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .updatedBy = updatedBy,
        .updatedByName = updatedByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
