#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/stocks/models/article_selectionne.h"
#include "features/stocks/screens/stock_dashboard_charts.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "features/stocks/screens/validation_mouvement_screen.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

class QVariantAnimation;

namespace tavrin {
template <class T>
class ValueNotifier;
class ImageSyncService;
}

namespace tavrin::catalogue {
class CatalogueImageCache;
}

namespace tavrin::stocks {

class SelItem;
class StockScreen;

// What the stock screen reads and follows; a null or empty one is the
// process-wide one.
struct StockScreenServices {
    IsarDatabaseService* database = nullptr;
    StockService* stock = nullptr;
    ValidationMouvementServices validation{};
    std::function<std::optional<users::User>()> currentUser{};
    // None while the settings are not loaded: the value in force stays.
    std::function<std::optional<bool>()> gestionEntrepots{};
    std::function<std::optional<bool>()> gestionFamilles{};
    PostedValueNotifier<int>* refreshCounter = nullptr;
    ValueNotifier<std::int64_t>* stockCounter = nullptr;
    // Resolves managed and web picture names; null: the process-wide one.
    ImageSyncService* images = nullptr;
};

// The pages the stock screen opens that other parts of the application
// provide: each builds a fresh page, stacked on top of the stock screen. An
// empty one hides its button. The application wires them at start-up.
struct StockScreenOpeners {
    std::function<QWidget*()> receptions;  // pending deliveries to receive
    std::function<QWidget*()> livraisons;  // destocking requests
    std::function<QWidget*()> historique;  // the movement journal
    std::function<QWidget*()> transfert;   // transfers between locations
    std::function<QWidget*(const catalogue::Article&)> articleFile;  // an article's stock file
};

enum class StockViewMode { grid, list, kanban };

// The articles shown, for the list and grid views.
class StockArticleModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit StockArticleModel(StockScreen* screen);
    void reset(std::vector<const catalogue::Article*> rows);
    void refreshAll();
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const catalogue::Article* articleAt(int row) const { return rows_[row]; }

private:
    StockScreen* screen_;
    std::vector<const catalogue::Article*> rows_;
};

// Paints an article as a list row or a grid card: its status strip, name,
// code, prices and stock; dimmed when it cannot be picked, ticked when picked.
class StockArticleDelegate : public QStyledItemDelegate {
public:
    explicit StockArticleDelegate(StockScreen* screen) : screen_(screen) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where an item's picture goes, given the item's rectangle; a list row
    // with its check box (while a mode is active) moves it right.
    static QRectF pictureRect(const QRectF& itemRect, bool grid, bool checkBox = false);
    // The square check box of a list row while a mode is active.
    static QRectF checkBoxRect(const QRectF& itemRect);

private:
    StockScreen* screen_;
};

// How far a grid card is into its entrance, from the screen's entrance
// value v (0 to 1) and the card's position: later cards start a little
// later, and from position 67 on a card shows at once.
struct GridEntrance {
    double opacity = 1;
    double shift = 0;  // pixels down
};
GridEntrance gridEntrance(double v, int index);

// The stock status of a quantity against its threshold.
enum class StockStatus { rupture, bas, enStock };
StockStatus stockStatus(double q, double s);
QString stockStatusText(StockStatus s);

// The main screen of the stock module: every good of the catalogue with its
// stock over the active warehouses, filters, search and sort, the stock
// figures, and the exit mode in which articles and quantities are picked and
// handed to the validation page.
class StockScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockScreen(StockScreenServices services = {}, QWidget* parent = nullptr);
    ~StockScreen() override;

    static StockScreenOpeners& openers();

    // A visible load shows the progress ring; a silent one keeps the content.
    void loadData(bool silent = false);
    // Asks for a load, folding a burst of requests into one (visible if any was).
    void requestLoad(bool silent);

    const std::vector<const catalogue::Article*>& filteredArticles() const;
    std::vector<const catalogue::Categorie*> filteredCats() const { return stocks::filteredCategories(data_, filters_); }
    double q(const std::string& articleId) const { return stockQ(data_, articleId); }
    double s(const std::string& articleId) const { return stockS(data_, articleId); }
    // What an exit of the article may take (the exit's location's row).
    double disponibleSortie(const std::string& articleId) const;
    void tap(const catalogue::Article& a);

    void toggleLowStockFilter();
    void toggleOutOfStockFilter();
    void chooseFamille(const std::optional<std::string>& id);
    void chooseCategorie(const std::optional<std::string>& id);
    void clearFilters();
    void setSearch(const QString& text);
    void setViewMode(StockViewMode mode);
    void flipSort();
    // The dashboard's charts: shown whenever the screen opens, hidden or
    // shown again by the dashboard's header button.
    bool showCharts() const { return showCharts_; }
    void toggleCharts();

    void startMode();
    void cancelMode();
    void selAll();
    void validate();
    void clearSelection();
    double totalSel() const;

    bool inExitMode() const { return exitMode_; }
    bool isLoading() const { return loading_; }
    bool isMobileLayout() const { return mobile_; }
    bool canSortie() const { return canSortie_; }
    bool canReception() const { return canReception_; }
    bool canTransfert() const { return canTransfert_; }
    bool gestionEntrepots() const { return gestionEntrepots_; }
    bool gestionFamilles() const { return filters_.gestionFamilles; }
    const StockFilters& filters() const { return filters_; }
    const StockScreenData& data() const { return data_; }
    const StockStats& stats() const { return stats_; }
    StockViewMode viewMode() const { return viewMode_; }
    const std::vector<std::shared_ptr<ArticleSelectionne>>& selection() const { return selection_; }
    bool isSelected(const std::string& articleId) const;
    // How many visible loads ran to their end (tests follow the folding).
    int visibleLoads() const { return visibleLoads_; }
    // The grid's entrance, replayed at the end of every visible load: 0 to 1,
    // 1 once it has run.
    double entranceValue() const;
    bool entranceRunning() const;
    catalogue::CatalogueImageCache* imageCache() const { return images_; }

    // Reads the rights and settings again (the settings listener runs it).
    void loadPerms();
    void onParams();
    // On a narrow window: the filters as a menu rising over the list.
    void showMobileFilterSheet();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The grid's cells follow the article view's own width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IsarDatabaseService& db() const;
    void buildTopBar(QVBoxLayout* root);
    QWidget* buildSidebar();
    QWidget* buildCenter();
    QWidget* buildSelPanel();
    QWidget* buildMobileFooter();
    void rebuildSidebar();
    void syncSelection();
    void toast(const QString& message);
    void redraw();
    void refreshTopBar();
    void refreshLayout();
    // Columns and card shape of the grid for the view's width.
    void applyGridShape();
    void apply(StockScreenData data);
    void openPageFrom(const std::function<QWidget*()>& make, bool reloadOnClose);
    std::shared_ptr<ArticleSelectionne> makeEntry(const catalogue::Article& a, double quantite) const;
    QString headerTitle() const;
    QWidget* buildDashboard();
    void refreshDashboard();

    StockScreenServices services_;
    StockScreenData data_;
    StockStats stats_ = emptyStockStats();
    StockFilters filters_;
    StockViewMode viewMode_ = StockViewMode::grid;
    bool exitMode_ = false;
    std::vector<std::shared_ptr<ArticleSelectionne>> selection_;
    std::optional<users::User> user_;
    bool canSortie_ = false;
    bool canReception_ = false;
    bool canTransfert_ = false;
    bool gestionEntrepots_ = false;
    bool loading_ = true;
    bool mobile_ = false;
    int visibleLoads_ = 0;
    bool pendingVisible_ = false;
    // Every reload gathered in the coming one was the screen's own.
    bool pendingOwn_ = true;
    std::uint64_t dataGeneration_ = 0;

    // Memo of the filtered list: recomputed only when its inputs change.
    mutable std::uint64_t memoGeneration_ = ~std::uint64_t{0};
    mutable StockFilters memoFilters_;
    mutable std::vector<const catalogue::Article*> memo_;

    QTimer* reloadTimer_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* sidebarItems_ = nullptr;
    QWidget* headerCard_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* countBadge_ = nullptr;
    QLabel* catsCount_ = nullptr;
    QPushButton* stockChip_ = nullptr;
    QToolButton* sortBtn_ = nullptr;
    QPushButton* filtersBtn_ = nullptr;
    QToolButton* clearFiltersBtn_ = nullptr;
    QPushButton* selAllBtn_ = nullptr;
    QWidget* viewToggle_ = nullptr;
    QWidget* searchRow_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QToolButton* searchClear_ = nullptr;
    QWidget* dashboard_ = nullptr;
    bool showCharts_ = true;
    // The charts' parts, computed once per load and families setting.
    std::uint64_t chartsGeneration_ = ~std::uint64_t{0};
    bool chartsFamilles_ = true;
    StockChartParts byFamille_;
    StockChartParts byPrice_;
    QLabel* dashboardHint_ = nullptr;
    QPushButton* chartsToggle_ = nullptr;
    QGridLayout* kpiGrid_ = nullptr;
    std::vector<QPushButton*> kpiCards_;
    bool kpiMobile_ = false;
    QStackedWidget* chartArea_ = nullptr;
    bool chartsOnScreen_ = false;
    QVariantAnimation* chartsHeight_ = nullptr;
    QWidget* familleCard_ = nullptr;
    StockDonutChart* donut_ = nullptr;
    QLabel* priceTitle_ = nullptr;
    QStackedWidget* priceBody_ = nullptr;
    StockBarChart* bars_ = nullptr;
    QLabel* chartsClosedText_ = nullptr;
    QStackedWidget* articleStack_ = nullptr;
    QListView* view_ = nullptr;
    QVariantAnimation* entrance_ = nullptr;
    catalogue::CatalogueImageCache* images_ = nullptr;
    void repaintArticles();
    // The board: one column per family, each a list of painted cards.
    QWidget* kanbanRow_ = nullptr;
    QLabel* kanbanEmpty_ = nullptr;
    QStackedWidget* kanbanPages_ = nullptr;
    void rebuildKanban(const std::vector<const catalogue::Article*>& rows);
    // The board as last built (column ids and article ids): a redraw that
    // changes neither only repaints the cards.
    std::vector<std::string> kanbanShape_;
    StockArticleModel* model_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QLabel* emptySearch_ = nullptr;
    QPushButton* addToCatalogue_ = nullptr;
    QWidget* selPanel_ = nullptr;
    QLabel* selCount_ = nullptr;
    QPushButton* vider_ = nullptr;
    QStackedWidget* selBody_ = nullptr;
    QVBoxLayout* selLines_ = nullptr;
    std::vector<SelItem*> selItems_;
    QLabel* selTotal_ = nullptr;
    QPushButton* valider_ = nullptr;
    QWidget* mobileFooter_ = nullptr;
    QLabel* mobileFooterText_ = nullptr;
    QPushButton* validerMobile_ = nullptr;
    QPushButton* fab_ = nullptr;
    // Top bar.
    QToolButton* backBtn_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* receptionsBtn_ = nullptr;
    QToolButton* livraisonBtn_ = nullptr;
    QToolButton* sortieBtn_ = nullptr;
    QToolButton* historiqueBtn_ = nullptr;
    QToolButton* transfertBtn_ = nullptr;
    QToolButton* actualiserBtn_ = nullptr;
    QToolButton* overflowBtn_ = nullptr;
    QPushButton* nouveauBtn_ = nullptr;

    Subscription refreshWatch_;
    Subscription stockWatch_;
    Subscription paramsWatch_;
    ventes::LatestLoad load_{this};
};

}  // namespace tavrin::stocks
