#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/comptabilite/models/compte.h"

namespace tavrin {

// The stored chart-of-accounts account ("comptes"). A row lacking `actif`
// reads as an inactive account, unlike the JSON form.
struct CompteIsar {
    static constexpr const char* kCollectionName = "comptes";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;
    std::string libelle;
    std::string classe;  // value name; any other text reads as `classe4_tiers`
    std::string type;    // value name; any other text reads as `detail`
    std::optional<std::string> compteParentId;
    bool actif = false;
    bool lettrable = false;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<CompteIsar>& schema();
    static CompteIsar fromDomain(const comptabilite::Compte& c);
    comptabilite::Compte toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // The system only ever asks for the active accounts.
    static store::Filter actifEqualTo(bool value = true) { return store::Filter::equalTo("actif", value); }
    // Ascending text order of the number.
    static store::Sort sortByNumero() { return store::Sort::asc("numero"); }
};

}  // namespace tavrin
