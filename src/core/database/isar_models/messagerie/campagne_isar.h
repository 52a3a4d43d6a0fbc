#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/messagerie/models/campagne.h"

namespace tavrin {

// Stored row of a campaign (collection "campagnes").
struct CampagneIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::string objet;
    std::string message;
    std::string canal = "whatsapp";   // a CanalDiffusion value name
    std::string statut = "brouillon";  // a StatutCampagne value name
    std::optional<std::string> groupeId;
    std::vector<std::string> clientIds;
    std::int64_t envoyesCount = 0;
    std::int64_t erreursCount = 0;
    std::optional<DateTime> dateEnvoi;
    std::optional<DateTime> dateProgrammee;
    DateTime createdAt;
    DateTime updatedAt;

    static const store::CollectionSchema<CampagneIsar>& schema();
    static CampagneIsar fromDomain(const messagerie::Campagne& c);
    // An empty or unknown channel reads whatsapp, an unknown status brouillon.
    messagerie::Campagne toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByCreatedAtDesc() { return store::Sort::desc("createdAt"); }
};

}  // namespace tavrin
