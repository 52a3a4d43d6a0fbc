/*
 * Converts a family record to JSON and back, sharing the six audit keys with the other catalogue
 * records through the helpers.
 */
#include "features/catalogue/models/famille.h"

#include "features/catalogue/models/catalogue_audit.h"

namespace tavrin::catalogue {

// Writes 13 keys, seven here and six from the audit helper, with null for an empty optional.
Json Famille::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["image"] = json::value(image);
    j["actif"] = json::value(actif);
    j["ordre"] = json::value(ordre);
    catalogueWriteAudit(*this, j);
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
    // An absent rank reads as 0, but a present 2.0 throws JsonReadError.
    f.ordre = json::intOr(j, "ordre", 0);
    catalogueReadAudit(j, f);
    return f;
}

}  // namespace tavrin::catalogue
