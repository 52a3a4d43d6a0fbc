/*
 * Converts an activity between its typed model and the flat form, whose type, status and priority
 * are text, and writes that form as JSON. crmActiviteFrom takes the three codes from the crm…Code
 * functions, and activiteFromCrm reads them back through the crm…FromCode ones, so each pair must
 * change together. Writing a code is exact, while reading one is lenient: an unrecognised code
 * yields a default value and no error. The functions keep no state between calls.
 */
#include "features/crm/services/crm_activite.h"

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace tavrin::crm {

namespace {

// Both arms are spelled as Json because the conditional operator needs one common type. An empty
// but present string stays "" and only an absent one becomes null.
Json crmActOpt(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// Works on a full copy, so a field added to the struct later follows without a change here, and
// the original keeps its id.
CrmActivite CrmActivite::copyWith(std::string nouvelId) const {
    CrmActivite c = *this;
    c.id = std::move(nouvelId);
    return c;
}

Json CrmActivite::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["titre"] = titre;
    j["description"] = crmActOpt(description);
    j["dateOuverture"] = dateOuverture.toIso8601String();
    j["dateFermeture"] = dateFermeture.toIso8601String();
    j["statut"] = statut;
    j["typeActivite"] = typeActivite;
    j["priorite"] = priorite;
    j["clientNom"] = crmActOpt(clientNom);
    j["prospectNom"] = crmActOpt(prospectNom);
    j["contactNom"] = crmActOpt(contactNom);
    j["lieu"] = crmActOpt(lieu);
    j["adresse"] = crmActOpt(adresse);
    j["notes"] = crmActOpt(notes);
    j["resultat"] = crmActOpt(resultat);
    j["caissierId"] = crmActOpt(caissierId);
    j["caissierNom"] = caissierNom;
    j["journeeEntiere"] = journeeEntiere;
    j["rappelActive"] = rappelActive;
    // Tested for presence, not for value: a reminder of 0 minutes is written as 0, and null means
    // that none was given.
    j["rappelMinutesAvant"] = rappelMinutesAvant ? Json(*rappelMinutesAvant) : Json(nullptr);
    j["contactId"] = crmActOpt(contactId);
    j["clientId"] = crmActOpt(clientId);
    j["prospectId"] = crmActOpt(prospectId);
    j["assigneParNom"] = crmActOpt(assigneParNom);
    j["creePar"] = creePar;
    j["dateCreation"] = dateCreation.toIso8601String();
    j["dateModification"] = dateModification ? Json(dateModification->toIso8601String()) : Json(nullptr);
    return j;
}

// The stored text is the enumerator's name as enumName gives it. Giving a value another name
// therefore changes the code written, and records holding the former one would read as the
// fallback.
std::string crmTypeCode(TypeActivite t) { return std::string(enumName(t)); }

// Unlike type and priority, these codes are not the enumerator names: termine is written
// "complete" and enCours "encours". They are spelled out here and again in crmStatutFromCode.
std::string crmStatutCode(StatutActivite s) {
    switch (s) {
        case StatutActivite::planifie: return "planifiee";
        case StatutActivite::enCours: return "encours";
        case StatutActivite::termine: return "complete";
        case StatutActivite::annule: return "annulee";
        case StatutActivite::reporte: return "reporte";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer; it
    // gets the same code as planifie.
    return "planifiee";
}

// crmPrioriteFromCode compares against literals, so the names enumName gives must stay equal to
// them for a priority to survive the round trip.
std::string crmPrioriteCode(PrioriteActivite p) { return std::string(enumName(p)); }

TypeActivite crmTypeFromCode(const std::string& code, TypeActivite fallback) {
    const std::string c = text::toLower(code);
    // Only the incoming code is lower-cased, so a name matches only if it is itself all lower
    // case: "Appel" becomes "appel" and finds appel. A type missing from this list would be
    // written but read back as the fallback.
    for (TypeActivite t : {TypeActivite::rendezvous, TypeActivite::appel, TypeActivite::reunion, TypeActivite::tache,
                           TypeActivite::email, TypeActivite::visite, TypeActivite::autre})
        if (c == crmTypeCode(t)) return t;
    return fallback;
}

StatutActivite crmStatutFromCode(const std::string& code) {
    const std::string c = text::toLower(code);
    if (c == "encours" || c == "ouverte") return StatutActivite::enCours;
    if (c == "complete") return StatutActivite::termine;
    if (c == "annulee") return StatutActivite::annule;
    if (c == "reporte") return StatutActivite::reporte;
    // "planifiee" has no test of its own: it lands here along with empty and unknown codes. A new
    // status needs its own test above, or it would come back as planifie.
    return StatutActivite::planifie;
}

PrioriteActivite crmPrioriteFromCode(const std::string& code) {
    const std::string c = text::toLower(code);
    if (c == "basse") return PrioriteActivite::basse;
    if (c == "haute") return PrioriteActivite::haute;
    if (c == "urgente") return PrioriteActivite::urgente;
    return PrioriteActivite::normale;
}

// Designated initializers must follow the order in which the struct declares its members, so
// moving a field there means moving it here and in activiteFromCrm.
CrmActivite crmActiviteFrom(const Activite& a) {
    return CrmActivite{.id = a.id,
                       .titre = a.titre,
                       .description = a.description,
                       .dateOuverture = a.dateDebut,
                       .dateFermeture = a.dateFin,
                       .statut = crmStatutCode(a.statut),
                       .typeActivite = crmTypeCode(a.type),
                       .priorite = crmPrioriteCode(a.priorite),
                       .clientNom = a.clientNom,
                       .prospectNom = a.prospectNom,
                       .contactNom = a.contactNom,
                       .lieu = a.lieu,
                       .adresse = a.adresse,
                       .notes = a.notes,
                       .resultat = a.resultat,
                       .caissierId = a.assigneA,
                       .caissierNom = a.assigneParNom.value_or(a.creePar),
                       .journeeEntiere = a.journeeEntiere,
                       .rappelActive = a.rappelActive,
                       .rappelMinutesAvant = a.rappelMinutesAvant,
                       .contactId = a.contactId,
                       .clientId = a.clientId,
                       .prospectId = a.prospectId,
                       .assigneParNom = a.assigneParNom,
                       .creePar = a.creePar,
                       .dateCreation = a.dateCreation,
                       .dateModification = a.dateModification};
}

// caissierNom is not read back, since it may hold the author's name in place of the assignee's.
// With no assigneParNom and creePar "A", caissierNom is "A", yet the activity returned still has
// no assigneParNom.
Activite activiteFromCrm(const CrmActivite& c, TypeActivite typeFallback) {
    return Activite{.id = c.id,
                    .titre = c.titre,
                    .description = c.description,
                    .type = crmTypeFromCode(c.typeActivite, typeFallback),
                    .statut = crmStatutFromCode(c.statut),
                    .priorite = crmPrioriteFromCode(c.priorite),
                    .dateDebut = c.dateOuverture,
                    .dateFin = c.dateFermeture,
                    .journeeEntiere = c.journeeEntiere,
                    .contactId = c.contactId,
                    .contactNom = c.contactNom,
                    .clientId = c.clientId,
                    .clientNom = c.clientNom,
                    .prospectId = c.prospectId,
                    .prospectNom = c.prospectNom,
                    .assigneA = c.caissierId,
                    .assigneParNom = c.assigneParNom,
                    .lieu = c.lieu,
                    .adresse = c.adresse,
                    .rappelActive = c.rappelActive,
                    .rappelMinutesAvant = c.rappelMinutesAvant,
                    .notes = c.notes,
                    .resultat = c.resultat,
                    .dateCreation = c.dateCreation,
                    .dateModification = c.dateModification,
                    .creePar = c.creePar};
}

}  // namespace tavrin::crm
