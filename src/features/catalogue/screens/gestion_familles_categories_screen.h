#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"
#include "core/repository/lan_operation_key.h"
#include "platform/subscription.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin

namespace tavrin::catalogue {

// What the families and categories page reads, writes and follows.
struct FamillesCategoriesServices {
    IsarDatabaseService* database = nullptr;        // null: the process-wide one
    DataRepositoryCatalogue* repository = nullptr;  // the dialogs' writes; null: the process-wide one
    users::UserService* users = nullptr;            // null: the process-wide one
    JournalOperationService* journal = nullptr;     // null: the process-wide one
    PostedValueNotifier<int>* refreshCounter = nullptr;  // null: the change feed's
    // Tests: runs on the worker after the three reads of a load.
    std::function<void()> afterReadsForTests{};
};

// What one load of the page holds: the lists sorted by name in natural
// order and the counts, worked out once per load.
struct FamillesCategoriesLists {
    std::vector<Famille> familles;
    std::vector<Categorie> categories;
    // Counted by the store as the articles are written: the page never reads them.
    int articlesTotal = 0;
    std::unordered_map<std::string, int> articlesParCategorie;
    std::unordered_map<std::string, int> categoriesParFamille;
    std::unordered_map<std::string, std::string> nomsFamilles;
    int sansFamille = 0;  // categories whose family id names no family
};

// One row of the families list: "Toutes les familles" (empty id) or a family.
struct FamilleRow {
    QString id;  // empty: all families
    QString title;
    QString subtitle;
    bool selected = false;
};

// One row of the categories list, with what its painter shows.
struct CategorieRow {
    Categorie categorie;
    QString familleLabel;
    int articles = 0;
    QString countText;  // "3 articles"
    QColor colour;
    QStringList badges;
};

// A list over FamilleRow or CategorieRow whose rows are painted cards with
// edit and delete buttons at their right. The buttons show when the list
// always shows them (tablets and phones), while a row is hovered, or, for
// families, on the selected row.
class FamCatListView : public QListView {
    Q_OBJECT
public:
    enum class Kind { familles, categories };
    FamCatListView(Kind kind, QAbstractListModel* model, QWidget* parent = nullptr);
    void setAlwaysShowActions(bool on);
    void setShowActions(bool on);
    bool alwaysShowActions() const { return always_; }
    bool showActions() const { return show_; }
    int hoveredRow() const { return hovered_; }
    // The buttons of a row as drawn now ("edit", "delete"); empty when hidden.
    QStringList visibleActions(int row) const;
    // Where a row's button lies, in viewport coordinates (tests click it).
    QRect actionRect(int row, const QString& action) const;

signals:
    void rowTapped(int row);
    void actionTapped(int row, const QString& action);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class FamCatDelegate;
    bool rowSelected(int row) const;
    Kind kind_;
    bool always_ = false;
    bool show_ = false;
    int hovered_ = -1;
};

// The page on which families and categories are listed with their counts,
// filtered by family, created, edited and deleted. Two panels side by side
// on a desktop (stacked when narrower than 1100), two tabs on tablets and
// phones. The two flags are the user's "gerer_familles" and
// "gerer_categories" rights of the catalogue module, fixed for the page's
// life (holdsCatalogueRight gives them).
class GestionFamillesCategoriesScreen : public QWidget {
    Q_OBJECT
public:
    GestionFamillesCategoriesScreen(bool canManageFamilles, bool canManageCategories,
                                    FamillesCategoriesServices services = {}, QWidget* parent = nullptr);
    ~GestionFamillesCategoriesScreen() override;

    // The loads: a visible one shows the indicator, a silent one keeps the
    // content until the new lists replace it. The latest started wins.
    void loadData(bool silent = false);
    void selectFamille(const std::optional<std::string>& id);
    void setCurrentTab(int tab);
    void openFamilleDialog(const std::optional<Famille>& famille = std::nullopt);
    void openCategorieDialog(const std::optional<Categorie>& categorie = std::nullopt);
    void deleteFamille(const Famille& famille);
    void deleteCategorie(const Categorie& categorie);

    bool isLoading() const { return loading_; }
    bool isMobileLayout() const { return mobile_; }
    bool panelsSideBySide() const { return sideBySide_; }
    int currentTab() const;
    const std::optional<std::string>& familleFilter() const { return filter_; }
    const std::vector<Famille>& familles() const { return familles_; }
    const std::vector<Categorie>& categories() const { return categories_; }
    int articlesTotal() const { return articlesTotal_; }
    const std::vector<FamilleRow>& familleRows() const { return familleRows_; }
    const std::vector<CategorieRow>& categorieRows() const { return categorieRows_; }
    int categoriesSansFamille() const { return sansFamille_; }
    QString familleLabel(const std::string& familleId) const;

    // A category's display colour: blank gives the default blue; trimmed,
    // every "#" and a leading "0x" removed, "FF" before six digits.
    static QColor hexToColor(const std::optional<std::string>& couleur);
    // The work of one load, off the main thread: the three reads, the sort, the counts.
    static FamillesCategoriesLists readLists(IsarDatabaseService& database,
                                             const std::function<void()>& afterReads = {});

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply(FamillesCategoriesLists loaded);
    void refreshView();
    void fadeIn();
    void refreshLayout();
    void refreshFab();
    void tapFamilleRow(int row);
    void familleAction(int row, const QString& action);
    void categorieAction(int row, const QString& action);
    QWidget* buildFamillesBody(bool mobile);
    QWidget* buildCategoriesBody(bool mobile);
    void runDeletion(SuppressionCatalogue quoi, const std::string& id, std::function<void()> afterRemove,
                     const QString& done);
    IsarDatabaseService& db() const;
    users::UserService& userService() const;
    JournalOperationService& journal() const;

    bool canManageFamilles_;
    bool canManageCategories_;
    FamillesCategoriesServices services_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad deletion_{this};
    // Each record's deletion keeps its key until a press goes through.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();
    Subscription refreshWatch_;
    bool stale_ = false;
    bool loadedOnce_ = false;
    bool loading_ = true;
    bool fadePending_ = false;
    bool mobile_ = false;
    bool sideBySide_ = true;

    std::vector<Famille> familles_;
    std::vector<Categorie> categories_;
    int articlesTotal_ = 0;
    std::unordered_map<std::string, int> articlesParCategorie_;
    std::unordered_map<std::string, int> categoriesParFamille_;
    std::unordered_map<std::string, std::string> nomsFamilles_;
    int sansFamille_ = 0;
    std::optional<std::string> filter_;
    std::vector<FamilleRow> familleRows_;
    std::vector<CategorieRow> categorieRows_;

    QAbstractListModel* familleModel_;
    QAbstractListModel* categorieModel_;
    QStackedWidget* chrome_;  // desktop header | mobile app bar
    QStackedWidget* body_;    // loading | content
    QGridLayout* stats_;
    std::vector<QWidget*> statTiles_;
    QLabel* statFamilles_;
    QLabel* statCategories_;
    QLabel* statSansFamille_;
    QLabel* statArticles_;
    QStackedWidget* layouts_;  // desktop panels | mobile tabs
    QBoxLayout* panels_;
    QWidget* famillesPanel_;
    QWidget* categoriesPanel_;
    QLabel* famillesSubtitle_;
    QLabel* categoriesSubtitle_;
    QPushButton* addFamille_ = nullptr;
    QPushButton* addCategorie_ = nullptr;
    QTabBar* tabs_;
    QStackedWidget* tabPages_;
    QScrollArea* chipsArea_;
    QHBoxLayout* chips_;
    QPushButton* fab_;
    std::vector<FamCatListView*> familleViews_;    // desktop, mobile
    std::vector<FamCatListView*> categorieViews_;  // desktop, mobile
    std::vector<QStackedWidget*> familleStacks_;   // list | empty state
    std::vector<QStackedWidget*> categorieStacks_;
    std::vector<QLabel*> categorieEmptyMessages_;
};

}  // namespace tavrin::catalogue
