/*
 * Serves the stock part of the repository on a client machine, by three routes. Reads fetch a
 * collection document through core_ and are narrowed here in memory, by the active flag, by
 * warehouse or by a built row id. Quantity changes and transfers first ask core_ for an open
 * database: if there is one the call goes straight to it, otherwise it leaves as a keyed
 * operation. Whole-record writes end in refuseLanWholeWrite and never reach core_. The class holds
 * no stock data itself, so two reads in a row agree only as far as core_ gives the same document
 * twice.
 */
#include "core/repository/data_repository_stocks_lan.h"

#include <algorithm>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/mongo_sync_service.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"

namespace tavrin {

namespace {
// Each File constant goes with the Key constant below it: the first names the document, the second
// the array inside it. The stock rows, for example, sit in stock_emplacements.json as
// {"stock_emplacements": [...]}. A read that mixed two pairs would look for an array its document
// does not have.
const std::string kStocksLanEntrepotsFile = "entrepots.json";
const std::string kStocksLanEntrepotsKey = "entrepots";
const std::string kStocksLanEmplacementsFile = "emplacements.json";
const std::string kStocksLanEmplacementsKey = "emplacements";
const std::string kStocksLanRowsFile = "stock_emplacements.json";
const std::string kStocksLanRowsKey = "stock_emplacements";
const std::string kStocksLanPricesFile = "article_entrepots.json";
const std::string kStocksLanPricesKey = "article_entrepots";
const std::string kStocksLanMouvementsFile = "mouvements_stock.json";
const std::string kStocksLanMouvementsKey = "mouvements_stock";
const std::string kStocksLanBonsFile = "bons_stock.json";
const std::string kStocksLanBonsKey = "bons_stock";
const std::string kStocksLanBesoinsFile = "expressions_besoin.json";
const std::string kStocksLanBesoinsKey = "expressions_besoin";
const std::string kStocksLanArticlesFile = "articles.json";
const std::string kStocksLanArticlesKey = "articles";
const std::string kStocksLanVariantesFile = "article_variantes.json";
const std::string kStocksLanVariantesKey = "article_variantes";

// A client machine writes these kinds only through the server's operations
// (or the patches of its forms): a whole record written back from here would
// put a stale copy over what another machine changed meanwhile, and a retry
// after a lost answer would write it again. Each such write refuses
// (refuseLanWholeWrite) before any request.
}  // namespace

using stocks::ArticleEntrepot;
using stocks::BonStock;
using stocks::Emplacement;
using stocks::Entrepot;
using stocks::MouvementStock;
using stocks::StockEmplacement;

std::vector<Entrepot> LanStocksOperations::getEntrepots() {
    return core_.readAll<Entrepot>(kStocksLanEntrepotsFile, kStocksLanEntrepotsKey);
}

std::vector<Entrepot> LanStocksOperations::getEntrepotsActifs() {
    // The list comes back by value, so erasing from it changes nothing outside this call. The
    // remaining warehouses keep their order.
    auto all = getEntrepots();
    std::erase_if(all, [](const Entrepot& e) { return !e.actif; });
    return all;
}

// The parameter stays unnamed because nothing in the record matters here: the refusal depends on
// the kind of write alone, and the text passed on only says which action was turned away. The
// other whole-record writes below follow the same pattern.
void LanStocksOperations::addEntrepot(const Entrepot&) {
    refuseLanWholeWrite("création d'un entrepôt");
}
void LanStocksOperations::updateEntrepot(const Entrepot&) {
    refuseLanWholeWrite("modification d'un entrepôt");
}
void LanStocksOperations::deleteEntrepot(const std::string&) {
    refuseLanWholeWrite("suppression d'un entrepôt");
}

std::vector<Emplacement> LanStocksOperations::getEmplacements() {
    return core_.readAll<Emplacement>(kStocksLanEmplacementsFile, kStocksLanEmplacementsKey);
}

std::vector<Emplacement> LanStocksOperations::getEmplacementsByEntrepot(const std::string& entrepotId) {
    auto all = getEmplacements();
    // An unknown warehouse id gives an empty list and no error. getStocksEmplacementByEntrepot
    // counts on that.
    std::erase_if(all, [&](const Emplacement& e) { return e.entrepotId != entrepotId; });
    return all;
}

void LanStocksOperations::addEmplacement(const Emplacement&) {
    refuseLanWholeWrite("création d'un emplacement");
}
void LanStocksOperations::updateEmplacement(const Emplacement&) {
    refuseLanWholeWrite("modification d'un emplacement");
}
void LanStocksOperations::deleteEmplacement(const std::string&) {
    refuseLanWholeWrite("suppression d'un emplacement");
}

std::vector<StockEmplacement> LanStocksOperations::getStocksEmplacement() {
    return core_.readAll<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey);
}

std::vector<StockEmplacement> LanStocksOperations::getStocksEmplacementByEntrepot(const std::string& entrepotId) {
    // Rows are tied to a warehouse through their location: warehouse to location ids, then
    // location ids to rows. If w1 owns only e1, asking for w1 keeps the rows whose emplacementId
    // is e1.
    std::set<std::string> locations;
    for (const auto& e : getEmplacementsByEntrepot(entrepotId)) locations.insert(e.id);
    // With no location no row could match, so the stock document is not read at all.
    if (locations.empty()) return {};
    auto rows = getStocksEmplacement();
    // A row whose location is no longer in the locations document is dropped for every warehouse
    // asked for, so it appears in getStocksEmplacement only.
    std::erase_if(rows, [&](const StockEmplacement& r) { return !locations.contains(r.emplacementId); });
    return rows;
}

std::optional<StockEmplacement> LanStocksOperations::getStockEmplacementByArticleAndEmplacement(
    const std::string& articleId, const std::string& emplacementId) {
    // The search goes by the built id and never compares the row's articleId and emplacementId. A
    // row for a1 at e1 stored under another id is therefore not found here, although the warehouse
    // listing still returns it.
    return core_.findById<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey,
                                            StockEmplacement::buildId(articleId, emplacementId));
}

std::optional<StockEmplacement> LanStocksOperations::getStockEmplacementByVarianteAndEmplacement(
    const std::string& varianteId, const std::string& emplacementId) {
    // Variant rows have an id builder of their own. This lookup and
    // updateStockForEmplacementVariante must go on using the same one, or a row that was changed
    // could not be found again.
    return core_.findById<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey,
                                            StockEmplacement::buildVarianteId(varianteId, emplacementId));
}

void LanStocksOperations::saveStockEmplacement(const StockEmplacement&) {
    refuseLanWholeWrite("enregistrement d'un article dans un emplacement");
}
void LanStocksOperations::deleteStockEmplacement(const std::string&) {
    refuseLanWholeWrite("retrait d'un article d'un emplacement");
}

// Both per-location updates meet here. varianteId decides the case: when it is set the row belongs
// to a variant and articleId is ignored, when it is empty articleId names the row.
void LanStocksOperations::changeRowQuantity(const std::string& rowId, const std::string& articleId,
                                            const std::optional<std::string>& varianteId,
                                            const std::string& emplacementId, double amount) {
    // An open database takes the change itself and the method ends here, so no operation key is
    // drawn on this route.
    if (auto* db = core_.openDatabase()) {
        if (varianteId) return db->updateStockForEmplacementVariante(*varianteId, emplacementId, amount);
        return db->updateStockForEmplacement(articleId, emplacementId, amount);
    }
    (void)rowId;  // the server finds the row from the article or variant and the location
    // One server transaction, once for the key: a retry after a lost answer
    // meets the first result instead of adding the amount again.
    Json args{{"emplacementId", emplacementId}, {"quantite", amount}};
    // One id goes into the arguments, never both. The variant caller passes an empty articleId,
    // and sending it along would put a blank article next to the variant.
    if (varianteId)
        args["varianteId"] = *varianteId;
    else
        args["articleId"] = articleId;
    // The key is drawn once per call and handed over with the arguments. A caller that catches a
    // failure and calls this method again draws a key again.
    core_.runOperation(kOpStockLigneDelta, lanOperationKey(kOpStockLigneDelta), args);
}

void LanStocksOperations::updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                                    double quantite) {
    // quantite is a change, not a new level: -1 on a row at 20 asks for 19.
    changeRowQuantity(StockEmplacement::buildId(articleId, emplacementId), articleId, std::nullopt, emplacementId,
                      quantite);
}

void LanStocksOperations::updateStockForEmplacementVariante(const std::string& varianteId,
                                                            const std::string& emplacementId, double quantite) {
    // The {} becomes an empty article id, a temporary string that lives until the call returns.
    changeRowQuantity(StockEmplacement::buildVarianteId(varianteId, emplacementId), {}, varianteId, emplacementId,
                      quantite);
}

// The moves travel together, in one database call or in one operation under one key. Sending them
// one by one could leave goods taken from one location and not yet put in the next.
void LanStocksOperations::transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) {
    if (auto* db = core_.openDatabase()) return db->transferStockEmplacements(moves);
    // The array is created up front so that an empty list still goes out as [] under "moves". An
    // empty list is not stopped here: it runs the operation like any other.
    Json args{{"moves", Json::array()}};
    for (const auto& m : moves) args["moves"].push_back(m.toJson());
    core_.runOperation(kTransferStockEmplacementsOperation, lanOperationKey(kTransferStockEmplacementsOperation),
                       args);
}

std::vector<ArticleEntrepot> LanStocksOperations::getArticleEntrepots() {
    return core_.readAll<ArticleEntrepot>(kStocksLanPricesFile, kStocksLanPricesKey);
}

// Saving and deleting a price give the same refusal text, so the message alone does not tell which
// of the two was tried.
void LanStocksOperations::saveArticleEntrepot(const ArticleEntrepot&) {
    refuseLanWholeWrite("prix d'un article par entrepôt");
}

void LanStocksOperations::deleteArticleEntrepot(const std::string&) {
    refuseLanWholeWrite("prix d'un article par entrepôt");
}

std::vector<MouvementStock> LanStocksOperations::getMouvementsStock() {
    return core_.readAll<MouvementStock>(kStocksLanMouvementsFile, kStocksLanMouvementsKey);
}
void LanStocksOperations::addMouvementStock(const MouvementStock&) {
    refuseLanWholeWrite("création d'un mouvement de stock");
}
void LanStocksOperations::updateMouvementStock(const MouvementStock&) {
    refuseLanWholeWrite("modification d'un mouvement de stock");
}
void LanStocksOperations::deleteMouvementStock(const std::string&) {
    refuseLanWholeWrite("suppression d'un mouvement de stock");
}

std::vector<BonStock> LanStocksOperations::getBonsStock() {
    return core_.readAll<BonStock>(kStocksLanBonsFile, kStocksLanBonsKey);
}
void LanStocksOperations::addBonStock(const BonStock&) {
    refuseLanWholeWrite("création d'un bon de stock");
}
void LanStocksOperations::updateBonStock(const BonStock&) {
    refuseLanWholeWrite("modification d'un bon de stock");
}
void LanStocksOperations::deleteBonStock(const std::string&) {
    refuseLanWholeWrite("suppression d'un bon de stock");
}

std::vector<expression_besoin::ExpressionBesoin> LanStocksOperations::getExpressionsBesoins() {
    return core_.readAll<expression_besoin::ExpressionBesoin>(kStocksLanBesoinsFile, kStocksLanBesoinsKey);
}
void LanStocksOperations::saveExpressionBesoin(const expression_besoin::ExpressionBesoin&) {
    refuseLanWholeWrite("enregistrement d'une expression de besoin");
}
void LanStocksOperations::deleteExpressionBesoin(const std::string&) {
    refuseLanWholeWrite("suppression d'une expression de besoin");
}
// The change callback is never called, so nothing it would do happens on a client machine. There
// is no return statement: the method relies on refuseLanWholeWrite not coming back.
expression_besoin::ExpressionBesoin LanStocksOperations::modifyExpressionBesoin(
    const std::string&,
    const std::function<expression_besoin::ExpressionBesoin(const std::optional<expression_besoin::ExpressionBesoin>&)>&) {
    refuseLanWholeWrite("modification d'une expression de besoin");
}

// Changes the figure of the article itself. No location is named, and this method touches no stock
// row on its own account.
void LanStocksOperations::updateStock(const std::string& articleId, double quantite) {
    if (auto* db = core_.openDatabase()) return db->updateStock(articleId, quantite);
    core_.runOperation(kOpStockArticleDelta, lanOperationKey(kOpStockArticleDelta),
                       Json{{"articleId", articleId}, {"quantite", quantite}});
}

// Has an operation kind of its own, whereas changeRowQuantity uses one kind for articles and
// variants and tells them apart by the argument it fills in.
void LanStocksOperations::updateArticleVarianteStock(const std::string& varianteId, double quantite) {
    if (auto* db = core_.openDatabase()) return db->updateArticleVarianteStock(varianteId, quantite);
    core_.runOperation(kOpStockVarianteDelta, lanOperationKey(kOpStockVarianteDelta),
                       Json{{"varianteId", varianteId}, {"quantite", quantite}});
}

}  // namespace tavrin
