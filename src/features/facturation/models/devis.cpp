#include "features/facturation/models/devis.h"

#include "core/services/mongo_sync_service.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

namespace {

montants::Totaux<LigneDevis> devisTotaux(const Devis& d) {
    return montants::Totaux<LigneDevis>(d.lignes, d.remiseGlobale, d.remiseGlobaleType);
}

constexpr std::int64_t kDevisMicrosParJour = 86'400'000'000LL;

}  // namespace

Json Devis::DetailTva::toJson() const {
    Json j = Json::object();
    j["taux"] = json::value(taux);
    j["baseHT"] = json::value(baseHT);
    j["montantTva"] = json::value(montantTva);
    return j;
}

double Devis::sousTotalHT() const { return devisTotaux(*this).sousTotalHT; }
double Devis::montantRemiseGlobale() const { return devisTotaux(*this).montantRemiseGlobale; }
double Devis::totalHT() const { return devisTotaux(*this).totalHT(); }
double Devis::totalTVA() const { return devisTotaux(*this).totalTVA; }
double Devis::totalTTC() const { return devisTotaux(*this).totalTTC(); }

std::vector<Devis::DetailTva> Devis::detailTva() const {
    std::vector<DetailTva> out;
    for (const auto& t : montants::detailParTaux(lignes, devisTotaux(*this).ratio))
        out.push_back({t.taux, t.baseHT, t.montantTva});
    return out;
}

std::int64_t Devis::nombreArticles() const { return montants::nombreArticles(lignes); }

bool Devis::estExpire() const { return DateTime::now().isAfter(dateValidite); }

std::int64_t Devis::joursRestants() const { return (dateValidite - DateTime::now()).count() / kDevisMicrosParJour; }

Json Devis::toJson() const {
    const auto t = devisTotaux(*this);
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
    j["sousTotalHT"] = json::value(t.sousTotalHT);
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["remiseGlobaleType"] = json::value(remiseGlobaleType);
    j["montantRemiseGlobale"] = json::value(t.montantRemiseGlobale);
    j["totalHT"] = json::value(t.totalHT());
    j["detailTva"] = json::listValue(detailTva(), [](const DetailTva& d) { return d.toJson(); });
    j["totalTVA"] = json::value(t.totalTVA);
    j["totalTTC"] = json::value(t.totalTTC());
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
    const DateTime maintenant = MongoSyncService::now();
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
        .createdAt = json::dateOr(j, "createdAt", maintenant),
        .updatedAt = json::dateOr(j, "updatedAt", maintenant),
    };
}

}  // namespace tavrin::facturation
