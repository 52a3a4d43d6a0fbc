/*
 * Writes, reads and totals any line type that has the expected member names, which are the whole
 * contract between these templates and the lines. Writing calls the line's own amount methods;
 * reading takes the inputs and ignores the four computed amounts, so they are always worked out
 * afresh.
 */
#pragma once

#include "features/facturation/models/montants_document.h"
#include "platform/json.h"

namespace tavrin::facturation::ligne_document {

// The one JSON form of the lines priced before VAT (invoice, credit note and
// quote lines share it key for key): 17 keys, the four amounts computed.
template <class Ligne>
Json toJson(const Ligne& l) {
    Json j = Json::object();
    j["id"] = json::value(l.id);
    j["articleId"] = json::value(l.articleId);
    j["varianteId"] = json::value(l.varianteId);
    j["code"] = json::value(l.code);
    j["description"] = json::value(l.description);
    j["quantite"] = json::value(l.quantite);
    j["unite"] = json::value(l.unite);
    j["prixUnitaireHT"] = json::value(l.prixUnitaireHT);
    j["remise"] = json::value(l.remise);
    j["remiseType"] = json::value(l.remiseType);
    j["taxeId"] = json::value(l.taxeId);
    j["tauxTva"] = json::value(l.tauxTva);
    j["montantRemise"] = json::value(l.montantRemise());
    j["montantHT"] = json::value(l.montantHT());
    j["montantTVA"] = json::value(l.montantTVA());
    j["montantTTC"] = json::value(l.montantTTC());
    j["compteComptable"] = json::value(l.compteComptable);
    // Only on a sale's invoice lines: others keep their 17 keys.
    if constexpr (requires { l.montantTTCVente; })
        if (l.montantTTCVente) j["montantTTCVente"] = json::value(*l.montantTTCVente);
    return j;
}

template <class Ligne>
Ligne fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initializers must keep the order in which the line type declares its fields, so
    // moving a field there breaks the build here. The fallbacks repeat the defaults of the line
    // structs.
    Ligne l{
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
    // Set after construction, because an initializer cannot name a field that some line types
    // lack.
    if constexpr (requires { l.montantTTCVente; }) l.montantTTCVente = json::optDouble(j, "montantTTCVente");
    return l;
}

template <class Ligne>
double montantTTC(const Ligne& l) {
    // The net is computed once and serves both terms: 180 at 19.25 gives 180 + 34.65 = 214.65.
    const double net = l.montantHT();
    return net + montants::tvaLigne(net, l.tauxTva);
}

}  // namespace tavrin::facturation::ligne_document
