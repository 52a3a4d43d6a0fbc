/*
 * Reads, writes and copies board statuses, and supplies the starting set. The reader insists on
 * identity, name, colour and update time, and falls back to order 0 and "not final" for the rest.
 */
#include "features/projets/models/projet_statut.h"

namespace tavrin::projets {

Json ProjetStatut::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["couleur"] = json::value(couleur);
    j["ordre"] = json::value(ordre);
    j["estFinal"] = json::value(estFinal);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// The colour is read as a wide integer and then cast, because an opaque colour does not fit a
// signed 32-bit value: 0xFF9E9E9E is 4288585374 in JSON.
ProjetStatut ProjetStatut::fromJson(const Json& j) {
    json::requireObject(j);
    return ProjetStatut{
        .id = json::requireString(j, "id"),
        .nom = json::requireString(j, "nom"),
        .couleur = static_cast<std::uint32_t>(json::requireInt(j, "couleur")),
        .ordre = json::intOr(j, "ordre", 0),
        .estFinal = json::boolOr(j, "estFinal", false),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

ProjetStatut ProjetStatut::copyWith(const Changes& c) const {
    ProjetStatut copy = *this;
    if (c.nom) copy.nom = *c.nom;
    if (c.couleur) copy.couleur = *c.couleur;
    if (c.ordre) copy.ordre = *c.ordre;
    if (c.estFinal) copy.estFinal = *c.estFinal;
    copy.updatedAt = DateTime::now();
    return copy;
}

// The order numbers follow the list positions, 0 to 5, and only the last two statuses are final.
// Projects and tasks refer to a status by its identifier, so changing one here would leave stored
// references without a match.
std::vector<ProjetStatut> ProjetStatut::defauts() {
    const DateTime now = DateTime::now();
    return {
        {"statut_backlog", "Backlog", 0xFF9E9E9E, 0, false, now},
        {"statut_todo", "À faire", 0xFF2196F3, 1, false, now},
        {"statut_inprogress", "En cours", 0xFFFF9800, 2, false, now},
        {"statut_review", "En révision", 0xFF9C27B0, 3, false, now},
        {"statut_done", "Terminé", 0xFF4CAF50, 4, true, now},
        {"statut_cancelled", "Annulé", 0xFFF44336, 5, true, now},
    };
}

}  // namespace tavrin::projets
