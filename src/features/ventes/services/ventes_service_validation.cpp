// Validation of a sale: numbering, storing and every effect of the sale as
// one whole, and the late steps of a sale whose goods waited for a destocking approval.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/mode_reglement_paiement.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/log.h"
#include "platform/number_format.h"
#include "platform/preferences.h"

namespace tavrin::ventes {

// Named so that the unity build never meets a twin of these helpers.
namespace validation_aides {

bool renseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

bool dejaValidee(StatutVente s) {
    return s == StatutVente::payee || s == StatutVente::validee || s == StatutVente::enAttenteDestockage;
}

std::string libelleType(TypePaiement t) {
    switch (t) {
        case TypePaiement::especes: return "Espèces";
        case TypePaiement::cb: return "Carte bancaire";
        case TypePaiement::cheque: return "Chèque";
        case TypePaiement::avoir: return "Avoir";
        case TypePaiement::virement: return "Virement";
        case TypePaiement::mobileMoney: return "Mobile Money";
        case TypePaiement::credit: return "Crédit";
    }
    return "";
}

std::string minuscules(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A payment that reaches the client's account as a credit: money handed in
// or the payer's share, never what the account itself lends or holds.
bool paiementCredite(const Paiement& p) { return p.montant > 0 && !facturation::paiementTireSurLeCompteClient(p); }

// What the client paid in person: the payer organisation's share left out.
bool paiementDuClient(const Paiement& p) {
    return paiementCredite(p) && (!p.nomMode || minuscules(*p.nomMode) != "tiers payant");
}

std::string modeDe(const Paiement& p) { return p.nomMode ? *p.nomMode : libelleType(p.type); }

}  // namespace validation_aides


std::string VentesService::codeAppareil() const {
    if (codeAppareil_ && !codeAppareil_->empty()) return *codeAppareil_;
    const auto code = db_.machinePreferences().getString("pos_code_appareil");
    return code && !code->empty() ? *code : "PC0";
}

// A client machine has the server run the whole operation, once for its key.
Vente VentesService::validerVenteSurServeur(const Vente& vente, const std::optional<std::string>& commandeId,
                                            const std::string& userId, const std::string& userName,
                                            std::vector<Paiement>* paiementsNouveaux) {
    Json args{{"vente", vente.toJson()}, {"userId", userId}, {"userName", userName}, {"codeAppareil", codeAppareil()}};
    if (commandeId) args["commandeId"] = *commandeId;
    const Json r = venteSurServeur(db_, kOpValiderVente, args);
    // The session that counted the sale, in the same transaction on the server.
    if (const Json* s = json::find(r, "session"); s && aval_.caisse)
        aval_.caisse->retenirSession(s->is_object() ? std::optional(SessionCaisse::fromJson(*s)) : std::nullopt);
    if (paiementsNouveaux) {
        paiementsNouveaux->clear();
        if (const Json* p = json::find(r, "paiementsNouveaux"); p && p->is_array())
            for (const auto& x : *p) paiementsNouveaux->push_back(Paiement::fromJson(x));
    }
    return Vente::fromJson(r.at("vente"));
}

bool VentesService::stocksNegatifs() const {
    const auto p = parametres_ ? parametres_() : std::nullopt;
    return p ? p->stocks.stocksNegatifs : false;
}

bool VentesService::venteMultiEntrepot() const {
    const auto p = parametres_ ? parametres_() : std::nullopt;
    return p ? p->ventes.venteMultiEntrepot : false;
}

void VentesService::enUnTout(const std::function<void()>& etapes) {
    // The rollback undoes everything, the ticket counter included. A client
    // machine never comes here: the server runs the operation for it.
    db_.runBatchedSyncEvents(etapes);
}

void VentesService::verifierStocksDisponibles(const Vente& vente, const std::optional<std::string>& commandeId) {
    verifierStocksAvantValidation(vente, commandeId);
    if (!gestionStocks() || stocksNegatifs()) return;
    for (const auto& l : vente.lignes) {
        if (validation_aides::renseigne(l.formuleId) || !validation_aides::renseigne(l.emplacementId)) continue;
        const auto article = db_.getArticleById(l.articleId);
        if (article && article->typeArticle == catalogue::TypeArticle::service) continue;
        std::optional<stocks::StockEmplacement> row;
        const auto variante = validation_aides::renseigne(l.varianteId) ? db_.getArticleVarianteById(*l.varianteId) : std::nullopt;
        if (variante && !variante->stockLieAuProduit)
            row = db_.getStockEmplacementByVarianteAndEmplacement(variante->id, *l.emplacementId);
        else
            row = db_.getStockEmplacementByArticleAndEmplacement(l.articleId, *l.emplacementId);
        const double disponible = row ? row->quantite : 0;
        if (disponible < l.quantite)
            throw VenteRefusee("Stock insuffisant pour \"" + l.articleNom + "\" dans cet emplacement (disponible: " +
                               formatDouble(disponible) + ", demandé: " + formatDouble(l.quantite) + ")");
    }
}

std::int64_t VentesService::pointsDeLaVente(const Vente& vente) {
    std::int64_t points = 0;
    for (const auto& l : vente.lignes) {
        if (validation_aides::renseigne(l.formuleId) || l.articleId.empty()) continue;
        if (const auto a = db_.getArticleById(l.articleId))
            points += static_cast<std::int64_t>(std::trunc(static_cast<double>(a->pointsFidelite) * l.quantite));
    }
    return points;
}

double VentesService::achatsClient(const Vente& v) { return v.partClient(); }

void VentesService::mettreAJourStatistiquesClient(const std::string& clientId, std::int64_t points, double montant) {
    auto c = db_.getClientModelById(clientId);
    if (!c) return;
    c->nombreCommandes += 1;
    c->totalAchats += montant;
    c->pointsFidelite += points;
    c->updatedAt = MongoSyncService::now();
    db_.updateClientModel(*c);
}

void VentesService::enregistrerMouvementsCompte(const Vente& vente, const std::vector<Paiement>& paiements,
                                                bool avecDebit, const std::string& userId, const std::string& userName) {
    const std::string clientId = *vente.clientId;
    const std::string libelle = "Vente " + vente.reference;
    const double net = vente.montantHT();
    // What the client settled, in money or with the credit held on the
    // account (an "Avoir"): a sale paid in full that way is no deposit sale.
    double acompte = 0;
    for (const auto& p : vente.paiements)
        if (validation_aides::paiementDuClient(p) ||
            (p.montant > 0 && p.type == TypePaiement::avoir && facturation::paiementTireSurLeCompteClient(p)))
            acompte += p.montant;
    const bool venteAcompte = acompte > 0.01 && acompte < net - 0.01;
    auto enregistrer = [&](clients::TypeMouvementCompte type, double montant, std::string note, std::string label) {
        db_.enregistrerMouvement(clients::MouvementCompteClient::nouveau(
            {.clientId = clientId,
             .type = type,
             .montant = montant,
             .origine = clients::OrigineM::vente,
             .note = std::move(note),
             .createdBy = userId,
             .createdByName = userName,
             .referenceId = vente.id,
             .referenceLabel = std::move(label)}));
    };
    if (avecDebit)
        enregistrer(clients::TypeMouvementCompte::debit, net,
                    venteAcompte ? "Débit de la vente. Acompte reçu: " + MontantFormat{}.format(acompte) +
                                       " FCFA, reste dû: " + MontantFormat{}.format(vente.resteAPayer()) + " FCFA."
                                 : "Débit de la vente enregistrée au POS.",
                    libelle);
    for (const auto& p : paiements) {
        if (!validation_aides::paiementCredite(p)) continue;
        const std::string mode = validation_aides::modeDe(p);
        enregistrer(clients::TypeMouvementCompte::credit, p.montant,
                    venteAcompte ? "Acompte versé par le client via " + mode + "."
                                 : "Règlement client encaissé via " + mode + ".",
                    libelle + " — " + mode);
    }
}

void VentesService::posterEtFacturer(const Vente& vente, const std::string& userId, const std::string& userName,
                                     bool poster) {
    // Inside the validation's transaction each is a savepoint of its own.
    auto dansUneEcriture = [this](const std::function<void()>& f) { db_.runBatchedSyncEventsAsSavepoint(f); };
    // Neither the entry nor the invoice undoes the sale: each is stored
    // whole or not at all, and one that fails is kept to be made again and
    // told to the administrators.
    if (poster && aval_.comptabilite)
        aval_.comptabilite->posterOuGarder("vente", vente.id, "la vente " + vente.reference, [&] {
            aval_.comptabilite->initialize();
            aval_.comptabilite->genererEcritureVente(vente);
        });
    if (!aval_.facturation) return;
    const auto facturer = [&] {
        aval_.facturation->initialize();
        const auto facture = aval_.facturation->creerFactureDepuisVente(vente.id, userId, userName);
        aval_.facturation->enregistrerReglementsDepuisVente(userId, userName, facture, vente);
    };
    if (aval_.comptabilite) {
        aval_.comptabilite->posterOuGarder(facturation::kNatureFactureVente, vente.id,
                                           "la facture de la vente " + vente.reference, facturer);
        return;
    }
    try {
        dansUneEcriture(facturer);
    } catch (const std::exception& e) {
        log::warning("Facture de la vente " + vente.reference + " non créée : " + e.what());
    }
}

namespace validation_aides {

// The goods and prices a cart holds, to tell a retry or a rest paid from a
// validated sale changed at the counter.
bool memesLignes(const Vente& a, const Vente& b) {
    if (a.lignes.size() != b.lignes.size() || std::abs(a.remiseGlobale - b.remiseGlobale) > 1e-9) return false;
    for (std::size_t i = 0; i < a.lignes.size(); ++i) {
        const auto &x = a.lignes[i], &y = b.lignes[i];
        if (x.id != y.id || x.articleId != y.articleId || x.varianteId != y.varianteId ||
            std::abs(x.quantite - y.quantite) > 1e-9 || std::abs(x.prixUnitaireHT - y.prixUnitaireHT) > 1e-9 ||
            std::abs(x.remise - y.remise) > 1e-9)
            return false;
    }
    return true;
}

}  // namespace validation_aides

std::optional<Commande> VentesService::commandeAEncaisser(const std::string& commandeId) {
    auto c = db_.getCommandeById(commandeId);
    if (!c) throw VenteRefusee("Commande introuvable");
    if (c->statut == StatutCommande::facturee) throw VenteRefusee(kCommandeDejaEncaissee);
    if (c->statut == StatutCommande::annulee) throw VenteRefusee(kCommandeAnnulee);
    return c;
}

void VentesService::marquerCommandeFacturee(Commande c, const Vente& validee) {
    c.statut = StatutCommande::facturee;
    c.facturationComplete = validee.estPayee();
    c.paiements = validee.paiements;
    c.lignes = validee.lignes;
    c.remiseGlobale = validee.remiseGlobale;
    c.updatedAt = MongoSyncService::now();
    db_.updateCommande(c);
}

double VentesService::resteDuFacture(const Vente& vente) {
    if (const auto stockee = db_.getVenteById(vente.id); stockee && stockee->statut == StatutVente::annulee)
        throw VenteRefusee(kVenteAnnulee);
    if (aval_.facturation)
        for (const auto& f : aval_.facturation->getFacturesByOrigineId(vente.id))
            if (f.numero == vente.reference && f.statut != facturation::StatutFacture::annulee)
                return std::max(0.0, f.totalTTC() - f.montantRegle);
    return vente.resteAPayer();
}

Vente VentesService::revaliderVente(const Vente& lue, const Vente& vente,
                                    const std::optional<std::string>& commandeId, const std::string& userId,
                                    const std::string& userName, std::vector<Paiement>* paiementsNouveaux) {
    // A validated sale is paid for as it was validated: goods added to it
    // afterwards would leave without stock move nor entry.
    if (!validation_aides::memesLignes(lue, vente)) throw VenteRefusee(kVenteDejaValidee);
    Vente maj;
    std::vector<Paiement> nouveaux;
    enUnTout([&] {
        // The sale and its invoice as stored now, in this transaction: a rest
        // paid at the same moment at another till or in the treasury is seen,
        // and never paid a second time.
        const auto stockee = db_.getVenteById(lue.id);
        if (!stockee) throw VenteRefusee("Vente introuvable");
        if (stockee->statut == StatutVente::annulee) throw VenteRefusee(kVenteAnnulee);
        maj = *stockee;
        for (const auto& p : vente.paiements) {
            const bool connu = std::any_of(stockee->paiements.begin(), stockee->paiements.end(),
                                           [&](const Paiement& s) { return s.id == p.id; });
            if (!connu) nouveaux.push_back(p);
        }
        if (nouveaux.empty()) return;
        double verse = 0;
        for (auto& p : nouveaux) {
            if (!(p.montant >= 0) || !std::isfinite(p.montant)) throw VenteRefusee("Montant de paiement invalide");
            // Only the server machine marks what a session counted.
            p.sessionCaisseId.reset();
            if (validation_aides::paiementDuClient(p)) verse += p.montant;
        }
        verifierModesDePaiement(db_, *stockee, nouveaux);
        const double du = resteDuFacture(*stockee);
        if (verse > du + 0.01)
            throw VenteRefusee("Le montant dépasse le reste à payer (" + formatFixed(std::max(0.0, du), 0) + ")");
        maj.paiements.insert(maj.paiements.end(), nouveaux.begin(), nouveaux.end());
        maj.updatedAt = MongoSyncService::now();
        // The takings enter the drawer of the cashier's open session in the
        // same transaction, or nothing is taken; a sale counted by no session
        // before adds only them.
        if (aval_.caisse) {
            std::vector<std::string> ids;
            for (const auto& p : nouveaux) ids.push_back(p.id);
            if (!aval_.caisse->compterDansSessionOuverte(maj, userId, maj.sessionCaisseId ? nullptr : &ids))
                throw VenteRefusee("Aucune caisse ouverte");
        }
        db_.updateVente(maj);
        // The rest of an order this very sale cashed: the order follows its payments.
        if (commandeId)
            if (auto c = db_.getCommandeById(*commandeId); c && c->statut == StatutCommande::facturee)
                marquerCommandeFacturee(std::move(*c), maj);
        if (validation_aides::renseigne(maj.clientId)) enregistrerMouvementsCompte(maj, nouveaux, false, userId, userName);
        // The entry and the invoice join this transaction (one commit for
        // the whole sale), each as a savepoint that fails alone.
        posterEtFacturer(maj, userId, userName, false);
    });
    if (paiementsNouveaux) *paiementsNouveaux = nouveaux;
    return maj;
}

Vente VentesService::validerVente(const Vente& vente, const std::optional<std::string>& commandeId,
                                  const std::string& userId, const std::string& userName,
                                  std::vector<Paiement>* paiementsNouveaux) {
    exigerDroitPos(acteur_, "paiement_encaisser");
    if (vente.lignes.empty()) throw VenteRefusee("La vente ne contient aucun article");
    // A rest of one hundredth is paid; the margin keeps 0.01 itself from
    // reading as 0.0100000001 after the sums.
    if (vente.resteAPayer() > 0.01 + 1e-7 && !validation_aides::renseigne(vente.clientId))
        throw VenteRefusee("La vente n'est pas entièrement payée");
    if (!db_.hasDatabase()) return validerVenteSurServeur(vente, commandeId, userId, userName, paiementsNouveaux);
    const auto stockee = db_.getVenteById(vente.id);
    // A sale cancelled meanwhile (from the cash state) stays cancelled: its
    // stock, entries and invoice are not taken again.
    if (stockee && stockee->statut == StatutVente::annulee) throw VenteRefusee(kVenteAnnulee);
    // Validated before (a retry, or an order paid in two parts): only new takings.
    if (stockee && validation_aides::dejaValidee(stockee->statut))
        return revaliderVente(*stockee, vente, commandeId, userId, userName, paiementsNouveaux);

    Vente validee;
    enUnTout([&] {
        // The order as stored now: one order gives one sale, whichever tills
        // cash it; its status moves in this same transaction.
        const auto commande = commandeId ? commandeAEncaisser(*commandeId) : std::nullopt;
        // The prices and discounts as the server derives them; the till's
        // totals follow from them.
        validee = venteAuxPrixDuServeur(vente, commande);
        // Who made the sale is the server's to say: the stored draft's
        // maker, else the one who validates it (and its entries follow).
        if (stockee && !stockee->createdBy.empty()) {
            validee.createdBy = stockee->createdBy;
            validee.createdByName = stockee->createdByName;
        } else if (!userId.empty()) {
            validee.createdBy = userId;
            validee.createdByName = userName;
        }
        if (validee.resteAPayer() > 0.01 + 1e-7 && !validation_aides::renseigne(validee.clientId))
            throw VenteRefusee("La vente n'est pas entièrement payée");
        validee.sessionCaisseId.reset();
        for (auto& p : validee.paiements) p.sessionCaisseId.reset();
        verifierStocksDisponibles(validee, commandeId);
        validee.pointsFideliteGagnes = pointsDeLaVente(validee);
        // The sale's number is the server's: an order's sale is named after
        // the stored order, any other takes the next ticket number.
        if (commande) {
            validee.reference = Vente::referenceDepuisCommande(commande->reference);
        } else {
            if (!aval_.facturation) throw VenteRefusee("Numérotation des tickets indisponible");
            validee.reference = aval_.facturation->generateNumeroTicketPOS(codeAppareil());
        }
        const DateTime now = MongoSyncService::now();
        validee.statut = StatutVente::payee;
        validee.validatedBy = userId;
        validee.validatedByName = userName;
        validee.validatedAt = now;
        validee.date = now;
        validee.enParking = false;
        // Counted in the cashier's open session in this same transaction, so
        // that no recount or retry between the two ever counts it twice; a
        // session closed meanwhile (at another machine) stops the sale whole,
        // and no sale is ever stored out of every session.
        if (aval_.caisse && !aval_.caisse->compterDansSessionOuverte(validee, userId))
            throw VenteRefusee("Aucune caisse ouverte");
        if (stockee)
            db_.updateVente(validee);
        else
            db_.addVente(validee);
        if (commande) marquerCommandeFacturee(*commande, validee);
        decrementerStocks(validee);
        if (venteMultiEntrepot()) {
            if (const auto demande = creerDemandeDestockage(validee, userId)) {
                Vente avecDemande = validee;
                avecDemande.mouvementDestockageId = *demande;
                db_.updateVente(avecDemande);
            }
        }
        if (validation_aides::renseigne(validee.clientId)) {
            mettreAJourStatistiquesClient(*validee.clientId, validee.pointsFideliteGagnes, achatsClient(validee));
            enregistrerMouvementsCompte(validee, validee.paiements, true, userId, userName);
        }
        // The entry and the invoice join this transaction (one commit for
        // the whole sale), each as a savepoint that fails alone.
        posterEtFacturer(validee, userId, userName, true);
    });
    if (paiementsNouveaux) *paiementsNouveaux = validee.paiements;
    return validee;
}

Vente VentesService::finaliserVenteApresDestockage(const std::string& venteId, const std::string& approbateurId,
                                                   const std::string& approbateurNom) {
    if (!db_.hasDatabase())
        return Vente::fromJson(venteSurServeur(db_, kOpFinaliserVente,
                                               Json{{"venteId", venteId},
                                                    {"approbateurId", approbateurId},
                                                    {"approbateurNom", approbateurNom},
                                                    {"codeAppareil", codeAppareil()}})
                                   .at("vente"));
    const auto stockee = db_.getVenteById(venteId);
    if (!stockee) throw VenteRefusee("Vente introuvable : " + venteId);
    // Validation applied every effect before it raised the request: nothing is due again.
    if (validation_aides::dejaValidee(stockee->statut) || !stockee->reference.starts_with("BR-")) return *stockee;
    // Only the approval of the sale's own destocking request finalises it:
    // a draft with no request, or one still awaiting, stays a draft.
    const auto approuvee = [&](const stocks::MouvementStock& m) {
        return m.venteId == std::optional<std::string>(venteId) &&
               m.statut == stocks::StatutDemande::demandeDestockageValidee;
    };
    bool demandeApprouvee = false;
    if (validation_aides::renseigne(stockee->mouvementDestockageId))
        if (const auto m = db_.getMouvementStockById(*stockee->mouvementDestockageId)) demandeApprouvee = approuvee(*m);
    if (!demandeApprouvee)
        for (const auto& m : db_.getMouvementsStockByTypeAndStatut(stocks::TypeMouvement::sortie,
                                                                 stocks::StatutDemande::demandeDestockageValidee))
            demandeApprouvee = demandeApprouvee || approuvee(m);
    if (!demandeApprouvee) throw VenteRefusee("Aucune demande de déstockage approuvée pour cette vente");

    Vente finale = *stockee;
    enUnTout([&] {
        finale.pointsFideliteGagnes = pointsDeLaVente(finale);
        if (!aval_.facturation) throw VenteRefusee("Numérotation des tickets indisponible");
        finale.reference = aval_.facturation->generateNumeroTicketPOS(codeAppareil());
        finale.statut = StatutVente::payee;
        finale.validatedBy = approbateurId;
        finale.validatedByName = approbateurNom;
        finale.validatedAt = MongoSyncService::now();
        // Its payments enter the open session of the cashier who took them,
        // in this same transaction, as at a validation. With that cashier's
        // till closed the draft stays a draft, the approval stands and the
        // step is made again later: stored out of every session, the sale's
        // money would reach no drawer and no closing.
        if (aval_.caisse && !aval_.caisse->compterDansSessionOuverte(finale, finale.createdBy))
            throw VenteRefusee("Aucune caisse ouverte pour le caissier de la vente " + stockee->reference);
        db_.updateVente(finale);

        // The goods leave the warehouse of the request's source location.
        std::optional<std::string> entrepotId;
        if (validation_aides::renseigne(finale.mouvementDestockageId))
            if (const auto demande = db_.getMouvementStockById(*finale.mouvementDestockageId);
                demande && validation_aides::renseigne(demande->emplacementSourceId))
                for (const auto& e : db_.getEmplacements())
                    if (e.id == *demande->emplacementSourceId) entrepotId = e.entrepotId;
        if (entrepotId && !entrepotId->empty())
            decrementerStocksDepuisEntrepotSource(finale, *entrepotId);
        else
            decrementerStocks(finale);
        if (validation_aides::renseigne(finale.clientId)) {
            mettreAJourStatistiquesClient(*finale.clientId, finale.pointsFideliteGagnes, achatsClient(finale));
            enregistrerMouvementsCompte(finale, finale.paiements, true, approbateurId, approbateurNom);
        }
        // The entry and the invoice join this transaction (one commit for
        // the whole sale), each as a savepoint that fails alone.
        posterEtFacturer(finale, approbateurId, approbateurNom, true);
    });
    return finale;
}

}  // namespace tavrin::ventes
