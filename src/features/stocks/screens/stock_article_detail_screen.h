#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
class IsarDatabaseService;
template <typename T>
class PostedValueNotifier;
namespace users {
class UserService;
}
}  // namespace tavrin

namespace tavrin::stocks {

class EntrepotService;
class EmplacementService;

// The stock rows of one warehouse, in the order they were met.
struct GroupeStock {
    std::optional<std::string> entrepotId;  // none: rows whose location is unknown
    std::vector<StockEmplacement> lignes;
    double quantite = 0;
};
// Groups rows by the warehouse of their location, groups in first-met order;
// rows whose location is not found form one group without warehouse.
std::vector<GroupeStock> grouperStocks(const std::vector<StockEmplacement>& stocks,
                                       const std::function<std::optional<Emplacement>(const std::string&)>& emplacement);
// A quantity rounded to a whole number (halves away from zero), a space and the unit.
QString quantiteTexte(double q, const std::string& unite);

// The stock file of one article: its total against its minimum, its stock
// per warehouse and location, the supply entry and its comments.
//
// Opened by the stock screen: `new StockArticleDetailScreen(article)` pushed
// on the page stack; its back arrow pops it (or emits closeRequested when
// the screen stands on no stack). The article given may hold only what the
// list showed: each load reads it again, whole, as stored.
class StockArticleDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        IsarDatabaseService* database = nullptr;  // null: the process-wide services
        EntrepotService* entrepots = nullptr;
        EmplacementService* emplacements = nullptr;
        users::UserService* users = nullptr;
        PostedValueNotifier<int>* refreshCounter = nullptr;
    };
    explicit StockArticleDetailScreen(catalogue::Article article, QWidget* parent = nullptr);
    StockArticleDetailScreen(catalogue::Article article, Options options, QWidget* parent = nullptr);
    ~StockArticleDetailScreen() override;

    void loadData();
    // Opens the supply dialog over the loaded suppliers, warehouses and locations.
    void ouvrirApprovisionnement();

    double total() const;
    bool isLow() const;
    bool isLoading() const { return isLoading_; }
    const std::vector<StockEmplacement>& stocks() const { return stocks_; }
    CommentaireThread* commentaires() const { return thread_; }
    // The stock card's texts, line by line.
    QStringList stockCardTexts() const;

signals:
    void closeRequested();

private:
    void rebuildCards();
    EntrepotService& entrepotService() const;
    EmplacementService& emplacementService() const;
    IsarDatabaseService& db() const;

    catalogue::Article article_;
    Options options_;
    std::vector<StockEmplacement> stocks_;
    std::vector<fournisseurs::Fournisseur> fournisseurs_;
    std::vector<Emplacement> emplacements_;
    std::vector<Entrepot> entrepots_;
    bool isLoading_ = true;
    QWidget* loading_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* articleCard_ = nullptr;
    QWidget* stockCard_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    CommentaireThread* thread_ = nullptr;
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
};

}  // namespace tavrin::stocks
