#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on stock: warehouses and points
// of sale, their locations, the stock rows per location and their signed
// deltas, per-warehouse prices, movements, vouchers, purchase requisitions,
// the stock of articles and variants and a user's working location;
// IsarDatabaseService inherits them.
class IsarStocksOperations {
public:
    using Watcher = std::function<void()>;
    static constexpr const char* kSecondDefaultEmplacementMessage = "Cet entrepôt a déjà un emplacement par défaut";
    static constexpr const char* kEmplacementTravailPreference = "emplacement_travail_";

    Subscription watchEntrepots(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::Entrepot> getEntrepots();
    std::int64_t countEntrepots();
    std::vector<stocks::Entrepot> getEntrepotsActifs();
    // A warehouse added here gets its default location; fromSync stores a
    // pulled copy as the cloud sync does: no event, no pending mark, no
    // default location.
    void addEntrepot(const stocks::Entrepot& e, bool fromSync = false);
    void updateEntrepot(const stocks::Entrepot& e);
    void deleteEntrepot(const std::string& id);

    Subscription watchEmplacements(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::Emplacement> getEmplacements();
    std::int64_t countEmplacements();
    std::vector<stocks::Emplacement> getEmplacementsByEntrepot(const std::string& entrepotId);
    // A warehouse has at most one default location: a second one is refused
    // (kSecondDefaultEmplacementMessage) when written here, skipped when it
    // comes from another machine or the cloud.
    void addEmplacement(const stocks::Emplacement& e);
    void updateEmplacement(const stocks::Emplacement& e);
    void deleteEmplacement(const std::string& id);

    Subscription watchStocksEmplacement(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::StockEmplacement> getAllStocksEmplacement();
    std::int64_t countStocksEmplacement();
    std::vector<stocks::StockEmplacement> getStocksEmplacementByEntrepot(const std::string& entrepotId);
    std::vector<stocks::StockEmplacement> getStocksEmplacementByArticle(const std::string& articleId);
    // The rows of several articles in one read through the article index.
    std::vector<stocks::StockEmplacement> getStocksEmplacementByArticles(const std::vector<std::string>& articleIds);
    std::vector<stocks::StockEmplacement> getStocksEmplacementByVariante(const std::string& varianteId);
    std::vector<stocks::StockEmplacement> getStocksEmplacementByEmplacement(const std::string& emplacementId);
    std::optional<stocks::StockEmplacement> getStockEmplacementByArticleAndEmplacement(const std::string& articleId,
                                                                                       const std::string& emplacementId);
    std::optional<stocks::StockEmplacement> getStockEmplacementByVarianteAndEmplacement(
        const std::string& varianteId, const std::string& emplacementId);
    void addStockEmplacement(const stocks::StockEmplacement& s);
    void updateStockEmplacement(const stocks::StockEmplacement& s);
    void deleteStockEmplacementById(const std::string& id);
    // Adds a signed quantity to the stock row of the article (or variant) at
    // the location, creating the row when there is none; concurrent deltas
    // all count.
    void updateStockForEmplacement(const std::string& articleId, const std::string& emplacementId, double quantite);
    void updateStockForEmplacementVariante(const std::string& varianteId, const std::string& emplacementId,
                                           double quantite);
    // Moves quantity between stock rows as one whole: one write transaction
    // reads every source and refuses all (TransfertStockRefuse naming the
    // row, nothing written) when one is missing or holds less than asked,
    // then applies both sides of each move as deltas. The global figures of
    // the articles are left alone. A client machine has the server run it
    // once for the key of its user action.
    void transferStockEmplacements(const std::vector<stocks::TransfertStockEmplacement>& moves);

    Subscription watchArticleEntrepots(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::ArticleEntrepot> getArticleEntrepots();
    std::optional<stocks::ArticleEntrepot> getArticleEntrepotById(const std::string& id);
    std::int64_t countArticleEntrepots();
    void saveArticleEntrepot(const stocks::ArticleEntrepot& a);
    void deleteArticleEntrepot(const std::string& id);

    Subscription watchMouvementsStock(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::MouvementStock> getMouvementsStock();
    std::int64_t countMouvementsStock();
    std::vector<stocks::MouvementStock> getMouvementsStockByType(stocks::TypeMouvement type);
    // The entries of one supplier code (exact), newest first: an indexed
    // query on the server machine, filtered from the server's list on a client.
    std::vector<stocks::MouvementStock> getEntreesStockFournisseur(const std::string& fournisseurCode);
    std::optional<stocks::MouvementStock> getMouvementStockById(const std::string& id);
    // The movements holding a line of that article, newest first. On the
    // server machine only the rows whose stored lines hold the id as a JSON
    // text (a bound, byte-exact search: no character of the id is a wildcard)
    // are decoded; the lines are then checked. On a client machine the
    // server's list, filtered.
    std::vector<stocks::MouvementStock> getMouvementsStockForArticle(const std::string& articleId);
    // Of one type and, when given, one status, newest first (indexed on the
    // server machine; filtered in memory from the server's list on a client).
    std::vector<stocks::MouvementStock> getMouvementsStockByTypeAndStatut(stocks::TypeMouvement type,
                                                                          std::optional<stocks::StatutDemande> statut);
    std::int64_t countMouvementsStockByTypeAndStatut(stocks::TypeMouvement type,
                                                     std::optional<stocks::StatutDemande> statut);
    // Dated strictly between the bounds, newest first.
    std::vector<stocks::MouvementStock> getMouvementsStockBetween(const DateTime& debut, const DateTime& fin);
    void addMouvementStock(const stocks::MouvementStock& m);
    void updateMouvementStock(const stocks::MouvementStock& m);
    void deleteMouvementStock(const std::string& id);

    Subscription watchBonsStock(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<stocks::BonStock> getBonsStock();
    std::int64_t countBonsStock();
    void addBonStock(const stocks::BonStock& b);
    void updateBonStock(const stocks::BonStock& b);
    void deleteBonStock(const std::string& id);

    Subscription watchExpressionsBesoins(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<expression_besoin::ExpressionBesoin> getExpressionsBesoins();
    std::int64_t countExpressionsBesoins();
    std::optional<expression_besoin::ExpressionBesoin> getExpressionBesoinById(const std::string& id);
    void addExpressionBesoin(const expression_besoin::ExpressionBesoin& e);
    void updateExpressionBesoin(const expression_besoin::ExpressionBesoin& e);
    void deleteExpressionBesoin(const std::string& id);
    // Read-modify-write of one requisition: change gets the stored record
    // (none when absent) and returns the one to store, or throws to refuse
    // (nothing written). Both run in one write transaction (joining the
    // caller's) on the server machine; a client machine changes a requisition
    // through the server's operations and is refused here.
    using ExpressionBesoinChange = std::function<expression_besoin::ExpressionBesoin(
        const std::optional<expression_besoin::ExpressionBesoin>&)>;
    expression_besoin::ExpressionBesoin modifyExpressionBesoin(const std::string& id,
                                                               const ExpressionBesoinChange& change);

    // The stock figures of every live article, in stored order, read without
    // decoding the whole records (the home pages ask for them at each load).
    struct ArticleStockFigures {
        std::string id;
        double prixAchat = 0;
        double stockActuel = 0;
        double stockMinimum = 0;
    };
    std::vector<ArticleStockFigures> getArticlesStockFigures();

    // An article's stockActuel is the sum of its stock rows without variant,
    // a variant's the sum of its own rows: each row change above moves the
    // figure with it (transfers leave it). Sets the figures stored before
    // that to the sum of their rows, once per store (run at opening).
    void alignerFiguresSurLesLignes();

    // Signed changes of an article's or a variant's own stockActuel, read
    // and written in one transaction so that concurrent changes all count.
    // For goods held without location rows only: a row change moves the
    // figure by itself.
    void updateStock(const std::string& articleId, double quantite);
    void updateArticleVarianteStock(const std::string& varianteId, double quantite);

    // The location the user works at (a preference on a client machine).
    void setEmplacementDeTravail(const std::string& userId, const std::string& emplacementId);

protected:
    IsarStocksOperations() = default;
    ~IsarStocksOperations() = default;

private:
    IsarDatabaseService& service();
    // suivreFigure: the owner's figure moves with the row (not between two
    // rows of one owner).
    void applyStockDelta(const std::string& rowId, const std::string& articleId,
                         const std::optional<std::string>& varianteId, const std::string& emplacementId,
                         double quantite, bool suivreFigure = true);
    void suivreFigureDuStock(const std::string& articleId, const std::optional<std::string>& varianteId,
                             double quantite);
    // Whether a location other than exceptId is already the warehouse's default.
    bool hasOtherDefaultEmplacement(const std::string& entrepotId, const std::string& exceptId);
    // False when a second default location must be skipped; throws for a local write.
    bool admitDefaultEmplacement(const stocks::Emplacement& e);
};

}  // namespace tavrin
