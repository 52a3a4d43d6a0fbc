#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/facturation/echeance_condition_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/condition_paiement.h"

namespace tavrin {

// The stored payment term with its instalment rules.
struct ConditionPaiementIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::vector<EcheanceConditionIsar> echeances{};
    double escompte = 0;
    std::int64_t joursEscompte = 0;
    // A row written before this property existed reads inactive (the JSON reader says active).
    bool actif = false;
    bool parDefaut = false;
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<ConditionPaiementIsar>& schema();
    static ConditionPaiementIsar fromDomain(const facturation::ConditionPaiement& c);
    facturation::ConditionPaiement toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
