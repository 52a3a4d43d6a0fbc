#include "features/devis/models/ligne_devis.h"

namespace tavrin::devis {

double LigneDevis::montantRemise() const {
    if (remiseType == "montant") return remise;
    return (prixUnitaireHT * quantite) * (remise / 100);
}

double LigneDevis::montantHT() const { return prixUnitaireHT * quantite - montantRemise(); }

double LigneDevis::montantTVA() const { return (prixUnitaireHT * quantite - montantRemise()) * (tauxTva / 100); }

double LigneDevis::montantTTC() const {
    const double net = prixUnitaireHT * quantite - montantRemise();
    return net + net * (tauxTva / 100);
}

Json LigneDevis::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["articleId"] = json::value(articleId);
    j["varianteId"] = json::value(varianteId);
    j["code"] = json::value(code);
    j["description"] = json::value(description);
    j["quantite"] = json::value(quantite);
    j["unite"] = json::value(unite);
    j["prixUnitaireHT"] = json::value(prixUnitaireHT);
    j["remise"] = json::value(remise);
    j["remiseType"] = json::value(remiseType);
    j["taxeId"] = json::value(taxeId);
    j["tauxTva"] = json::value(tauxTva);
    j["montantRemise"] = json::value(montantRemise());
    j["montantHT"] = json::value(montantHT());
    j["montantTVA"] = json::value(montantTVA());
    j["montantTTC"] = json::value(montantTTC());
    j["compteComptable"] = json::value(compteComptable);
    return j;
}

LigneDevis LigneDevis::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneDevis{
        .id = json::requireString(j, "id"),
        .articleId = json::optString(j, "articleId"),
        .varianteId = json::optString(j, "varianteId"),
        .code = json::stringOr(j, "code", ""),
        .description = json::requireString(j, "description"),
        .quantite = json::requireDouble(j, "quantite"),
        .unite = json::stringOr(j, "unite", "unité"),
        .prixUnitaireHT = json::requireDouble(j, "prixUnitaireHT"),
        .remise = json::doubleOr(j, "remise", 0),
        .remiseType = json::stringOr(j, "remiseType", "pourcentage"),
        .taxeId = json::optString(j, "taxeId"),
        .tauxTva = json::doubleOr(j, "tauxTva", 19.25),
        .compteComptable = json::optString(j, "compteComptable"),
    };
}

}  // namespace tavrin::devis
