/*
 * Maps a payment term and its instalment rules to a stored row and back. Scalar fields are copied
 * as they are, and the instalments go through their own embedded type in both directions. The
 * domain id becomes businessId, while the store key is left out of both conversions.
 */
#include "core/database/isar_models/facturation/condition_paiement_isar.h"

namespace tavrin {

const store::CollectionSchema<ConditionPaiementIsar>& ConditionPaiementIsar::schema() {
    using namespace store;
    // Only businessId is indexed, and storing a term under an existing one replaces it. Nothing
    // here keeps two terms from sharing a code or both being marked as default.
    static const CollectionSchema<ConditionPaiementIsar> s("ConditionPaiementIsar", &ConditionPaiementIsar::id, {
        prop("businessId", &ConditionPaiementIsar::businessId, Index::uniqueReplace()),
        prop("code", &ConditionPaiementIsar::code),
        prop("nom", &ConditionPaiementIsar::nom),
        prop("description", &ConditionPaiementIsar::description),
        prop("echeances", &ConditionPaiementIsar::echeances),
        prop("escompte", &ConditionPaiementIsar::escompte),
        prop("joursEscompte", &ConditionPaiementIsar::joursEscompte),
        prop("actif", &ConditionPaiementIsar::actif),
        prop("parDefaut", &ConditionPaiementIsar::parDefaut),
        prop("createdAt", &ConditionPaiementIsar::createdAt),
        prop("updatedAt", &ConditionPaiementIsar::updatedAt),
    });
    return s;
}

ConditionPaiementIsar ConditionPaiementIsar::fromDomain(const facturation::ConditionPaiement& c) {
    // Leaves the key at its auto-increment default, so a rewrite finds its earlier row through
    // businessId.
    ConditionPaiementIsar r;
    r.businessId = c.id;
    r.code = c.code;
    r.nom = c.nom;
    r.description = c.description;
    r.echeances.reserve(c.echeances.size());
    for (const auto& e : c.echeances) r.echeances.push_back(EcheanceConditionIsar::fromDomain(e));
    r.escompte = c.escompte;
    r.joursEscompte = c.joursEscompte;
    r.actif = c.actif;
    r.parDefaut = c.parDefaut;
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    return r;
}

facturation::ConditionPaiement ConditionPaiementIsar::toDomain() const {
    std::vector<facturation::EcheanceCondition> echeancesDomaine;
    echeancesDomaine.reserve(echeances.size());
    for (const auto& e : echeances) echeancesDomaine.push_back(e.toDomain());
    // The initialisers must stay in the declaration order of the domain struct.
    return facturation::ConditionPaiement{
        .id = businessId,
        .code = code,
        .nom = nom,
        .description = description,
        .echeances = std::move(echeancesDomaine),
        .escompte = escompte,
        .joursEscompte = joursEscompte,
        .actif = actif,
        .parDefaut = parDefaut,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
