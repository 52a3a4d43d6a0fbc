#include "features/catalogue/models/groupe_prix.h"

namespace tavrin::catalogue {

Json GroupePrix::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["pourcentageReduction"] = json::value(pourcentageReduction);
    j["remiseDefaut"] = json::value(remiseDefaut);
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

GroupePrix GroupePrix::fromJson(const Json& j) {
    json::requireObject(j);
    GroupePrix g;
    g.id = json::requireString(j, "id");
    g.nom = json::requireString(j, "nom");
    g.description = json::optString(j, "description");
    g.pourcentageReduction = json::doubleOr(j, "pourcentageReduction", 0);
    g.remiseDefaut = json::doubleOr(j, "remiseDefaut", 0);
    g.actif = json::boolOr(j, "actif", true);
    g.ordre = json::intOr(j, "ordre", 0);
    g.createdAt = json::requireDate(j, "createdAt");
    g.updatedAt = json::requireDate(j, "updatedAt");
    g.createdBy = json::createdBy(j);
    g.createdByName = json::createdByName(j);
    g.updatedBy = json::optString(j, "updatedBy");
    g.updatedByName = json::optString(j, "updatedByName");
    return g;
}

}  // namespace tavrin::catalogue
