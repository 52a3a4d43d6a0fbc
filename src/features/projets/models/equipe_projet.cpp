/*
 * Converts a team to and from JSON and makes changed copies of it, leaving the source object
 * untouched.
 */
#include "features/projets/models/equipe_projet.h"

namespace tavrin::projets {

Json EquipeProjet::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["personnelIds"] = json::value(personnelIds);
    j["description"] = json::value(description);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

EquipeProjet EquipeProjet::fromJson(const Json& j) {
    json::requireObject(j);
    return EquipeProjet{
        .id = json::requireString(j, "id"),
        .nom = json::requireString(j, "nom"),
        .personnelIds = json::intList(j, "personnelIds"),
        .description = json::optString(j, "description"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

EquipeProjet EquipeProjet::copyWith(const Changes& c) const {
    EquipeProjet copy = *this;
    // Name and members are replaced without a test, so leaving them out of the changes empties
    // them.
    copy.nom = c.nom;
    copy.personnelIds = c.personnelIds;
    // An empty description means "keep", so a copy cannot clear one.
    if (c.description) copy.description = c.description;
    copy.updatedAt = DateTime::now();
    return copy;
}

}  // namespace tavrin::projets
