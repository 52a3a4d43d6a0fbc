#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/champ_personnalise.h"

namespace tavrin {

// Stored custom-field definition of the "champs_personnalises" collection.
// No options and an empty option list are both stored as an empty list and
// read back as none.
struct ChampPersonnaliseIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string label;
    clients::TypeChamp type = clients::TypeChamp::texte;
    std::optional<std::string> valeurDefaut;
    bool obligatoire = false;
    std::vector<std::string> options;
    std::int64_t ordre = 0;
    bool actif = true;
    clients::LargeurChamp largeur = clients::LargeurChamp::full;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<ChampPersonnaliseIsar>& schema();
    static ChampPersonnaliseIsar fromDomain(const clients::ChampPersonnalise& c);
    clients::ChampPersonnalise toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByOrdre() { return store::Sort::asc("ordre"); }
};

}  // namespace tavrin
