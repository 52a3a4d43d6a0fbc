/*
 * Converts a shared variant to and from JSON and gives its short text form. Reading is lenient
 * about absence but strict about kind: a missing key takes a default, while a value of the wrong
 * type throws.
 */
#include "features/catalogue/models/variante.h"

#include "core/services/mongo_sync_service.h"

namespace tavrin::catalogue {

Json Variante::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["codeBarre"] = json::value(codeBarre);
    j["image"] = json::value(image);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    // Unset optionals are written as null, so the document has the same 12 keys whatever is filled
    // in.
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    return j;
}

Variante Variante::fromJson(const Json& j) {
    json::requireObject(j);
    Variante v;
    v.id = json::stringOr(j, "id", "");
    v.nom = json::stringOr(j, "nom", "");
    v.description = json::optString(j, "description");
    v.codeBarre = json::optString(j, "codeBarre");
    v.image = json::optString(j, "image");
    v.actif = json::boolOr(j, "actif", true);
    auto createdAt = json::optDate(j, "createdAt");
    // The two dates fall back on different clocks, so a form without dates can get a local
    // createdAt beside a UTC updatedAt.
    v.createdAt = createdAt ? *createdAt : DateTime::now();
    auto updatedAt = json::optDate(j, "updatedAt");
    v.updatedAt = updatedAt ? *updatedAt : MongoSyncService::now();
    v.createdBy = json::createdBy(j);
    // A missing name becomes "Inconnu", whereas a missing createdBy stays empty.
    v.createdByName = json::createdByName(j);
    v.updatedBy = json::optString(j, "updatedBy");
    v.updatedByName = json::optString(j, "updatedByName");
    return v;
}

std::string Variante::toString() const { return "Variante(id: " + id + ", nom: " + nom + ")"; }

}  // namespace tavrin::catalogue
