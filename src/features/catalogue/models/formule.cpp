/*
 * Copies set menus and their lines with selected changes, counts lines by kind and converts both
 * types to and from JSON. A set menu owns its lines, so its JSON nests them and reading it runs
 * the line reader on each element. The copy methods leave the source untouched and treat an empty
 * optional in Changes as "keep". Nothing here reads a clock or adjusts stock: dates and counters
 * are whatever the caller passes.
 */
#include "features/catalogue/models/formule.h"

#include <algorithm>

namespace tavrin::catalogue {

// Starts from a full copy, so a field added to the line later is carried over without a change
// here. With 10 allotted and 4 sold, a change of stockVendu to 5 gives 10 and 5.
FormuleLigne FormuleLigne::copyWith(const Changes& c) const {
    FormuleLigne out = *this;
    if (c.stockAlloue) out.stockAlloue = *c.stockAlloue;
    if (c.stockVendu) out.stockVendu = *c.stockVendu;
    return out;
}

Json FormuleLigne::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["formuleId"] = json::value(formuleId);
    j["articleId"] = json::value(articleId);
    j["articleNom"] = json::value(articleNom);
    j["articleCode"] = json::value(articleCode);
    j["typeArticle"] = json::value(typeArticle);
    j["quantite"] = json::value(quantite);
    j["varianteId"] = json::value(varianteId);
    j["varianteNom"] = json::value(varianteNom);
    j["stockAlloue"] = json::value(stockAlloue);
    j["stockVendu"] = json::value(stockVendu);
    return j;
}

FormuleLigne FormuleLigne::fromJson(const Json& j) {
    json::requireObject(j);
    FormuleLigne l;
    l.id = json::requireString(j, "id");
    l.formuleId = json::requireString(j, "formuleId");
    l.articleId = json::requireString(j, "articleId");
    l.articleNom = json::requireString(j, "articleNom");
    l.articleCode = json::optString(j, "articleCode");
    // An absent kind is read as "bien". The conversion ignores case, so "SerVice" is a service,
    // and an unknown text such as "prestation" becomes bien instead of failing.
    l.typeArticle = TypeArticleExtension::fromString(json::stringOr(j, "typeArticle", "bien"));
    l.quantite = json::doubleOr(j, "quantite", 1);
    l.varianteId = json::optString(j, "varianteId");
    l.varianteNom = json::optString(j, "varianteNom");
    // Stays optional so that no allotment remains distinct from an allotment of 0; the sold count
    // next to it has no such case and defaults to 0.
    l.stockAlloue = json::optInt(j, "stockAlloue");
    l.stockVendu = json::intOr(j, "stockVendu", 0);
    return l;
}

namespace {

// Each matching line adds one whatever its quantity, and an empty list gives 0.
std::int64_t formuleCountLignes(const std::vector<FormuleLigne>& lignes, TypeArticle type) {
    return std::count_if(lignes.begin(), lignes.end(), [&](const FormuleLigne& l) { return l.typeArticle == type; });
}

}  // namespace

std::int64_t Formule::nbArticles() const { return formuleCountLignes(lignes, TypeArticle::bien); }

std::int64_t Formule::nbServices() const { return formuleCountLignes(lignes, TypeArticle::service); }

// The lines are replaced in every case: an empty vector empties the set menu, so a caller who
// wants to keep them passes the current ones. They arrive by value, which makes passing the
// source's own lignes harmless.
Formule Formule::copyWith(std::vector<FormuleLigne> nouvellesLignes, const Changes& c) const {
    Formule out = *this;
    out.lignes = std::move(nouvellesLignes);
    if (c.nom) out.nom = *c.nom;
    if (c.description) out.description = *c.description;
    // One dereference leaves an inner optional here, so an inner none is assigned and clears the
    // image. The same holds for the family, the category and both period dates; for the other
    // fields the dereference yields a plain value.
    if (c.image) out.image = *c.image;
    if (c.prixVente) out.prixVente = *c.prixVente;
    if (c.tva) out.tva = *c.tva;
    if (c.actif) out.actif = *c.actif;
    if (c.useStockVirtuel) out.useStockVirtuel = *c.useStockVirtuel;
    if (c.formuleFamilleId) out.formuleFamilleId = *c.formuleFamilleId;
    if (c.formuleCategorieId) out.formuleCategorieId = *c.formuleCategorieId;
    if (c.periodeActiviteDebut) out.periodeActiviteDebut = *c.periodeActiviteDebut;
    if (c.periodeActiviteFin) out.periodeActiviteFin = *c.periodeActiviteFin;
    if (c.updatedBy) out.updatedBy = *c.updatedBy;
    if (c.updatedByName) out.updatedByName = *c.updatedByName;
    // Without a given date the copy keeps the old updatedAt, so a caller recording an edit has to
    // supply it.
    if (c.updatedAt) out.updatedAt = *c.updatedAt;
    return out;
}

Formule Formule::copyWith(std::vector<FormuleLigne> nouvellesLignes) const {
    return copyWith(std::move(nouvellesLignes), Changes{});
}

Json Formule::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["image"] = json::value(image);
    j["prixVente"] = json::value(prixVente);
    j["tva"] = json::value(tva);
    j["actif"] = json::value(actif);
    j["ordre"] = json::value(ordre);
    j["useStockVirtuel"] = json::value(useStockVirtuel);
    j["formuleFamilleId"] = json::value(formuleFamilleId);
    j["formuleCategorieId"] = json::value(formuleCategorieId);
    j["periodeActiviteDebut"] = json::value(periodeActiviteDebut);
    j["periodeActiviteFin"] = json::value(periodeActiviteFin);
    j["lignes"] = json::listValue(lignes, [](const FormuleLigne& l) { return l.toJson(); });
    // The audit keys are written out here because their order differs from catalogueWriteAudit:
    // the names come first and the two dates close the object.
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["updatedBy"] = json::value(updatedBy);
    j["updatedByName"] = json::value(updatedByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Formule Formule::fromJson(const Json& j) {
    json::requireObject(j);
    Formule f;
    f.id = json::requireString(j, "id");
    f.code = json::requireString(j, "code");
    f.nom = json::requireString(j, "nom");
    f.description = json::optString(j, "description");
    f.image = json::optString(j, "image");
    f.prixVente = json::doubleOr(j, "prixVente", 0);
    f.tva = json::doubleOr(j, "tva", 0);
    f.actif = json::boolOr(j, "actif", true);
    f.ordre = json::intOr(j, "ordre", 0);
    f.useStockVirtuel = json::boolOr(j, "useStockVirtuel", false);
    f.formuleFamilleId = json::optString(j, "formuleFamilleId");
    f.formuleCategorieId = json::optString(j, "formuleCategorieId");
    // No key means no bound on that side, but text that is not a date throws instead of being read
    // as none.
    f.periodeActiviteDebut = json::optDate(j, "periodeActiviteDebut");
    f.periodeActiviteFin = json::optDate(j, "periodeActiviteFin");
    // An absent list gives no lines. One bad element, such as a number or a line without
    // formuleId, makes the whole set menu fail to read.
    f.lignes = json::listOf(j, "lignes", &FormuleLigne::fromJson);
    f.createdBy = json::createdBy(j);
    f.createdByName = json::createdByName(j);
    f.updatedBy = json::optString(j, "updatedBy");
    f.updatedByName = json::optString(j, "updatedByName");
    f.createdAt = json::requireDate(j, "createdAt");
    f.updatedAt = json::requireDate(j, "updatedAt");
    return f;
}

}  // namespace tavrin::catalogue
