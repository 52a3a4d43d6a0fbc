// The destocking decisions on sales and the receptions of purchase
// requisitions. Each is one transaction on the server machine, applied to
// the records as the write reads them.
#include <algorithm>
#include <cstdio>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service_batch.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/log.h"

namespace tavrin::stocks {

namespace {

// An absent value and an empty one count alike. After a true result the caller may dereference the
// optional.
bool demandesRenseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

// Gives the short form for messages and logs: 5.0 reads "5" and 2.5 reads "2.5". It keeps six
// significant digits, so no figure is to be read back from it.
std::string demandesNombre(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Below this a line counts as complete, as the reception screen counts it.
constexpr double kReceptionTolerance = 1e-9;

// The supplier's code as its directory holds it, else its id: the supplier
// history finds the entry by it, and the books credit the supplier's account.
std::optional<std::string> demandesCodeFournisseur(IsarDatabaseService& db,
                                                   const expression_besoin::ExpressionBesoin& eb) {
    // Without a supplier id there is no code at all. With one, the result is never empty: a
    // supplier missing from the directory, or held there without a code, is named by its id.
    if (!demandesRenseigne(eb.fournisseurId)) return std::nullopt;
    if (const auto f = db.getFournisseurById(*eb.fournisseurId); f && !f->code.empty()) return f->code;
    return eb.fournisseurId;
}


}  // namespace

// --- destocking requests -----------------------------------------------------------------

std::vector<MouvementStock> StockService::getDemandesDestockageEnAttente() {
    auto out = db_.getMouvementsStockByTypeAndStatut(TypeMouvement::sortie, StatutDemande::demandeDestockageEnAttente);
    // Newest first. The sort is stable, so requests with the same date keep the order the database
    // gave them.
    std::stable_sort(out.begin(), out.end(), [](const MouvementStock& a, const MouvementStock& b) { return a.date > b.date; });
    return out;
}

// Settles the request alone and leaves its sale to suiteVente. The record is read again inside the
// transaction, so the state tested is the state overwritten. A refusal is thrown as StockRefusee,
// which rolls the transaction back.
MouvementStock StockService::deciderDemande(const std::string& demandeId, bool valider,
                                            const std::optional<std::string>& raison, const std::string& userId) {
    exigerDroit("reception_livraison");
    return enUnTout([&] {
        const auto stockee = db_.getMouvementStockById(demandeId);
        if (!stockee) throw StockRefusee("Demande introuvable : " + demandeId);
        // An approved request is final: neither a second approval nor a
        // rejection may undo what its sale's finalisation did.
        const bool refusee = valider ? stockee->statut != StatutDemande::demandeDestockageEnAttente
                                     : stockee->statut == StatutDemande::demandeDestockageValidee;
        // Approval accepts a pending request only, whereas rejection turns down nothing but an
        // approved one. Rejecting a request a second time therefore passes and replaces its reason
        // and the name of who refused it.
        if (refusee) throw StockRefusee("La demande n'est pas en attente de validation");
        MouvementStock m = *stockee;
        if (valider) {
            m.statut = StatutDemande::demandeDestockageValidee;
            // The account is stored with the decision because refaireSuiteVente has only this
            // record to find out who decided.
            m.validePar = userId;
            m.dateValidation = MongoSyncService::now();
        } else {
            m.statut = StatutDemande::demandeDestockageRejetee;
            m.notes = raison.value_or("");
            m.refuseePar = userId;
            // A rejection without a reason stores an empty text, not an absent one, in both the
            // notes and the reason.
            m.motifRefus = raison.value_or("");
        }
        // Cleared for both outcomes: a decided request keeps no deliveries and neither of its
        // submission marks.
        m.livraisons.clear();
        m.soumissionDemandee = false;
        m.soumissionConfirmee = false;
        db_.updateMouvementStock(m);
        return m;
    });
}

// Carries the decision over to its sale. Requests tied to no sale, and services set up without the
// sales service, stop here with the decision unchanged.
void StockService::suiteVente(const MouvementStock& decision, bool valider, const std::optional<std::string>& raison,
                              const std::string& userId, const std::string& userName) {
    if (!demandesRenseigne(decision.venteId) || !aval_.ventes) return;
    // The step captures the arguments by reference, so it may run only while this call is in
    // progress. A later attempt goes through refaireSuiteVente, which starts from the decision's
    // id.
    const auto etape = [&] { etapeDeLaVente(decision, valider, raison, userId, userName); };
    // The sale's step and its entry in a savepoint that fails alone: the
    // decision stands, and the sale's posting is kept and told to the
    // administrators, never left behind a console line.
    std::optional<comptabilite::ComptabiliteService> propre;
    // Without a shared accounting service, one is built on the same database for this call. It
    // sits in the optional above so that it lives until the end of the function.
    auto* compta = aval_.comptabilite ? aval_.comptabilite : &propre.emplace(db_);
    compta->posterOuGarder(kNatureDestockage, decision.id, "la vente de la demande de déstockage " + decision.reference,
                           etape);
}

// Finalises the sale after an approval or cancels it after a rejection. The request must name a
// sale and the sales service must be present: both callers check this first, and neither pointer
// is tested again here. Failures are left to the caller.
void StockService::etapeDeLaVente(const MouvementStock& decision, bool valider,
                                  const std::optional<std::string>& raison, const std::string& userId,
                                  const std::string& userName) {
    if (valider) {
        aval_.ventes->finaliserVenteApresDestockage(*decision.venteId, userId, userName);
        return;
    }
    const auto vente = db_.getVenteById(*decision.venteId);
    // A sale that is gone or already cancelled needs nothing more, so repeating the step after a
    // rejection does no second cancellation.
    if (!vente || vente->statut == ventes::StatutVente::annulee) return;
    // The keeper's right, checked at the decision, stands for the cash right here.
    aval_.ventes->annulerVenteApresRefusDestockage(*vente, raison, userId, userName);
}

// Redoes the sale's step from the stored decision, with none of the original call's arguments:
// outcome, account and reason are all read back from the movement. If the movement, its sale or
// the sales service is absent, it returns without an error.
void StockService::refaireSuiteVente(const std::string& decisionId) {
    const auto m = db_.getMouvementStockById(decisionId);
    if (!m || !demandesRenseigne(m->venteId) || !aval_.ventes) return;
    const bool valider = m->statut == StatutDemande::demandeDestockageValidee;
    // Only an approved or rejected request has a step to redo. One still pending, or in another
    // state, is left alone.
    if (!valider && m->statut != StatutDemande::demandeDestockageRejetee) return;
    // The approver and the refuser are kept in different fields, so the outcome decides which is
    // read.
    const std::string userId = (valider ? m->validePar : m->refuseePar).value_or("");
    std::string userName;
    // The decision stores the account's id only, so the name is looked up among the present users.
    // It stays empty if the account is no longer there, and the list is not read at all for an
    // empty id.
    for (const auto& u : userId.empty() ? std::vector<users::User>{} : db_.getUsers())
        if (u.id == userId) userName = u.fullName();
    // The reason is passed for an approval too, but etapeDeLaVente reads it only on the rejection
    // side.
    etapeDeLaVente(*m, valider, m->motifRefus, userId, userName);
}

// Puts the decision and the sale's step in one transaction. deciderDemande opens its own enUnTout
// within this one, so an exception that leaves either call undoes both.
MouvementStock StockService::deciderDemandeAvecVente(const std::string& demandeId, bool valider,
                                                    const std::optional<std::string>& raison,
                                                    const std::string& userId, const std::string& userName) {
    exigerDroit("reception_livraison");
    return enUnTout([&] {
        MouvementStock m = deciderDemande(demandeId, valider, raison, userId);
        suiteVente(m, valider, raison, userId, userName);
        return m;
    });
}

void StockService::validerDemandeDestockage(const std::string& demandeId, const std::string& userId,
                                            const std::string& userName) {
    // Checked here as well as in deciderDemande, because on a client machine that method is not
    // called locally and the request would otherwise leave without a check.
    exigerDroit("reception_livraison");
    // A client machine has the server decide and finalise the sale in one
    // operation, once for the action's key.
    if (db_.hasDatabase())
        deciderDemandeAvecVente(demandeId, true, std::nullopt, userId, userName);
    else
        stockSurServeur(db_, kOpDeciderDemande, std::nullopt,
                        Json{{"demandeId", demandeId}, {"valider", true}, {"userId", userId}, {"userName", userName}});
    // Reached only when the decision went through. A refusal is thrown past this line, so
    // listeners are not told of a change that did not happen.
    notifyStockChange();
}

void StockService::rejeterDemandeDestockage(const std::string& demandeId, const std::optional<std::string>& raison,
                                            const std::string& userId, const std::string& userName) {
    exigerDroit("reception_livraison");
    if (db_.hasDatabase()) {
        deciderDemandeAvecVente(demandeId, false, raison, userId, userName);
    } else {
        Json args{{"demandeId", demandeId}, {"valider", false}, {"userId", userId}, {"userName", userName}};
        // Sent only when given, so that no reason and an empty reason remain distinct in the
        // request.
        if (raison) args["raison"] = *raison;
        stockSurServeur(db_, kOpDeciderDemande, std::nullopt, args);
    }
    notifyStockChange();
}

// --- receptions of purchase requisitions ---------------------------------------------------

std::vector<expression_besoin::ExpressionBesoin> StockService::getExpressionsEnAttenteLivraison() {
    return expressions_.getEnAttenteLivraisonEtPartielles();
}

std::optional<expression_besoin::ExpressionBesoin> StockService::getExpressionBesoin(const std::string& id) {
    return expressions_.getById(id);
}

// Records a delivery. With a local database the work is done here, otherwise the same arguments go
// to the server as JSON. quantitesRecues and both location maps are keyed by requisition line:
// article id, underscore, variant id, the last part empty for an article without variant.
MouvementStock StockService::enregistrerReceptionEB(const std::map<std::string, double>& quantitesRecues,
                                                    const std::string& expressionId,
                                                    const std::optional<std::string>& notes, bool partielle,
                                                    const std::map<std::string, std::string>& emplacementIds,
                                                    const std::map<std::string, std::string>& emplacementNoms,
                                                    const std::optional<DateTime>& dateProchaineLivraison,
                                                    const std::optional<std::string>& mouvementId) {
    exigerDroit("reception_livraison");
    if (db_.hasDatabase())
        return receptionSurServeur(quantitesRecues, expressionId, notes, partielle, emplacementIds, emplacementNoms,
                                   dateProchaineLivraison, mouvementId);
    Json args{{"quantites", Json(quantitesRecues)},
              {"expressionId", expressionId},
              {"partielle", partielle},
              {"emplacementIds", Json(emplacementIds)},
              {"emplacementNoms", Json(emplacementNoms)}};
    // The optional arguments are added only when set, so an absent key stands for an absent value.
    if (notes) args["notes"] = *notes;
    if (dateProchaineLivraison) args["dateProchaineLivraison"] = dateProchaineLivraison->toIso8601String();
    if (mouvementId) args["mouvementId"] = *mouvementId;
    // The movement id travels twice: as the key of the operation and among the arguments, where it
    // becomes the id of the movement recorded.
    const Json r = stockSurServeur(db_, kOpEnregistrerReceptionEB, mouvementId, args);
    notifyStockChange();
    return MouvementStock::fromJson(r.at("mouvement"));
}

// Works in two phases inside one transaction. It first holds the request against the stored
// requisition and refuses it as a whole if a line does not fit. It then writes the movement, the
// requisition's progress, the stock and the accounting entry, so a failure that escapes any of
// these steps leaves none of them.
MouvementStock StockService::receptionSurServeur(const std::map<std::string, double>& quantitesRecues,
                                                 const std::string& expressionId,
                                                 const std::optional<std::string>& notes, bool partielleDemandee,
                                                 const std::map<std::string, std::string>& emplacementIds,
                                                 const std::map<std::string, std::string>& emplacementNoms,
                                                 const std::optional<DateTime>& dateProchaineLivraison,
                                                 const std::optional<std::string>& mouvementId) {
    using expression_besoin::StatutExpressionBesoin;
    // Decided from the stored requisition below; the caller's view only names
    // what it expected.
    (void)partielleDemandee;
    // These three are declared outside the transaction because the notice and the log line that
    // follow it need them.
    bool partielle = false;
    bool dejaLa = false;
    std::string numero;
    MouvementStock m = enUnTout([&] {
        const auto eb = expressions_.getById(expressionId);
        if (!eb) throw StockRefusee("Expression de besoin non trouvée");
        // A receipt made with this movement already: the retry changes nothing.
        if (mouvementId)
            for (const auto& r : eb->receptions)
                if (r.mouvementStockId == *mouvementId)
                    if (auto stockee = db_.getMouvementStockById(*mouvementId)) {
                        // Marks the retry, so that no second notice or log line follows. The
                        // stored movement is returned as it stands.
                        dejaLa = true;
                        return *stockee;
                    }
        // A movement id names one movement: another receipt under it would
        // write over that movement, and its entry would never be posted.
        if (mouvementId && db_.getMouvementStockById(*mouvementId))
            throw StockRefusee("Ce mouvement de stock est déjà enregistré");
        // Tested after the retry check on purpose: a repeat of the receipt that completed the
        // requisition must still get its movement back, although the requisition no longer accepts
        // goods.
        if (eb->statut != StatutExpressionBesoin::enAttenteLivraison &&
            eb->statut != StatutExpressionBesoin::partiellementLivree)
            throw StockRefusee("Cette expression ne peut pas être réceptionnée");

        // The pointers lead into eb, which lives until the end of the transaction and is not
        // modified. If two lines share a key, emplace keeps the first.
        std::map<std::string, const expression_besoin::LigneExpressionBesoin*> parCle;
        for (const auto& l : eb->lignes) parCle.emplace(expression_besoin::ExpressionBesoin::ligneKey(l), &l);

        // Each line is held to what the stored requisition says remains: a
        // second screen opened before a delivery was booked, or a stale
        // "Tout recevoir", must not receive it again.
        std::map<std::string, double> recues;
        // Lines asked beyond what remains are gathered instead of refused at once, so that the
        // message names all of them.
        std::vector<std::string> depassees;
        MouvementStock nouveau;
        for (const auto& [cle, recu] : quantitesRecues) {
            const auto it = parCle.find(cle);
            // Quantities of zero or less and keys the requisition does not hold are passed over in
            // silence. If nothing else was sent, the receipt is refused further down as empty.
            if (recu <= 0 || it == parCle.end()) continue;
            const auto& l = *it->second;
            // Never below zero, so a line already received in excess reads as 0 left in the
            // message.
            const double reste = std::max(0.0, eb->getQuantiteRestantePourLigneKey(cle));
            // With 10 ordered and 6 received, 4 remain: a receipt of 4 passes, while one of 5 is
            // refused with "4 sur 10". The tolerance absorbs the rounding of fractional
            // quantities.
            if (recu > reste + kReceptionTolerance) {
                depassees.push_back(demandesNombre(reste) + " sur " + demandesNombre(l.quantite) + " de « " +
                                    l.articleNom + " »");
                continue;
            }
            recues[cle] = recu;
            // A line with a variant takes the variant's own stock and does not fall back on the
            // article's. If the record is not found the figure stays at 0.
            double stockAvant = 0;
            if (demandesRenseigne(l.varianteId)) {
                if (const auto v = db_.getArticleVarianteById(*l.varianteId)) stockAvant = v->stockActuel;
            } else if (const auto a = db_.getArticleById(l.articleId)) {
                stockAvant = a->stockActuel;
            }
            std::string nom = l.articleNom;
            if (demandesRenseigne(l.varianteNom)) nom += " — " + *l.varianteNom;
            // quantite is what was ordered and quantiteRecue what came in. The stock before and
            // after is kept for the record only: the stock itself moves by the delta given to
            // changerStock.
            nouveau.lignes.push_back(LigneMouvement{.articleId = l.articleId,
                                                    .articleNom = nom,
                                                    .articleCode = l.articleCode,
                                                    .quantite = l.quantite,
                                                    .prixUnitaire = l.prixUnitaire.value_or(0),
                                                    .stockAvant = stockAvant,
                                                    .stockApres = stockAvant + recu,
                                                    .quantiteRecue = recu,
                                                    .varianteId = l.varianteId,
                                                    .varianteNom = l.varianteNom});
        }
        // One line in excess refuses the whole receipt, including the lines that fit. Nothing has
        // been written at this point.
        if (!depassees.empty()) {
            std::string liste;
            for (const auto& d : depassees) liste += (liste.empty() ? "" : ", ") + d;
            throw StockRefusee(std::string(kReceptionDejaEnregistree) + " : il reste " + liste + " à recevoir");
        }
        if (nouveau.lignes.empty()) throw StockRefusee("Aucun article reçu");
        // Partial or total as the stored figures stand once this delivery is in,
        // whatever the screen believed when it opened.
        partielle = false;
        // Goes through all the lines of the requisition, not only those received now. With 10 of A
        // and 5 of B outstanding, receiving 10 of A leaves B open, so the receipt is partial.
        for (const auto& [cle, ligne] : parCle) {
            const auto r = recues.find(cle);
            const double reste = eb->getQuantiteRestantePourLigneKey(cle) - (r == recues.end() ? 0 : r->second);
            if (reste > kReceptionTolerance) partielle = true;
        }
        // This check also covers the dereference of dateProchaineLivraison further down, which
        // happens only for a partial receipt.
        if (partielle && !dateProchaineLivraison)
            throw StockRefusee("La date de prochaine livraison est requise pour une réception partielle");

        // The receipt number is drawn once the checks above have passed, so a refused request does
        // not reach the counter.
        numero = expressions_.generateNumeroBonReception();
        // One instant serves the date, the creation and the timestamps, so they cannot differ
        // within a movement.
        const DateTime now = MongoSyncService::now();
        const std::string iso = now.toIso8601String();
        double total = 0;
        // Counts what was received, not what was ordered: 4 units out of 10 at 120 give 480. A
        // line without a price was set to 0 above and adds nothing.
        for (const auto& l : nouveau.lignes) total += l.quantiteRecue.value_or(0) * l.prixUnitaire;
        // Taking the caller's id is what lets a retry be recognised. Without one, each call makes
        // a new movement.
        nouveau.id = mouvementId.value_or(generateId("REB"));
        nouveau.type = TypeMouvement::entree;
        nouveau.reference = numero;
        nouveau.date = now;
        nouveau.createdAt = now;
        nouveau.fournisseurNom = eb->fournisseurNom;
        // The supplier the goods are owed to: their entry credits its account.
        nouveau.fournisseurCode = demandesCodeFournisseur(db_, *eb);
        // The movement names the requisition's location even if some lines are put elsewhere. The
        // place of each line is settled in the stock changes below.
        nouveau.emplacementDestinationId = eb->emplacementId;
        nouveau.emplacementDestinationNom = eb->emplacementNom;
        nouveau.montantTotal = total;
        nouveau.tva = 0;
        nouveau.montantTTC = total;
        // A delivery that leaves goods to come says so: its supplier's page
        // must not read it as delivered.
        nouveau.statut = partielle ? StatutDemande::partiellementLivree : StatutDemande::livree;
        // Notes given by the caller are kept even when empty. The standard text is used only when
        // none were passed.
        nouveau.notes = notes ? *notes
                              : "Réception " + std::string(partielle ? "partielle" : "totale") + " - EB: " + eb->numero;
        nouveau.numeroBonCommande = eb->numeroBonCommande;
        nouveau.timestampsOperations = Json{{"creation", iso}, {"reception", iso}};
        // The journal names who received the goods: the acting account.
        const auto acteur = acteur_ ? acteur_() : std::nullopt;
        // Without an acting account userId stays unset, and the operations are signed "Système".
        if (acteur) nouveau.userId = acteur->id;
        const std::string qui = acteur ? acteur->id : std::string("Système");
        nouveau.utilisateursOperations = Json{{"creation", qui}, {"reception", qui}};
        // A date passed with a receipt that turns out to be total is not kept.
        if (partielle) nouveau.prochaineLivraisonPrevue = dateProchaineLivraison;
        db_.addMouvementStock(nouveau);

        std::vector<ChangementStock> changements;
        for (const auto& l : nouveau.lignes) {
            // Must be built the same way as the keys of the location maps, or the choice made for
            // the line would not be found.
            const std::string cle = l.articleId + "_" + l.varianteId.value_or("");
            std::optional<std::string> lieu = eb->emplacementId;
            // The line's own location wins over the requisition's. An empty one counts as no
            // choice.
            if (const auto it = emplacementIds.find(cle); it != emplacementIds.end() && !it->second.empty())
                lieu = it->second;
            // The name serves the log line only, and the stock change goes by the id.
            std::string lieuNom = eb->emplacementNom.value_or("");
            if (const auto it = emplacementNoms.find(cle); it != emplacementNoms.end() && !it->second.empty())
                lieuNom = it->second;
            const double recu = l.quantiteRecue.value_or(0);
            // A delta: the row keeps its threshold, and a missing row starts here.
            changements.push_back({.articleId = l.articleId,
                                   .varianteId = demandesRenseigne(l.varianteId) ? l.varianteId : std::nullopt,
                                   .emplacementId = demandesRenseigne(lieu) ? lieu : std::nullopt,
                                   .quantite = recu});
            if (demandesRenseigne(lieu))
                log::info("Stock de " + l.articleNom + " dans " + lieuNom + " augmenté de " + demandesNombre(recu));
            else if (!demandesRenseigne(l.varianteId))
                log::info("Stock global de " + l.articleNom + " augmenté de " + demandesNombre(recu));
        }

        if (partielle)
            expressions_.enregistrerReceptionPartielle(recues, expressionId, nouveau.id, notes, numero,
                                                       *dateProchaineLivraison);
        else
            expressions_.enregistrerReceptionTotale(recues, expressionId, nouveau.id, notes, numero);
        // The goods now owed to the supplier reach the books with the
        // reception, in its commit; a failure leaves the reception standing.
        changerStock(db_, aval_.comptabilite, changements, PosteStock::mouvement, &nouveau);
        // The requisition has by now been given the id of this movement along with the accepted
        // quantities, which is how a later retry finds the receipt at the top of the transaction.
        return nouveau;
    });
    // Placed after the transaction, so listeners hear of a receipt only once enUnTout has returned
    // without an error.
    if (!dejaLa) {
        notifyStockChange();
        log::info("Réception EB enregistrée: " + numero + " (" + (partielle ? "partielle" : "totale") + ")");
    }
    return m;
}

}  // namespace tavrin::stocks
