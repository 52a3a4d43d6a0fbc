#pragma once

#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/crm/models/activite.h"

namespace tavrin {

// Stored row of a calendar activity (collection "activites").
struct ActiviteIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string titre;
    std::optional<std::string> description;
    std::string type;      // a TypeActivite value name
    std::string statut;    // a StatutActivite value name
    std::string priorite;  // a PrioriteActivite value name
    DateTime dateDebut;
    DateTime dateFin;
    bool journeeEntiere = false;
    std::optional<std::string> contactId;
    std::optional<std::string> contactNom;
    std::optional<std::string> clientId;
    std::optional<std::string> clientNom;
    std::optional<std::string> prospectId;
    std::optional<std::string> prospectNom;
    std::optional<std::string> assigneA;
    std::optional<std::string> assigneParNom;
    std::optional<std::string> lieu;
    std::optional<std::string> adresse;
    bool rappelActive = false;
    std::optional<std::int64_t> rappelMinutesAvant;
    std::optional<std::string> notes;
    std::optional<std::string> resultat;
    DateTime dateCreation;
    std::optional<DateTime> dateModification;
    std::string creePar;

    static const store::CollectionSchema<ActiviteIsar>& schema();
    static ActiviteIsar fromDomain(const crm::Activite& a);
    // Strict: a stored type, status or priority that is not an exact value
    // name (the empty text of an older row included) fails (JsonReadError).
    crm::Activite toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Sort sortByDateDebutDesc() { return store::Sort::desc("dateDebut"); }
};

}  // namespace tavrin
