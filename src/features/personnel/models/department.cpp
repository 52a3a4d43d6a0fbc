/*
 * Converts a Department to and from its JSON form and makes changed copies. The reader fills in a
 * default colour and state, while the writer puts out the same eight keys whatever is set, so a
 * written document can be read back to an equal value.
 */
#include "features/personnel/models/department.h"

namespace tavrin::personnel {

Json Department::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["responsableId"] = json::value(responsableId);
    j["departementParentId"] = json::value(departementParentId);
    j["couleur"] = json::value(couleur);
    j["statut"] = json::value(statut);
    j["dateCreation"] = json::value(dateCreation);
    return j;
}

Department Department::fromJson(const Json& j) {
    json::requireObject(j);
    // Read ahead because the value is used twice, once to test for presence and once to mask:
    // 0x1FF2196F3 becomes 0xFF2196F3.
    const auto couleur = json::optInt(j, "couleur");
    return Department{
        .id = json::requireInt(j, "id"),
        .nom = json::requireString(j, "nom"),
        .description = json::optString(j, "description"),
        .responsableId = json::optInt(j, "responsableId"),
        .departementParentId = json::optInt(j, "departementParentId"),
        .couleur = couleur ? static_cast<std::uint32_t>(*couleur & 0xFFFFFFFF) : couleurParDefaut,
        .statut = json::stringOr(j, "statut", "actif"),
        .dateCreation = json::optDate(j, "dateCreation"),
    };
}

Department Department::copyWith(const Changes& c) const {
    Department copy = *this;
    if (c.id) copy.id = *c.id;
    if (c.nom) copy.nom = *c.nom;
    // Optional fields are copied when given, so this method cannot set one back to null.
    if (c.description) copy.description = c.description;
    if (c.responsableId) copy.responsableId = c.responsableId;
    if (c.departementParentId) copy.departementParentId = c.departementParentId;
    if (c.couleur) copy.couleur = *c.couleur;
    if (c.dateCreation) copy.dateCreation = c.dateCreation;
    return copy;
}

}  // namespace tavrin::personnel
