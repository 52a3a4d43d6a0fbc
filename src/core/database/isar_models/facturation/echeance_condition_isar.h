/*
 * Gives the stored shape of an instalment rule, with its kind kept as text and converted on the
 * way in and out.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/facturation/models/condition_paiement.h"

namespace tavrin {

// One instalment rule, embedded in its payment term's row.
struct EcheanceConditionIsar {
    double pourcentage = 0;
    std::int64_t jours = 0;
    // Text that matches no kind reads back as net.
    std::string type{};
    std::optional<std::int64_t> jourFixe{};

    static const store::EmbeddedSchema<EcheanceConditionIsar>& schema();
    static EcheanceConditionIsar fromDomain(const facturation::EcheanceCondition& e);
    facturation::EcheanceCondition toDomain() const;
};

}  // namespace tavrin
