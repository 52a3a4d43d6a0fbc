/*
 * Feeds stock code with prepared rows and records the changes it requests, without working out any
 * stock level. Reads that take a warehouse id, or ask for active warehouses, return the whole
 * vector; single-row stock reads build an id from two others and search for it. Quantities in
 * update calls go to the log as given and alter no row. modifyExpressionBesoin is the one call
 * that runs the caller's code, on a copy of a stored row. The virtual bases allow one RecordingLog
 * to serve this part and others joined in the same object.
 */
#pragma once

#include "core/repository/data_repository_stocks.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's stock part: every call is
// logged with its arguments; reads answer what the test put in.
class RecordingRepositoryStocks : public virtual DataRepositoryStocks, public virtual RecordingLog {
public:
    std::vector<stocks::Entrepot> entrepots;
    std::vector<stocks::Emplacement> emplacements;
    std::vector<stocks::StockEmplacement> stocksEmplacement;
    std::vector<stocks::ArticleEntrepot> articleEntrepots;
    std::vector<stocks::MouvementStock> mouvementsStock;
    std::vector<stocks::BonStock> bonsStock;
    std::vector<expression_besoin::ExpressionBesoin> expressionsBesoins;

    std::vector<stocks::Entrepot> getEntrepots() override {
        record("getEntrepots");
        return entrepots;
    }
    // Returns the same vector as getEntrepots with no filter, so a test puts in only the
    // warehouses it wants seen as active. The two calls differ in the logged name.
    std::vector<stocks::Entrepot> getEntrepotsActifs() override {
        record("getEntrepotsActifs");
        return entrepots;
    }
    void addEntrepot(const stocks::Entrepot& e) override { record("addEntrepot", Json::array({e.toJson()})); }
    void updateEntrepot(const stocks::Entrepot& e) override { record("updateEntrepot", Json::array({e.toJson()})); }
    void deleteEntrepot(const std::string& id) override { record("deleteEntrepot", Json::array({id})); }

    std::vector<stocks::Emplacement> getEmplacements() override {
        record("getEmplacements");
        return emplacements;
    }
    // The warehouse id is logged but does not select: with locations of W1 and W2 in the vector,
    // asking for W1 returns both. getStocksEmplacementByEntrepot treats its rows the same way.
    std::vector<stocks::Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId) override {
        record("getEmplacementsByEntrepot", Json::array({entrepotId}));
        return emplacements;
    }
    void addEmplacement(const stocks::Emplacement& e) override { record("addEmplacement", Json::array({e.toJson()})); }
    void updateEmplacement(const stocks::Emplacement& e) override {
        record("updateEmplacement", Json::array({e.toJson()}));
    }
    void deleteEmplacement(const std::string& id) override { record("deleteEmplacement", Json::array({id})); }

    std::vector<stocks::StockEmplacement> getStocksEmplacement() override {
        record("getStocksEmplacement");
        return stocksEmplacement;
    }
    std::vector<stocks::StockEmplacement> getStocksEmplacementByEntrepot(const std::string& entrepotId) override {
        record("getStocksEmplacementByEntrepot", Json::array({entrepotId}));
        return stocksEmplacement;
    }
    // The log gets the two raw ids, article first, while the search uses the id that buildId makes
    // from them. A test row is therefore found only if its own id equals that built value; filling
    // its other fields is not enough.
    std::optional<stocks::StockEmplacement> getStockEmplacementByArticleAndEmplacement(
        const std::string& articleId, const std::string& emplacementId) override {
        record("getStockEmplacementByArticleAndEmplacement", Json::array({articleId, emplacementId}));
        return find(stocks::StockEmplacement::buildId(articleId, emplacementId));
    }
    // Searches the same vector as the article lookup but with the id from buildVarianteId, so a
    // test row for a variant needs its id in that form.
    std::optional<stocks::StockEmplacement> getStockEmplacementByVarianteAndEmplacement(
        const std::string& varianteId, const std::string& emplacementId) override {
        record("getStockEmplacementByVarianteAndEmplacement", Json::array({varianteId, emplacementId}));
        return find(stocks::StockEmplacement::buildVarianteId(varianteId, emplacementId));
    }
    void saveStockEmplacement(const stocks::StockEmplacement& s) override {
        record("saveStockEmplacement", Json::array({s.toJson()}));
    }
    void deleteStockEmplacement(const std::string& id) override { record("deleteStockEmplacement", Json::array({id})); }
    // The quantity is logged as a number in third place: A1, E2 and 5 give ["A1", "E2", 5.0].
    // Nothing here interprets it as a new level or a difference.
    void updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                   double quantite) override {
        record("updateStockForEmplacement", Json::array({articleId, emplacementId, quantite}));
    }
    void updateStockForEmplacementVariante(const std::string& varianteId, const std::string& emplacementId,
                                           double quantite) override {
        record("updateStockForEmplacementVariante", Json::array({varianteId, emplacementId, quantite}));
    }
    // The moves stay together in one entry, so a test can tell one batch from separate transfers:
    // two moves give [[m1, m2]] and none gives [[]].
    void transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) override {
        Json all = Json::array();
        for (const auto& m : moves) all.push_back(m.toJson());
        record("transferStockEmplacements", Json::array({all}));
    }

    std::vector<stocks::ArticleEntrepot> getArticleEntrepots() override {
        record("getArticleEntrepots");
        return articleEntrepots;
    }
    void saveArticleEntrepot(const stocks::ArticleEntrepot& a) override {
        record("saveArticleEntrepot", Json::array({a.toJson()}));
    }
    void deleteArticleEntrepot(const std::string& id) override { record("deleteArticleEntrepot", Json::array({id})); }

    std::vector<stocks::MouvementStock> getMouvementsStock() override {
        record("getMouvementsStock");
        return mouvementsStock;
    }
    void addMouvementStock(const stocks::MouvementStock& m) override {
        record("addMouvementStock", Json::array({m.toJson()}));
    }
    void updateMouvementStock(const stocks::MouvementStock& m) override {
        record("updateMouvementStock", Json::array({m.toJson()}));
    }
    void deleteMouvementStock(const std::string& id) override { record("deleteMouvementStock", Json::array({id})); }

    std::vector<stocks::BonStock> getBonsStock() override {
        record("getBonsStock");
        return bonsStock;
    }
    void addBonStock(const stocks::BonStock& b) override { record("addBonStock", Json::array({b.toJson()})); }
    void updateBonStock(const stocks::BonStock& b) override { record("updateBonStock", Json::array({b.toJson()})); }
    void deleteBonStock(const std::string& id) override { record("deleteBonStock", Json::array({id})); }

    std::vector<expression_besoin::ExpressionBesoin> getExpressionsBesoins() override {
        record("getExpressionsBesoins");
        return expressionsBesoins;
    }
    void saveExpressionBesoin(const expression_besoin::ExpressionBesoin& e) override {
        record("saveExpressionBesoin", Json::array({e.toJson()}));
    }
    void deleteExpressionBesoin(const std::string& id) override { record("deleteExpressionBesoin", Json::array({id})); }
    // Logs the id, then gives change a copy of the matching row, or nullopt. What change returns
    // goes back to the caller but not into expressionsBesoins, so a second call starts from the
    // same row again. An exception from change passes through with the entry already written.
    expression_besoin::ExpressionBesoin modifyExpressionBesoin(
        const std::string& id,
        const std::function<expression_besoin::ExpressionBesoin(
            const std::optional<expression_besoin::ExpressionBesoin>&)>& change) override {
        record("modifyExpressionBesoin", Json::array({id}));
        std::optional<expression_besoin::ExpressionBesoin> current;
        // Runs to the end of the list, so among equal ids the last one is used, unlike find, which
        // returns the first.
        for (const auto& e : expressionsBesoins)
            if (e.id == id) current = e;
        return change(current);
    }

    void updateStock(const std::string& articleId, double quantite) override {
        record("updateStock", Json::array({articleId, quantite}));
    }
    void updateArticleVarianteStock(const std::string& varianteId, double quantite) override {
        record("updateArticleVarianteStock", Json::array({varianteId, quantite}));
    }

private:
    // Shared by the two single-row reads, which log before calling it, so such a read leaves one
    // entry. Nullopt means that no row has the id, as with an empty vector.
    std::optional<stocks::StockEmplacement> find(const std::string& id) const {
        for (const auto& s : stocksEmplacement)
            if (s.id == id) return s;
        return std::nullopt;
    }
};

}  // namespace tavrin::testing
