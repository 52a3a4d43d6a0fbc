#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/crm/models/activite.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::crm {

// The storage adapter's flat form of an activity: type, status and
// priority as text codes. It carries every field of the activity, so that
// what is written is what comes back.
struct CrmActivite {
    std::string id;
    std::string titre;
    std::optional<std::string> description;
    DateTime dateOuverture;  // the activity's start
    DateTime dateFermeture;  // its end
    std::string statut;
    std::string typeActivite;
    std::string priorite;
    std::optional<std::string> clientNom;
    std::optional<std::string> prospectNom;
    std::optional<std::string> contactNom;
    std::optional<std::string> lieu;
    std::optional<std::string> adresse;
    std::optional<std::string> notes;
    std::optional<std::string> resultat;
    std::optional<std::string> caissierId;  // the assignee
    std::string caissierNom;                // the assignee's name, else the author's
    // Kept beside the codes so that nothing of the activity is lost.
    bool journeeEntiere = false;
    bool rappelActive = false;
    std::optional<std::int64_t> rappelMinutesAvant;
    std::optional<std::string> contactId;
    std::optional<std::string> clientId;
    std::optional<std::string> prospectId;
    std::optional<std::string> assigneParNom;
    std::string creePar;
    DateTime dateCreation;
    std::optional<DateTime> dateModification;

    CrmActivite copyWith(std::string nouvelId) const;
    // Every key always written, absent values as null, dates as ISO text.
    Json toJson() const;
};

// Codes written for each value.
std::string crmTypeCode(TypeActivite t);
std::string crmStatutCode(StatutActivite s);
std::string crmPrioriteCode(PrioriteActivite p);
// Codes read back, lower-cased first. An unknown type reads as `fallback`
// (the calendar's service and the storage adapter differ there); an unknown
// status as planifie, an unknown priority as normale. "ouverte", an older
// code of enCours, still reads as enCours.
TypeActivite crmTypeFromCode(const std::string& code, TypeActivite fallback);
StatutActivite crmStatutFromCode(const std::string& code);
PrioriteActivite crmPrioriteFromCode(const std::string& code);

CrmActivite crmActiviteFrom(const Activite& a);
Activite activiteFromCrm(const CrmActivite& c, TypeActivite typeFallback);

}  // namespace tavrin::crm
