#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/comptabilite/models/exercice_comptable.h"

namespace tavrin {

// The stored fiscal year ("exercices_comptables"; "exercices" on the LAN).
struct ExerciceComptableIsar {
    static constexpr const char* kCollectionName = "exercices_comptables";

    // The store's own key, distinct from the domain id held in `businessId`.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string libelle;
    DateTime dateDebut;
    DateTime dateFin;
    std::string statut;  // value name; any other text reads as `ouvert`
    DateTime createdAt;
    // Both closing fields are optional and are copied as they are; nothing here ties them to
    // `statut`.
    std::optional<DateTime> closedAt;
    std::optional<std::string> closedBy;

    static const store::CollectionSchema<ExerciceComptableIsar>& schema();
    static ExerciceComptableIsar fromDomain(const comptabilite::ExerciceComptable& e);
    comptabilite::ExerciceComptable toDomain() const;

    // Matches one row at most, since `businessId` has a unique index.
    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Sort sortByDateDebutDesc() { return store::Sort::desc("dateDebut"); }
};

}  // namespace tavrin
