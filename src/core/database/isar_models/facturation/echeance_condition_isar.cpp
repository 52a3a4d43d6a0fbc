/*
 * Describes an instalment rule as an embedded value, without key or index of its own, and converts
 * it to and from the record.
 */
#include "core/database/isar_models/facturation/echeance_condition_isar.h"

namespace tavrin {

const store::EmbeddedSchema<EcheanceConditionIsar>& EcheanceConditionIsar::schema() {
    using namespace store;
    static const EmbeddedSchema<EcheanceConditionIsar> s("EcheanceConditionIsar", {
        prop("pourcentage", &EcheanceConditionIsar::pourcentage),
        prop("jours", &EcheanceConditionIsar::jours),
        prop("type", &EcheanceConditionIsar::type),
        prop("jourFixe", &EcheanceConditionIsar::jourFixe),
    });
    return s;
}

EcheanceConditionIsar EcheanceConditionIsar::fromDomain(const facturation::EcheanceCondition& e) {
    // Values are given by position, so their order must follow the member declarations; swapping
    // two numeric members there would not be noticed by name.
    return {e.pourcentage, e.jours, std::string(enumName(e.type)), e.jourFixe};
}

facturation::EcheanceCondition EcheanceConditionIsar::toDomain() const {
    return {pourcentage, jours, enumFromNameOr(type, facturation::TypeEcheance::net), jourFixe};
}

}  // namespace tavrin
