#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/tresorerie/models/compte_tresorerie.h"

namespace tavrin {

// The stored treasury account ("comptes_tresorerie"). `numero` is unique and
// refusing: a put that would give a second account the same number throws
// store::UniqueViolationError and stores nothing.
struct CompteTresorerieIsar {
    static constexpr const char* kCollectionName = "comptes_tresorerie";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string numero;
    std::string nom;
    tresorerie::TypeCompte type = tresorerie::TypeCompte::banque;
    std::optional<std::string> banque;
    std::optional<std::string> numeroCompte;
    std::optional<std::string> operateurMobile;
    std::optional<std::string> numeroTelephone;
    double soldeInitial = 0;
    double soldeCourant = 0;
    std::string devise;
    tresorerie::StatutCompte statut = tresorerie::StatutCompte::actif;
    bool estActif = false;
    bool peutEncaisser = false;
    bool peutDecaisser = false;
    std::optional<std::string> description;
    bool estParDefaut = false;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<CompteTresorerieIsar>& schema();
    // A new row (auto-increment key).
    static CompteTresorerieIsar fromDomain(const tresorerie::CompteTresorerie& c);
    tresorerie::CompteTresorerie toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Filter typeEqualTo(tresorerie::TypeCompte value) { return store::Filter::equalTo("type", value); }
};

}  // namespace tavrin
