/*
 * Converts tasks to and from JSON, makes edited copies and works out their length in days. The
 * reader throws on a missing required key or a mistyped value, except for the priority, which
 * falls back to normal. Copies are stamped with the current time, and the length is computed from
 * the two dates on each call, so it is never stored.
 */
#include "features/projets/models/tache.h"

#include <chrono>

namespace tavrin::projets {

Json Tache::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["projetId"] = json::value(projetId);
    j["parentId"] = json::value(parentId);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["statutId"] = json::value(statutId);
    j["priorite"] = json::value(priorite);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["assigneIds"] = json::value(assigneIds);
    j["predecesseurIds"] = json::value(predecesseurIds);
    j["pourcentageAcheve"] = json::value(pourcentageAcheve);
    j["coutEstime"] = json::value(coutEstime);
    j["coutReel"] = json::value(coutReel);
    j["operationTresorerieId"] = json::value(operationTresorerieId);
    j["estJalon"] = json::value(estJalon);
    j["ordre"] = json::value(ordre);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// A field added to the task needs a line here and one in toJson under the same key, or its value
// is lost on the next save and load.
Tache Tache::fromJson(const Json& j) {
    json::requireObject(j);
    return Tache{
        .id = json::requireString(j, "id"),
        .projetId = json::requireString(j, "projetId"),
        .parentId = json::optString(j, "parentId"),
        .nom = json::requireString(j, "nom"),
        .description = json::optString(j, "description"),
        .statutId = json::requireString(j, "statutId"),
        .priorite = json::enumOr(j, "priorite", PrioriteTache::normale),
        .dateDebut = json::optDate(j, "dateDebut"),
        .dateFin = json::optDate(j, "dateFin"),
        .assigneIds = json::intList(j, "assigneIds"),
        .predecesseurIds = json::stringList(j, "predecesseurIds"),
        .pourcentageAcheve = json::doubleOr(j, "pourcentageAcheve", 0.0),
        .coutEstime = json::doubleOr(j, "coutEstime", 0.0),
        .coutReel = json::doubleOr(j, "coutReel", 0.0),
        .operationTresorerieId = json::optString(j, "operationTresorerieId"),
        .estJalon = json::boolOr(j, "estJalon", false),
        .ordre = json::intOr(j, "ordre", 0),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

// The identifier, project, treasury operation, order and creation date have no entry in the
// changes and carry over as they are; a caller sets them on the object itself.
Tache Tache::copyWith(const Changes& c) const {
    Tache copy = *this;
    // Empty means "keep", so a sub-task can move to another parent but cannot become a top-level
    // task through a copy.
    if (c.parentId) copy.parentId = c.parentId;
    if (c.nom) copy.nom = *c.nom;
    if (c.description) copy.description = c.description;
    if (c.statutId) copy.statutId = *c.statutId;
    if (c.priorite) copy.priorite = *c.priorite;
    if (c.dateDebut) copy.dateDebut = c.dateDebut;
    if (c.dateFin) copy.dateFin = c.dateFin;
    if (c.assigneIds) copy.assigneIds = *c.assigneIds;
    if (c.predecesseurIds) copy.predecesseurIds = *c.predecesseurIds;
    if (c.pourcentageAcheve) copy.pourcentageAcheve = *c.pourcentageAcheve;
    if (c.coutEstime) copy.coutEstime = *c.coutEstime;
    if (c.coutReel) copy.coutReel = *c.coutReel;
    if (c.estJalon) copy.estJalon = *c.estJalon;
    copy.updatedAt = DateTime::now();
    return copy;
}

// Both steps truncate: 36 h gives 36 / 24 = 1, plus one is 2. An end 72 h before the start gives
// -3 + 1 = -2, and one 12 h before gives 0 + 1 = 1.
std::int64_t Tache::duree() const {
    if (!dateDebut || !dateFin) return 0;
    // duration_cast truncates toward zero.
    return std::chrono::duration_cast<std::chrono::hours>(*dateFin - *dateDebut).count() / 24 + 1;
}

}  // namespace tavrin::projets
