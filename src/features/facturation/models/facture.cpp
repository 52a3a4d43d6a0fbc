#include "features/facturation/models/facture.h"

#include "core/services/mongo_sync_service.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

namespace {

montants::Totaux<LigneFacture> factureTotaux(const Facture& f) {
    return montants::Totaux<LigneFacture>(f.lignes, f.remiseGlobale, f.remiseGlobaleType);
}

constexpr std::int64_t kFactureMicrosParJour = 86'400'000'000LL;

}  // namespace

Json Facture::DetailTva::toJson() const {
    Json j = Json::object();
    j["taux"] = json::value(taux);
    j["baseHT"] = json::value(baseHT);
    j["montantTva"] = json::value(montantTva);
    return j;
}

Facture Facture::copyWith(const Changes& c) const {
    Facture f = *this;
    if (c.clientEmail) f.clientEmail = c.clientEmail;
    if (c.clientId) f.clientId = *c.clientId;
    if (c.clientNom) f.clientNom = *c.clientNom;
    if (c.clientTelephone) f.clientTelephone = c.clientTelephone;
    if (c.conditionPaiementId) f.conditionPaiementId = c.conditionPaiementId;
    if (c.conditionPaiementNom) f.conditionPaiementNom = c.conditionPaiementNom;
    if (c.dateAutorisationSolde) f.dateAutorisationSolde = c.dateAutorisationSolde;
    if (c.dateEcheance) f.dateEcheance = *c.dateEcheance;
    if (c.dateFacture) f.dateFacture = *c.dateFacture;
    if (c.lignes) f.lignes = *c.lignes;
    if (c.montantRegle) f.montantRegle = *c.montantRegle;
    if (c.notes) f.notes = c.notes;
    if (c.notesInternes) f.notesInternes = c.notesInternes;
    if (c.reglementIds) f.reglementIds = *c.reglementIds;
    if (c.remiseGlobale) f.remiseGlobale = *c.remiseGlobale;
    if (c.remiseGlobaleType) f.remiseGlobaleType = *c.remiseGlobaleType;
    if (c.soldeAutoriseEnTresorerie) f.soldeAutoriseEnTresorerie = *c.soldeAutoriseEnTresorerie;
    if (c.statut) f.statut = *c.statut;
    if (c.type) f.type = *c.type;
    if (c.updatedAt) f.updatedAt = *c.updatedAt;
    if (c.validatedAt) f.validatedAt = c.validatedAt;
    if (c.validatedBy) f.validatedBy = c.validatedBy;
    if (c.validatedByName) f.validatedByName = c.validatedByName;
    return f;
}

double Facture::sousTotalHT() const { return factureTotaux(*this).sousTotalHT; }
double Facture::montantRemiseGlobale() const { return factureTotaux(*this).montantRemiseGlobale; }
double Facture::totalHT() const { return factureTotaux(*this).totalHT(); }
double Facture::totalTVA() const { return factureTotaux(*this).totalTVA; }
double Facture::totalTTC() const { return factureTotaux(*this).totalTTC(); }
double Facture::montantRestant() const { return factureTotaux(*this).totalTTC() - montantRegle; }

std::vector<Facture::DetailTva> Facture::detailTva() const {
    std::vector<DetailTva> out;
    for (const auto& t : montants::detailParTaux(lignes, factureTotaux(*this).ratio))
        out.push_back({t.taux, t.baseHT, t.montantTva});
    return out;
}

StatutPaiement Facture::statutPaiement() const {
    if (montantRestant() <= kSeuilSoldeRegle) return StatutPaiement::paye;
    if (montantRegle > 0) return StatutPaiement::partiel;
    if (joursRetard() <= 0) return StatutPaiement::nonPaye;
    return StatutPaiement::enRetard;
}

std::int64_t Facture::joursRetard() const {
    if (montantRestant() <= kSeuilSoldeRegle) return 0;
    const DateTime now = MongoSyncService::now();
    if (!now.isAfter(dateEcheance)) return 0;
    return (now - dateEcheance).count() / kFactureMicrosParJour;
}

std::int64_t Facture::nombreArticles() const { return montants::nombreArticles(lignes); }

bool Facture::estPayee() const { return montantRestant() <= kSeuilSoldeRegle; }

// A cancelled invoice is owed by nobody, whatever its lines still add up to.
bool Facture::estEnRetard() const {
    return statut != StatutFacture::annulee && joursRetard() > 0 && montantRestant() > kSeuilSoldeRegle;
}

bool Facture::estFactureAcompte() const {
    return montantRegle > kSeuilSoldeRegle && montantRestant() > kSeuilSoldeRegle;
}

bool Facture::peutEtreValidee() const { return statut == StatutFacture::brouillon && !lignes.empty(); }

Json Facture::toJson() const {
    const auto t = factureTotaux(*this);
    Json j = Json::object();
    j["id"] = json::value(id);
    j["numero"] = json::value(numero);
    j["categorie"] = json::value(categorie);
    j["type"] = json::value(type);
    j["origine"] = json::value(origine);
    j["origineId"] = json::value(origineId);
    j["commandeId"] = json::value(commandeId);
    j["devisId"] = json::value(devisId);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["clientAdresse"] = json::optValue(clientAdresse, [](const clients::Adresse& a) { return a.toJson(); });
    j["clientEmail"] = json::value(clientEmail);
    j["clientTelephone"] = json::value(clientTelephone);
    j["clientTva"] = json::value(clientTva);
    j["dateFacture"] = json::value(dateFacture);
    j["dateEcheance"] = json::value(dateEcheance);
    j["conditionPaiementId"] = json::value(conditionPaiementId);
    j["conditionPaiementNom"] = json::value(conditionPaiementNom);
    j["lignes"] = json::listValue(lignes, [](const LigneFacture& l) { return l.toJson(); });
    j["sousTotalHT"] = json::value(t.sousTotalHT);
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["remiseGlobaleType"] = json::value(remiseGlobaleType);
    j["montantRemiseGlobale"] = json::value(t.montantRemiseGlobale);
    j["totalHT"] = json::value(t.totalHT());
    j["detailTva"] = json::listValue(detailTva(), [](const DetailTva& d) { return d.toJson(); });
    j["totalTVA"] = json::value(t.totalTVA);
    j["totalTTC"] = json::value(t.totalTTC());
    j["montantRegle"] = json::value(montantRegle);
    j["montantRestant"] = json::value(montantRestant());
    j["reglementIds"] = json::value(reglementIds);
    j["soldeAutoriseEnTresorerie"] = json::value(soldeAutoriseEnTresorerie);
    j["dateAutorisationSolde"] = json::value(dateAutorisationSolde);
    j["statut"] = json::value(statut);
    j["statutPaiement"] = json::value(statutPaiement());
    j["devise"] = json::value(devise);
    j["tauxChange"] = json::value(tauxChange);
    j["journalId"] = json::value(journalId);
    j["numeroEcriture"] = json::value(numeroEcriture);
    j["referenceExterne"] = json::value(referenceExterne);
    j["notes"] = json::value(notes);
    j["notesInternes"] = json::value(notesInternes);
    j["mentionsLegales"] = json::value(mentionsLegales);
    j["piecesJointes"] = json::value(piecesJointes);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["validatedBy"] = json::value(validatedBy);
    j["validatedByName"] = json::value(validatedByName);
    j["validatedAt"] = json::value(validatedAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Facture Facture::fromJson(const Json& j) {
    json::requireObject(j);
    // A document without a category is a supplier invoice when it comes from a purchase.
    const Json* origineText = json::find(j, "origine");
    const bool depuisAchat = origineText != nullptr && origineText->is_string() && *origineText == "achat";
    const CategorieFacture categorieParDefaut = depuisAchat ? CategorieFacture::fournisseur : CategorieFacture::client;
    const DateTime maintenant = MongoSyncService::now();
    return Facture{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .categorie = json::enumOr(j, "categorie", categorieParDefaut),
        .type = json::enumOr(j, "type", TypeFacture::facture),
        .origine = json::enumOr(j, "origine", OrigineFacture::manuelle),
        .origineId = json::optString(j, "origineId"),
        .commandeId = json::optString(j, "commandeId"),
        .devisId = json::optString(j, "devisId"),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .clientAdresse = json::optRecordOf(j, "clientAdresse", &clients::Adresse::fromJson),
        .clientEmail = json::optString(j, "clientEmail"),
        .clientTelephone = json::optString(j, "clientTelephone"),
        .clientTva = json::optString(j, "clientTva"),
        .dateFacture = json::requireDate(j, "dateFacture"),
        .dateEcheance = json::requireDate(j, "dateEcheance"),
        .conditionPaiementId = json::optString(j, "conditionPaiementId"),
        .conditionPaiementNom = json::optString(j, "conditionPaiementNom"),
        .lignes = json::listOf(j, "lignes", &LigneFacture::fromJson),
        .remiseGlobale = json::doubleOr(j, "remiseGlobale", 0),
        .remiseGlobaleType = json::stringOr(j, "remiseGlobaleType", "pourcentage"),
        .montantRegle = json::doubleOr(j, "montantRegle", 0),
        .reglementIds = json::stringList(j, "reglementIds"),
        .soldeAutoriseEnTresorerie = json::boolOr(j, "soldeAutoriseEnTresorerie", false),
        .dateAutorisationSolde = json::optDate(j, "dateAutorisationSolde"),
        .statut = json::enumOr(j, "statut", StatutFacture::brouillon),
        .devise = json::stringOr(j, "devise", "XAF"),
        .tauxChange = json::doubleOr(j, "tauxChange", 1),
        .journalId = json::optString(j, "journalId"),
        .numeroEcriture = json::optString(j, "numeroEcriture"),
        .referenceExterne = json::optString(j, "referenceExterne"),
        .notes = json::optString(j, "notes"),
        .notesInternes = json::optString(j, "notesInternes"),
        .mentionsLegales = json::optString(j, "mentionsLegales"),
        .piecesJointes = json::stringList(j, "piecesJointes"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", maintenant),
        .validatedBy = json::optString(j, "validatedBy"),
        .validatedByName = json::optString(j, "validatedByName"),
        .validatedAt = json::optDate(j, "validatedAt"),
        .updatedAt = json::dateOr(j, "updatedAt", maintenant),
    };
}

std::optional<std::string> factureDatesHorsDuFormulaire(const Facture& f, const DateTime& today) {
    const int annee = today.toLocal().year();
    const DateTime debut = DateTime::local(annee - 1, 1, 1);
    const DateTime finExclue = DateTime::local(annee + 1, 1, 2);
    if (f.dateFacture < debut || !(f.dateFacture < finExclue))
        return "La date de la facture doit être comprise entre le 01/01/" + std::to_string(annee - 1) +
               " et le 01/01/" + std::to_string(annee + 1);
    const DateTime jourFacture = f.dateFacture.toLocal();
    const DateTime premierJour = DateTime::local(jourFacture.year(), jourFacture.month(), jourFacture.day());
    if (f.dateEcheance < premierJour || !(f.dateEcheance < DateTime::local(annee + 2, 1, 2)))
        return "La date d'échéance doit être comprise entre la date de la facture et le 01/01/" +
               std::to_string(annee + 2);
    return std::nullopt;
}

bool isFactureTiersPayant(const Facture& f) {
    return f.numero.size() >= 3 && f.numero.compare(f.numero.size() - 3, 3, "-TP") == 0;
}

bool estChiffreAffairesPropre(const Facture& f) {
    if (f.categorie != CategorieFacture::client || f.type == TypeFacture::proforma) return false;
    if (f.statut == StatutFacture::brouillon || f.statut == StatutFacture::annulee) return false;
    if (f.origine == OrigineFacture::vente || f.origine == OrigineFacture::achat) return false;
    const bool partTiers = isFactureTiersPayant(f);
    const bool releveTiers = f.notes && f.notes->rfind(kNotesFactureGlobale, 0) == 0;
    return !partTiers && !releveTiers;
}

double chiffreAffairesPropre(const Facture& f) { return estChiffreAffairesPropre(f) ? f.totalTTC() : 0.0; }

}  // namespace tavrin::facturation

