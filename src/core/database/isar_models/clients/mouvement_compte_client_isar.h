/*
 * Holds one account movement as a row, with the filters and the sort for reading movements back.
 * Combining clientIdEqualTo with sortByCreatedAtDesc gives one client's history.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/clients/models/mouvement_compte_client.h"

namespace tavrin {

// Stored client account movement of the "mouvements_compte_client" collection.
struct MouvementCompteClientIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string clientId;
    // This default and the one of origine equal the fallbacks given in schema(), so a fresh row
    // and a row with an unknown stored name agree; change both places together.
    clients::TypeMouvementCompte type = clients::TypeMouvementCompte::credit;
    double montant = 0.0;
    double soldeApres = 0.0;
    clients::OrigineM origine = clients::OrigineM::ajustement;
    // The optional fields are copied as they are by both conversions, so absent stays distinct
    // from empty text there.
    std::optional<std::string> referenceId;
    std::optional<std::string> referenceLabel;
    std::optional<std::string> note;
    std::optional<std::string> createdBy;
    std::optional<std::string> createdByName;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<MouvementCompteClientIsar>& schema();
    static MouvementCompteClientIsar fromDomain(const clients::MouvementCompteClient& m);
    clients::MouvementCompteClient toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter clientIdEqualTo(const std::string& v) { return store::Filter::equalTo("clientId", v); }
    // Newest first: a movement of 2 May comes before one of 1 May.
    static store::Sort sortByCreatedAtDesc() { return store::Sort::desc("createdAt"); }
};

}  // namespace tavrin
