/*
 * Derives a quote's amounts, validity and permitted next steps from its fields, and converts the
 * quote to and from JSON. The amount methods build a fresh Totaux from the lines and the global
 * discount, so an edited line shows in the next call and there is no cached total to invalidate.
 * Validity compares dateValidite with the clock, so an unchanged quote can answer differently
 * later. JSON goes through the facturation helpers, with missing creation and update stamps filled
 * in here.
 */
#include "features/devis/models/devis.h"

#include <algorithm>
#include <cmath>

#include "core/services/mongo_sync_service.h"
#include "features/facturation/models/devis_document.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::devis {

namespace {

// A quantity that is no number (a stored line lacking it) or beyond any count counts 0.
std::int64_t devisQuantiteEntiere(double q) {
    const double t = std::trunc(q);
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too.
    // The bounds are -2^63 and 2^63; casting a double outside the integer's range would be
    // undefined behaviour.
    if (!(t > -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
    return static_cast<std::int64_t>(t);
}

facturation::montants::Totaux<LigneDevis> devisTotauxDevis(const Devis& d) {
    return facturation::montants::Totaux<LigneDevis>(d.lignes, d.remiseGlobale, d.remiseGlobaleType);
}

}  // namespace

Json DetailTva::toJson() const {
    Json j = Json::object();
    j["taux"] = json::value(taux);
    j["baseHT"] = json::value(baseHT);
    j["montantTva"] = json::value(montantTva);
    return j;
}

double Devis::sousTotalHT() const { return devisTotauxDevis(*this).sousTotalHT; }

double Devis::montantRemiseGlobale() const { return devisTotauxDevis(*this).montantRemiseGlobale; }

double Devis::totalHT() const { return devisTotauxDevis(*this).totalHT(); }

double Devis::totalTVA() const { return devisTotauxDevis(*this).totalTVA; }

double Devis::totalTTC() const { return devisTotauxDevis(*this).totalTTC(); }

std::vector<DetailTva> Devis::detailTva() const {
    std::vector<DetailTva> out;
    // The ratio spreads the global discount over the rates: 1800 taxed at 19.25 under a 10%
    // discount gives a base of 1620 and a VAT of 311.85.
    for (const auto& t : facturation::montants::cumulParTaux(lignes, devisTotauxDevis(*this).ratio))
        out.push_back(DetailTva{.taux = t.taux, .baseHT = t.baseHT, .montantTva = t.montantTva});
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
    // Truncated line by line before adding, so quantities 1.5 and 1.5 count 2, not 3.
    for (const auto& l : lignes) n += devisQuantiteEntiere(l.quantite);
    return n;
}

std::int64_t Devis::joursRestants() const {
    // Integer division drops the fraction towards zero: 36 hours left gives 1, 36 hours past gives
    // -1, and 12 hours either side gives 0. Use estExpire to tell the two sides of 0 apart.
    return (dateValidite - DateTime::now()).count() / 86'400'000'000LL;
}

// Strictly after: at the exact instant of dateValidite the quote still holds.
bool Devis::estExpire() const { return DateTime::now().isAfter(dateValidite); }

bool Devis::peutEtreConverti() const { return statut == StatutDevis::accepte && !estExpire(); }

bool Devis::peutEtreEnvoye() const { return statut == StatutDevis::brouillon && !lignes.empty(); }

Devis Devis::copyWith(const Changes& c, const DateTime& newUpdatedAt) const {
    Devis d = *this;
    // An empty entry means "keep": an optional such as factureId can be replaced here but not
    // reset to none.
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

Json Devis::toJson() const { return facturation::devis_document::toJson(*this); }

Devis Devis::fromJson(const Json& j) {
    json::requireObject(j);
    auto createdAt = json::optDate(j, "createdAt");
    auto updatedAt = json::optDate(j, "updatedAt");
    // One reading of the application clock for both stamps.
    const DateTime now = (createdAt && updatedAt) ? DateTime() : MongoSyncService::now();
    Devis d = facturation::devis_document::fromJsonSansDates<Devis>(j);
    d.createdAt = createdAt ? *createdAt : now;
    d.updatedAt = updatedAt ? *updatedAt : now;
    return d;
}

}  // namespace tavrin::devis
