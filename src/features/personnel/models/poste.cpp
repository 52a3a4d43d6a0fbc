/*
 * Converts a position to and from JSON and makes copies of it with chosen fields replaced.
 */
#include "features/personnel/models/poste.h"

namespace tavrin::personnel {

Json Poste::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["titre"] = json::value(titre);
    j["description"] = json::value(description);
    j["departementId"] = json::value(departementId);
    j["superieurPosteId"] = json::value(superieurPosteId);
    j["statut"] = json::value(statut);
    j["dateCreation"] = json::value(dateCreation);
    return j;
}

Poste Poste::fromJson(const Json& j) {
    json::requireObject(j);
    // A position without "statut" reads as "actif", the default the struct also has, while a
    // missing superior simply stays empty.
    return Poste{
        .id = json::requireInt(j, "id"),
        .titre = json::requireString(j, "titre"),
        .description = json::optString(j, "description"),
        .departementId = json::requireInt(j, "departementId"),
        .superieurPosteId = json::optInt(j, "superieurPosteId"),
        .statut = json::stringOr(j, "statut", "actif"),
        .dateCreation = json::optDate(j, "dateCreation"),
    };
}

Poste Poste::copyWith(const Changes& c) const {
    Poste copy = *this;
    if (c.id) copy.id = *c.id;
    if (c.titre) copy.titre = *c.titre;
    // Copied as an optional, without unwrapping: an empty field in the changes means "keep", so a
    // description, superior or creation date can be replaced here but not cleared.
    if (c.description) copy.description = c.description;
    if (c.superieurPosteId) copy.superieurPosteId = c.superieurPosteId;
    if (c.statut) copy.statut = *c.statut;
    if (c.dateCreation) copy.dateCreation = c.dateCreation;
    return copy;
}

}  // namespace tavrin::personnel
