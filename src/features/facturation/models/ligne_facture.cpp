#include "features/facturation/models/ligne_facture.h"

#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

double LigneFacture::montantRemise() const {
    return montants::remiseLigne(prixUnitaireHT, quantite, remise, remiseType);
}

double LigneFacture::montantHT() const { return montants::netLigne(prixUnitaireHT, quantite, remise, remiseType); }

double LigneFacture::montantTVA() const { return montants::tvaLigne(montantHT(), tauxTva); }

double LigneFacture::montantTTC() const {
    const double net = montantHT();
    return net + montants::tvaLigne(net, tauxTva);
}

LigneFacture LigneFacture::copyWith(const std::string& newId, double newQuantite) const {
    LigneFacture l = *this;
    l.id = newId;
    l.quantite = newQuantite;
    return l;
}

Json LigneFacture::toJson() const {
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

LigneFacture LigneFacture::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneFacture{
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

}  // namespace tavrin::facturation
