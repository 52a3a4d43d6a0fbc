/*
 * Converts a price entry to and from JSON. Writing uses the current keys only, so an entry read in
 * the older form takes the current form when it is written again.
 */
#include "features/catalogue/models/prix.h"

namespace tavrin::catalogue {

Json Prix::toJson() const {
    Json j = Json::object();
    j["libelle"] = json::value(libelle);
    j["prix"] = json::value(prix);
    j["groupeId"] = json::value(groupeId);
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["actif"] = json::value(actif);
    return j;
}

Prix Prix::fromJson(const Json& j) {
    json::requireObject(j);
    Prix p;
    // Older documents name the label "typePrix"; it is read, never written.
    auto libelle = json::optString(j, "libelle");
    if (!libelle) libelle = json::optString(j, "typePrix");
    // Reached only when neither key gives a label; the error names the current one.
    if (!libelle) throw JsonReadError::missing("libelle");
    p.libelle = std::move(*libelle);
    p.prix = json::requireDouble(j, "prix");
    p.groupeId = json::optString(j, "groupeId");
    p.dateDebut = json::optDate(j, "dateDebut");
    p.dateFin = json::optDate(j, "dateFin");
    p.actif = json::boolOr(j, "actif", true);
    return p;
}

}  // namespace tavrin::catalogue
