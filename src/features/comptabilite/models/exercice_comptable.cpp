/*
 * Converts a fiscal year to and from JSON, so that a written year reads back equal. Reading throws
 * on a missing or mistyped required key, while an unknown status reads as open.
 */
#include "features/comptabilite/models/exercice_comptable.h"

namespace tavrin::comptabilite {

Json ExerciceComptable::toJson() const {
    Json j = Json::object();
    // The written keys keep this order, which the test compares.
    j["id"] = id;
    j["libelle"] = libelle;
    j["dateDebut"] = json::value(dateDebut);
    j["dateFin"] = json::value(dateFin);
    j["statut"] = json::value(statut);
    j["createdAt"] = json::value(createdAt);
    j["closedAt"] = json::value(closedAt);
    j["closedBy"] = json::value(closedBy);
    return j;
}

ExerciceComptable ExerciceComptable::fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initialisers must follow the declaration order of the fields.
    return ExerciceComptable{
        .id = json::requireString(j, "id"),
        .libelle = json::requireString(j, "libelle"),
        .dateDebut = json::requireDate(j, "dateDebut"),
        .dateFin = json::requireDate(j, "dateFin"),
        .statut = json::enumOr(j, "statut", StatutExercice::ouvert),
        .createdAt = json::requireDate(j, "createdAt"),
        .closedAt = json::optDate(j, "closedAt"),
        .closedBy = json::optString(j, "closedBy"),
    };
}

}  // namespace tavrin::comptabilite
