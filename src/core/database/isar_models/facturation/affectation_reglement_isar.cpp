/*
 * Copies one allocation between its domain form and its embedded stored form, and describes the
 * latter to the store.
 */
#include "core/database/isar_models/facturation/affectation_reglement_isar.h"

namespace tavrin {

const store::EmbeddedSchema<AffectationReglementIsar>& AffectationReglementIsar::schema() {
    using namespace store;
    static const EmbeddedSchema<AffectationReglementIsar> s("AffectationReglementIsar", {
        prop("factureId", &AffectationReglementIsar::factureId),
        prop("factureNumero", &AffectationReglementIsar::factureNumero),
        prop("echeanceId", &AffectationReglementIsar::echeanceId),
        prop("montantAffecte", &AffectationReglementIsar::montantAffecte),
    });
    return s;
}

// Filled by position, so the order must follow the header's declarations; swapping the text fields
// would still compile.
AffectationReglementIsar AffectationReglementIsar::fromDomain(const facturation::AffectationReglement& a) {
    return {a.factureId, a.factureNumero, a.echeanceId, a.montantAffecte};
}

// Positional too, in the order of the domain struct's members.
facturation::AffectationReglement AffectationReglementIsar::toDomain() const {
    return {factureId, factureNumero, echeanceId, montantAffecte};
}

}  // namespace tavrin
