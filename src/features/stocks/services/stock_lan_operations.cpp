// The server machine's side of the stock operations asked by client
// machines: the same service as the server's own screens use, built on the
// server's database for the asking account.
#include "features/stocks/services/stock_lan_operations.h"

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "features/stocks/services/stock_emplacement_ajout.h"
#include "features/stocks/services/stock_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/dispatcher.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::stocks {

namespace {

// One operation's services, for one call: the acting account is the asker's.
struct StocksDuServeur {
    StocksDuServeur(IsarDatabaseService& base, const LanOperationCaller& caller, ventes::VentesService* v = nullptr)
        : db(base), acteur(users::acteurDeLOperation(base, caller)), ventesDuServeur(v) {}
    // Members are initialised in the order they are declared, and the later ones use the earlier:
    // the services take db, and stock takes compta, expressions, session and ventesDuServeur.
    // Moving one of these below stock would hand it something not yet built.
    IsarDatabaseService& db;
    // May be empty. It is worked out once from the caller and read by the services through the
    // lambdas below, so that all of them act for the same account.
    std::optional<users::User> acteur;
    // Not owned. Null except in an operation registered with avecVentes, where it points to a
    // service that lives as long as the callback that supplied it.
    ventes::VentesService* ventesDuServeur;
    comptabilite::ComptabiliteService compta{db};
    // The lambda keeps this, as do those given to stock, so an instance must not be copied or
    // moved; it lives on the stack of one call.
    expression_besoin::ExpressionBesoinService expressions{db, [this] { return acteur; }};
    EmplacementSessionService session{db};
    StockService stock{db, expressions, session, [this] { return acteur; },
                       StockService::Aval{.comptabilite = &compta, .ventes = ventesDuServeur, .gestionEntrepots = [this] {
                                              // The setting as the server machine stores it for all.
                                              const auto p = db.getParametres();
                                              // Read each time the service asks, so a changed
                                              // setting counts at once; when no settings are
                                              // stored, the answer is false.
                                              return p && p->stocks.gestionEntrepots;
                                          }}};
};

// Runs one handler on services built for this call and turns the three refusal types of the
// services into LanOperationRefused, keeping their text. Other exceptions go through unchanged, as
// does anything thrown before the try.
Json operationDuStockAvec(const std::function<Json(StocksDuServeur&, const Json&)>& f, IsarDatabaseService& db,
                          const LanOperationCaller& caller, const Json& args, ventes::VentesService* ventes) {
    StocksDuServeur s(db, caller, ventes);
    // args is const, so the handler gets a copy. The caller's identity is dealt with on that copy
    // before f runs, because a handler such as the decision reads "userId" from it.
    Json a = args;
    users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "userId");
    try {
        return f(s, a);
    } catch (const StockRefusee& e) {
        throw LanOperationRefused(e.what());
    } catch (const expression_besoin::ExpressionBesoinRefusee& e) {
        throw LanOperationRefused(e.what());
    } catch (const TransfertStockRefuse& e) {
        throw LanOperationRefused(e.what());
    }
}

// With avecVentes, the sales services of the server are at hand for a sale step.
LanOperationRegistry::Handler operationDuStock(std::function<Json(StocksDuServeur&, const Json&)> f,
                                               bool avecVentes = false) {
    // The registry keeps this lambda and calls it for many requests, so it holds only the handler
    // and the flag; db, caller and args come with each call.
    return [f = std::move(f), avecVentes](IsarDatabaseService& db, const LanOperationCaller& caller,
                                          const Json& args) -> Json {
        if (avecVentes)
            return ventes::avecVentesDuServeur(db, caller, args, [&](ventes::VentesService& v) {
                // The address of v is used only inside this callback, while the sales service it
                // refers to is alive.
                return operationDuStockAvec(f, db, caller, args, &v);
            });
        return operationDuStockAvec(f, db, caller, args, nullptr);
    };
}

// A missing key or a value that is not an object gives an empty map, and entries that are not
// numbers are left out, not refused: {"a1_": 10, "b": "3"} gives only a1_ with 10.
std::map<std::string, double> stocksQuantites(const Json& args, std::string_view cle) {
    std::map<std::string, double> out;
    if (const Json* o = json::find(args, cle); o && o->is_object())
        for (const auto& [k, v] : o->items())
            if (v.is_number()) out[k] = v.get<double>();
    return out;
}

// The same reading for texts: entries that are not strings are skipped, so a location sent as null
// counts as not given.
std::map<std::string, std::string> stocksTextes(const Json& args, std::string_view cle) {
    std::map<std::string, std::string> out;
    if (const Json* o = json::find(args, cle); o && o->is_object())
        for (const auto& [k, v] : o->items())
            if (v.is_string()) out[k] = v.get<std::string>();
    return out;
}

// What a client machine's selection may carry: a bounded list of positive,
// finite quantities (a negative exit would be an entry).
bool stockLignesRecevables(const std::vector<ArticleSelectionne>& articles) {
    // The upper bound is included: exactly 1e9 passes, as do 1000 lines, while 1001 lines or a
    // quantity of 0 fail. An empty list has no line to fail and returns true.
    constexpr double kQuantiteMax = 1e9;
    if (articles.size() > 1000) return false;
    for (const auto& l : articles)
        if (!std::isfinite(l.quantite) || l.quantite <= 0 || l.quantite > kQuantiteMax || l.articleId.size() > 200)
            return false;
    return true;
}

// No id is acceptable, since naming the movement is optional. An id that is given must have 1 to
// 200 bytes, so an empty string is refused and not taken for an absent one.
bool stockIdRecevable(const std::optional<std::string>& id) { return !id || (!id->empty() && id->size() <= 200); }

}  // namespace

void registerStocksLanOperations(LanOperationRegistry& registry) {
    // A client machine's edit of a warehouse or a location is applied here by
    // the patch operation: this machine's screens read the cached lists, told
    // on the main thread as the services' own writes tell them.
    static const bool suivi = [] {
        // This initialises a static, so it runs once per process: registering the operations
        // again, as a process with several servers does, adds no second follower to the shared
        // RecordPatchKinds.
        auto& kinds = RecordPatchKinds::instance();
        kinds.suivre(patch_collections::kEntrepots, [](const Json& d, bool supprime) {
            if (supprime) return;  // a patch never removes a warehouse
            // Decoded before posting and captured by value: d is a reference lent for this call,
            // while the posted task runs later on the main thread.
            const auto e = Entrepot::fromJson(d);
            Dispatcher::main().post([e] { EntrepotService::instance().retenir(e); });
        });
        kinds.suivre(patch_collections::kEmplacements, [](const Json& d, bool supprime) {
            // A removal is not passed to the cached list from here; only a location that was
            // written is handed on.
            if (supprime) return;
            const auto e = Emplacement::fromJson(d);
            Dispatcher::main().post([e] { EmplacementService::instance().retenir(e); });
        });
        return true;
    }();
    (void)suivi;
    registerAjoutArticleEmplacementLanOperation(registry);
    registerLieuxEcrituresLanOperations(registry);
    registry.add(kOpEffectuerSortie, LanOperationRight::feature("stocks", "sortie_stock"), operationDuStock([](StocksDuServeur& s, const Json& a) {
                     // A missing list is read as an empty one. The fields are gathered first and
                     // checked together, so a bad one gives the same refusal whichever it is.
                     const auto articles = articlesSelectionnesDepuisJson(a.value("articles", Json::array()));
                     const auto id = json::optString(a, "mouvementId");
                     const std::string magasin = json::stringOr(a, "magasin", ""), motif = json::stringOr(a, "motif", "");
                     const auto beneficiaire = json::optString(a, "beneficiaire"), notes = json::optString(a, "notes");
                     // Sizes are counted in bytes, so an accented letter in UTF-8 takes two of the
                     // 500 allowed for the reason. The optional fields are measured only when
                     // present.
                     const bool valide = stockLignesRecevables(articles) && stockIdRecevable(id) &&
                                         magasin.size() <= 200 && motif.size() <= 500 &&
                                         (!beneficiaire || beneficiaire->size() <= 500) &&
                                         (!notes || notes->size() <= 5000);
                     // Thrown as the service's own refusal and converted by operationDuStockAvec,
                     // so the asker receives this text like any other refusal.
                     if (!valide) throw StockRefusee("Sortie de stock invalide");
                     // The id returned is the one the service gives back, which the asker needs
                     // when it named none itself.
                     return Json{{"mouvementId",
                                  s.stock.effectuerSortieDepuis(
                                      articles, beneficiaire, magasin, motif, notes, id,
                                      StockService::EmplacementSource{.id = json::optString(a, "emplacementSourceId"),
                                                                      .nom = json::optString(a, "emplacementSourceNom")},
                                      json::optString(a, "reference"))}};
                 }));
    registry.add(kOpCreerDemandeApprovisionnement, LanOperationRight::feature("stocks", "entree_stock"),
                 operationDuStock([](StocksDuServeur& s, const Json& a) {
                     const auto articles = articlesSelectionnesDepuisJson(a.value("articles", Json::array()));
                     // A request without a tax rate counts as 0. The rate is a percentage, checked
                     // below to lie between 0 and 100 inclusive; NaN or an infinite value is
                     // refused.
                     const double tva = json::optDouble(a, "tva").value_or(0);
                     const auto id = json::optString(a, "mouvementId");
                     const std::string magasin = json::stringOr(a, "magasin", "");
                     const auto notes = json::optString(a, "notes");
                     const bool valide = stockLignesRecevables(articles) && std::isfinite(tva) && tva >= 0 &&
                                         tva <= 100 && stockIdRecevable(id) && magasin.size() <= 200 &&
                                         (!notes || notes->size() <= 5000);
                     // The check comes before the service is called, so an invalid request has
                     // written nothing when it is refused.
                     if (!valide) throw StockRefusee("Demande d'approvisionnement invalide");
                     return Json{{"mouvementId", s.stock.creerDemandeApprovisionnement(articles, magasin, notes, tva, id)}};
                 }));
    // The decision and its sale's finalisation or cancellation, in one write.
    registry.add(kOpDeciderDemande, LanOperationRight::feature("stocks", "reception_livraison"), operationDuStock(
                                        [](StocksDuServeur& s, const Json& a) {
                                            // "valider" must be sent as true to accept: when it is
                                            // missing, false is passed on. The demand's id has no
                                            // default, and "userId" is read from the copy prepared
                                            // in operationDuStockAvec, not from the raw request.
                                            const MouvementStock m = s.stock.deciderDemandeAvecVente(
                                                json::requireString(a, "demandeId"), a.value("valider", false),
                                                json::optString(a, "raison"), json::stringOr(a, "userId", ""),
                                                json::stringOr(a, "userName", ""));
                                            // The whole movement goes back, so the asking machine
                                            // can show the decided state without reading the
                                            // record again.
                                            return Json{{"mouvement", m.toJson()}};
                                        },
                                        true));
    registry.add(kOpEnregistrerReceptionEB, LanOperationRight::feature("stocks", "reception_livraison"), operationDuStock([](StocksDuServeur& s, const Json& a) {
                     // Stays empty when no next delivery date is sent; parsing is attempted only
                     // on a text that is there.
                     std::optional<DateTime> date;
                     if (const auto d = json::optString(a, "dateProchaineLivraison")) date = DateTime::parse(*d);
                     // Only the quantities, the expression and its id matter to a plain reception:
                     // the two location maps may be empty, and "partielle" is false unless sent.
                     // The test's reception of 10 sends neither and finds its goods at the
                     // expression's location.
                     const MouvementStock m = s.stock.enregistrerReceptionEB(
                         stocksQuantites(a, "quantites"), json::requireString(a, "expressionId"),
                         json::optString(a, "notes"), a.value("partielle", false), stocksTextes(a, "emplacementIds"),
                         stocksTextes(a, "emplacementNoms"), date, json::optString(a, "mouvementId"));
                     return Json{{"mouvement", m.toJson()}};
                 }));
    registry.add(kOpEffectuerTransfert, LanOperationRight::feature("stocks", "transfert_stock"), operationDuStock([](StocksDuServeur& s, const Json& a) {
                     // The request is decoded as a whole by DemandeTransfert, and a
                     // TransfertStockRefuse thrown by the service reaches the asker as a refusal
                     // with its own text.
                     const TransfertEffectue r = s.stock.effectuerTransfertSurServeur(DemandeTransfert::fromJson(a));
                     return Json{{"mouvement", r.mouvement.toJson()}, {"bon", r.bon.toJson()}};
                 }));
    // This handler writes through the database and not through StockService, so it checks the
    // acting account itself: an asker with no account is refused, and an administrator passes
    // without the feature right.
    registry.add(kTransferStockEmplacementsOperation, LanOperationRight::feature("stocks", "transfert_stock"), operationDuStock([](StocksDuServeur& s, const Json& a) {
                     // The same right as a transfer between locations on the server's own screens.
                     if (!s.acteur || !(s.acteur->isAdmin || s.acteur->hasFeaturePermission("stocks", "transfert_stock")))
                         throw StockRefusee(kStockPermissionRefusee);
                     std::vector<TransfertStockEmplacement> moves;
                     // When "moves" is absent or not an array, the list stays empty and the answer
                     // counts 0. Otherwise every element is decoded before the first is handed
                     // over, so one that cannot be read stops the request ahead of any write.
                     if (const Json* all = json::find(a, "moves"); all && all->is_array())
                         for (const auto& m : *all) moves.push_back(TransfertStockEmplacement::fromJson(m));
                     // The moves are handed over in one call, not one by one.
                     s.db.transferStockEmplacements(moves);
                     // The count is that of the moves asked, cast to a fixed-width integer for the
                     // JSON.
                     return Json{{"moves", static_cast<std::int64_t>(moves.size())}};
                 }));
    // A till names a movement by its id and figures: the operations write
    // its stock before and after, its dates and its maker. Each line's
    // stock before and after is read from the stored stock, what it
    // received from the reception that counts it; its deliveries are the
    // receptions' own records.
    lanRecordServerFields({.collection = "mouvements_stock",
                           .byOperation = {"stockAvant", "stockApres", "createdAt", "date", "userId", "utilisateur",
                                           "statut", "updatedAt", "reference", "montantTotal", "montantTTC",
                                           "numeroBonCommande", "dateCommande", "dateLivraisonReelle",
                                           "utilisateursOperations", "validePar", "dateValidation", "refuseePar",
                                           "dateSoumissionDemandee", "dateSoumissionConfirmee",
                                           "lignes[].quantiteRecue", "lignes[].prixUnitaireReel", "livraisons"},
                           .userFields = {"tva", "dateLivraisonPrevue"},
                           .derived = {"lignes[].stockAvant", "lignes[].stockApres"}});
    // A movement the till names is a new one: a second exit, request or
    // reception never rewrites a stored movement under its id.
    for (const char* op : {kOpEffectuerSortie, kOpCreerDemandeApprovisionnement, kOpEnregistrerReceptionEB})
        lanOperationCreates(registry, op,
                            {.collection = "mouvements_stock", .idArgument = "mouvementId",
                             .exists = "Ce mouvement de stock existe déjà", .whenGiven = true});
    // A reception also acts on the expression it delivers, which must be stored; this holds
    // whether or not the request names a movement.
    registry.actsOn(kOpEnregistrerReceptionEB, {.collection = "expressions_besoin", .idArgument = "expressionId",
                                                .missing = "Expression de besoin introuvable"});
    // The transfer follows the same rule as the three operations above: the movement id is
    // optional, but one that is given may not belong to a stored movement.
    lanOperationCreates(registry, kOpEffectuerTransfert,
                        {.collection = "mouvements_stock", .idArgument = "mouvementId",
                         .exists = "Ce mouvement de stock existe déjà", .whenGiven = true});
    // A transfer goes from a stored place to another stored one (the same
    // place on both sides is the service's refusal).
    for (const char* lieu : {"emplacementSourceId", "emplacementDestinationId"})
        registry.actsOn(kOpEffectuerTransfert, {.collection = "emplacements", .idArgument = lieu,
                                                .missing = "Emplacement introuvable", .whenGiven = true});
    // Declared once for each side, like the locations, so an unknown warehouse is refused with its
    // own message whichever side names it.
    for (const char* entrepot : {"entrepotSourceId", "entrepotDestinationId"})
        registry.actsOn(kOpEffectuerTransfert, {.collection = "entrepots", .idArgument = entrepot,
                                                .missing = "Entrepôt introuvable", .whenGiven = true});
    // Each move takes a stored stock row to a stored place.
    registry.actsOn(kTransferStockEmplacementsOperation,
                    {.collection = "stock_emplacements", .idArgument = "moves[].sourceId",
                     .missing = "Ligne de stock introuvable", .whenGiven = true});
    // The brackets make the rule apply to the field of each element in "moves". Unlike the source
    // row's rule, this one has no whenGiven, so a destination is not treated as optional.
    registry.actsOn(kTransferStockEmplacementsOperation,
                    {.collection = "emplacements", .idArgument = "moves[].emplacementDestinationId",
                     .missing = "Emplacement introuvable"});
    // The decision changes a movement that is already there, so its rule is the reverse of the
    // creations above: the id must be stored.
    registry.actsOn(kOpDeciderDemande,
                    {.collection = "mouvements_stock", .idArgument = "demandeId", .missing = "Demande introuvable"});
}

// The asking machine's side: runs the operation through the repository and gives its caller the
// same StockRefusee that a local service would throw.
Json stockSurServeur(IsarDatabaseService& db, const char* operation, const std::optional<std::string>& mouvementId,
                     const Json& args) {
    // A named movement makes the key repeatable: asking twice for mvt-1 gives the operation's
    // name, a colon and mvt-1 both times, so a retry can be recognised as the same action. Without
    // an id, the key comes from lanOperationKey.
    const std::string key = mouvementId ? std::string(operation) + ":" + *mouvementId : lanOperationKey(operation);
    try {
        return db.repository().runOperation(operation, key, args);
    } catch (const LanOperationAppliedOtherwise&) {
        // Caught ahead of LanOperationRefused and passed on as it is, so that it is not turned
        // into an ordinary StockRefusee and the caller can still tell the two apart.
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        // Undoes the conversion made on the server in operationDuStockAvec: the text survives both
        // steps, and screens need to catch only one type of stock refusal.
        throw StockRefusee(e.what());
    }
}

}  // namespace tavrin::stocks
