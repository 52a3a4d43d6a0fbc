/*
 * Converts dining-room tables to and from JSON and makes new or changed copies. Reading requires
 * an id and a name and fills in the rest, while copying leaves the source record untouched and
 * stamps the result with the caller's time.
 */
#include "features/clients/models/table_salle.h"

#include "core/services/mongo_sync_service.h"
#include "platform/ids.h"

namespace tavrin::clients {

// The keys are added in the order in which the written text is expected, so moving a line changes
// that text.
Json TableSalle::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["forme"] = json::value(forme);
    j["updatedAt"] = json::value(updatedAt);
    j["salleNom"] = json::value(salleNom);
    j["posX"] = json::value(posX);
    j["posY"] = json::value(posY);
    return j;
}

TableSalle TableSalle::fromJson(const Json& j) {
    json::requireObject(j);
    TableSalle t;
    t.id = json::requireString(j, "id");
    t.nom = json::requireString(j, "nom");
    // A non-text shape is a malformed document, an unknown name is not.
    auto forme = json::optString(j, "forme");
    t.forme = forme ? enumFromNameOr(*forme, FormeTable::carre) : FormeTable::carre;
    auto updated = json::optDate(j, "updatedAt");
    // With no stored date, reading the same document twice can give two different updatedAt
    // values.
    t.updatedAt = updated ? *updated : DateTime::now();
    t.salleNom = json::optString(j, "salleNom");
    t.posX = json::doubleOr(j, "posX", 0.0);
    t.posY = json::doubleOr(j, "posY", 0.0);
    return t;
}

TableSalle TableSalle::copyWith(const DateTime& newUpdatedAt, const Changes& c) const {
    TableSalle t = *this;
    if (c.nom) t.nom = *c.nom;
    if (c.forme) t.forme = *c.forme;
    if (c.posX) t.posX = *c.posX;
    if (c.posY) t.posY = *c.posY;
    // Two optionals are nested here: the outer one says whether a change was given, and the inner
    // one, copied as it is, may be empty and so clears the room.
    if (c.salleNom) t.salleNom = *c.salleNom;
    t.updatedAt = newUpdatedAt;
    return t;
}

TableSalle TableSalle::nouveau(FormeTable forme, std::string nom, std::optional<std::string> salleNom) {
    return TableSalle{
        .id = uuidV4(),
        .nom = std::move(nom),
        .forme = forme,
        .updatedAt = MongoSyncService::now(),
        .salleNom = std::move(salleNom),
        .posX = 0.0,
        .posY = 0.0,
    };
}

}  // namespace tavrin::clients
