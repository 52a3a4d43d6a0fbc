/*
 * Turns a sale line into money and JSON, then folds a list of lines into the totals of a whole
 * sale. Each line's amount is rounded before anything is summed, and the global discount is
 * computed once on that sum, then split back over the lines. VAT is taken out of each discounted
 * line, since the prices already contain it and the rates may differ from line to line. Functions
 * that take a list keep to its order, which ties each share to its line.
 */
#include "features/ventes/models/ligne_vente.h"

#include <cmath>

#include "core/currency/montant.h"
#include "features/ventes/models/lignes_totaux.h"

namespace tavrin::ventes {

double arrondiMontant(double montant) {
    // No number stays what it is, for the checks that refuse it.
    if (!std::isfinite(montant)) return montant;
    // Goes through Montant and back, so the double returned is already a displayable amount;
    // rounding to the unit itself is left to Montant.
    return Montant::arrondi(montant).valeur();
}

double LigneVente::montantHT() const {
    // The unit price as the cashier reads it, times the quantity (which
    // keeps its decimals), less the discount: one amount, rounded once.
    const double x = arrondiMontant(prixUnitaireHT) * quantite;
    // With whole francs, 333 × 1.5 gives 499.5, a 10 % discount leaves 449.55, and the line is
    // worth 450. The 499.5 is not rounded on the way.
    return arrondiMontant(x - (remise / 100) * x);
}

// Extracts the tax from the line's own net, before any global discount: 1200 at 20 % holds 200.
// For the tax of a sale with a global discount, use partsDesLignes, whose nets are smaller.
double LigneVente::montantTVA() const { return Montant::arrondi(montantHT()).tvaIncluse(tva).valeur(); }

LigneVente LigneVente::copyWith(const Changes& c) const {
    LigneVente out = *this;
    if (c.quantite) out.quantite = *c.quantite;
    if (c.prixUnitaireHT) out.prixUnitaireHT = *c.prixUnitaireHT;
    if (c.remise) out.remise = *c.remise;
    // The outer optional says whether to change the field, the inner one is the new value: an
    // unset outer keeps the location, an outer holding nullopt erases it.
    if (c.emplacementId) out.emplacementId = *c.emplacementId;
    if (c.emplacementNom) out.emplacementNom = *c.emplacementNom;
    return out;
}

Json LigneVente::toJson() const {
    const double net = montantHT();
    Json j = Json::object();
    j["id"] = json::value(id);
    j["articleId"] = json::value(articleId);
    j["varianteId"] = json::value(varianteId);
    j["articleCode"] = json::value(articleCode);
    j["articleNom"] = json::value(articleNom);
    j["articleImage"] = json::value(articleImage);
    j["quantite"] = json::value(quantite);
    j["prixUnitaireHT"] = json::value(prixUnitaireHT);
    j["prixAchat"] = json::value(prixAchat);
    // Same figure as prixUnitaireHT under a second key; fromJson reads back prixUnitaireHT and
    // ignores this one.
    j["prixVente"] = json::value(prixUnitaireHT);
    j["tva"] = json::value(tva);
    j["remise"] = json::value(remise);
    j["montantHT"] = json::value(net);
    // Equal to montantHT because the unit price includes VAT. Both amounts are derived: fromJson
    // skips them and montantHT() computes them afresh.
    j["montantTTC"] = json::value(net);
    j["prestataireId"] = json::value(prestataireId);
    j["prestataireNom"] = json::value(prestataireNom);
    j["zoneImpressionId"] = json::value(zoneImpressionId);
    j["emplacementId"] = json::value(emplacementId);
    j["emplacementNom"] = json::value(emplacementNom);
    j["formuleId"] = json::value(formuleId);
    return j;
}

LigneVente LigneVente::fromJson(const Json& j) {
    json::requireObject(j);
    // Designated initializers must follow the declaration order of the struct, so a field moved in
    // the header has to move here too.
    return LigneVente{
        .id = json::requireString(j, "id"),
        .articleId = json::requireString(j, "articleId"),
        .varianteId = json::optString(j, "varianteId"),
        .articleCode = json::requireString(j, "articleCode"),
        .articleNom = json::requireString(j, "articleNom"),
        .articleImage = json::optString(j, "articleImage"),
        .quantite = json::requireDouble(j, "quantite"),
        .prixUnitaireHT = json::requireDouble(j, "prixUnitaireHT"),
        .prixAchat = json::optDouble(j, "prixAchat"),
        // 20 is the rate of documents written before lines carried their own.
        .tva = json::doubleOr(j, "tva", 20),
        .remise = json::doubleOr(j, "remise", 0),
        .prestataireId = json::optInt(j, "prestataireId"),
        .prestataireNom = json::optString(j, "prestataireNom"),
        .zoneImpressionId = json::optString(j, "zoneImpressionId"),
        .emplacementId = json::optString(j, "emplacementId"),
        .emplacementNom = json::optString(j, "emplacementNom"),
        .formuleId = json::optString(j, "formuleId"),
    };
}

std::int64_t nombreArticlesDe(double quantite) {
    const double t = std::trunc(quantite);
    // Casting a double outside the int64 range is undefined, hence the test first. It is written
    // as a negated "inside" so that NaN, which fails every comparison, also ends at 0. The upper
    // bound is 2^63, one past the largest int64, so it is excluded.
    if (!(t > -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
    return static_cast<std::int64_t>(t);
}

double lignesMontantHT(const std::vector<LigneVente>& lignes) {
    Montant s;
    for (const auto& l : lignes) {
        // A line that is no number leaves the sale none, never paid.
        const double m = l.montantHT();
        if (!std::isfinite(m)) return m;
        // Adds amounts already rounded per line, so the sum matches the lines shown: two lines of
        // 449.55 count as 450 + 450 = 900 in whole francs, not 899.
        s += Montant::arrondi(m);
    }
    return s.valeur();
}

Montant remiseGlobaleDe(const std::vector<LigneVente>& lignes, double remiseGlobale) {
    // The rate is a percentage: 5 on a sum of 10000 gives 500. Rounding once on the sum avoids the
    // drift that rounding a discount per line would bring.
    return Montant::arrondi(lignesMontantHT(lignes) * (remiseGlobale / 100));
}

std::vector<PartsLigne> partsDesLignes(const std::vector<LigneVente>& lignes, double remiseGlobale) {
    std::vector<double> poids;
    poids.reserve(lignes.size());
    // One weight per line, in line order, because remises[i] is matched with lignes[i] below.
    for (const auto& l : lignes) poids.push_back(l.montantHT());
    const auto remises = Montant::repartir(remiseGlobaleDe(lignes, remiseGlobale), poids);
    std::vector<PartsLigne> out;
    out.reserve(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const Montant net = Montant::arrondi(lignes[i].montantHT()) - remises[i];
        const Montant tva = net.tvaIncluse(lignes[i].tva);
        // The amount without tax is what remains after the VAT, not a second rounded computation,
        // so tva + ht equals net. A line of 1000 with a 100 share at 20 % gives net 900, tva 150,
        // ht 750.
        out.push_back({.net = net, .tva = tva, .ht = net - tva});
    }
    return out;
}

double lignesMontantTVA(const std::vector<LigneVente>& lignes, double remiseGlobale) {
    Montant s;
    // Lines of 1200 at 20 % and 1000 at 0 %, with a 10 % global discount, take shares of 120 and
    // 100; the VAT is that of 1080, so 180.
    for (const auto& p : partsDesLignes(lignes, remiseGlobale)) s += p.tva;
    return s.valeur();
}

std::int64_t lignesNombreArticles(const std::vector<LigneVente>& lignes) {
    std::int64_t n = 0;
    // Each quantity is truncated before the addition: two lines of 0.5 count 0 articles, not 1.
    for (const auto& l : lignes) n += nombreArticlesDe(l.quantite);
    return n;
}

}  // namespace tavrin::ventes
