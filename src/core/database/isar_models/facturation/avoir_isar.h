#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/facturation/ligne_facture_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/facturation/models/avoir.h"

namespace tavrin {

// The stored credit note; its lines are the invoice's embedded lines.
struct AvoirIsar {
    // Asks the store to assign a key on the first write.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string numero{};
    std::string factureOrigineId{};
    std::string factureOrigineNumero{};
    std::string motif{};
    std::optional<std::string> motifDetail{};
    std::string clientId{};
    std::string clientNom{};
    DateTime dateAvoir{};
    std::vector<LigneFactureIsar> lignes{};
    std::string modeRemboursement{};
    double montantRembourse = 0;
    // Empty means not recorded, which differs from the amount above, where absence and zero look
    // alike.
    std::optional<DateTime> dateRemboursement{};
    std::optional<std::string> referenceRemboursement{};
    std::string statut{};
    std::optional<std::string> notes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};

    static const store::CollectionSchema<AvoirIsar>& schema();
    static AvoirIsar fromDomain(const facturation::Avoir& a);
    facturation::Avoir toDomain() const;

    // The match is exact and case-sensitive: "AV1" does not find "av1".
    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
};

}  // namespace tavrin
