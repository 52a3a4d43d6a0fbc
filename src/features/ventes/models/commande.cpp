#include "features/ventes/models/commande.h"

#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/models/vente.h"

namespace tavrin::ventes {

double Commande::sousTotal() const { return lignesMontantHT(lignes); }

double Commande::remiseMontant() const { return remiseGlobaleDe(lignes, remiseGlobale).valeur(); }

double Commande::montantHT() const { return sousTotal() - remiseMontant(); }

double Commande::montantTVA() const { return lignesMontantTVA(lignes, remiseGlobale); }

std::int64_t Commande::nombreArticles() const { return lignesNombreArticles(lignes); }

double Commande::totalPaiements() const {
    double s = 0;
    for (const auto& p : paiements) s += p.montant;
    return s + acompteVerse;
}

double Commande::resteAPayer() const { return sousTotal() - remiseMontant() - totalPaiements(); }

bool Commande::estPayee() const { return resteAPayer() <= kToleranceReglement; }

bool Commande::reserveStock() const {
    return !lignes.empty() && statut != StatutCommande::annulee && statut != StatutCommande::facturee;
}

bool Commande::peutEtreConfirmee() const { return statut == StatutCommande::brouillon && !lignes.empty(); }

bool Commande::estVisibleDansOngletCommandes() const {
    return statut != StatutCommande::annulee && statut != StatutCommande::facturee && !estPayee();
}

Commande Commande::copyWith(const Changes& c) const {
    Commande o = *this;
    if (c.clientId) o.clientId = *c.clientId;
    if (c.clientNom) o.clientNom = *c.clientNom;
    if (c.dateConfirmation) o.dateConfirmation = *c.dateConfirmation;
    if (c.dateLivraisonReelle) o.dateLivraisonReelle = *c.dateLivraisonReelle;
    if (c.lignes) o.lignes = *c.lignes;
    if (c.remiseGlobale) o.remiseGlobale = *c.remiseGlobale;
    if (c.statut) o.statut = *c.statut;
    if (c.stepId) o.stepId = *c.stepId;
    if (c.paiements) o.paiements = *c.paiements;
    if (c.facturationComplete) o.facturationComplete = *c.facturationComplete;
    if (c.notes) o.notes = *c.notes;
    if (c.tableId) o.tableId = *c.tableId;
    if (c.tableNom) o.tableNom = *c.tableNom;
    if (c.salleNom) o.salleNom = *c.salleNom;
    if (c.validatedBy) o.validatedBy = *c.validatedBy;
    if (c.validatedByName) o.validatedByName = *c.validatedByName;
    if (c.validatedAt) o.validatedAt = *c.validatedAt;
    if (c.modifications) o.modifications = *c.modifications;
    return o;
}

Json Commande::toJson() const {
    const double st = sousTotal();
    Json j = Json::object();
    j["id"] = json::value(id);
    j["reference"] = json::value(reference);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["tiersPayantId"] = json::value(tiersPayantId);
    j["couvertureTiers"] = json::value(couvertureTiers);
    j["groupeTiersId"] = json::value(groupeTiersId);
    j["clientTelephone"] = json::value(clientTelephone);
    j["clientAdresse"] = json::value(clientAdresse);
    j["dateCreation"] = json::value(dateCreation);
    j["dateConfirmation"] = json::value(dateConfirmation);
    j["dateLivraisonPrevue"] = json::value(dateLivraisonPrevue);
    j["dateLivraisonReelle"] = json::value(dateLivraisonReelle);
    j["lignes"] = json::listValue(lignes, [](const LigneVente& l) { return l.toJson(); });
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["montantHT"] = json::value(montantHT());
    j["montantTVA"] = json::value(montantTVA());
    j["montantTTC"] = json::value(st - remiseMontant());
    j["remiseMontant"] = json::value(remiseMontant());
    j["statut"] = json::value(statut);
    j["stepId"] = json::value(stepId);
    j["typeCommandeId"] = json::value(typeCommandeId);
    // Older peers know the order type under its former key.
    j["typeLivraison"] = json::value(typeCommandeId);
    j["paiements"] = json::listValue(paiements, [](const Paiement& p) { return p.toJson(); });
    j["acompteVerse"] = json::value(acompteVerse);
    j["facturationComplete"] = json::value(facturationComplete);
    j["notes"] = json::value(notes);
    j["notesLivraison"] = json::value(notesLivraison);
    j["pointsFideliteGagnes"] = json::value(pointsFideliteGagnes);
    j["entrepotId"] = json::value(entrepotId);
    j["entrepotNom"] = json::value(entrepotNom);
    j["mouvementDestockageId"] = json::value(mouvementDestockageId);
    j["tableId"] = json::value(tableId);
    j["tableNom"] = json::value(tableNom);
    j["salleNom"] = json::value(salleNom);
    j["nombreCouverts"] = json::value(nombreCouverts);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["validatedBy"] = json::value(validatedBy);
    j["validatedByName"] = json::value(validatedByName);
    j["validatedAt"] = json::value(validatedAt);
    j["preparedBy"] = json::value(preparedBy);
    j["preparedByName"] = json::value(preparedByName);
    j["preparedAt"] = json::value(preparedAt);
    j["modifications"] = json::listValue(modifications, [](const Json& m) { return m; });
    return j;
}

namespace {
Json commandeReadModification(const Json& m) {
    json::requireObject(m);
    return m;
}
}  // namespace

Commande Commande::fromJson(const Json& j) {
    json::requireObject(j);
    // Both keys are checked for their type, whichever one is used.
    auto typeCommande = json::optString(j, "typeCommandeId");
    auto typeLivraison = json::optString(j, "typeLivraison");
    return Commande{
        .id = json::requireString(j, "id"),
        .reference = json::requireString(j, "reference"),
        .clientId = json::optString(j, "clientId"),
        .clientNom = json::optString(j, "clientNom"),
        .tiersPayantId = json::optString(j, "tiersPayantId"),
        .couvertureTiers = json::optDouble(j, "couvertureTiers"),
        .groupeTiersId = json::optString(j, "groupeTiersId"),
        .clientTelephone = json::optString(j, "clientTelephone"),
        .clientAdresse = json::optString(j, "clientAdresse"),
        .dateCreation = json::requireDate(j, "dateCreation"),
        .dateConfirmation = json::optDate(j, "dateConfirmation"),
        .dateLivraisonPrevue = json::optDate(j, "dateLivraisonPrevue"),
        .dateLivraisonReelle = json::optDate(j, "dateLivraisonReelle"),
        .lignes = json::listOf(j, "lignes", &LigneVente::fromJson),
        .remiseGlobale = json::doubleOr(j, "remiseGlobale", 0),
        .statut = json::enumOr(j, "statut", StatutCommande::brouillon),
        .stepId = json::stringOr(j, "stepId", ""),
        .typeCommandeId = typeCommande ? *typeCommande : typeLivraison ? *typeLivraison : "surPlace",
        .paiements = json::listOf(j, "paiements", &Paiement::fromJson),
        .acompteVerse = json::doubleOr(j, "acompteVerse", 0),
        .facturationComplete = json::boolOr(j, "facturationComplete", false),
        .notes = json::optString(j, "notes"),
        .notesLivraison = json::optString(j, "notesLivraison"),
        .pointsFideliteGagnes = json::intOr(j, "pointsFideliteGagnes", 0),
        .entrepotId = json::stringOr(j, "entrepotId", ""),
        .entrepotNom = json::stringOr(j, "entrepotNom", ""),
        .mouvementDestockageId = json::optString(j, "mouvementDestockageId"),
        .tableId = json::optString(j, "tableId"),
        .tableNom = json::optString(j, "tableNom"),
        .salleNom = json::optString(j, "salleNom"),
        .nombreCouverts = json::optInt(j, "nombreCouverts"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
        .validatedBy = json::optString(j, "validatedBy"),
        .validatedByName = json::optString(j, "validatedByName"),
        .validatedAt = json::optDate(j, "validatedAt"),
        .preparedBy = json::optString(j, "preparedBy"),
        .preparedByName = json::optString(j, "preparedByName"),
        .preparedAt = json::optDate(j, "preparedAt"),
        .modifications = json::listOf(j, "modifications", &commandeReadModification),
    };
}

}  // namespace tavrin::ventes
