#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_models/comptabilite/ligne_ecriture_isar.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/comptabilite/models/ecriture.h"

namespace tavrin {

// The stored journal entry ("ecritures"), its lines embedded. The status is
// kept as its value name; reading back gives `brouillon` for any other text.
struct EcritureIsar {
    static constexpr const char* kCollectionName = "ecritures";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;
    std::string journalId;
    std::string journalCode;
    DateTime date;
    std::string libelle;
    std::vector<LigneEcritureIsar> lignes;
    std::string statut;
    std::optional<std::string> factureId;
    std::optional<std::string> reglementId;
    std::optional<std::string> operationTresorerieId;
    std::optional<std::string> venteId;
    std::string createdBy;
    std::string createdByName;
    DateTime createdAt;
    std::optional<std::string> validatedBy;
    std::optional<std::string> validatedByName;
    std::optional<DateTime> validatedAt;
    DateTime updatedAt;

    static const store::CollectionSchema<EcritureIsar>& schema();
    // A new row (auto-increment key).
    static EcritureIsar fromDomain(const comptabilite::Ecriture& e);
    comptabilite::Ecriture toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Sort sortByDateDesc() { return store::Sort::desc("date"); }
};

}  // namespace tavrin
