/*
 * Converts a journal to and from JSON, with lenient reading for the kind and the active flag and
 * strict reading for the rest.
 */
#include "features/comptabilite/models/journal.h"

namespace tavrin::comptabilite {

Json Journal::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["code"] = code;
    j["libelle"] = libelle;
    j["type"] = json::value(type);
    // Without a treasury account the key is still written, as null.
    j["compteTresorerieId"] = json::value(compteTresorerieId);
    j["actif"] = actif;
    j["createdAt"] = json::value(createdAt);
    return j;
}

Journal Journal::fromJson(const Json& j) {
    json::requireObject(j);
    // The initialisers must stay in the declaration order of the fields.
    return Journal{
        .id = json::requireString(j, "id"),
        .code = json::requireString(j, "code"),
        .libelle = json::requireString(j, "libelle"),
        .type = json::enumOr(j, "type", TypeJournal::operationsDiverses),
        .compteTresorerieId = json::optString(j, "compteTresorerieId"),
        .actif = json::boolOr(j, "actif", true),
        .createdAt = json::requireDate(j, "createdAt"),
    };
}

}  // namespace tavrin::comptabilite
