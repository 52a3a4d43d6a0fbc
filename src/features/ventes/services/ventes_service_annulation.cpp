// Cancellation of a stored sale: every reversal of its validation, in one
// transaction on the server machine.
#include <algorithm>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "core/currency/montant.h"
#include "features/facturation/services/mode_reglement_paiement.h"

namespace tavrin::ventes {

// Named so that the unity build never meets a twin of these helpers.
namespace annulation_aides {

bool estRenseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

bool avaitEteValidee(StatutVente s) {
    return s == StatutVente::payee || s == StatutVente::validee || s == StatutVente::enAttenteDestockage;
}

// Money handed in (or the payer's share): what the account lent or the
// client's credit used goes back to the account with the sale's debit.
bool remboursable(const Paiement& p) { return p.montant > 0 && !facturation::paiementTireSurLeCompteClient(p); }

// What the client paid in person: the payer organisation's share was never
// received from the client, so it is never handed back to the client.
double montantPaiementsClientARembourser(const Vente& v) {
    Montant total;
    for (const auto& p : v.paiements)
        if (remboursable(p) && !facturation::FacturationService::isPaiementTiersPayant(p))
            total += Montant::lu(p.montant);
    return total.valeur();
}

// The share a payer organisation paid, as its payments were credited to the
// client's account at validation.
double partTiersPayantCreditee(const Vente& v) {
    double total = 0;
    for (const auto& p : v.paiements)
        if (remboursable(p) && facturation::FacturationService::isPaiementTiersPayant(p)) total += p.montant;
    return total;
}

const Paiement* premierPaiementRemboursable(const Vente& v) {
    for (const auto& p : v.paiements)
        if (remboursable(p) && !facturation::FacturationService::isPaiementTiersPayant(p)) return &p;
    return nullptr;
}

facturation::ModeReglement modeReglementDepuisPaiement(const Paiement* p) {
    if (!p) return facturation::ModeReglement::especes;
    return facturation::modeReglementDePaiement(p->type).value_or(facturation::ModeReglement::autre);
}

// What the books give back of a refund: what the client paid in person, by
// settlement mode, so that each of the sale's settlements is reversed on the
// treasury account it was posted to. The payer organisation's share is no
// money of the client's: the sale's entry debited it to what the payer owes,
// and the mirror of that entry clears it again.
std::vector<facturation::FacturationService::PartRemboursement> partsRemboursement(const Vente& v) {
    // Summed as amounts, so that the parts add up to the refund exactly.
    std::vector<facturation::ModeReglement> modes;
    std::vector<Montant> montants;
    for (const auto& p : v.paiements) {
        if (!remboursable(p) || facturation::FacturationService::isPaiementTiersPayant(p)) continue;
        const auto mode = modeReglementDepuisPaiement(&p);
        const auto it = std::find(modes.begin(), modes.end(), mode);
        if (it == modes.end()) {
            modes.push_back(mode);
            montants.push_back(Montant::lu(p.montant));
        } else {
            montants[static_cast<std::size_t>(it - modes.begin())] += Montant::lu(p.montant);
        }
    }
    std::vector<facturation::FacturationService::PartRemboursement> parts;
    for (std::size_t i = 0; i < modes.size(); ++i) parts.push_back({.montant = montants[i].valeur(), .mode = modes[i]});
    return parts;
}

// A settlement cancelled on its own before its sale reversed its entry, left
// the session and gave the client's account back what it counted: the money
// of that payment is no longer the sale's. The sale as its cancellation hands
// back: without those payments, so that no refund, no session and no account
// gives the same money back twice. A settlement whose entry never moved
// money (a walk-in sale's, whose cash is in the sale's own entry) still
// stands for its payment.
Vente sansPaiementsDejaRendus(IsarDatabaseService& db, facturation::FacturationService* fs, const Vente& v) {
    if (!fs || !db.hasDatabase()) return v;
    Vente out = v;
    for (const auto& f : fs->getFacturesByOrigineId(v.id)) {
        if (!(f.totalTTC() > 0)) continue;
        for (const auto& row : db.isar()
                                   .collection<ReglementIsar>()
                                   .query()
                                   .where(ReglementIsar::factureAffecteeEgale(f.id))
                                   .findAll()) {
            const auto r = row.toDomain();
            if (r.statut != facturation::StatutReglement::annule || r.type != facturation::TypeReglement::encaissement)
                continue;
            const auto ecritures = db.isar()
                                       .collection<EcritureIsar>()
                                       .query()
                                       .where(store::Filter::equalTo("reglementId", r.id))
                                       .findAll();
            const bool contrePasse = std::any_of(ecritures.begin(), ecritures.end(), [&](const EcritureIsar& e) {
                return !e.businessId.ends_with("_annulation") &&
                       db.getEcritureById(comptabilite::ComptabiliteService::idAnnulation(e.businessId));
            });
            if (!contrePasse) continue;
            const auto it = std::find_if(out.paiements.begin(), out.paiements.end(), [&](const Paiement& p) {
                return remboursable(p) && !facturation::FacturationService::isPaiementTiersPayant(p) &&
                       facturation::modeReglementDePaiement(p.type) == std::optional(r.modeReglement) &&
                       p.reference == r.reference && std::abs(p.montant - r.montant) <= 0.01;
            });
            if (it != out.paiements.end()) out.paiements.erase(it);
        }
    }
    return out;
}

}  // namespace annulation_aides

void VentesService::retirerPointsFidelite(const std::string& clientId, std::int64_t points, double montant) {
    auto c = db_.getClientModelById(clientId);
    if (!c) return;
    c->pointsFidelite = std::max<std::int64_t>(0, c->pointsFidelite - points);
    c->totalAchats = std::max(0.0, c->totalAchats - montant);
    c->nombreCommandes = std::max<std::int64_t>(0, c->nombreCommandes - 1);
    c->updatedAt = MongoSyncService::now();
    db_.updateClientModel(*c);
}

void VentesService::enregistrerAnnulationCompteClient(bool clientARembourse, const std::string& userId,
                                                      const std::string& userName, const Vente& vente) {
    if (!annulation_aides::estRenseigne(vente.clientId)) return;
    // A draft never debited the client nor took its payments: there is
    // nothing of it on the account to give back.
    if (!annulation_aides::avaitEteValidee(vente.statut)) return;
    const std::string clientId = *vente.clientId;
    // Keyed on the sale: a cancellation asked again writes none twice.
    const auto existants = db_.getMouvementsCompteClient(clientId);
    auto enregistrer = [&](clients::TypeMouvementCompte type, double montant, const std::string& note,
                           const std::string& label, clients::OrigineM origine = clients::OrigineM::remboursement) {
        const bool dejaLa = std::any_of(existants.begin(), existants.end(), [&](const auto& m) {
            return m.referenceId == vente.id && m.origine == origine && m.type == type && m.referenceLabel == label;
        });
        if (dejaLa) return;
        db_.enregistrerMouvement(clients::MouvementCompteClient::nouveau({.clientId = clientId,
                                                                          .type = type,
                                                                          .montant = montant,
                                                                          .origine = origine,
                                                                          .note = note,
                                                                          .createdBy = userId,
                                                                          .createdByName = userName,
                                                                          .referenceId = vente.id,
                                                                          .referenceLabel = label}));
    };
    // A sale validated by the previous version credited its Avoir payments to
    // the account as if money had been handed in (its stored movements say
    // so): that credit already gave the Avoir back, so the cancellation gives
    // back the rest of the sale, and the Avoir once.
    double avoirDejaCredite = 0;
    for (const auto& p : vente.paiements) {
        if (!(p.montant > 0) || p.type != TypePaiement::avoir || !facturation::paiementTireSurLeCompteClient(p))
            continue;
        const std::string label = "Vente " + vente.reference + " — " + p.nomMode.value_or("Avoir");
        const bool credite = std::any_of(existants.begin(), existants.end(), [&](const auto& m) {
            return m.referenceId == vente.id && m.origine == clients::OrigineM::vente &&
                   m.type == clients::TypeMouvementCompte::credit && m.referenceLabel == label;
        });
        if (credite) avoirDejaCredite += p.montant;
    }
    const double rendu = std::max(0.0, vente.montantHT() - avoirDejaCredite);
    if (rendu > 0.01)
        enregistrer(clients::TypeMouvementCompte::credit, rendu, "Annulation de la vente " + vente.reference + ".",
                    "Annulation vente " + vente.reference);
    const double rembourse = annulation_aides::montantPaiementsClientARembourser(vente);
    if (clientARembourse && rembourse > 0.01)
        enregistrer(clients::TypeMouvementCompte::debit, rembourse,
                    "Remboursement client suite a l'annulation de " + vente.reference + ".",
                    "Remboursement " + vente.reference);
    // Paid back or not, the payer organisation's share was never the client's
    // money: the credit its payment brought goes with the sale, and only what
    // the client paid is refunded or kept as credit. An adjustment, not a
    // refund: the cash state reads a refund debit as money handed back.
    const double partTiers = annulation_aides::partTiersPayantCreditee(vente);
    if (partTiers > 0.01)
        enregistrer(clients::TypeMouvementCompte::debit, partTiers,
                    "Part du tiers payant reprise à l'annulation de la vente " + vente.reference + ".",
                    "Annulation tiers payant " + vente.reference, clients::OrigineM::ajustement);
}

void VentesService::traiterAnnulationFacturationEtCompte(bool clientARembourse,
                                                         const std::optional<std::string>& raison,
                                                         const std::string& userId, const std::string& userName,
                                                         const Vente& vente) {
    if (aval_.facturation) {
        auto& fs = *aval_.facturation;
        const auto factures = fs.getFacturesByOrigineId(vente.id);
        // Never the cancellation invoice, negative and pointing to the sale's number.
        const auto it = std::find_if(factures.begin(), factures.end(), [&](const facturation::Facture& f) {
            return f.numero == vente.reference ||
                   (f.totalTTC() > 0 && f.referenceExterne.value_or("") != vente.reference);
        });
        if (it != factures.end()) {
            const auto annulation = fs.creerFactureAnnulationDepuisFacture(userId, userName, *it, raison);
            const double montant = annulation_aides::montantPaiementsClientARembourser(vente);
            if (clientARembourse && montant > 0.01) {
                const Paiement* premier = annulation_aides::premierPaiementRemboursable(vente);
                fs.creerReglementRemboursementFacture(
                    userId, userName, annulation, annulation_aides::modeReglementDepuisPaiement(premier),
                    "Remboursement lie a l'annulation de " + vente.reference, montant,
                    premier && annulation_aides::estRenseigne(premier->reference) ? *premier->reference
                                                                                    : annulation.numero,
                    annulation_aides::partsRemboursement(vente));
            }
        }
    }
    enregistrerAnnulationCompteClient(clientARembourse, userId, userName, vente);
}

void VentesService::contrePasserEcritureVente(const Vente& vente, const std::optional<std::string>& raison) {
    // A sale whose entry still waits has none to reverse: its waiting
    // posting goes with the goods and the money the cancellation gives back,
    // in the same transaction, never left to stand for them.
    if (const auto attente = comptabilite::ComptabiliteService::idEnAttente("vente", vente.id);
        db_.getEcritureById(attente))
        db_.deleteEcriture(attente);
    if (!aval_.comptabilite) return;
    for (const auto& e : db_.getEcritures()) {
        if (e.venteId != vente.id || e.journalCode != "VT" || e.id.ends_with("_annulation")) continue;
        // One reversal per entry: a retry finds the first again.
        aval_.comptabilite->genererEcritureAnnulation(e.id, MongoSyncService::now(),
                                                      raison.value_or("Annulation de la vente " + vente.reference));
    }
}

Vente VentesService::annulerVente(const Vente& vente, const std::optional<std::string>& raison,
                                  const std::string& userId, const std::string& userName, bool clientARembourse) {
    exigerDroitPos(acteur_, "caisse_annuler_vente");
    if (!db_.hasDatabase()) {
        // One keyed operation on the server: a retry reverses nothing twice.
        Json args{{"vente", vente.toJson()}, {"userId", userId}, {"userName", userName},
                  {"clientARembourse", clientARembourse}};
        if (raison) args["raison"] = *raison;
        return Vente::fromJson(venteSurServeur(db_, kOpAnnulerVente, args).at("vente"));
    }
    return annulerVenteStockee(vente, raison, userId, userName, clientARembourse);
}

Vente VentesService::annulerVenteApresRefusDestockage(const Vente& vente, const std::optional<std::string>& raison,
                                                      const std::string& userId, const std::string& userName) {
    if (!db_.hasDatabase()) {
        Json args{{"vente", vente.toJson()}, {"userId", userId}, {"userName", userName}};
        if (raison) args["raison"] = *raison;
        return Vente::fromJson(venteSurServeur(db_, kOpAnnulerVenteRefusDestockage, args).at("vente"));
    }
    return annulerVenteStockee(vente, raison, userId, userName, false);
}

Vente VentesService::annulerVenteStockee(const Vente& vente, const std::optional<std::string>& raison,
                                         const std::string& userId, const std::string& userName,
                                         bool clientARembourse) {
    Vente annulee;
    enUnTout([&] {
        // Only the sale as stored, read in this transaction, is cancelled:
        // the caller's copy names it and nothing more. Its stock, its client
        // and its session move by what was stored, never by the figures sent,
        // and a sale never stored has nothing to reverse.
        const auto stockee = db_.getVenteById(vente.id);
        if (!stockee) throw VenteRefusee("Vente introuvable");
        const Vente& avant = *stockee;
        annulee = avant;
        if (avant.statut == StatutVente::annulee) return;
        annulee.statut = StatutVente::annulee;
        if (raison) annulee.notes = avant.notes.value_or("") + "\nAnnulation: " + *raison;
        annulee.updatedAt = MongoSyncService::now();
        const bool validee = annulation_aides::avaitEteValidee(avant.statut);
        // The reversals first and the status last, in the one transaction.
        // A client not paid back leaves the takings in the drawer, held as
        // credit; a walk-in sale's leave with it (its mirror entry gives the cash back).
        const bool rendus = clientARembourse || !annulation_aides::estRenseigne(avant.clientId);
        const Vente aRendre = annulation_aides::sansPaiementsDejaRendus(db_, aval_.facturation, avant);
        if (validee && aval_.caisse) aval_.caisse->annulerVente(aRendre, rendus);
        traiterAnnulationFacturationEtCompte(clientARembourse, raison, userId, userName, aRendre);
        if (validee) {
            if (gestionStocks())
                for (const auto& l : avant.lignes) restaurerStockLigne(l, avant.emplacementId);
            if (annulation_aides::estRenseigne(avant.clientId))
                retirerPointsFidelite(*avant.clientId, std::max<std::int64_t>(0, avant.pointsFideliteGagnes),
                                      achatsClient(avant));
            contrePasserEcritureVente(avant, raison);
        }
        db_.updateVente(annulee);
    });
    return annulee;
}

}  // namespace tavrin::ventes
