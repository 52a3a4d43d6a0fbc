/*
 * Converts warehouses and points of sale to JSON and back, and makes changed copies of them. The
 * kind of place is read leniently from free text under either of two keys, but is written under
 * "type" alone with its exact name, so a document using the older key takes the newer form once it
 * is read and written again.
 */
#include "features/stocks/models/entrepot.h"

#include "platform/text.h"

namespace tavrin::stocks {

TypeEmplacement TypeEmplacementExtension::fromString(std::string_view text) {
    std::string lowered = text::toLower(text::trim(text));
    std::string compact;
    compact.reserve(lowered.size());
    // "  Point_Vente " has become "point_vente" by now and leaves this loop as "pointvente", a
    // match. "Point de vente" becomes "pointdevente" and counts as a warehouse.
    for (char c : lowered)
        if (c != '_' && c != '-' && c != ' ') compact += c;
    return (compact == "pointvente" || compact == "pdv") ? TypeEmplacement::pointVente : TypeEmplacement::entrepot;
}

Json Entrepot::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["code"] = code;
    j["type"] = json::value(type);
    j["adresse"] = json::value(adresse);
    j["description"] = json::value(description);
    j["responsableId"] = json::value(responsableId);
    j["responsableNom"] = json::value(responsableNom);
    j["capacite"] = json::value(capacite);
    j["actif"] = actif;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Entrepot Entrepot::fromJson(const Json& j) {
    json::requireObject(j);
    // The older documents name the kind "typeEmplacement"; "type" wins when both are there.
    const Json* typeValue = json::find(j, "type");
    // A "type" holding null counts as absent too, so the older key is still consulted.
    if (typeValue == nullptr) typeValue = json::find(j, "typeEmplacement");
    // The value is turned into text first, so a number such as 42 gives a warehouse where a wrong
    // kind in another field would fail.
    TypeEmplacement type = typeValue ? TypeEmplacementExtension::fromString(json::textOf(*typeValue))
                                     : TypeEmplacement::entrepot;
    return Entrepot{
        .id = json::stringOr(j, "id", ""),
        .nom = json::stringOr(j, "nom", ""),
        .code = json::stringOr(j, "code", ""),
        .type = type,
        .adresse = json::optString(j, "adresse"),
        .description = json::optString(j, "description"),
        .responsableId = json::optString(j, "responsableId"),
        .responsableNom = json::optString(j, "responsableNom"),
        .capacite = json::optDouble(j, "capacite"),
        .actif = json::boolOr(j, "actif", true),
        .createdAt = json::dateTolerantOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

// The update time changes only when it is given, unlike in Emplacement::copyWith, so a caller that
// wants it moved must pass it. The id, the code and the person responsible cannot be changed here.
Entrepot Entrepot::copyWith(const Changes& c) const {
    Entrepot e = *this;
    if (c.nom) e.nom = *c.nom;
    if (c.type) e.type = *c.type;
    if (c.adresse) e.adresse = c.adresse;
    if (c.description) e.description = c.description;
    if (c.capacite) e.capacite = c.capacite;
    if (c.actif) e.actif = *c.actif;
    if (c.updatedAt) e.updatedAt = c.updatedAt;
    return e;
}

}  // namespace tavrin::stocks
