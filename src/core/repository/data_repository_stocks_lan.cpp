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
    auto all = getEntrepots();
    std::erase_if(all, [](const Entrepot& e) { return !e.actif; });
    return all;
}

void LanStocksOperations::addEntrepot(const Entrepot& e) {
    core_.guardedAdd(kStocksLanEntrepotsFile, kStocksLanEntrepotsKey, e);
}
void LanStocksOperations::updateEntrepot(const Entrepot& e) {
    core_.upsert(kStocksLanEntrepotsFile, kStocksLanEntrepotsKey, e);
}
void LanStocksOperations::deleteEntrepot(const std::string& id) {
    core_.deleteById<Entrepot>(kStocksLanEntrepotsFile, kStocksLanEntrepotsKey, id);
}

std::vector<Emplacement> LanStocksOperations::getEmplacements() {
    return core_.readAll<Emplacement>(kStocksLanEmplacementsFile, kStocksLanEmplacementsKey);
}

std::vector<Emplacement> LanStocksOperations::getEmplacementsByEntrepot(const std::string& entrepotId) {
    auto all = getEmplacements();
    std::erase_if(all, [&](const Emplacement& e) { return e.entrepotId != entrepotId; });
    return all;
}

void LanStocksOperations::addEmplacement(const Emplacement& e) {
    core_.guardedAdd(kStocksLanEmplacementsFile, kStocksLanEmplacementsKey, e);
}
void LanStocksOperations::updateEmplacement(const Emplacement& e) {
    core_.upsert(kStocksLanEmplacementsFile, kStocksLanEmplacementsKey, e);
}
void LanStocksOperations::deleteEmplacement(const std::string& id) {
    core_.deleteById<Emplacement>(kStocksLanEmplacementsFile, kStocksLanEmplacementsKey, id);
}

std::vector<StockEmplacement> LanStocksOperations::getStocksEmplacement() {
    return core_.readAll<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey);
}

std::vector<StockEmplacement> LanStocksOperations::getStocksEmplacementByEntrepot(const std::string& entrepotId) {
    std::set<std::string> locations;
    for (const auto& e : getEmplacementsByEntrepot(entrepotId)) locations.insert(e.id);
    if (locations.empty()) return {};
    auto rows = getStocksEmplacement();
    std::erase_if(rows, [&](const StockEmplacement& r) { return !locations.contains(r.emplacementId); });
    return rows;
}

std::optional<StockEmplacement> LanStocksOperations::getStockEmplacementByArticleAndEmplacement(
    const std::string& articleId, const std::string& emplacementId) {
    return core_.findById<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey,
                                            StockEmplacement::buildId(articleId, emplacementId));
}

std::optional<StockEmplacement> LanStocksOperations::getStockEmplacementByVarianteAndEmplacement(
    const std::string& varianteId, const std::string& emplacementId) {
    return core_.findById<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey,
                                            StockEmplacement::buildVarianteId(varianteId, emplacementId));
}

void LanStocksOperations::saveStockEmplacement(const StockEmplacement& s) {
    core_.upsert(kStocksLanRowsFile, kStocksLanRowsKey, s);
}
void LanStocksOperations::deleteStockEmplacement(const std::string& id) {
    core_.deleteById<StockEmplacement>(kStocksLanRowsFile, kStocksLanRowsKey, id);
}

void LanStocksOperations::changeRowQuantity(const std::string& rowId, const std::string& articleId,
                                            const std::optional<std::string>& varianteId,
                                            const std::string& emplacementId, double amount) {
    if (auto* db = core_.openDatabase()) {
        if (varianteId) return db->updateStockForEmplacementVariante(*varianteId, emplacementId, amount);
        return db->updateStockForEmplacement(articleId, emplacementId, amount);
    }
    (void)rowId;  // the server finds the row from the article or variant and the location
    // One server transaction, once for the key: a retry after a lost answer
    // meets the first result instead of adding the amount again.
    Json args{{"emplacementId", emplacementId}, {"quantite", amount}};
    if (varianteId)
        args["varianteId"] = *varianteId;
    else
        args["articleId"] = articleId;
    core_.runOperation(kOpStockLigneDelta, lanOperationKey(kOpStockLigneDelta), args);
}

void LanStocksOperations::updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                                    double quantite) {
    changeRowQuantity(StockEmplacement::buildId(articleId, emplacementId), articleId, std::nullopt, emplacementId,
                      quantite);
}

void LanStocksOperations::updateStockForEmplacementVariante(const std::string& varianteId,
                                                            const std::string& emplacementId, double quantite) {
    changeRowQuantity(StockEmplacement::buildVarianteId(varianteId, emplacementId), {}, varianteId, emplacementId,
                      quantite);
}

void LanStocksOperations::transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) {
    if (auto* db = core_.openDatabase()) return db->transferStockEmplacements(moves);
    Json args{{"moves", Json::array()}};
    for (const auto& m : moves) args["moves"].push_back(m.toJson());
    core_.runOperation(kTransferStockEmplacementsOperation, lanOperationKey(kTransferStockEmplacementsOperation),
                       args);
}

std::vector<ArticleEntrepot> LanStocksOperations::getArticleEntrepots() {
    return core_.readAll<ArticleEntrepot>(kStocksLanPricesFile, kStocksLanPricesKey);
}

void LanStocksOperations::saveArticleEntrepot(const ArticleEntrepot& a) {
    core_.modifyList<ArticleEntrepot>(kStocksLanPricesFile, kStocksLanPricesKey, &ArticleEntrepot::fromJson,
                                      [](const ArticleEntrepot& r) { return r.toJson(); },
                                      [&](std::vector<ArticleEntrepot>& rows) {
                                          for (auto& row : rows) {
                                              if (row.articleId == a.articleId && row.entrepotId == a.entrepotId) {
                                                  row = a;
                                                  return true;
                                              }
                                          }
                                          rows.push_back(a);
                                          return true;
                                      });
}

void LanStocksOperations::deleteArticleEntrepot(const std::string& id) {
    core_.deleteById<ArticleEntrepot>(kStocksLanPricesFile, kStocksLanPricesKey, id);
}

std::vector<MouvementStock> LanStocksOperations::getMouvementsStock() {
    return core_.readAll<MouvementStock>(kStocksLanMouvementsFile, kStocksLanMouvementsKey);
}
void LanStocksOperations::addMouvementStock(const MouvementStock& m) {
    core_.guardedAdd(kStocksLanMouvementsFile, kStocksLanMouvementsKey, m);
}
void LanStocksOperations::updateMouvementStock(const MouvementStock& m) {
    core_.upsert(kStocksLanMouvementsFile, kStocksLanMouvementsKey, m);
}
void LanStocksOperations::deleteMouvementStock(const std::string& id) {
    core_.deleteById<MouvementStock>(kStocksLanMouvementsFile, kStocksLanMouvementsKey, id);
}

std::vector<BonStock> LanStocksOperations::getBonsStock() {
    return core_.readAll<BonStock>(kStocksLanBonsFile, kStocksLanBonsKey);
}
void LanStocksOperations::addBonStock(const BonStock& b) { core_.guardedAdd(kStocksLanBonsFile, kStocksLanBonsKey, b); }
void LanStocksOperations::updateBonStock(const BonStock& b) { core_.upsert(kStocksLanBonsFile, kStocksLanBonsKey, b); }
void LanStocksOperations::deleteBonStock(const std::string& id) {
    core_.deleteById<BonStock>(kStocksLanBonsFile, kStocksLanBonsKey, id);
}

std::vector<expression_besoin::ExpressionBesoin> LanStocksOperations::getExpressionsBesoins() {
    return core_.readAll<expression_besoin::ExpressionBesoin>(kStocksLanBesoinsFile, kStocksLanBesoinsKey);
}
void LanStocksOperations::saveExpressionBesoin(const expression_besoin::ExpressionBesoin& e) {
    core_.upsert(kStocksLanBesoinsFile, kStocksLanBesoinsKey, e);
}
void LanStocksOperations::deleteExpressionBesoin(const std::string& id) {
    core_.deleteById<expression_besoin::ExpressionBesoin>(kStocksLanBesoinsFile, kStocksLanBesoinsKey, id);
}
expression_besoin::ExpressionBesoin LanStocksOperations::modifyExpressionBesoin(
    const std::string& id,
    const std::function<expression_besoin::ExpressionBesoin(const std::optional<expression_besoin::ExpressionBesoin>&)>&
        change) {
    using expression_besoin::ExpressionBesoin;
    ExpressionBesoin stored;
    auto essai = [&] {
        core_.modifyList<ExpressionBesoin>(
            kStocksLanBesoinsFile, kStocksLanBesoinsKey, &ExpressionBesoin::fromJson,
            [](const ExpressionBesoin& e) { return e.toJson(); }, [&](std::vector<ExpressionBesoin>& list) {
                auto it = std::find_if(list.begin(), list.end(), [&](const ExpressionBesoin& e) { return e.id == id; });
                std::optional<ExpressionBesoin> current;
                if (it != list.end()) current = *it;
                stored = change(current);
                if (it != list.end())
                    *it = stored;
                else
                    list.push_back(stored);
                return true;
            });
    };
    // The first read may be the repository's copy, behind the server's: a
    // refusal stands only once the server's own copy refuses too.
    const bool avaitCopie = core_.cachedBody(kStocksLanBesoinsFile).has_value();
    try {
        essai();
    } catch (const LanWriteError&) {
        throw;
    } catch (...) {
        if (!avaitCopie) throw;
        core_.forget(kStocksLanBesoinsFile);
        essai();
    }
    return stored;
}

void LanStocksOperations::updateStock(const std::string& articleId, double quantite) {
    if (auto* db = core_.openDatabase()) return db->updateStock(articleId, quantite);
    core_.runOperation(kOpStockArticleDelta, lanOperationKey(kOpStockArticleDelta),
                       Json{{"articleId", articleId}, {"quantite", quantite}});
}

void LanStocksOperations::updateArticleVarianteStock(const std::string& varianteId, double quantite) {
    if (auto* db = core_.openDatabase()) return db->updateArticleVarianteStock(varianteId, quantite);
    core_.runOperation(kOpStockVarianteDelta, lanOperationKey(kOpStockVarianteDelta),
                       Json{{"varianteId", varianteId}, {"quantite", quantite}});
}

}  // namespace tavrin
