#include "features/ventes/models/paiement.h"

namespace tavrin::ventes {

std::string Paiement::displayNom() const {
    if (nomMode) return *nomMode;
    return std::string(typePaiementLabel(type));
}

Json Paiement::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["type"] = json::value(type);
    j["nomMode"] = json::value(nomMode);
    j["montant"] = json::value(montant);
    j["reference"] = json::value(reference);
    j["date"] = json::value(date);
    if (montantRemis) j["montantRemis"] = json::value(*montantRemis);
    if (sessionCaisseId) j["sessionCaisseId"] = json::value(*sessionCaisseId);
    return j;
}

Paiement Paiement::fromJson(const Json& j) {
    json::requireObject(j);
    return Paiement{
        .id = json::requireString(j, "id"),
        .type = json::enumOr(j, "type", TypePaiement::especes),
        .nomMode = json::optString(j, "nomMode"),
        .montant = json::requireDouble(j, "montant"),
        .reference = json::optString(j, "reference"),
        .date = json::requireDate(j, "date"),
        .montantRemis = json::optDouble(j, "montantRemis"),
        .sessionCaisseId = json::optString(j, "sessionCaisseId"),
    };
}

}  // namespace tavrin::ventes
