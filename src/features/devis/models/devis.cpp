#include "features/devis/models/devis.h"

#include <algorithm>
#include <cmath>

#include "core/services/mongo_sync_service.h"

namespace tavrin::devis {

namespace {

// A quantity that is no number (a stored line lacking it) or beyond any count counts 0.
std::int64_t devisQuantiteEntiere(double q) {
    const double t = std::trunc(q);
    if (!(t > -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
    return static_cast<std::int64_t>(t);
}

}  // namespace

Json DetailTva::toJson() const {
    Json j = Json::object();
    j["taux"] = json::value(taux);
    j["baseHT"] = json::value(baseHT);
    j["montantTva"] = json::value(montantTva);
    return j;
}

double Devis::sousTotalHT() const {
    double s = 0;
    for (const auto& l : lignes) s += l.prixUnitaireHT * l.quantite - l.montantRemise();
    return s;
}

double Devis::montantRemiseGlobale() const {
    if (remiseGlobaleType == "montant") return remiseGlobale;
    return sousTotalHT() * (remiseGlobale / 100);
}

double Devis::totalHT() const { return sousTotalHT() - montantRemiseGlobale(); }

namespace {
double devisRatioRemise(double sousTotal, double remise) {
    const double d = sousTotal == 0 ? 1.0 : sousTotal;
    return (sousTotal - remise) / d;
}
}  // namespace

double Devis::totalTVA() const {
    double s = 0;
    for (const auto& l : lignes) s += l.montantTVA();
    if (remiseGlobale == 0) return s;
    return s * devisRatioRemise(sousTotalHT(), montantRemiseGlobale());
}

double Devis::totalTTC() const { return (sousTotalHT() - montantRemiseGlobale()) + totalTVA(); }

std::vector<DetailTva> Devis::detailTva() const {
    std::vector<DetailTva> out;  // base and VAT per rate, in order of first appearance
    for (const auto& l : lignes) {
        const double t = l.tauxTva;
        const double n = l.prixUnitaireHT * l.quantite - l.montantRemise();
        auto it = std::find_if(out.begin(), out.end(), [t](const DetailTva& d) { return d.taux == t; });
        if (it == out.end()) it = out.insert(out.end(), DetailTva{.taux = t});
        it->baseHT += n;
        it->montantTva += n * (t / 100);
    }
    const double k = devisRatioRemise(sousTotalHT(), montantRemiseGlobale());
    for (auto& d : out) {
        d.baseHT *= k;
        d.montantTva *= k;
    }
    // A rate that is no number (a stored line lacking it) goes last, so the order stays total.
    std::stable_sort(out.begin(), out.end(), [](const DetailTva& a, const DetailTva& b) {
        if (std::isnan(a.taux)) return false;
        if (std::isnan(b.taux)) return true;
        return a.taux < b.taux;
    });
    return out;
}

std::int64_t Devis::nombreArticles() const {
    std::int64_t n = 0;
    for (const auto& l : lignes) n += devisQuantiteEntiere(l.quantite);
    return n;
}

std::int64_t Devis::joursRestants() const {
    return (dateValidite - DateTime::now()).count() / 86'400'000'000LL;
}

bool Devis::estExpire() const { return DateTime::now().isAfter(dateValidite); }

bool Devis::peutEtreConverti() const { return statut == StatutDevis::accepte && !estExpire(); }

bool Devis::peutEtreEnvoye() const { return statut == StatutDevis::brouillon && !lignes.empty(); }

Devis Devis::copyWith(const Changes& c, const DateTime& newUpdatedAt) const {
    Devis d = *this;
    if (c.type) d.type = *c.type;
    if (c.clientId) d.clientId = *c.clientId;
    if (c.clientNom) d.clientNom = *c.clientNom;
    if (c.clientAdresse) d.clientAdresse = *c.clientAdresse;
    if (c.clientEmail) d.clientEmail = *c.clientEmail;
    if (c.clientTelephone) d.clientTelephone = *c.clientTelephone;
    if (c.dateDevis) d.dateDevis = *c.dateDevis;
    if (c.dateValidite) d.dateValidite = *c.dateValidite;
    if (c.dureeValidite) d.dureeValidite = *c.dureeValidite;
    if (c.lignes) d.lignes = *c.lignes;
    if (c.remiseGlobale) d.remiseGlobale = *c.remiseGlobale;
    if (c.remiseGlobaleType) d.remiseGlobaleType = *c.remiseGlobaleType;
    if (c.statut) d.statut = *c.statut;
    if (c.factureId) d.factureId = *c.factureId;
    if (c.dateConversion) d.dateConversion = *c.dateConversion;
    if (c.raisonRefus) d.raisonRefus = *c.raisonRefus;
    if (c.notes) d.notes = *c.notes;
    d.updatedAt = newUpdatedAt;
    return d;
}

Json Devis::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["numero"] = json::value(numero);
    j["type"] = json::value(type);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["clientAdresse"] = json::optValue(clientAdresse, [](const clients::Adresse& a) { return a.toJson(); });
    j["clientEmail"] = json::value(clientEmail);
    j["clientTelephone"] = json::value(clientTelephone);
    j["clientTva"] = json::value(clientTva);
    j["dateDevis"] = json::value(dateDevis);
    j["dateValidite"] = json::value(dateValidite);
    j["dureeValidite"] = json::value(dureeValidite);
    j["lignes"] = json::listValue(lignes, [](const LigneDevis& l) { return l.toJson(); });
    j["sousTotalHT"] = json::value(sousTotalHT());
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["remiseGlobaleType"] = json::value(remiseGlobaleType);
    j["montantRemiseGlobale"] = json::value(montantRemiseGlobale());
    j["totalHT"] = json::value(totalHT());
    j["detailTva"] = json::listValue(detailTva(), [](const DetailTva& d) { return d.toJson(); });
    j["totalTVA"] = json::value(totalTVA());
    j["totalTTC"] = json::value(totalTTC());
    j["statut"] = json::value(statut);
    j["factureId"] = json::value(factureId);
    j["dateConversion"] = json::value(dateConversion);
    j["raisonRefus"] = json::value(raisonRefus);
    j["devise"] = json::value(devise);
    j["tauxChange"] = json::value(tauxChange);
    j["notes"] = json::value(notes);
    j["notesInternes"] = json::value(notesInternes);
    j["mentionsLegales"] = json::value(mentionsLegales);
    j["piecesJointes"] = json::value(piecesJointes);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["estExpire"] = json::value(estExpire());
    j["joursRestants"] = json::value(joursRestants());
    return j;
}

Devis Devis::fromJson(const Json& j) {
    json::requireObject(j);
    auto createdAt = json::optDate(j, "createdAt");
    auto updatedAt = json::optDate(j, "updatedAt");
    // One reading of the application clock for both stamps.
    const DateTime now = (createdAt && updatedAt) ? DateTime() : MongoSyncService::now();
    return Devis{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .type = json::enumOr(j, "type", TypeDevis::devis),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .clientAdresse = json::optRecordOf(j, "clientAdresse", &clients::Adresse::fromJson),
        .clientEmail = json::optString(j, "clientEmail"),
        .clientTelephone = json::optString(j, "clientTelephone"),
        .clientTva = json::optString(j, "clientTva"),
        .dateDevis = json::requireDate(j, "dateDevis"),
        .dateValidite = json::requireDate(j, "dateValidite"),
        .dureeValidite = json::intTruncatedOr(j, "dureeValidite", 30),
        .lignes = json::listOf(j, "lignes", &LigneDevis::fromJson),
        .remiseGlobale = json::doubleOr(j, "remiseGlobale", 0),
        .remiseGlobaleType = json::stringOr(j, "remiseGlobaleType", "pourcentage"),
        .statut = json::enumOr(j, "statut", StatutDevis::brouillon),
        .factureId = json::optString(j, "factureId"),
        .dateConversion = json::optDate(j, "dateConversion"),
        .raisonRefus = json::optString(j, "raisonRefus"),
        .devise = json::stringOr(j, "devise", "XAF"),
        .tauxChange = json::doubleOr(j, "tauxChange", 1),
        .notes = json::optString(j, "notes"),
        .notesInternes = json::optString(j, "notesInternes"),
        .mentionsLegales = json::optString(j, "mentionsLegales"),
        .piecesJointes = json::stringList(j, "piecesJointes"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = createdAt ? *createdAt : now,
        .updatedAt = updatedAt ? *updatedAt : now,
    };
}

}  // namespace tavrin::devis
