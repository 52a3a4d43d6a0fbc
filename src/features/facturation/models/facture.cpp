/*
 * Computes an invoice's totals, VAT breakdown, remaining amount and payment state, converts it to
 * and from JSON, and holds rules on its dates and on its share of the turnover. The amounts start
 * from one function that turns the lines and the global discount into totals and per-line parts.
 * The remaining amount is taken from those totals and the settled amount, and the payment status,
 * the lateness and the paid test rest on it. Totals are not stored in the invoice, so a change to
 * its lines or discount shows in the next call. Lateness is measured with the sync service's
 * clock.
 */
#include "features/facturation/models/facture.h"

#include <algorithm>
#include <cmath>

#include "core/currency/montant.h"
#include "core/services/mongo_sync_service.h"
#include "features/facturation/models/montants_document.h"

namespace tavrin::facturation {

namespace {

// An invoice's totals on the file's grid, made from its lines' rounded
// amounts: the global discount made once and spread over the lines in
// proportion to their amounts (the parts add up to it), each line's VAT
// then made once on what is left of it. The totals are sums of these parts,
// so that the amount due is the amount without tax plus the VAT to the cent,
// and the breakdown by rate adds up to both.
struct TotauxFacture {
    Montant sousTotalHT;
    // Carries the subtotal's sign, so subtracting it works both ways: 1000 - 100 is 900, and -1000
    // - (-100) is -900.
    Montant remiseGlobale;
    Montant totalTVA;
    // This list and the next hold one entry per invoice line, in line order; the breakdown by rate
    // finds a line's parts by its index.
    std::vector<Montant> htNets;
    std::vector<Montant> tvas;

    Montant totalHT() const { return sousTotalHT - remiseGlobale; }
    Montant totalTTC() const { return totalHT() + totalTVA; }
};

// Works in two passes: the discount can be spread only once the subtotal and the weight of every
// line are known. The second pass then nets each line and adds up its VAT.
TotauxFacture factureTotaux(const Facture& f) {
    TotauxFacture t;
    std::vector<Montant> hts;
    std::vector<double> poids;
    hts.reserve(f.lignes.size());
    poids.reserve(f.lignes.size());
    for (const LigneFacture& l : f.lignes) {
        hts.push_back(Montant::lu(l.montantHT()));
        t.sousTotalHT += hts.back();
        // A cancellation's lines are negative: their weight is their size.
        poids.push_back(std::abs(hts.back().valeur()));
    }
    // A discount typed as an amount lowers a cancellation's negative lines
    // as it lowered the invoice's: it takes the subtotal's sign.
    const Montant montantSaisi = Montant::arrondi(f.remiseGlobale);
    // A type other than "montant" is read as a percentage, which takes the subtotal's sign by
    // itself: 10 % of -2300 is -230. A typed amount of 50 needs the sign put on it and becomes -50
    // there.
    t.remiseGlobale = f.remiseGlobaleType != "montant" ? t.sousTotalHT.fois(f.remiseGlobale / 100)
                      : t.sousTotalHT < Montant{}  ? -montantSaisi
                                                   : montantSaisi;
    // For lines of 1800 and 500 and a discount of 230, the weights give parts of 180 and 50. The
    // parts keep the order of the lines, which the loop below relies on.
    const auto parts = Montant::repartir(t.remiseGlobale, poids);
    for (std::size_t i = 0; i < f.lignes.size(); ++i) {
        // In the same example the first line keeps 1620, and its VAT is made on that amount and
        // not on 1800.
        const Montant net = hts[i] - parts[i];
        // A line the discount leaves whole keeps its own VAT.
        const Montant tva = parts[i].estNul() ? Montant::lu(f.lignes[i].montantTVA())
                                              : net.fois(f.lignes[i].tauxTva / 100);
        t.htNets.push_back(net);
        t.tvas.push_back(tva);
        t.totalTVA += tva;
    }
    return t;
}

// What is left to pay, the settled amount read as it was stored. Less than
// one step of the grid is nothing: the hundredths an invoice of a previous
// release was paid in leave, once its total is made in whole francs, a
// remainder no one can pay.
Montant resteDe(const Facture& f) {
    const Montant reste = factureTotaux(f).totalTTC() - Montant::lu(f.montantRegle);
    // With a step of one franc, a total of 1000 and 999.60 settled leave 0.40, which becomes zero,
    // while a remainder of exactly one franc is kept. Negative remainders pass through unchanged,
    // so an overpayment stays visible.
    if (reste > Montant{} && reste < Montant::enCentimes(Montant::pas())) return {};
    return reste;
}

// Whether nothing is left to pay: the remainder as the grid reads it (above),
// at or below the system's threshold, which keeps its hundredth of
// tolerance on a grid of hundredths.
bool solde(const Facture& f) { return f.montantRestant() <= kSeuilSoldeRegle; }

// Microseconds in a day: 24 × 3600 × 1,000,000.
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
    // Starts from a full copy, so a field that is not set in the changes keeps its value. For the
    // same reason an optional field such as notes can be replaced here but not emptied. The
    // number, category and origin cannot be changed this way, and updatedAt moves only when the
    // caller gives it.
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
    // The list is replaced whole, not merged; the totals follow because they are derived from it.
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

// Each of these accessors runs the whole calculation again. Code that needs several amounts does
// better with one TotauxFacture, as toJson() does.
double Facture::sousTotalHT() const { return factureTotaux(*this).sousTotalHT.valeur(); }
double Facture::montantRemiseGlobale() const { return factureTotaux(*this).remiseGlobale.valeur(); }
double Facture::totalHT() const { return factureTotaux(*this).totalHT().valeur(); }
double Facture::totalTVA() const { return factureTotaux(*this).totalTVA.valeur(); }
double Facture::totalTTC() const { return factureTotaux(*this).totalTTC().valeur(); }
double Facture::montantRestant() const { return resteDe(*this).valeur(); }

std::vector<Facture::DetailTva> Facture::detailTva() const {
    const TotauxFacture t = factureTotaux(*this);
    struct Cumul {
        double taux;
        Montant base;
        Montant tva;
    };
    std::vector<Cumul> cumuls;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        // Rates are compared for exact equality, so two lines share an entry only when their
        // stored rates are the same number.
        auto it = std::find_if(cumuls.begin(), cumuls.end(), [&](const Cumul& c) { return c.taux == lignes[i].tauxTva; });
        // The iterator returned by insert must be used from here on, since growing the vector can
        // invalidate the old one.
        if (it == cumuls.end()) it = cumuls.insert(cumuls.end(), Cumul{lignes[i].tauxTva, {}, {}});
        // Adds the amounts left after the discount, so the bases add up to totalHT() and the VAT
        // to totalTVA().
        it->base += t.htNets[i];
        it->tva += t.tvas[i];
    }
    // Entries were made in line order; the output goes from the lowest rate to the highest.
    std::stable_sort(cumuls.begin(), cumuls.end(), [](const Cumul& a, const Cumul& b) { return a.taux < b.taux; });
    std::vector<DetailTva> out;
    for (const Cumul& c : cumuls) out.push_back({c.taux, c.base.valeur(), c.tva.valeur()});
    return out;
}

// The order of the tests decides: an overdue invoice with a part payment is partiel, not enRetard.
StatutPaiement Facture::statutPaiement() const {
    if (solde(*this)) return StatutPaiement::paye;
    if (montantRegle > 0) return StatutPaiement::partiel;
    // Less than one whole day after the due date still gives 0 days and so nonPaye.
    if (joursRetard() <= 0) return StatutPaiement::nonPaye;
    return StatutPaiement::enRetard;
}

std::int64_t Facture::joursRetard() const {
    if (solde(*this)) return 0;
    const DateTime now = MongoSyncService::now();
    // Gives 0 up to and including the due moment; after it, part days are dropped, so 36 hours
    // late is 1 day.
    if (!now.isAfter(dateEcheance)) return 0;
    return (now - dateEcheance).count() / kFactureMicrosParJour;
}

std::int64_t Facture::nombreArticles() const { return montants::nombreArticles(lignes); }

bool Facture::estPayee() const { return solde(*this); }

// A cancelled invoice is owed by nobody, whatever its lines still add up to.
bool Facture::estEnRetard() const {
    return statut != StatutFacture::annulee && joursRetard() > 0 && !solde(*this);
}

bool Facture::estFactureAcompte() const {
    // Decided by the payments and not by the type field: more than the threshold has been settled
    // and something is still owed. Once the invoice is settled in full, the answer becomes false.
    return montantRegle > kSeuilSoldeRegle && !solde(*this);
}

bool Facture::peutEtreValidee() const { return statut == StatutFacture::brouillon && !lignes.empty(); }

Json Facture::toJson() const {
    // Serves the totals written below. The breakdown, the remaining amount and the payment status
    // come from their own methods, which calculate from the same fields and so agree with it.
    const TotauxFacture t = factureTotaux(*this);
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
    j["sousTotalHT"] = json::value(t.sousTotalHT.valeur());
    j["remiseGlobale"] = json::value(remiseGlobale);
    j["remiseGlobaleType"] = json::value(remiseGlobaleType);
    j["montantRemiseGlobale"] = json::value(t.remiseGlobale.valeur());
    j["totalHT"] = json::value(t.totalHT().valeur());
    j["detailTva"] = json::listValue(detailTva(), [](const DetailTva& d) { return d.toJson(); });
    j["totalTVA"] = json::value(t.totalTVA.valeur());
    j["totalTTC"] = json::value(t.totalTTC().valeur());
    j["montantRegle"] = json::value(montantRegle);
    // Can differ from totalTTC less montantRegle. The settled amount is written as stored, while a
    // remainder below one step is written as zero.
    j["montantRestant"] = json::value(montantRestant());
    j["reglementIds"] = json::value(reglementIds);
    j["soldeAutoriseEnTresorerie"] = json::value(soldeAutoriseEnTresorerie);
    j["dateAutorisationSolde"] = json::value(dateAutorisationSolde);
    j["statut"] = json::value(statut);
    // Depends on the clock as well as the amounts, and is not read back: a document's own
    // statutPaiement has no effect.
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
    // Compares the raw text exactly, and a missing or non-text origin counts as not a purchase. It
    // only chooses the default, so a valid category in the document wins over it.
    const bool depuisAchat = origineText != nullptr && origineText->is_string() && *origineText == "achat";
    const CategorieFacture categorieParDefaut = depuisAchat ? CategorieFacture::fournisseur : CategorieFacture::client;
    // Read once, so that a document with neither stamp gets the same creation and update time.
    const DateTime maintenant = MongoSyncService::now();
    // The initialisers must stay in the order of the struct's fields. Totals found in the document
    // are ignored, since they are derived again from the lines, the discount and the settled
    // amount.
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

// Returns the message to show for the first date out of range, or nothing when both are accepted.
// The year comes from the given day in local time, not from a clock.
std::optional<std::string> factureDatesHorsDuFormulaire(const Facture& f, const DateTime& today) {
    const int annee = today.toLocal().year();
    const DateTime debut = DateTime::local(annee - 1, 1, 1);
    // The end is exclusive and set one day later, so that any hour of 1 January is accepted. In
    // 2025 an invoice may be dated from 1 January 2024 to the end of 1 January 2026.
    const DateTime finExclue = DateTime::local(annee + 1, 1, 2);
    if (f.dateFacture < debut || !(f.dateFacture < finExclue))
        return "La date de la facture doit être comprise entre le 01/01/" + std::to_string(annee - 1) +
               " et le 01/01/" + std::to_string(annee + 1);
    const DateTime jourFacture = f.dateFacture.toLocal();
    // The due date is compared with the start of the invoice's local day. An invoice made at 15:00
    // can then be due the same day at midnight, which a direct comparison would refuse.
    const DateTime premierJour = DateTime::local(jourFacture.year(), jourFacture.month(), jourFacture.day());
    if (f.dateEcheance < premierJour || !(f.dateEcheance < DateTime::local(annee + 2, 1, 2)))
        return "La date d'échéance doit être comprise entre la date de la facture et le 01/01/" +
               std::to_string(annee + 2);
    return std::nullopt;
}

bool isFactureTiersPayant(const Facture& f) {
    // The length is tested first, because size() - 3 is unsigned and would wrap round on a shorter
    // number, making compare throw. The suffix must match in capitals.
    return f.numero.size() >= 3 && f.numero.compare(f.numero.size() - 3, 3, "-TP") == 0;
}

bool estChiffreAffairesPropre(const Facture& f) {
    // The tests below go from the category and type to the status, the origin, and last the number
    // and notes. Failing one is enough to leave the invoice out.
    if (f.categorie != CategorieFacture::client || f.type == TypeFacture::proforma) return false;
    if (f.statut == StatutFacture::brouillon || f.statut == StatutFacture::annulee) return false;
    if (f.origine == OrigineFacture::vente || f.origine == OrigineFacture::achat) return false;
    const bool partTiers = isFactureTiersPayant(f);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The same text further on in the notes does not count.
    const bool releveTiers = f.notes && f.notes->rfind(kNotesFactureGlobale, 0) == 0;
    return !partTiers && !releveTiers;
}

// Takes the total with VAT. An invoice that counts and has a negative total lowers a sum of these
// values, and one that is left out adds 0.
double chiffreAffairesPropre(const Facture& f) { return estChiffreAffairesPropre(f) ? f.totalTTC() : 0.0; }

}  // namespace tavrin::facturation

