/*
 * Copies an article with a few changes, answers two questions about its variants and turns it into
 * JSON and back. toJson and fromJson mirror each other key by key, so a field added to one needs
 * its counterpart in the other. Both leave the creation and modification fields to the
 * catalogue_audit helpers. conserveVariante looks at the parsed variants first, then at the raw
 * texts of those that could not be read; the JSON form leaves these raw texts out.
 */
#include "features/catalogue/models/article.h"

#include <algorithm>

#include "features/catalogue/models/catalogue_audit.h"

namespace tavrin::catalogue {

// A list that is set replaces the old one whole, without merging: variantes set to an empty vector
// removes the variants, while variantes left unset keeps them.
Article Article::copyWith(const Changes& c) const {
    Article out = *this;
    if (c.stockActuel) out.stockActuel = *c.stockActuel;
    if (c.variantes) out.variantes = *c.variantes;
    if (c.prix) out.prix = *c.prix;
    if (c.updatedAt) out.updatedAt = *c.updatedAt;
    return out;
}

// False for an article without variants, since any_of finds nothing in an empty range.
bool Article::varLieProd() const {
    return std::any_of(variantes.begin(), variantes.end(),
                       [](const ArticleVariante& v) { return v.stockLieAuProduit; });
}

bool Article::conserveVariante(const std::string& varianteId) const {
    for (const auto& v : variantes)
        if (v.id == varianteId) return true;
    for (const auto& raw : variantesIllisibles) {
        // With false as the third argument, malformed text gives a discarded value instead of an
        // exception. That value is not an object, so the next line answers true for it.
        Json j = Json::parse(raw, nullptr, false);
        if (!j.is_object()) return true;
        auto it = j.find("id");
        if (it == j.end() || !it->is_string()) return true;
        // The id is known to be a string here, which get_ref requires. A raw
        // {"id":"av2","prixAchat":"x"} therefore holds av2 but leaves av3 to the entries after it.
        if (it->get_ref<const std::string&>() == varianteId) return true;
    }
    return false;
}

Json Article::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["categorieId"] = json::value(categorieId);
    j["code"] = json::value(code);
    j["codeBarre"] = json::value(codeBarre);
    j["codeProduit"] = json::value(codeProduit);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["prixAchat"] = json::value(prixAchat);
    j["prixVente"] = json::value(prixVente);
    j["tva"] = json::value(tva);
    j["unite"] = json::value(unite);
    j["stockMinimum"] = json::value(stockMinimum);
    j["stockActuel"] = json::value(stockActuel);
    j["image"] = json::value(image);
    j["actif"] = json::value(actif);
    j["typeArticle"] = json::value(typeArticle);
    j["attribuablePrestataire"] = json::value(attribuablePrestataire);
    j["variantes"] = json::listValue(variantes, [](const ArticleVariante& v) { return v.toJson(); });
    j["pointsFidelite"] = json::value(pointsFidelite);
    j["compteVenteId"] = json::value(compteVenteId);
    j["compteAchatId"] = json::value(compteAchatId);
    j["compteStockId"] = json::value(compteStockId);
    j["prix"] = json::listValue(prix, [](const Prix& p) { return p.toJson(); });
    // Adds the audit keys at this place in the order. This method writes 28 keys itself, so the
    // helper has to supply the other six of the 34.
    catalogueWriteAudit(*this, j);
    j["estDansZoneImpression"] = json::value(estDansZoneImpression);
    j["zoneImpressionId"] = json::value(zoneImpressionId);
    j["periodeActiviteDebut"] = json::value(periodeActiviteDebut);
    j["periodeActiviteFin"] = json::value(periodeActiviteFin);
    j["generePass"] = json::value(generePass);
    return j;
}

Article Article::fromJson(const Json& j) {
    json::requireObject(j);
    Article a;
    a.id = json::requireString(j, "id");
    a.categorieId = json::requireString(j, "categorieId");
    a.code = json::requireString(j, "code");
    a.codeBarre = json::optString(j, "codeBarre");
    a.codeProduit = json::optString(j, "codeProduit");
    a.nom = json::requireString(j, "nom");
    a.description = json::optString(j, "description");
    a.prixAchat = json::requireDouble(j, "prixAchat");
    a.prixVente = json::requireDouble(j, "prixVente");
    a.tva = json::doubleOr(j, "tva", 20);
    a.unite = json::stringOr(j, "unite", "pièce");
    a.stockMinimum = json::doubleOr(j, "stockMinimum", 0);
    a.stockActuel = json::doubleOr(j, "stockActuel", 0);
    a.image = json::optString(j, "image");
    a.actif = json::boolOr(j, "actif", true);
    auto type = json::optString(j, "typeArticle");
    // An unknown kind does not fail the read: "services" gives bien, as a missing key does, while
    // "SERVICE" gives service.
    a.typeArticle = type ? TypeArticleExtension::fromString(*type) : TypeArticle::bien;
    a.attribuablePrestataire = json::boolOr(j, "attribuablePrestataire", false);
    a.variantes = json::listOf(j, "variantes", &ArticleVariante::fromJson);
    a.pointsFidelite = json::intOr(j, "pointsFidelite", 0);
    a.compteVenteId = json::optString(j, "compteVenteId");
    a.compteAchatId = json::optString(j, "compteAchatId");
    a.compteStockId = json::optString(j, "compteStockId");
    a.prix = json::listOf(j, "prix", &Prix::fromJson);
    // Fills the audit fields of a in place. A missing or unreadable createdAt makes the whole read
    // fail here, while a missing createdByName becomes "Inconnu".
    catalogueReadAudit(j, a);
    a.estDansZoneImpression = json::boolOr(j, "estDansZoneImpression", false);
    a.zoneImpressionId = json::optString(j, "zoneImpressionId");
    a.periodeActiviteDebut = json::optDate(j, "periodeActiviteDebut");
    a.periodeActiviteFin = json::optDate(j, "periodeActiviteFin");
    a.generePass = json::boolOr(j, "generePass", false);
    return a;
}

}  // namespace tavrin::catalogue
