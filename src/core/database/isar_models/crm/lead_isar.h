#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/crm/leads/models/lead.h"

namespace tavrin {

// Stored row of a lead (collection "leads"); tags, activities and history
// are JSON text.
struct LeadIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string titre;
    std::optional<std::string> description;
    double montantEstime = 0;
    std::string status;
    std::string priorite;
    std::string source;
    std::optional<std::string> prospectId;
    std::optional<std::string> prospectNom;
    std::optional<std::string> agentId;
    std::optional<std::string> agentNom;
    DateTime dateCreation;
    DateTime updatedAt;
    std::optional<DateTime> dateCloture;
    std::int64_t probabilite = 0;
    std::optional<std::string> tagsJson;
    std::optional<std::string> activitesJson;
    std::optional<std::string> historyJson;
    std::optional<std::string> devisId;
    std::optional<std::string> commandeId;
    std::optional<std::string> factureId;

    static const store::CollectionSchema<LeadIsar>& schema();
    // The three lists are always written, "[]" when empty.
    static LeadIsar fromDomain(const crm::Lead& l);
    // Strict: an unknown status, priority or source name, or a JSON text that
    // does not decode, fails (JsonReadError); a none text is an empty list.
    crm::Lead toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDateCreationDesc() { return store::Sort::desc("dateCreation"); }
};

}  // namespace tavrin
