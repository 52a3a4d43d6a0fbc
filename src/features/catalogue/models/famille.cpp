#include "features/catalogue/models/famille.h"

namespace tavrin::catalogue {

Json Famille::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["image"] = json::value(image);
    j["actif"] = json::value(actif);
    j["ordre"] = json::value(ordre);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    return j;
}

Famille Famille::fromJson(const Json& j) {
    json::requireObject(j);
    Famille f;
    f.id = json::requireString(j, "id");
    f.code = json::requireString(j, "code");
    f.nom = json::requireString(j, "nom");
    f.description = json::optString(j, "description");
    f.image = json::optString(j, "image");
    f.actif = json::boolOr(j, "actif", true);
    f.ordre = json::intOr(j, "ordre", 0);
    f.createdAt = json::requireDate(j, "createdAt");
    f.updatedAt = json::requireDate(j, "updatedAt");
    f.createdBy = json::createdBy(j);
    f.createdByName = json::createdByName(j);
    f.updatedBy = json::optString(j, "updatedBy");
    f.updatedByName = json::optString(j, "updatedByName");
    return f;
}

}  // namespace tavrin::catalogue
