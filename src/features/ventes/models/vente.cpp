/*
 * Derives a sale's totals, what is left to pay and the split between client and payer organisation
 * from its lines and payments, and carries the sale to and from JSON. No total is stored in the
 * object: each call recomputes from the lines, so a copy with other lines or another discount has
 * matching amounts at once. The totals written to JSON are there for readers of the document and
 * are not read back.
 */
#include "features/ventes/models/vente.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "features/ventes/models/lignes_totaux.h"

namespace tavrin::ventes {

double Vente::sousTotal() const { return lignesMontantHT(lignes); }

double Vente::remiseMontant() const { return remiseGlobaleDe(lignes, remiseGlobale).valeur(); }

// Still includes VAT, since the line amounts do: this is the figure that toJson also writes as
// montantTTC.
double Vente::montantHT() const { return sousTotal() - remiseMontant(); }

// Computed on the lines after the global discount is spread, so it is not the sum of the lines'
// own montantTVA when there is one.
double Vente::montantTVA() const { return lignesMontantTVA(lignes, remiseGlobale); }

double Vente::totalPaiements() const {
    double s = 0;
    for (const auto& p : paiements) s += p.montant;
    return s;
}

// Payments of every kind count here, the payer organisation's included. The result is negative
// when more was paid than is due.
double Vente::resteAPayer() const { return (sousTotal() - remiseMontant()) - totalPaiements(); }

double partTiersPayant(double montant, double paiementsTiersPayant) {
    // The share lies between 0 and the amount: payments of 1500 on 1000 give 1000. The inner max
    // keeps the upper bound from falling below 0, since std::clamp is undefined when its bounds
    // are reversed; an amount of -200 thus gives 0.
    return std::clamp(paiementsTiersPayant, 0.0, std::max(montant, 0.0));
}

double Vente::partTiersPayant() const {
    double tiers = 0;
    for (const auto& p : paiements)
        if (p.estTiersPayant()) tiers += p.montant;
    // The qualification is needed: inside the class, the member of the same name hides the free
    // function.
    return ventes::partTiersPayant(sousTotal() - remiseMontant(), tiers);
}

// Taken as the remainder, so the two shares add up to the total: on 10000 with 7000 from the payer
// organisation, the client bears 3000, whether or not it has been paid.
double Vente::partClient() const { return sousTotal() - remiseMontant() - partTiersPayant(); }

namespace {
constexpr std::string_view kPrefixeCommande = "CMD";

// A sale from an order was once made as "CMD" + the order's number, its
// prefix twice ("CMDCMD-26000001"): a new one names the order once. Stored
// ones keep their number as stored, which their invoice and settlements bear.
std::string lireReference(std::string stockee) {
    while (stockee.starts_with("CMDCMD")) stockee.erase(0, kPrefixeCommande.size());
    // The loop drops one prefix at a time and stops when a single one is left, so a reference
    // repeated three times is also reduced to one.
    return stockee;
}
}  // namespace

std::string Vente::referenceDepuisCommande(const std::string& referenceCommande) {
    std::string r = lireReference(referenceCommande);
    // "CMD-26000001" stays as it is, "CMDCMD-26000001" becomes "CMD-26000001", and a bare
    // "26000001" gets the prefix. Applying this to its own result changes nothing.
    return r.starts_with(kPrefixeCommande) ? r : std::string(kPrefixeCommande) + r;
}

// An overpaid sale counts as paid too. If a line's amount is NaN, the rest is NaN as well and the
// comparison is false, so the sale stays unpaid.
bool Vente::estPayee() const { return resteAPayer() <= kToleranceReglement; }

std::int64_t Vente::nombreArticles() const { return lignesNombreArticles(lignes); }

// Starts from a full copy, so what no change here touches, such as the id, the creation data and
// sessionCaisseId, carries over from this sale.
Vente Vente::copyWith(const Changes& c) const {
    Vente v = *this;
    if (c.clientId) v.clientId = *c.clientId;
    if (c.clientNom) v.clientNom = *c.clientNom;
    if (c.tiersPayantId) v.tiersPayantId = *c.tiersPayantId;
    if (c.couvertureTiers) v.couvertureTiers = *c.couvertureTiers;
    if (c.groupeTiersId) v.groupeTiersId = *c.groupeTiersId;
    if (c.reference) v.reference = *c.reference;
    if (c.date) v.date = *c.date;
    if (c.lignes) v.lignes = *c.lignes;
    if (c.remiseGlobale) v.remiseGlobale = *c.remiseGlobale;
    if (c.statut) v.statut = *c.statut;
    if (c.paiements) v.paiements = *c.paiements;
    if (c.pointsFideliteGagnes) v.pointsFideliteGagnes = *c.pointsFideliteGagnes;
    if (c.notes) v.notes = *c.notes;
    if (c.enParking) v.enParking = *c.enParking;
    if (c.mouvementDestockageId) v.mouvementDestockageId = *c.mouvementDestockageId;
    if (c.validatedBy) v.validatedBy = *c.validatedBy;
    if (c.validatedByName) v.validatedByName = *c.validatedByName;
    if (c.validatedAt) v.validatedAt = *c.validatedAt;
    return v;
}

Json Vente::toJson() const {
    // Kept for the total and discount written below, so that montantTTC and remiseMontant come
    // from the same two figures.
    const double st = sousTotal();
    const double rm = remiseMontant();
    Json j = Json::object();
    j["id"] = json::value(id);
    j["reference"] = json::value(reference);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["tiersPayantId"] = json::value(tiersPayantId);
    j["couvertureTiers"] = json::value(couvertureTiers);
    j["groupeTiersId"] = json::value(groupeTiersId);
    j["date"] = json::value(date);
    j["lignes"] = json::listValue(lignes, [](const LigneVente& l) { return l.toJson(); });
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["montantHT"] = json::value(montantHT());
    j["montantTVA"] = json::value(montantTVA());
    j["montantTTC"] = json::value(st - rm);
    j["remiseMontant"] = json::value(rm);
    j["statut"] = json::value(statut);
    j["paiements"] = json::listValue(paiements, [](const Paiement& p) { return p.toJson(); });
    j["pointsFideliteGagnes"] = json::value(pointsFideliteGagnes);
    j["notes"] = json::value(notes);
    j["emplacementId"] = json::value(emplacementId);
    j["emplacementNom"] = json::value(emplacementNom);
    j["enParking"] = json::value(enParking);
    j["parkingNom"] = json::value(parkingNom);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["validatedBy"] = json::value(validatedBy);
    j["validatedByName"] = json::value(validatedByName);
    j["validatedAt"] = json::value(validatedAt);
    j["mouvementDestockageId"] = json::value(mouvementDestockageId);
    // Left out when unset, unlike the other optional fields, which are written in every case.
    if (sessionCaisseId) j["sessionCaisseId"] = json::value(*sessionCaisseId);
    return j;
}

Vente Vente::fromJson(const Json& j) {
    json::requireObject(j);
    // The reference is taken exactly as stored, doubled prefix included, because other documents
    // bear it. A missing createdAt takes the time of reading, so two readings of such a document
    // can differ. The derived amounts in the document are ignored. Initializers must follow the
    // struct's declaration order.
    return Vente{
        .id = json::requireString(j, "id"),
        .reference = json::requireString(j, "reference"),
        .clientId = json::optString(j, "clientId"),
        .clientNom = json::optString(j, "clientNom"),
        .tiersPayantId = json::optString(j, "tiersPayantId"),
        .couvertureTiers = json::optDouble(j, "couvertureTiers"),
        .groupeTiersId = json::optString(j, "groupeTiersId"),
        .date = json::requireDate(j, "date"),
        .lignes = json::listOf(j, "lignes", &LigneVente::fromJson),
        .remiseGlobale = json::doubleOr(j, "remiseGlobale", 0),
        .statut = json::enumOr(j, "statut", StatutVente::brouillon),
        .paiements = json::listOf(j, "paiements", &Paiement::fromJson),
        .pointsFideliteGagnes = json::intOr(j, "pointsFideliteGagnes", 0),
        .notes = json::optString(j, "notes"),
        .emplacementId = json::optString(j, "emplacementId"),
        .emplacementNom = json::optString(j, "emplacementNom"),
        .enParking = json::boolOr(j, "enParking", false),
        .parkingNom = json::optString(j, "parkingNom"),
        .mouvementDestockageId = json::optString(j, "mouvementDestockageId"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
        .validatedBy = json::optString(j, "validatedBy"),
        .validatedByName = json::optString(j, "validatedByName"),
        .validatedAt = json::optDate(j, "validatedAt"),
        .sessionCaisseId = json::optString(j, "sessionCaisseId"),
    };
}

}  // namespace tavrin::ventes
