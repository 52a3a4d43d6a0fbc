/*
 * Turns a project into a JSON object and back, and derives edited copies from it. Writer and
 * reader share the same key names, so a key changed on one side must change on the other. Copies
 * keep their identity and creation date and take a new update time.
 */
#include "features/projets/models/projet.h"

namespace tavrin::projets {

Json Projet::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["statutId"] = json::value(statutId);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["budgetEstime"] = json::value(budgetEstime);
    j["chefProjetId"] = json::value(chefProjetId);
    j["equipeIds"] = json::value(equipeIds);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// Designated initialisers must follow the declaration order of the fields, so a new field goes in
// the same place in both.
Projet Projet::fromJson(const Json& j) {
    json::requireObject(j);
    return Projet{
        .id = json::requireString(j, "id"),
        .nom = json::requireString(j, "nom"),
        .description = json::optString(j, "description"),
        .statutId = json::requireString(j, "statutId"),
        .dateDebut = json::optDate(j, "dateDebut"),
        .dateFin = json::optDate(j, "dateFin"),
        .budgetEstime = json::doubleOr(j, "budgetEstime", 0.0),
        .chefProjetId = json::optInt(j, "chefProjetId"),
        .equipeIds = json::stringList(j, "equipeIds"),
        .actif = json::boolOr(j, "actif", true),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

Projet Projet::copyWith(const Changes& c) const {
    Projet copy = *this;
    if (c.nom) copy.nom = *c.nom;
    // Optional fields are assigned whole and the others dereferenced. In both cases empty means
    // "not given", so a description, date or project lead once set can be replaced here but not
    // removed.
    if (c.description) copy.description = c.description;
    if (c.statutId) copy.statutId = *c.statutId;
    if (c.dateDebut) copy.dateDebut = c.dateDebut;
    if (c.dateFin) copy.dateFin = c.dateFin;
    if (c.budgetEstime) copy.budgetEstime = *c.budgetEstime;
    if (c.chefProjetId) copy.chefProjetId = c.chefProjetId;
    if (c.equipeIds) copy.equipeIds = *c.equipeIds;
    if (c.actif) copy.actif = *c.actif;
    copy.updatedAt = DateTime::now();
    return copy;
}

}  // namespace tavrin::projets
