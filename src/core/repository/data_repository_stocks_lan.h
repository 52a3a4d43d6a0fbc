/*
 * Declares the client machine's version of the stock interface, in which reads work, quantity
 * changes are sent as amounts, and whole-record writes are overridden only to refuse. Lists and
 * single rows are returned by value, so a caller may change them freely without writing anything.
 * Both per-location quantity updates lead to the private changeRowQuantity, and whatever reaches
 * the server or a local database passes through the core given at construction. The base is
 * virtual, so a class that joins this one with other parts deriving virtually from it holds a
 * single DataRepositoryStocks.
 */
#pragma once

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_stocks.h"

namespace tavrin {

// Warehouses, locations, stock rows, per-warehouse prices, movements,
// vouchers, requisitions and the quantity changes, over the server's
// collection documents. A quantity change is applied to the copy the server
// holds (re-applied on conflict), so two tills selling one article both count.
class LanStocksOperations : public virtual DataRepositoryStocks {
public:
    // Keeps a reference to the core, which must outlive this object.
    explicit LanStocksOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<stocks::Entrepot> getEntrepots() override;
    std::vector<stocks::Entrepot> getEntrepotsActifs() override;
    // Refuses whatever the record holds, as do the other members that add, update, save or delete
    // a record.
    void addEntrepot(const stocks::Entrepot& e) override;
    void updateEntrepot(const stocks::Entrepot& e) override;
    void deleteEntrepot(const std::string& id) override;
    std::vector<stocks::Emplacement> getEmplacements() override;
    std::vector<stocks::Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId) override;
    void addEmplacement(const stocks::Emplacement& e) override;
    void updateEmplacement(const stocks::Emplacement& e) override;
    void deleteEmplacement(const std::string& id) override;
    std::vector<stocks::StockEmplacement> getStocksEmplacement() override;
    // Empty both for a warehouse without locations and for one whose locations hold no rows; the
    // caller cannot tell the two apart.
    std::vector<stocks::StockEmplacement> getStocksEmplacementByEntrepot(const std::string& entrepotId) override;
    // Gives nullopt when no row has the id built from this pair, even if a row under another id
    // carries the same two fields.
    std::optional<stocks::StockEmplacement> getStockEmplacementByArticleAndEmplacement(
        const std::string& articleId, const std::string& emplacementId) override;
    std::optional<stocks::StockEmplacement> getStockEmplacementByVarianteAndEmplacement(
        const std::string& varianteId, const std::string& emplacementId) override;
    void saveStockEmplacement(const stocks::StockEmplacement& s) override;
    void deleteStockEmplacement(const std::string& id) override;
    // quantite is added to the row and may be negative. It is not the level the row should end at.
    void updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                           double quantite) override;
    void updateStockForEmplacementVariante(const std::string& varianteId, const std::string& emplacementId,
                                                   double quantite) override;
    void transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) override;
    std::vector<stocks::ArticleEntrepot> getArticleEntrepots() override;
    void saveArticleEntrepot(const stocks::ArticleEntrepot& a) override;
    void deleteArticleEntrepot(const std::string& id) override;
    std::vector<stocks::MouvementStock> getMouvementsStock() override;
    void addMouvementStock(const stocks::MouvementStock& m) override;
    void updateMouvementStock(const stocks::MouvementStock& m) override;
    void deleteMouvementStock(const std::string& id) override;
    std::vector<stocks::BonStock> getBonsStock() override;
    void addBonStock(const stocks::BonStock& b) override;
    void updateBonStock(const stocks::BonStock& b) override;
    void deleteBonStock(const std::string& id) override;
    std::vector<expression_besoin::ExpressionBesoin> getExpressionsBesoins() override;
    void saveExpressionBesoin(const expression_besoin::ExpressionBesoin& e) override;
    void deleteExpressionBesoin(const std::string& id) override;
    // Ends in the refusal without calling change, so no ExpressionBesoin ever comes back from
    // here.
    expression_besoin::ExpressionBesoin modifyExpressionBesoin(
        const std::string& id,
        const std::function<expression_besoin::ExpressionBesoin(
            const std::optional<expression_besoin::ExpressionBesoin>&)>& change) override;
    // Also a signed change, for the article as a whole and without a location.
    void updateStock(const std::string& articleId, double quantite) override;
    void updateArticleVarianteStock(const std::string& varianteId, double quantite) override;

private:
    // Adds amount to the row's quantity, creating the row when it is missing.
    void changeRowQuantity(const std::string& rowId, const std::string& articleId,
                           const std::optional<std::string>& varianteId, const std::string& emplacementId,
                           double amount);

    // Not owned. It is asked for an open database on each quantity change and transfer, so the
    // route is chosen anew per call and not fixed at construction.
    DataRepositoryCore& core_;
};

}  // namespace tavrin
