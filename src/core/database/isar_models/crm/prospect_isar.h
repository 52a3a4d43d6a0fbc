#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/crm/models/prospect.h"

namespace tavrin {

// Stored row of a prospect (collection "prospects").
struct ProspectIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string nom;
    std::string prenom;
    std::string entreprise;
    std::string email;
    std::string telephone;
    std::string statut = "froid";  // a ProspectStatut value name
    std::string source;
    DateTime dateCreation;
    DateTime derniereActivite;
    double valeurEstimee = 0;
    std::int64_t noteQualification = 0;
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> pays;
    std::optional<std::string> secteurActivite;
    std::optional<std::string> notes;

    static const store::CollectionSchema<ProspectIsar>& schema();
    // Refuses a prospect without identifier (EmptyBusinessIdError): the reader
    // gives "" to a document without "id", and such rows would replace one
    // another under the businessId index.
    static ProspectIsar fromDomain(const crm::Prospect& p);
    // An empty or unknown stored status reads froid.
    crm::Prospect toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDerniereActiviteDesc() { return store::Sort::desc("derniereActivite"); }
};

}  // namespace tavrin
