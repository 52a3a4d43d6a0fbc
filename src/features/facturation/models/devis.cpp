/*
 * Derives a quote's amounts, VAT breakdown, item count and validity from its fields, and converts
 * it to and from JSON. The amount accessors build new totals from the lines and the global
 * discount, so they follow the fields and cache nothing. The JSON form comes from the shared
 * templates, and only the two stamps are read here.
 */
#include "features/facturation/models/devis.h"

#include "core/services/mongo_sync_service.h"
#include "features/facturation/models/devis_document.h"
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
    // The breakdown takes the ratio of the totals: 2070 left of 2300 gives 0.9, so a 500 base
    // becomes 450.
    for (const auto& t : montants::detailParTaux(lignes, devisTotaux(*this).ratio))
        out.push_back({t.taux, t.baseHT, t.montantTva});
    return out;
}

std::int64_t Devis::nombreArticles() const { return montants::nombreArticles(lignes); }

bool Devis::estExpire() const { return DateTime::now().isAfter(dateValidite); }

std::int64_t Devis::joursRestants() const { return (dateValidite - DateTime::now()).count() / kDevisMicrosParJour; }

Json Devis::toJson() const { return devis_document::toJson(*this); }

Devis Devis::fromJson(const Json& j) {
    json::requireObject(j);
    // One clock reading serves both stamps, so a document without them gets equal values.
    const DateTime maintenant = MongoSyncService::now();
    Devis d = devis_document::fromJsonSansDates<Devis>(j);
    d.createdAt = json::dateOr(j, "createdAt", maintenant);
    d.updatedAt = json::dateOr(j, "updatedAt", maintenant);
    return d;
}

}  // namespace tavrin::facturation
