/*
 * Converts a price group to and from JSON. The creation and modification fields pass through
 * shared helpers in both directions, so a record survives a round trip.
 */
#include "features/catalogue/models/groupe_prix.h"

#include "features/catalogue/models/catalogue_audit.h"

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
    // Adds six keys to the seven above, 13 in all.
    catalogueWriteAudit(*this, j);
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
    // The rank must be a JSON integer: 2 is read, 2.0 throws.
    g.ordre = json::intOr(j, "ordre", 0);
    catalogueReadAudit(j, g);
    return g;
}

}  // namespace tavrin::catalogue
