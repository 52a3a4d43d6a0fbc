/*
 * Reads and writes a requisition and its parts as JSON, and computes its quantities and amounts
 * from its lines and receptions. The requisition's type decides whether article lines or charge
 * lines count for its total quantity, line count and validation. Deliveries are tied to article
 * lines by a text key built from article and variant, and what was received is summed over the
 * receptions on demand. Reading also turns the older single-order layout into the list of orders.
 * The copyWith methods return changed copies and leave the source as it was.
 */
#include "features/expression_besoin/models/expression_besoin.h"

#include <algorithm>

#include "platform/text.h"

namespace tavrin::expression_besoin {

// Anything but the exact text "charges" means articles, including a missing value. The comparison
// is case-sensitive, unlike the one for the status: "Charges" reads as articles.
TypeExpressionBesoin TypeExpressionBesoinExtension::fromString(const std::optional<std::string>& text) {
    return (text && *text == "charges") ? TypeExpressionBesoin::charges : TypeExpressionBesoin::articles;
}

// Compares in lower case on both sides, so "BROUILLON" and "brouillon" give the same status. An
// unknown text falls back to draft instead of failing, which makes the requisition one that
// peutEtreValide can accept.
StatutExpressionBesoin StatutExpressionBesoinExtension::fromString(std::string_view text) {
    std::string lowered = text::toLower(text);
    for (StatutExpressionBesoin s : enumValues<StatutExpressionBesoin>())
        if (text::toLower(enumName(s)) == lowered) return s;
    return StatutExpressionBesoin::brouillon;
}

// ---- LigneExpressionBesoin ---------------------------------------------------

Json LigneExpressionBesoin::toJson() const {
    // The keys have to stay the same as those fromJson reads, or stored lines lose the field or no
    // longer load.
    Json j = Json::object();
    j["articleId"] = articleId;
    j["articleCode"] = articleCode;
    j["articleNom"] = articleNom;
    j["varianteId"] = json::value(varianteId);
    j["varianteNom"] = json::value(varianteNom);
    j["unite"] = unite;
    j["quantite"] = json::value(quantite);
    j["prixUnitaire"] = json::value(prixUnitaire);
    j["bonCommandeNumero"] = json::value(bonCommandeNumero);
    return j;
}

// The identifiers, names and quantity are required; the unit falls back to "pièce", and the
// variant, price and order number may be absent.
LigneExpressionBesoin LigneExpressionBesoin::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneExpressionBesoin{
        .articleId = json::requireString(j, "articleId"),
        .articleCode = json::requireString(j, "articleCode"),
        .articleNom = json::requireString(j, "articleNom"),
        .varianteId = json::optString(j, "varianteId"),
        .varianteNom = json::optString(j, "varianteNom"),
        .unite = json::stringOr(j, "unite", "pièce"),
        .quantite = json::requireDouble(j, "quantite"),
        .prixUnitaire = json::optDouble(j, "prixUnitaire"),
        .bonCommandeNumero = json::optString(j, "bonCommandeNumero"),
    };
}

// An absent change means "keep", so this can set a price or an order number but cannot clear one.
// A line once marked as ordered stays so through this method.
LigneExpressionBesoin LigneExpressionBesoin::copyWith(const Changes& c) const {
    LigneExpressionBesoin l = *this;
    if (c.prixUnitaire) l.prixUnitaire = c.prixUnitaire;
    if (c.bonCommandeNumero) l.bonCommandeNumero = c.bonCommandeNumero;
    return l;
}

// ---- LigneCharge -----------------------------------------------------------

Json LigneCharge::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["libelle"] = libelle;
    j["quantite"] = json::value(quantite);
    j["unite"] = unite;
    j["prixUnitaire"] = json::value(prixUnitaire);
    return j;
}

// Unlike an article line, a charge without a unit gets an empty text, not "pièce".
LigneCharge LigneCharge::fromJson(const Json& j) {
    json::requireObject(j);
    return LigneCharge{
        .id = json::requireString(j, "id"),
        .libelle = json::requireString(j, "libelle"),
        .quantite = json::requireDouble(j, "quantite"),
        .unite = json::stringOr(j, "unite", ""),
        .prixUnitaire = json::optDouble(j, "prixUnitaire"),
    };
}

// Presence is tested, not the value: a quantity of 0 or an empty label is applied, while an absent
// one keeps the current value. A price can be replaced but not removed.
LigneCharge LigneCharge::copyWith(const Changes& c) const {
    LigneCharge l = *this;
    if (c.libelle) l.libelle = *c.libelle;
    if (c.quantite) l.quantite = *c.quantite;
    if (c.unite) l.unite = *c.unite;
    if (c.prixUnitaire) l.prixUnitaire = c.prixUnitaire;
    return l;
}

// ---- BonCommandeInfo ---------------------------------------------------------

namespace {
// A line without a price counts as 0 rather than making the total fail: 3 at 1000 plus 2 without a
// price gives 3000. Orders and requisitions share this sum, so a change here moves both totals.
double expressionBesoinMontantLignes(const std::vector<LigneExpressionBesoin>& lignes) {
    double total = 0;
    for (const auto& l : lignes) total += l.quantite * l.prixUnitaire.value_or(0);
    return total;
}

Json expressionBesoinLignesJson(const std::vector<LigneExpressionBesoin>& lignes) {
    return json::listValue(lignes, [](const LigneExpressionBesoin& l) { return l.toJson(); });
}
}  // namespace

// Computed from the order's own copy of the lines and not written to JSON, so it cannot drift from
// them.
double BonCommandeInfo::montantTotal() const { return expressionBesoinMontantLignes(lignes); }

Json BonCommandeInfo::toJson() const {
    Json j = Json::object();
    j["numero"] = numero;
    j["fournisseurId"] = fournisseurId;
    j["fournisseurNom"] = fournisseurNom;
    j["fournisseurEmail"] = json::value(fournisseurEmail);
    j["dateCommande"] = json::value(dateCommande);
    j["dateReceptionPrevue"] = json::value(dateReceptionPrevue);
    j["lignes"] = expressionBesoinLignesJson(lignes);
    return j;
}

BonCommandeInfo BonCommandeInfo::fromJson(const Json& j) {
    json::requireObject(j);
    // An order must carry its lines: a missing list is an error here, whereas the requisition
    // hands its lists to listOf without this check.
    if (json::find(j, "lignes") == nullptr) throw JsonReadError::missing("lignes");
    return BonCommandeInfo{
        .numero = json::requireString(j, "numero"),
        .fournisseurId = json::requireString(j, "fournisseurId"),
        .fournisseurNom = json::requireString(j, "fournisseurNom"),
        .fournisseurEmail = json::optString(j, "fournisseurEmail"),
        .dateCommande = json::requireDate(j, "dateCommande"),
        .dateReceptionPrevue = json::requireDate(j, "dateReceptionPrevue"),
        .lignes = json::listOf(j, "lignes", &LigneExpressionBesoin::fromJson),
    };
}

// ---- ReceptionLivraison ------------------------------------------------------

Json ReceptionLivraison::toJson() const {
    // Received quantities are written as an object from line key to quantity. The keys are those
    // of ExpressionBesoin::ligneKey, so changing that format would cut stored receptions off from
    // their lines.
    Json recus = Json::object();
    for (const auto& [key, quantite] : articlesRecus) recus[key] = json::value(quantite);
    Json j = Json::object();
    j["id"] = id;
    j["numeroBonReception"] = numeroBonReception;
    j["dateReception"] = json::value(dateReception);
    j["articlesRecus"] = recus;
    j["receptionnePar"] = json::value(receptionnePar);
    j["notes"] = json::value(notes);
    j["mouvementStockId"] = json::value(mouvementStockId);
    j["prochaineLivraisonPrevue"] = json::value(prochaineLivraisonPrevue);
    j["emplacementId"] = json::value(emplacementId);
    j["emplacementNom"] = json::value(emplacementNom);
    return j;
}

ReceptionLivraison ReceptionLivraison::fromJson(const Json& j) {
    json::requireObject(j);
    // The keys are taken as they stand, without checking that a line matches; a quantity whose key
    // fits no line simply adds nothing to the received amount.
    std::map<std::string, double> recus = json::recordOf(j, "articlesRecus", [](const Json& o) {
        std::map<std::string, double> out;
        for (auto it = o.begin(); it != o.end(); ++it) out[it.key()] = json::requireDouble(o, it.key());
        return out;
    });
    return ReceptionLivraison{
        .id = json::requireString(j, "id"),
        .numeroBonReception = json::requireString(j, "numeroBonReception"),
        .dateReception = json::requireDate(j, "dateReception"),
        .articlesRecus = std::move(recus),
        .receptionnePar = json::optString(j, "receptionnePar"),
        .notes = json::optString(j, "notes"),
        .mouvementStockId = json::optString(j, "mouvementStockId"),
        .prochaineLivraisonPrevue = json::optDateTolerant(j, "prochaineLivraisonPrevue"),
        .emplacementId = json::optString(j, "emplacementId"),
        .emplacementNom = json::optString(j, "emplacementNom"),
    };
}

// ---- ExpressionBesoin --------------------------------------------------------

std::string ExpressionBesoin::ligneKey(const LigneExpressionBesoin& ligne) {
    // The underscore stays even without a variant: article "a1" gives "a1_", and with variant "v2"
    // it gives "a1_v2". An absent variant and an empty one share a key. Look-ups must use this
    // method's result, not the bare article id.
    return ligne.articleId + "_" + ligne.varianteId.value_or("");
}

// Adds up the list that matches the type and ignores the other, even if it holds lines. Quantities
// are summed whatever their units.
double ExpressionBesoin::quantiteTotale() const {
    double total = 0;
    if (type == TypeExpressionBesoin::charges) {
        for (const auto& l : lignesCharges) total += l.quantite;
    } else {
        for (const auto& l : lignes) total += l.quantite;
    }
    return total;
}

std::int64_t ExpressionBesoin::nombreLignes() const {
    return static_cast<std::int64_t>(type == TypeExpressionBesoin::charges ? lignesCharges.size() : lignes.size());
}

// A draft needs at least one line in the list of its own type: a charges requisition holding
// article lines alone cannot be validated.
bool ExpressionBesoin::peutEtreValide() const {
    if (statut != StatutExpressionBesoin::brouillon) return false;
    return type == TypeExpressionBesoin::charges ? !lignesCharges.empty() : !lignes.empty();
}

// A line counts as ordered as soon as it has an order number, even an empty text. The result holds
// copies, so changing them does not touch the requisition.
std::vector<LigneExpressionBesoin> ExpressionBesoin::lignesNonCommandees() const {
    std::vector<LigneExpressionBesoin> out;
    for (const auto& l : lignes)
        if (!l.bonCommandeNumero) out.push_back(l);
    return out;
}

// Covers article lines whatever the type; the charges have their own total below, so the caller
// picks the one that fits.
double ExpressionBesoin::montantTotal() const { return expressionBesoinMontantLignes(lignes); }

double ExpressionBesoin::montantTotalCharges() const {
    double total = 0;
    for (const auto& l : lignesCharges) total += l.prixUnitaire.value_or(0) * l.quantite;
    return total;
}

// Sums the key over all receptions: deliveries of 4 and then 3 give 7. A key never received gives
// 0.
double ExpressionBesoin::getQuantiteRecuePourArticle(const std::string& key) const {
    double total = 0;
    for (const auto& r : receptions) {
        auto it = r.articlesRecus.find(key);
        if (it != r.articlesRecus.end()) total += it->second;
    }
    return total;
}

double ExpressionBesoin::montantRecu() const {
    double total = 0;
    // Each line's received quantity is capped at what was asked, so a surplus adds no value: 12
    // received for 10 asked at 500 counts 10 x 500 = 5000. std::clamp requires the line's quantity
    // not to be below 0.
    for (const auto& l : lignes)
        total += std::clamp(getQuantiteRecuePourArticle(ligneKey(l)), 0.0, l.quantite) * l.prixUnitaire.value_or(0);
    return total;
}

// Uses the first line with this key. There is no cap here, unlike in montantRecu: 10 asked and 12
// received gives -2. An unknown key gives 0, the same answer as a line received in full.
double ExpressionBesoin::getQuantiteRestantePourLigneKey(const std::string& key) const {
    for (const auto& l : lignes)
        if (ligneKey(l) == key) return l.quantite - getQuantiteRecuePourArticle(key);
    return 0;
}

Json ExpressionBesoin::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["dateCreation"] = json::value(dateCreation);
    j["statut"] = json::value(statut);
    j["type"] = json::value(type);
    // Both line lists are written whatever the type, so the one not in use survives a save.
    j["lignes"] = expressionBesoinLignesJson(lignes);
    j["lignesCharges"] = json::listValue(lignesCharges, [](const LigneCharge& l) { return l.toJson(); });
    j["demandeurId"] = demandeurId;
    j["demandeurNom"] = demandeurNom;
    j["observation"] = json::value(observation);
    j["dateValidation"] = json::value(dateValidation);
    j["dateConfirmation"] = json::value(dateConfirmation);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["fournisseurId"] = json::value(fournisseurId);
    j["fournisseurNom"] = json::value(fournisseurNom);
    j["fournisseurEmail"] = json::value(fournisseurEmail);
    j["dateReceptionPrevue"] = json::value(dateReceptionPrevue);
    j["numeroBonCommande"] = json::value(numeroBonCommande);
    j["dateCommande"] = json::value(dateCommande);
    // Written beside the single-order fields above. Once an old requisition has been saved with
    // its converted order, this list is no longer empty and the conversion in fromJson does not
    // run again.
    j["bonCommandes"] = json::listValue(bonCommandes, [](const BonCommandeInfo& b) { return b.toJson(); });
    j["receptions"] = json::listValue(receptions, [](const ReceptionLivraison& r) { return r.toJson(); });
    j["prochaineLivraisonPrevue"] = json::value(prochaineLivraisonPrevue);
    j["numeroBonReception"] = json::value(numeroBonReception);
    j["emplacementId"] = json::value(emplacementId);
    j["emplacementNom"] = json::value(emplacementNom);
    return j;
}

ExpressionBesoin ExpressionBesoin::fromJson(const Json& j) {
    json::requireObject(j);
    // The status starts as draft and is replaced after construction when the text is present, so a
    // document without a status loads as a draft.
    ExpressionBesoin e{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .dateCreation = json::requireDate(j, "dateCreation"),
        .statut = StatutExpressionBesoin::brouillon,
        .type = TypeExpressionBesoinExtension::fromString(json::optString(j, "type")),
        .lignes = json::listOf(j, "lignes", &LigneExpressionBesoin::fromJson),
        .lignesCharges = json::listOf(j, "lignesCharges", &LigneCharge::fromJson),
        .demandeurId = json::requireString(j, "demandeurId"),
        .demandeurNom = json::requireString(j, "demandeurNom"),
        .observation = json::optString(j, "observation"),
        .dateValidation = json::optDate(j, "dateValidation"),
        .dateConfirmation = json::optDate(j, "dateConfirmation"),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
        .fournisseurId = json::optString(j, "fournisseurId"),
        .fournisseurNom = json::optString(j, "fournisseurNom"),
        .fournisseurEmail = json::optString(j, "fournisseurEmail"),
        .dateReceptionPrevue = json::optDate(j, "dateReceptionPrevue"),
        .numeroBonCommande = json::optString(j, "numeroBonCommande"),
        .dateCommande = json::optDate(j, "dateCommande"),
        .bonCommandes = json::listOf(j, "bonCommandes", &BonCommandeInfo::fromJson),
        .receptions = json::listOf(j, "receptions", &ReceptionLivraison::fromJson),
        .prochaineLivraisonPrevue = json::optDateTolerant(j, "prochaineLivraisonPrevue"),
        .numeroBonReception = json::optString(j, "numeroBonReception"),
        .emplacementId = json::optString(j, "emplacementId"),
        .emplacementNom = json::optString(j, "emplacementNom"),
    };
    if (auto statut = json::optString(j, "statut")) e.statut = StatutExpressionBesoinExtension::fromString(*statut);

    // Before a requisition could hold several orders, its one order lived in
    // the supplier fields; it becomes an order holding every article line,
    // and the lines of both carry its number.
    if (e.bonCommandes.empty() && e.numeroBonCommande && e.fournisseurId) {
        // Stands in for order dates the old layout lacks. It is the moment of reading, so until
        // the requisition is saved, another read gives another date.
        DateTime now = DateTime::now();
        // Must come before the order is built, because the order takes a copy of these lines.
        // Numbered afterwards, the copy would lack the number; not numbered at all, the lines
        // would still show up in lignesNonCommandees.
        for (auto& l : e.lignes) l.bonCommandeNumero = e.numeroBonCommande;
        e.bonCommandes.push_back(BonCommandeInfo{
            .numero = *e.numeroBonCommande,
            .fournisseurId = *e.fournisseurId,
            .fournisseurNom = e.fournisseurNom.value_or(""),
            .fournisseurEmail = e.fournisseurEmail,
            .dateCommande = e.dateCommande.value_or(now),
            .dateReceptionPrevue = e.dateReceptionPrevue.value_or(now),
            .lignes = e.lignes,
        });
    }
    return e;
}

// The caller has to give the new update time, so a copy cannot keep the old one by oversight.
// Other fields change when present in the changes, so an optional field can be set but not
// cleared. The id, number, type, requester and creation dates are not open to change here.
ExpressionBesoin ExpressionBesoin::copyWith(const DateTime& newUpdatedAt, const Changes& c) const {
    ExpressionBesoin e = *this;
    e.updatedAt = newUpdatedAt;
    if (c.statut) e.statut = *c.statut;
    // Lists are replaced whole, not merged, and a list that is present but empty removes all
    // lines. The copies held by the orders do not follow: a change meant for both must pass
    // bonCommandes as well.
    if (c.lignes) e.lignes = *c.lignes;
    if (c.lignesCharges) e.lignesCharges = *c.lignesCharges;
    if (c.observation) e.observation = c.observation;
    if (c.dateValidation) e.dateValidation = c.dateValidation;
    if (c.dateConfirmation) e.dateConfirmation = c.dateConfirmation;
    if (c.fournisseurId) e.fournisseurId = c.fournisseurId;
    if (c.fournisseurNom) e.fournisseurNom = c.fournisseurNom;
    if (c.fournisseurEmail) e.fournisseurEmail = c.fournisseurEmail;
    if (c.dateReceptionPrevue) e.dateReceptionPrevue = c.dateReceptionPrevue;
    if (c.numeroBonCommande) e.numeroBonCommande = c.numeroBonCommande;
    if (c.dateCommande) e.dateCommande = c.dateCommande;
    if (c.bonCommandes) e.bonCommandes = *c.bonCommandes;
    // Pass the earlier receptions along with the new one; leaving them out would lower the
    // received quantities, which are summed from this list.
    if (c.receptions) e.receptions = *c.receptions;
    if (c.prochaineLivraisonPrevue) e.prochaineLivraisonPrevue = c.prochaineLivraisonPrevue;
    if (c.numeroBonReception) e.numeroBonReception = c.numeroBonReception;
    return e;
}

}  // namespace tavrin::expression_besoin
