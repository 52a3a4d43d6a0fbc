/*
 * Builds a payer's statement from sales and invoices already read, and turns chosen sales into one
 * global invoice. The constructor filters, sorts and indexes its input once; shares, statuses and
 * totals are then worked out on request from that state. The link between an invoice and its sales
 * is text: creation writes the references into the internal notes, and ventesCouvertes parses them
 * back when the next statement is built. Without a local database the request goes out as JSON to
 * a LAN operation, whose handler ends in the same tpeCreerIci.
 */
#include "features/clients/services/tiers_payant_echeances.h"

#include <algorithm>
#include <cmath>

#include "core/currency/montant.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "platform/timed_id.h"

namespace tavrin::clients {

using facturation::Facture;
using facturation::FacturationService;
using facturation::LigneFacture;
using facturation::StatutFacture;
using ventes::Vente;

namespace {

// Amounts at or below this threshold count as nothing: montantTiersPaye does not divide by such a
// total, and lignesFactureGlobale does not bill such a share.
constexpr double tpeSeuil = facturation::kSeuilSoldeRegle;

bool tpeCommencePar(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string tpeDeux(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string tpeJour(const DateTime& d) {
    const DateTime l = d.toLocal();
    return tpeDeux(l.day()) + "/" + tpeDeux(l.month()) + "/" + std::to_string(l.year());
}

// The operands are swapped to put the newest first. Two sales of the same date compare as equal,
// so the stable sort leaves them in the order they were read.
bool tpeNouveauPremier(const Vente& a, const Vente& b) { return b.date.isBefore(a.date); }

}  // namespace

// Only the start of the notes is compared, because creation appends the number of sales after the
// heading. An invoice without notes is not a global one.
bool estFactureGlobaleTiersPayant(const Facture& f) {
    return f.notes && tpeCommencePar(*f.notes, kNotesFactureGlobale);
}

std::vector<std::string> ventesCouvertes(const Facture& f) {
    std::vector<std::string> out;
    const std::string notes = f.notesInternes.value_or("");
    if (!tpeCommencePar(notes, kVentesCouvertes)) return out;
    const std::string reste = notes.substr(std::string_view(kVentesCouvertes).size());
    std::size_t start = 0;
    // With "V-1, V-2" left after the heading, the first pass finds the separator at 3, keeps "V-1"
    // and restarts at 5; the second finds none, keeps "V-2" and stops. A reference must not itself
    // contain a comma followed by a space, or it would be read as two.
    while (true) {
        const std::size_t at = reste.find(", ", start);
        out.push_back(text::trim(std::string_view(reste).substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 2;
    }
    return out;
}

EcheancesTiersPayant::EcheancesTiersPayant(const std::string& tiersPayantId, std::vector<Vente> ventes,
                                           std::vector<Facture> factures) {
    // Sales of other payers are dropped here as well, so the caller may pass an unfiltered list.
    std::erase_if(ventes, [&](const Vente& v) {
        return v.tiersPayantId != tiersPayantId || v.statut == ventes::StatutVente::annulee;
    });
    std::stable_sort(ventes.begin(), ventes.end(), tpeNouveauPremier);
    // A cancelled invoice is removed before the index is built, so the sales it named become
    // invoiceable again. The payer is not checked on invoices: the caller must pass only those of
    // this payer.
    std::erase_if(factures, [](const Facture& f) {
        return !estFactureGlobaleTiersPayant(f) || f.statut == StatutFacture::annulee;
    });
    // This sort has to come before the indexing loop below: emplace keeps the first entry for a
    // reference, so the newest invoice wins only if it is met first, and the stored positions
    // refer to the sorted order.
    std::stable_sort(factures.begin(), factures.end(),
                     [](const Facture& a, const Facture& b) { return b.dateFacture.isBefore(a.dateFacture); });
    ventes_ = std::move(ventes);
    factures_ = std::move(factures);
    for (std::size_t i = 0; i < factures_.size(); ++i)
        for (auto& ref : ventesCouvertes(factures_[i])) {
            // The newest invoice naming a sale speaks for it.
            factureParReference_.emplace(ref, i);
            // The reference is moved only now, after emplace has copied it as a map key; in the
            // other order the key would be taken from a moved-from string.
            dejaFacturees_.insert(std::move(ref));
        }
}

double EcheancesTiersPayant::totalVente(const Vente& v) { return v.sousTotal() - v.remiseMontant(); }

double EcheancesTiersPayant::montantTiers(const Vente& v) { return FacturationService::partTiersPayantVente(v); }

// For a share of 80 on an invoice totalling 200 with 50 paid, the result is 80 * 50 / 200 = 20. A
// paid invoice gives the full share whatever amount it records, and any status other than paid or
// partly paid gives 0. The upper bound keeps an overpaid invoice from settling more than the
// share.
double EcheancesTiersPayant::montantTiersPaye(const Vente& v) const {
    const Facture* f = factureForVente(v);
    if (!f) return 0;
    const double part = montantTiers(v);
    if (f->statut == StatutFacture::payee) return part;
    if (f->statut != StatutFacture::partiellementPayee) return 0;
    const double total = f->totalTTC();
    if (total <= tpeSeuil) return 0;
    return std::clamp(part * f->montantRegle / total, 0.0, part);
}

double EcheancesTiersPayant::resteAPayer(const Vente& v) const {
    return std::max(0.0, montantTiers(v) - montantTiersPaye(v));
}

const Facture* EcheancesTiersPayant::factureForVente(const Vente& v) const {
    const auto it = factureParReference_.find(v.reference);
    // The map holds positions rather than addresses, so it stays valid when the statement is
    // copied or moved. The returned pointer, however, points into this object's own list and must
    // not outlive it.
    return it == factureParReference_.end() ? nullptr : &factures_[it->second];
}

EcheanceStat EcheancesTiersPayant::statut(const Vente& v) const {
    const Facture* f = factureForVente(v);
    // A sale that no invoice names and that leaves nothing to the payer counts as settled, so it
    // is never offered for invoicing.
    if (!f) return montantTiers(v) > 0 ? EcheanceStat::enAttente : EcheanceStat::reglee;
    if (f->statut == StatutFacture::payee) return EcheanceStat::reglee;
    if (f->statut == StatutFacture::partiellementPayee) return EcheanceStat::partielle;
    // Any invoice status other than paid or partly paid ends here, since cancelled invoices were
    // removed by the constructor.
    return EcheanceStat::facturee;
}

std::vector<const Vente*> EcheancesTiersPayant::ventesNonReglees() const {
    std::vector<const Vente*> out;
    for (const Vente& v : ventes_)
        if (statut(v) != EcheanceStat::reglee && !dejaFacturees_.count(v.reference)) out.push_back(&v);
    return out;
}

std::vector<const Vente*> EcheancesTiersPayant::ventesFiltered(FiltreStat filtre) const {
    std::vector<const Vente*> out;
    for (const Vente& v : ventes_) {
        const EcheanceStat s = statut(v);
        // The "facturees" filter includes partly paid sales but not fully paid ones, which appear
        // under "reglees" only. The three narrower filters together cover the four statuses
        // without overlap.
        const bool garde = filtre == FiltreStat::toutes || (filtre == FiltreStat::aFacturer && s == EcheanceStat::enAttente) ||
                           (filtre == FiltreStat::facturees && (s == EcheanceStat::facturee || s == EcheanceStat::partielle)) ||
                           (filtre == FiltreStat::reglees && s == EcheanceStat::reglee);
        if (garde) out.push_back(&v);
    }
    return out;
}

double EcheancesTiersPayant::totalAFacturer() const {
    double t = 0;
    // No invoice names these sales, so resteAPayer has nothing to deduct and gives the whole
    // share.
    for (const Vente* v : ventesNonReglees()) t += resteAPayer(*v);
    return t;
}

double EcheancesTiersPayant::totalFacture() const {
    double t = 0;
    for (const Facture& f : factures_) t += f.totalTTC();
    return t;
}

double EcheancesTiersPayant::totalEncaisse() const {
    double t = 0;
    for (const Facture& f : factures_) t += f.montantRegle;
    return t;
}

// The difference is taken on the sums, not invoice by invoice, and floored at zero: 500 invoiced
// and 550 received give 0, not -50.
double EcheancesTiersPayant::totalRestantDu() const { return std::max(0.0, totalFacture() - totalEncaisse()); }

std::string texteNombreVentes(std::size_t n) { return std::to_string(n) + " vente" + (n >= 2 ? "s" : ""); }

std::string texteQuantite(double q) {
    // The finite test and the bound come before the cast because converting a NaN, an infinity or
    // a value out of range to long long is undefined. So 3.0 prints as "3", while 2.5 goes to
    // formatDouble.
    if (std::isfinite(q) && q == std::round(q) && std::abs(q) < 1e15) return std::to_string(static_cast<long long>(q));
    std::string s = formatDouble(q);
    return s;
}

// --- the global invoice -----------------------------------------------------------

std::vector<LigneFacture> lignesFactureGlobale(const Vente& v, const std::vector<double>& partsLignes, double part) {
    const std::string client = v.clientNom ? *v.clientNom : std::string("Client");
    const std::string suffixe = client + " | " + v.reference + " (" + tpeJour(v.date) + ")";
    std::vector<LigneFacture> out;
    double totalParts = 0;
    // Both lists bound the loop, so a sale line without a matching share is simply treated as not
    // covered.
    for (std::size_t i = 0; i < v.lignes.size() && i < partsLignes.size(); ++i) totalParts += partsLignes[i];
    // With no share to spread by, the whole amount goes on a single line that carries the sale's
    // reference as its code.
    if (totalParts <= tpeSeuil) {
        out.push_back(LigneFacture{.id = uuidV4(), .code = v.reference, .description = "Prise en charge — " + suffixe,
                                   .quantite = 1, .unite = "unité", .prixUnitaireHT = part, .remise = 0,
                                   .remiseType = "pourcentage", .tauxTva = 0});
        return out;
    }
    // What is left to the payer is split over the lines it covers in
    // proportion to their shares, on the grid: the lines add up to it (what
    // the payer already paid is taken off every line alike).
    std::vector<std::size_t> couvertes;
    std::vector<double> poids;
    for (std::size_t i = 0; i < v.lignes.size() && i < partsLignes.size(); ++i) {
        if (partsLignes[i] <= tpeSeuil) continue;  // a line the payer does not cover is not billed to it
        couvertes.push_back(i);
        poids.push_back(partsLignes[i]);
    }
    // Weights of 60 and 30 with 45 left to bill give 30 and 15. The result is read by the same
    // index as couvertes, so couvertes and poids must be filled together.
    const auto montants = Montant::repartir(Montant::arrondi(part), poids);
    for (std::size_t k = 0; k < couvertes.size(); ++k) {
        const auto& l = v.lignes[couvertes[k]];
        const double partLigne = montants[k].valeur();
        // The unit price is derived from the line's share so that quantity times price comes back
        // to it: a share of 30 for 2 units is priced 15. For a quantity of zero or less the
        // division is skipped and the share itself becomes the price. An empty article code falls
        // back to the sale's reference.
        out.push_back(LigneFacture{.id = uuidV4(),
                                   .articleId = l.articleId.empty() ? std::nullopt : std::optional(l.articleId),
                                   .code = l.articleCode.empty() ? v.reference : l.articleCode,
                                   .description = l.articleNom + " — " + suffixe,
                                   .quantite = l.quantite,
                                   .unite = "unité",
                                   .prixUnitaireHT = l.quantite > 0 ? partLigne / l.quantite : partLigne,
                                   .remise = 0,
                                   .remiseType = "pourcentage",
                                   .tauxTva = 0});
    }
    return out;
}

namespace {

// Opens no transaction itself; creerFactureGlobaleTiersPayant wraps the local call in one, so that
// the fresh read, the numbering and the insertion belong together. An unknown payer throws,
// whereas having nothing left to invoice is a normal empty result.
std::optional<Facture> tpeCreerIci(IsarDatabaseService& db, FacturationService& facturation,
                                   const FactureGlobaleDemande& d) {
    const auto tiers = db.getTiersPayantById(d.tiersPayantId);
    if (!tiers) throw std::runtime_error("Tiers payant introuvable");
    // Read again now: another machine may have invoiced some of these sales
    // since the sheet was opened.
    const EcheancesTiersPayant etat(d.tiersPayantId, db.getVentesByTiersPayant(d.tiersPayantId),
                                    facturation.getFacturesByClient(d.tiersPayantId));
    std::vector<const Vente*> choisies;
    // The outer loop follows the requested ids, so the invoice lines keep the order of the request
    // rather than the statement's newest-first order. An id that matches none of the payer's sales
    // is passed over silently.
    for (const std::string& id : d.venteIds)
        for (const Vente& v : etat.ventes())
            if (v.id == id) {
                if (etat.statut(v) == EcheanceStat::enAttente && !etat.ventesDejaFacturees().count(v.reference))
                    choisies.push_back(&v);
                break;
            }
    // Leaving here, before the number is generated, means that no invoice number is asked for when
    // there is nothing to bill.
    if (choisies.empty()) return std::nullopt;

    const DateTime now = DateTime::now();
    std::vector<LigneFacture> lignes;
    std::string refs;
    for (const Vente* v : choisies) {
        for (auto& l : lignesFactureGlobale(*v, facturation.partsTiersPayantParLigne(*v), etat.resteAPayer(*v)))
            lignes.push_back(std::move(l));
        // The separator must stay the one ventesCouvertes splits on.
        refs += (refs.empty() ? "" : ", ") + v->reference;
    }
    // The two note headings and the client id are what let a later statement find this invoice. If
    // either heading changed here alone, the invoice would not be tied to its sales, and they
    // would be offered for invoicing again.
    Facture f{.id = timedId("fac_tp", now),
              .numero = facturation.generateNumeroFacture(),
              .categorie = facturation::CategorieFacture::client,
              .type = facturation::TypeFacture::facture,
              .origine = facturation::OrigineFacture::manuelle,
              .clientId = tiers->id,
              .clientNom = tiers->nom,
              .clientEmail = tiers->email,
              .clientTelephone = tiers->telephone,
              .dateFacture = now,
              .dateEcheance = d.dateEcheance,
              .lignes = std::move(lignes),
              .statut = StatutFacture::envoyee,
              .notes = std::string(kNotesFactureGlobale) + " — " + texteNombreVentes(choisies.size()),
              .notesInternes = std::string(kVentesCouvertes) + refs,
              .createdBy = d.acteur ? d.acteur->id : std::string(),
              .createdByName = d.acteur ? d.acteur->fullName() : std::string("Systeme"),
              .createdAt = now,
              .updatedAt = now};
    facturation.addFacture(f);
    return f;
}

// The acting user is deliberately absent from the arguments: the handler works it out from the
// caller. The keys must match those the handler reads.
Json tpeDemandeJson(const FactureGlobaleDemande& d) {
    return Json{{"tiersPayantId", d.tiersPayantId}, {"venteIds", d.venteIds}, {"dateEcheance", d.dateEcheance.toIso8601String()}};
}

}  // namespace

std::optional<Facture> creerFactureGlobaleTiersPayant(IsarDatabaseService& db, FacturationService& facturation,
                                                      const FactureGlobaleDemande& demande) {
    if (db.hasDatabase()) {
        std::optional<Facture> out;
        db.runInWriteTransaction([&] { out = tpeCreerIci(db, facturation, demande); });
        return out;
    }
    Json reponse;
    try {
        reponse = db.repository().runOperation(kOpCreerFactureGlobaleTiersPayant,
                                               lanOperationKey(kOpCreerFactureGlobaleTiersPayant), tpeDemandeJson(demande));
    } catch (const LanOperationRefused& e) {
        // Rethrown as the same type that tpeCreerIci uses for an unknown payer, so callers handle
        // local and remote failures alike.
        throw std::runtime_error(e.what());
    }
    const auto it = reponse.find("facture");
    // A null "facture" is how the handler reports that no sale was left to invoice.
    if (it == reponse.end() || it->is_null()) return std::nullopt;
    return Facture::fromJson(*it);
}

void registerTiersPayantLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpCreerFactureGlobaleTiersPayant, LanOperationRight::anyOf({LanOperationRight::module("tiers_payants"), LanOperationRight::feature("facturation_devis", "creer_facture")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                                       const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        // A call that cannot be tied to a user is refused, so an invoice made through this
        // operation never falls back to "Systeme".
        if (!acteur) throw LanOperationRefused(facturation::kPermissionRefusee);
        comptabilite::ComptabiliteService compta(db);
        // The service keeps a pointer to compta, which is therefore declared first and destroyed
        // last. The user is captured by value.
        FacturationService fs(FacturationService::Options{.database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        FactureGlobaleDemande d{.tiersPayantId = json::requireString(args, "tiersPayantId"),
                                .dateEcheance = DateTime::parse(json::requireString(args, "dateEcheance")),
                                .acteur = acteur};
        // A missing list, or entries that are not strings, raise no error; with no id left,
        // tpeCreerIci returns nothing and the reply holds a null invoice.
        if (auto ids = args.find("venteIds"); ids != args.end() && ids->is_array())
            for (const Json& id : *ids)
                if (id.is_string()) d.venteIds.push_back(id.get<std::string>());
        const auto f = tpeCreerIci(db, fs, d);
        return Json{{"facture", f ? f->toJson() : Json(nullptr)}};
    });
    registry.actsOn(kOpCreerFactureGlobaleTiersPayant, {.collection = "tiers_payants", .idArgument = "tiersPayantId",
                                                        .missing = "Tiers payant introuvable"});
    // The sales are declared with whenGiven, in keeping with the handler, which accepts a call
    // without venteIds.
    registry.actsOn(kOpCreerFactureGlobaleTiersPayant,
                    {.collection = "ventes", .idArgument = "venteIds[]", .missing = "Vente introuvable", .whenGiven = true});
}

}  // namespace tavrin::clients
