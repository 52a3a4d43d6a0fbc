#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/models/article_entrepot.h"
#include "features/stocks/models/bon_stock.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/stocks/models/transfert_stock_emplacement.h"

namespace tavrin {

inline constexpr const char* kTransferStockEmplacementsOperation = "stocks.transferStockEmplacements";
// The single-document stock deltas of a client machine (served by the LAN
// server itself, see LanOperationRegistry::instance), keyed so that a
// retry after a lost answer moves the stock once: a location row's quantity
// ({"articleId"?, "varianteId"?, "emplacementId", "quantite"}), an article's
// stockActuel ({"articleId", "quantite"}), a variant's ({"varianteId", "quantite"}).
inline constexpr const char* kOpStockLigneDelta = "stocks.ligneDelta";
inline constexpr const char* kOpStockArticleDelta = "stocks.articleDelta";
inline constexpr const char* kOpStockVarianteDelta = "stocks.varianteDelta";

// What the local database service forwards to the data repository on a
// client machine for stock: warehouses, locations, stock rows, per-warehouse
// prices, movements, vouchers, requisitions and the quantity changes of the
// catalogue. Same arguments and results as the service's operations of the
// same names unless noted.
class DataRepositoryStocks {
public:
    virtual ~DataRepositoryStocks() = default;

    virtual std::vector<stocks::Entrepot> getEntrepots() = 0;
    virtual std::vector<stocks::Entrepot> getEntrepotsActifs() = 0;
    virtual void addEntrepot(const stocks::Entrepot& e) = 0;
    virtual void updateEntrepot(const stocks::Entrepot& e) = 0;
    virtual void deleteEntrepot(const std::string& id) = 0;

    virtual std::vector<stocks::Emplacement> getEmplacements() = 0;
    virtual std::vector<stocks::Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId) = 0;
    virtual void addEmplacement(const stocks::Emplacement& e) = 0;
    virtual void updateEmplacement(const stocks::Emplacement& e) = 0;
    virtual void deleteEmplacement(const std::string& id) = 0;

    // The service's getAllStocksEmplacement, add/updateStockEmplacement and
    // deleteStockEmplacementById land on these.
    virtual std::vector<stocks::StockEmplacement> getStocksEmplacement() = 0;
    virtual std::vector<stocks::StockEmplacement> getStocksEmplacementByEntrepot(const std::string& entrepotId) = 0;
    virtual std::optional<stocks::StockEmplacement> getStockEmplacementByArticleAndEmplacement(
        const std::string& articleId, const std::string& emplacementId) = 0;
    virtual std::optional<stocks::StockEmplacement> getStockEmplacementByVarianteAndEmplacement(
        const std::string& varianteId, const std::string& emplacementId) = 0;
    virtual void saveStockEmplacement(const stocks::StockEmplacement& s) = 0;
    virtual void deleteStockEmplacement(const std::string& id) = 0;
    virtual void updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId,
                                           double quantite) = 0;
    virtual void updateStockForEmplacementVariante(const std::string& varianteId, const std::string& emplacementId,
                                                   double quantite) = 0;
    // The server runs the transfer once for the key of the user action
    // (operation kTransferStockEmplacementsOperation).
    virtual void transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves) = 0;

    virtual std::vector<stocks::ArticleEntrepot> getArticleEntrepots() = 0;
    virtual void saveArticleEntrepot(const stocks::ArticleEntrepot& a) = 0;
    virtual void deleteArticleEntrepot(const std::string& id) = 0;

    virtual std::vector<stocks::MouvementStock> getMouvementsStock() = 0;
    virtual void addMouvementStock(const stocks::MouvementStock& m) = 0;
    virtual void updateMouvementStock(const stocks::MouvementStock& m) = 0;
    virtual void deleteMouvementStock(const std::string& id) = 0;

    virtual std::vector<stocks::BonStock> getBonsStock() = 0;
    virtual void addBonStock(const stocks::BonStock& b) = 0;
    virtual void updateBonStock(const stocks::BonStock& b) = 0;
    virtual void deleteBonStock(const std::string& id) = 0;

    // The service's addExpressionBesoin and updateExpressionBesoin both save.
    virtual std::vector<expression_besoin::ExpressionBesoin> getExpressionsBesoins() = 0;
    virtual void saveExpressionBesoin(const expression_besoin::ExpressionBesoin& e) = 0;
    virtual void deleteExpressionBesoin(const std::string& id) = 0;
    // change gets the stored requisition of id (none when absent) and gives
    // the one to store, or throws to refuse (nothing written). Returns what
    // was stored. A client machine's layer refuses it: its changes are the
    // server's operations.
    virtual expression_besoin::ExpressionBesoin modifyExpressionBesoin(
        const std::string& id,
        const std::function<expression_besoin::ExpressionBesoin(
            const std::optional<expression_besoin::ExpressionBesoin>&)>& change) = 0;

    // Signed changes of an article's or a variant's own stockActuel.
    virtual void updateStock(const std::string& articleId, double quantite) = 0;
    virtual void updateArticleVarianteStock(const std::string& varianteId, double quantite) = 0;
};

}  // namespace tavrin
