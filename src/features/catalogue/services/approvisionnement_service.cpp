/*
 * Records a supply of one article or variant into one storage place and turns it into a
 * requisition, an awaited stock entry or a delivered entry that raises the stock. A supply is
 * first stamped by preparer, then handed to enregistrer, which applies it directly when a database
 * is at hand and otherwise sends it as JSON through the LAN operation registered at the end. That
 * operation's handler decodes the same JSON and also ends in appliquer, so the rules for what gets
 * written live there. The saveur and livre fields together pick the document, and its id and
 * reference tie the stock, invoice and bank records together.
 */
#include "features/catalogue/services/approvisionnement_service.h"

#include <algorithm>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/log.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

// These names travel in the JSON and saveurDe reads them back, so a new or renamed flavour has to
// change in both functions. The switch has no default, which lets a compiler point out an
// enumerator left unhandled.
const char* saveurNom(SaveurApprovisionnement s) {
    switch (s) {
        case SaveurApprovisionnement::ficheArticle: return "ficheArticle";
        case SaveurApprovisionnement::ficheVariante: return "ficheVariante";
        case SaveurApprovisionnement::formulaireVariante: return "formulaireVariante";
    }
    return "ficheArticle";
}

// An unknown name throws instead of falling back to a flavour, since the flavour decides which
// document is written. In the LAN handler this exception becomes a refusal.
SaveurApprovisionnement saveurDe(const std::string& nom) {
    if (nom == "ficheVariante") return SaveurApprovisionnement::ficheVariante;
    if (nom == "formulaireVariante") return SaveurApprovisionnement::formulaireVariante;
    if (nom == "ficheArticle") return SaveurApprovisionnement::ficheArticle;
    throw std::runtime_error("Approvisionnement inconnu : " + nom);
}

// Gives an empty text both for a supply without variant and for a variant without name, so a
// caller cannot tell the two apart from the result.
std::string nomVariante(const Approvisionnement& a) {
    return a.variante ? a.variante->varianteNom.value_or("") : std::string();
}

}  // namespace

Json Approvisionnement::toJson() const {
    Json j{{"saveur", saveurNom(saveur)},
           {"article", article.toJson()},
           {"emplacementId", emplacementId},
           {"emplacementNom", emplacementNom},
           {"quantite", quantite},
           {"prixUnitaire", prixUnitaire},
           {"livre", livre},
           {"userNom", userNom},
           {"id", id},
           {"livraisonId", livraisonId},
           {"reference", reference},
           {"date", date.toIso8601String()}};
    // An absent variant, supplier or user is written as a null under its key rather than left out;
    // fromJson then leaves the matching option empty.
    j["variante"] = variante ? variante->toJson() : Json();
    j["fournisseur"] = fournisseur ? fournisseur->toJson() : Json();
    j["userId"] = userId ? Json(*userId) : Json();
    return j;
}

// Identifiers, flavour, quantity, date and the delivered flag have no fallback here, because no
// sensible default exists for them. The price falls back to 0, and the display names and
// livraisonId to an empty text.
Approvisionnement Approvisionnement::fromJson(const Json& j) {
    Approvisionnement a;
    a.saveur = saveurDe(json::requireString(j, "saveur"));
    a.article = Article::fromJson(j.at("article"));
    if (const Json* v = json::detail::objectAt(j, "variante")) a.variante = ArticleVariante::fromJson(*v);
    if (const Json* f = json::detail::objectAt(j, "fournisseur")) a.fournisseur = fournisseurs::Fournisseur::fromJson(*f);
    a.emplacementId = json::requireString(j, "emplacementId");
    a.emplacementNom = json::stringOr(j, "emplacementNom", "");
    a.quantite = json::requireDouble(j, "quantite");
    a.prixUnitaire = json::doubleOr(j, "prixUnitaire", 0);
    a.livre = json::requireBool(j, "livre");
    a.userId = json::optString(j, "userId");
    a.userNom = json::stringOr(j, "userNom", "");
    a.id = json::requireString(j, "id");
    a.livraisonId = json::stringOr(j, "livraisonId", "");
    a.reference = json::requireString(j, "reference");
    a.date = json::requireDate(j, "date");
    return a;
}

// The invoicing service may be null, in which case facturer takes the shared instance. It is held
// as a plain pointer and must outlive this object; the LAN handler declares its own before the
// service for that reason.
ApprovisionnementService::ApprovisionnementService(IsarDatabaseService& db, facturation::FacturationService* facturation)
    : db_(db), facturation_(facturation) {}

std::optional<double> ApprovisionnementService::lireNombre(const std::string& text) {
    // The fields write numbers the French way ("1 500,5"); the plain form reads too.
    const auto v = parseInput(text::trim(text));
    // Infinite and not-a-number values are treated like unreadable text. The callers replace the
    // missing result with 0, so all of these end in the same message about a quantity above zero.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Returns the first reason to refuse the input, or nothing when it can go on. With a place chosen,
// "1 500,5" reads as 1500.5 and passes, while "0" and "-3" are refused.
std::optional<std::string> ApprovisionnementService::refus(const std::string& emplacementId,
                                                           const std::string& quantiteTexte) {
    if (emplacementId.empty()) return std::string("Sélectionnez un emplacement destination");
    if (lireNombre(quantiteTexte).value_or(0) <= 0) return std::string("La quantité doit être > 0");
    return std::nullopt;
}

// Same contract as refus, with the warehouse tested before the place and a message of its own for
// a quantity left blank. The order of the tests decides which message the user sees first.
std::optional<std::string> ApprovisionnementService::refusFicheArticle(const std::string& entrepotId,
                                                                      const std::string& emplacementId,
                                                                      const std::string& quantiteTexte) {
    if (entrepotId.empty()) return std::string("Sélectionnez un entrepôt");
    if (emplacementId.empty()) return std::string("Sélectionnez un emplacement");
    if (quantiteTexte.empty()) return std::string("Veuillez entrer une quantité");  // spaces are text
    if (lireNombre(quantiteTexte).value_or(0) <= 0) return std::string("La quantité doit être > 0");
    return std::nullopt;
}

// Works on its own copy and returns it stamped; enregistrer throws when this step was skipped.
// Each call draws a new id, so keep the returned value for a retry: preparing again would make a
// different document. The reference is built from the date's milliseconds, for instance
// 1700000000000 gives "APP-1700000000000".
Approvisionnement ApprovisionnementService::preparer(Approvisionnement a) {
    a.date = DateTime::now();
    a.reference = "APP-" + std::to_string(a.date.millisecondsSinceEpoch());
    // The same condition sends appliquer down the requisition path, so the id prefix matches the
    // kind of document that will carry it. Both conditions have to change together.
    const bool requisition = a.saveur == SaveurApprovisionnement::ficheArticle && !a.livre;
    a.id = IsarDatabaseService::generateId(requisition ? "eb" : "mvt");
    // A delivery id is drawn just for the case in which mouvement attaches a delivery; the other
    // supplies keep it empty.
    a.livraisonId = a.saveur == SaveurApprovisionnement::formulaireVariante && !a.livre
                        ? IsarDatabaseService::generateId("liv")
                        : std::string();
    return a;
}

// Finds the quantity held at the destination before the supply, with 0 standing for a place that
// has no row yet.
double ApprovisionnementService::stockAvant(const Approvisionnement& a) {
    if (!a.variante) {
        const auto row = db_.getStockEmplacementByArticleAndEmplacement(a.article.id, a.emplacementId);
        return row ? row->quantite : 0;
    }
    // Rows of older data may be stored under the variant's identifier as article.
    auto rows = db_.getStocksEmplacementByVariante(a.variante->id);
    // The older rows are consulted when the variant has no row of its own in any place, not just
    // at this destination. One row of its own elsewhere is enough to leave them aside.
    if (rows.empty()) rows = db_.getStocksEmplacementByArticle(a.variante->id);
    for (const auto& r : rows)
        if (r.emplacementId == a.emplacementId) return r.quantite;
    return 0;
}

// Builds the movement in memory and writes nothing. The id, reference and date come from the
// prepared supply, so the client and the server produce the same identity for it.
stocks::MouvementStock ApprovisionnementService::mouvement(const Approvisionnement& a, double avant) const {
    stocks::MouvementStock m;
    m.id = a.id;
    m.type = stocks::TypeMouvement::entree;
    m.reference = a.reference;
    m.date = a.date;
    m.createdAt = a.date;
    if (a.fournisseur) {
        m.fournisseurCode = a.fournisseur->code;
        m.fournisseurNom = a.fournisseur->nom;
    } else {
        m.fournisseurNom = kFournisseurDePassage;
    }
    m.emplacementDestinationId = a.emplacementId;
    m.emplacementDestinationNom = a.emplacementNom;
    m.userId = a.userId;
    // The single line carries the figures around the supply: 12 in place and 5 supplied give
    // stockAvant 12 and stockApres 17. At a unit price of 200 the total below is 1000.
    m.lignes.push_back(stocks::LigneMouvement{.articleId = a.article.id,
                                              .articleNom = a.article.nom,
                                              .articleCode = a.article.code,
                                              .quantite = a.quantite,
                                              .prixUnitaire = a.prixUnitaire,
                                              .stockAvant = avant,
                                              .stockApres = avant + a.quantite,
                                              .varianteId = a.variante ? std::optional(a.variante->id) : std::nullopt,
                                              .varianteNom = a.variante ? a.variante->varianteNom : std::nullopt});
    // No tax is split out of a supply, so the total with tax equals the plain total.
    // payerAuComptant later pays that amount.
    m.montantTotal = a.prixUnitaire * a.quantite;
    m.montantTTC = m.montantTotal;
    m.tva = 0;
    m.statut = a.livre ? stocks::StatutDemande::livree : stocks::StatutDemande::enLivraison;
    // This test must stay the same as the one in preparer that draws livraisonId, or the delivery
    // would be stored with an empty id.
    if (a.saveur == SaveurApprovisionnement::formulaireVariante && !a.livre) {
        std::string notes = "Appro " + a.article.nom + " — " + nomVariante(a);
        m.livraisons.push_back(stocks::Livraison{
            .id = a.livraisonId,
            .dateReception = a.date,
            .lignesRecues = {stocks::LigneReception{.articleId = a.article.id, .quantiteRecue = a.quantite}},
            .utilisateur = a.userId,
            .notes = std::move(notes)});
    }
    m.soumissionDemandee = false;
    m.soumissionConfirmee = false;
    return m;
}

// Serves two uses: appliquer stores the result as the requisition itself, while facturer merely
// passes it on as the source of a supplier invoice. The creation date is the supply's own, whereas
// the update time is given by the caller.
expression_besoin::ExpressionBesoin ApprovisionnementService::expressionBesoin(const Approvisionnement& a,
                                                                              const DateTime& updatedAt) {
    using namespace expression_besoin;
    const bool depuisFormulaire = a.saveur == SaveurApprovisionnement::formulaireVariante;
    ExpressionBesoin eb;
    eb.id = a.id;
    eb.numero = a.reference;
    eb.dateCreation = a.date;
    eb.createdAt = a.date;
    eb.updatedAt = updatedAt;
    eb.statut = StatutExpressionBesoin::enAttenteLivraison;
    eb.type = TypeExpressionBesoin::articles;
    std::string nom = a.article.nom;
    // The variant is added to the article's name when it has one, as in "Chemise — Rouge"; an
    // unnamed variant leaves the article's name alone, without a trailing dash.
    if (depuisFormulaire && !nomVariante(a).empty()) nom += " — " + nomVariante(a);
    eb.lignes.push_back(LigneExpressionBesoin{.articleId = a.article.id,
                                              .articleCode = a.article.code,
                                              .articleNom = std::move(nom),
                                              .unite = a.article.unite,
                                              .quantite = a.quantite,
                                              .prixUnitaire = a.prixUnitaire});
    eb.demandeurId = a.userId.value_or("");
    // The condition groups as (user known or form) before the choice. The given name is then kept
    // even if empty, and the generic label appears only for an article sheet or variant sheet
    // supply without user.
    eb.demandeurNom = a.userId || depuisFormulaire ? a.userNom : std::string("Utilisateur");
    if (a.fournisseur) {
        eb.fournisseurId = a.fournisseur->id;
        eb.fournisseurNom = a.fournisseur->nom;
        eb.fournisseurEmail = a.fournisseur->email;
    }
    // A supply from the variant form leaves the requisition without a destination; its place is
    // carried by the movement instead.
    if (!depuisFormulaire) {
        eb.emplacementId = a.emplacementId;
        eb.emplacementNom = a.emplacementNom;
    }
    return eb;
}

// Entry point for callers on both kinds of machine. The checks run before anything is written or
// sent, so a bad quantity costs no round trip to the server.
ResultatApprovisionnement ApprovisionnementService::enregistrer(const Approvisionnement& a) {
    // A logic_error marks a caller that skipped preparer, as opposed to the runtime_error used for
    // input the user can correct.
    if (a.id.empty() || a.reference.empty()) throw std::logic_error("approvisionnement non préparé");
    exigerRecevable(a);
    if (db_.hasDatabase()) return appliquer(a);
    // Every flavour goes through the server's operation, the awaited ones
    // too: the server reads the row the line shows and stores the document
    // once for the action's key.
    Json result;
    try {
        // The whole supply is sent, already stamped, so the server stores it under the id chosen
        // here.
        result = db_.repository().runOperation(kOpApprovisionner, lanOperationKey(kOpApprovisionner), a.toJson());
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
    // The reply holds one document: a requisition for an awaited article sheet supply, a movement
    // otherwise. The other key is null and its option stays empty.
    ResultatApprovisionnement r;
    if (const Json* m = json::detail::objectAt(result, "mouvement")) r.mouvement = stocks::MouvementStock::fromJson(*m);
    if (const Json* e = json::detail::objectAt(result, "expression"))
        r.expression = expression_besoin::ExpressionBesoin::fromJson(*e);
    return r;
}

// Called by enregistrer, by the LAN handler and again by appliquer, so no path writes without it.
// The finite test is needed beside the comparison because a not-a-number quantity is not "<= 0"
// and would slip past it.
void ApprovisionnementService::exigerRecevable(const Approvisionnement& a) {
    // A supply only adds: a negative one would be an exit recorded as an entry.
    if (!std::isfinite(a.quantite) || a.quantite <= 0) throw std::runtime_error("La quantité doit être > 0");
    if (a.saveur != SaveurApprovisionnement::ficheArticle && !a.variante)
        throw std::runtime_error("Variante manquante");
}

// Writes the supply in one of three ways: a requisition alone, an awaited movement that leaves the
// stock rows untouched, or a delivered movement that raises them.
ResultatApprovisionnement ApprovisionnementService::appliquer(const Approvisionnement& a) {
    exigerRecevable(a);
    if (a.saveur == SaveurApprovisionnement::ficheArticle && !a.livre) {
        // One document: a requisition awaiting delivery, received later like
        // any other; the one already stored under its id is the answer.
        const auto eb =
            expression_besoin::ExpressionBesoinService(db_).create(expressionBesoin(a, MongoSyncService::now()));
        return {.mouvement = std::nullopt, .expression = eb};
    }
    ResultatApprovisionnement r;
    // The movement, the stock change, the invoice and the bank operation are made inside one
    // batch. The result is filled by reference from within, so it is complete once the batch
    // returns.
    db_.runBatchedSyncEvents([&] {
        // Read inside the write: the line shows the row as the supply found it.
        const double avant = stockAvant(a);
        // Built before the stock changes, since the later steps take this same movement as the
        // source of their own records.
        r.mouvement = mouvement(a, avant);
        db_.addMouvementStock(*r.mouvement);
        if (!a.livre) {
            // The supplier's invoice of an awaited delivery is made with it:
            // one that cannot be made leaves no movement either, and is told.
            if (a.saveur == SaveurApprovisionnement::formulaireVariante) facturer(a);
            // Leaves the lambda alone: the batch still finishes and the movement is returned.
            // Nothing below runs for an awaited supply, neither the stock change nor the cash
            // payment.
            return;
        }
        // The row raised carries its owner's figure with it, and the goods
        // reach the books as a reception does: the stock account against the
        // supplier (or the bank for the walk-in supplier, paid at once).
        if (a.variante) {
            // Looked up before the change, which could create the row and hide the difference.
            // With 8 found under an older row and 5 supplied, no own row exists and 13 is passed;
            // with an own row already holding 8, only the 5 is passed.
            const auto row = db_.getStockEmplacementByVarianteAndEmplacement(a.variante->id, a.emplacementId);
            // A quantity found only under an older row starts the variant's own row.
            stocks::changerStock(db_, nullptr,
                                 {{.articleId = a.article.id, .varianteId = a.variante->id,
                                   .emplacementId = a.emplacementId, .quantite = a.quantite + (row ? 0 : avant)}},
                                 stocks::PosteStock::mouvement, &*r.mouvement);
            // A variant not stored yet names no article on its new row.
            if (auto stored = db_.getStockEmplacementByVarianteAndEmplacement(a.variante->id, a.emplacementId);
                stored && stored->articleId.empty())
                stocks::nommerArticleDeLaLigne(db_, *stored, a.article.id);
        } else {
            stocks::changerStock(db_, nullptr,
                                 {{.articleId = a.article.id, .emplacementId = a.emplacementId, .quantite = a.quantite}},
                                 stocks::PosteStock::mouvement, &*r.mouvement);
        }
        // Reached by delivered supplies only. One with a named supplier skips it and creates no
        // bank operation here.
        if (!a.fournisseur) payerAuComptant(a, *r.mouvement);
    });
    return r;
}

// A supply with no price totals 0 and leaves no bank operation; the negated comparison also stops
// a total that is not a number.
void ApprovisionnementService::payerAuComptant(const Approvisionnement& a, const stocks::MouvementStock& m) {
    // The walk-in supplier is paid at once from the bank, which the
    // movement's entry credits: the bank account follows it by an operation
    // of its own, in this write, that asks for no second entry.
    if (!(m.montantTTC > 0)) return;
    // The treasury service is given this accounting service, so it is declared first and destroyed
    // last.
    comptabilite::ComptabiliteService compta(db_);
    tresorerie::TresorerieService treso(db_, compta);
    // The account is picked for bank transfer, the same payment mode recorded on the operation
    // below; change one with the other.
    const auto banque = treso.compteDuModeOuCree(ventes::TypePaiement::virement);
    const std::string par = a.userId.value_or("system");
    // The operation's id is the movement's with "op_" in front, and it shares its reference and
    // date, so either record leads to the other.
    treso.addOperation(
        tresorerie::OperationTresorerie{
            .id = "op_" + m.id,
            .numero = treso.generateNumeroOperation(),
            .type = tresorerie::TypeOperation::sortie,
            .categorie = tresorerie::CategorieOperation::paiementFournisseur,
            .compteId = banque.id,
            .compteNom = banque.nom,
            .dateOperation = m.date,
            .montant = m.montantTTC,
            .libelle = std::string("Achat stock comptant - ") + kFournisseurDePassage + " (" + m.reference + ")",
            .reference = m.reference,
            .modeReglement = facturation::ModeReglement::virement,
            .tiersNom = std::string(kFournisseurDePassage),
            .statut = tresorerie::StatutOperation::validee,
            .estRapprochee = false,
            .createdBy = par,
            .createdByName = a.userNom.empty() ? std::string("Système") : a.userNom,
            .createdAt = m.date,
            .updatedAt = m.date,
        },
        {.sansEcriture = true});
}

// Failures are rethrown with the supply's reference in front and not swallowed: the exception has
// to leave the batch in appliquer for the movement to be given up too.
void ApprovisionnementService::facturer(const Approvisionnement& a) {
    try {
        auto& fs = facturation_ ? *facturation_ : facturation::FacturationService::instance();
        // The requisition built here is just the invoice's input and this class does not store it;
        // its id is that of the movement.
        fs.creerFactureDepuisAchat(expressionBesoin(a, MongoSyncService::now()));
    } catch (const std::exception& e) {
        throw std::runtime_error("Facture fournisseur de l'approvisionnement " + a.reference + " non créée : " +
                                 e.what());
    }
}


// Picks the warehouse and place a dialog starts with. The working warehouse wins whenever one is
// given, without being looked for among the active ones; otherwise the first active one is taken.
DestinationInitiale destinationInitiale(const std::vector<stocks::Entrepot>& entrepotsActifs,
                                        const std::map<std::string, std::vector<stocks::Emplacement>>& parEntrepot,
                                        const std::optional<std::string>& entrepotTravailId,
                                        const std::optional<std::string>& emplacementTravailId) {
    DestinationInitiale d;
    if (entrepotTravailId)
        d.entrepotId = entrepotTravailId;
    else if (!entrepotsActifs.empty())
        d.entrepotId = entrepotsActifs.front().id;
    // With neither a working warehouse nor an active one, both fields stay empty.
    if (!d.entrepotId) return d;
    const auto it = parEntrepot.find(*d.entrepotId);
    // A warehouse with no known places is still proposed, with the place left for the user to
    // choose.
    if (it == parEntrepot.end()) return d;
    const auto feuilles = emplacementsFeuilles(it->second);
    for (const auto& f : feuilles)
        if (emplacementTravailId && f.id == *emplacementTravailId) d.emplacementId = f.id;
    // With leaves A1 and A2, a working place A2 is kept. One that is not among these leaves,
    // because it belongs to another warehouse or contains further places, gives A1.
    if (!d.emplacementId && !feuilles.empty()) d.emplacementId = feuilles.front().id;
    return d;
}

// Declares the server side of enregistrer. Holding either of the two rights is enough to run it.
void registerApprovisionnementLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpApprovisionner, LanOperationRight::anyOf({LanOperationRight::feature("stocks", "entree_stock"), LanOperationRight::feature("catalogue", "gerer_articles")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The acting user is worked out from the caller and handed to the invoicing service, so
        // invoices made during the operation carry that user. The services are local to one call
        // and declared in order of dependence.
        const auto acteur = users::acteurDeLOperation(db, caller);
        comptabilite::ComptabiliteService compta(db);
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        ApprovisionnementService service(db, &fs);
        // Recorded for the caller (a machine's till user), whatever the arguments say.
        Json args2 = args;
        // Must come before the decoding, which reads userId and userNom from this copy; the
        // received arguments are constant and stay as they came.
        users::enregistrerAuNomDeLAppelant(args2, caller, acteur, "userId", "userNom");
        Approvisionnement a;
        // Malformed arguments and unacceptable values both turn into a refusal carrying the
        // original message, which enregistrer gives back to its caller as a runtime_error.
        try {
            a = Approvisionnement::fromJson(args2);
            ApprovisionnementService::exigerRecevable(a);
        } catch (const std::exception& e) {
            throw LanOperationRefused(e.what());
        }
        // The supplier as stored names the movement and the requisition, not
        // the copy the client's dialog loaded.
        if (a.fournisseur) {
            // A supplier deleted since the dialog was opened refuses the operation. A supply
            // without supplier skips the lookup and remains a walk-in purchase.
            auto stocke = db.getFournisseurById(a.fournisseur->id);
            if (!stocke) throw LanOperationRefused(kFournisseurSupprime);
            a.fournisseur = std::move(stocke);
        }
        const auto r = service.appliquer(a);
        // Both keys are present in every reply, null for the document that was not made;
        // enregistrer reads them under these same names.
        return Json{{"mouvement", r.mouvement ? r.mouvement->toJson() : Json()},
                    {"expression", r.expression ? r.expression->toJson() : Json()}};
    });
    // A new movement, of a stored article, into a stored place.
    lanOperationCreates(registry, kOpApprovisionner, {.collection = "mouvements_stock", .idArgument = "id",
                                                      .exists = "Ce mouvement de stock existe déjà"});
    // The argument names follow the JSON written by toJson, with "article.id" reaching into the
    // nested article. Renaming a field there means changing it here as well.
    registry.actsOn(kOpApprovisionner,
                    {.collection = "articles", .idArgument = "article.id", .missing = "Article introuvable"});
    registry.actsOn(kOpApprovisionner,
                    {.collection = "emplacements", .idArgument = "emplacementId", .missing = "Emplacement introuvable"});
}

}  // namespace tavrin::catalogue
