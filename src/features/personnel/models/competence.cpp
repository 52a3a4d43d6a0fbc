/*
 * Writes a Competence as a JSON object and reads one back; an unset description is written as null
 * rather than left out, and the values read pass through checks that throw on wrong types.
 */
#include "features/personnel/models/competence.h"

namespace tavrin::personnel {

Json Competence::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["categorie"] = json::value(categorie);
    return j;
}

Competence Competence::fromJson(const Json& j) {
    json::requireObject(j);
    return Competence{
        .id = json::requireInt(j, "id"),
        .nom = json::requireString(j, "nom"),
        .description = json::optString(j, "description"),
        .categorie = json::stringOr(j, "categorie", "technique"),
    };
}

}  // namespace tavrin::personnel
