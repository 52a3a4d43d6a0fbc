#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"
#include "features/catalogue/screens/catalogue_saved_searches.h"
#include "features/catalogue/screens/catalogue_views.h"
#include "core/repository/lan_operation_key.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/stocks/models/emplacement.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QFrame;
class QVBoxLayout;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace tavrin {
class IsarDatabaseService;
class DataRepositoryCatalogue;
struct DataRepositoryChannels;
class JournalOperationService;
class EmplacementSessionService;
class Preferences;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace parametres {
class ParametresService;
}
namespace stocks {
class EntrepotService;
class EmplacementService;
}
}  // namespace tavrin

namespace tavrin::catalogue {

class CatalogueTopBar;
class CatalogueContentHeader;
class CatalogueSearchBar;
class CatalogueFilterDropdown;
struct PromotionScreenServices;

// What the catalogue screen reads, writes and follows; null: the process-wide one.
struct CatalogueScreenServices {
    IsarDatabaseService* database = nullptr;
    DataRepositoryCatalogue* repository = nullptr;  // reads of the lists and the colour writes
    DataRepositoryChannels* channels = nullptr;     // the three list streams
    users::UserService* users = nullptr;
    JournalOperationService* journal = nullptr;
    EmplacementSessionService* session = nullptr;
    parametres::ParametresService* parametres = nullptr;
    stocks::EntrepotService* entrepots = nullptr;        // the import's stock destination
    stocks::EmplacementService* emplacements = nullptr;
    Preferences* preferences = nullptr;  // the saved searches; null: the database's machine preferences
    PostedValueNotifier<int>* refreshCounter = nullptr;
    // The article form (none: a new article); null: ArticleFormScreen over the process-wide services.
    std::function<QWidget*(const std::optional<Article>&)> articleForm{};
};

// The catalogue browser: the families, categories and articles of the
// catalogue, the stock of each article in the working warehouse, a grid, a
// list or kanban columns over the filtered and sorted articles, the search
// field with its filter tags and drop-down, the saved searches, and the
// entries that open the management pages.
class CatalogueScreen : public QWidget {
    Q_OBJECT
public:
    // The article sheet and the set-menu list live with their own screens;
    // the application installs how they are built. Not installed: nothing opens.
    using ArticleSheetFactory = std::function<QWidget*(const Article&)>;
    using FormulesFactory = std::function<QWidget*(bool arborescence)>;
    static void setArticleSheetFactory(ArticleSheetFactory factory);
    static void setFormulesFactory(FormulesFactory factory);

    explicit CatalogueScreen(CatalogueScreenServices services = {}, QWidget* parent = nullptr);
    ~CatalogueScreen() override;

    // A visible load shows the loading state; silent ones are coalesced
    // into one, applied only while the screen is shown. The latest started wins.
    void loadData(bool silent = false);
    void requestSilentLoad();

    // The state the views read.
    bool isLoading() const { return loading_; }
    const CatalogueLists& lists() const { return lists_; }
    const std::vector<std::uint32_t>& filteredRows() const { return rows_; }
    std::vector<std::string> filteredIds() const;
    const CatalogueFilterState& filterState() const { return filter_; }
    CatalogueViewMode viewMode() const { return viewMode_; }
    bool afficherMarge() const { return context_.afficherMarge; }
    bool gestionFamillesActive() const { return gestionFamillesActive_; }
    bool formulesArborescenceActive() const { return formulesArborescence_; }
    const std::vector<SavedSearch>& savedSearches() const { return savedSearches_.list(); }
    const CatalogueViewContext& viewContext() const { return context_; }
    int loadsStarted() const { return loadsStarted_; }

    // The labels of the entries the user may use, in the top bar's order.
    QStringList entryLabels() const;
    bool canCreate() const { return canArticles_; }
    void runEntry(const QString& label);
    // The card menu of an article ("view", "edit", "delete") and its choice.
    QStringList cardMenuValues() const;
    void runCardAction(const Article& article, const QString& value);

    // Every change of the filter state goes through here and refreshes the views once.
    void setFilterState(const std::function<void(CatalogueFilterState&)>& change);
    void setViewMode(CatalogueViewMode mode);
    void chooseSort(CatalogueSort sort);
    void setSearchText(const QString& text);
    void toggleFilterMenu();
    bool isFilterMenuOpen() const;
    QWidget* filterMenu() const;
    void saveCurrentSearch(const QString& name);
    void applySavedSearch(const SavedSearch& s);
    void deleteSavedSearch(const std::string& id);

    void navigateToArticleForm(const std::optional<Article>& article = std::nullopt);
    void navigateToArticleFormEdit(const Article& article);
    void deleteArticle(const Article& article);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Loaded;
    void loadFirstPage(const std::optional<stocks::Emplacement>& emplacement, bool prixParEntrepot);
    void apply(CatalogueLists lists, bool silent);
    void freeOffMainThread(CatalogueLists lists);
    void recompute();
    void refreshViews();
    void refreshFrame();
    void refreshTags();
    void rebuildKanban();
    void addKanbanColumns(int count);
    void refreshListHeader();
    void rebuildFilterMenu();
    // Gives the loaded categories without a colour their palette colour (shown only).
    void assignCategoryColors();
    void startContentEntrance();
    void loadParametres();
    void onParametresChanged();
    void loadUserPermissions();
    void pushPage(QWidget* page, bool reloadOnReturn);
    void showSnackBar(const QString& text, bool isError = false);
    void openArticleAt(int filteredIndex);
    void openCardMenu(int filteredIndex);
    QString title() const;
    PromotionScreenServices promotionServices() const;
    IsarDatabaseService& db() const;
    DataRepositoryCatalogue& repo() const;
    Preferences& prefs() const;

    CatalogueScreenServices services_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad firstPage_{this};
    ventes::LatestLoad work_{this};
    // A card's deletion not yet through keeps its key for the next press.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();
    ventes::LatestLoad freeing_{this};  // what a load replaced, freed off the main thread
    bool loading_ = true;
    bool loadedOnce_ = false;     // a whole list was applied
    bool firstPageShown_ = false;  // the running visible load showed its first page
    bool stale_ = false;
    bool silentPending_ = false;
    int loadsStarted_ = 0;
    bool canArticles_ = false, canFamilles_ = false, canCategories_ = false, canPromotions_ = false,
         canGroupesPrix_ = false, canImport_ = false, canExport_ = false;
    bool gestionFamillesActive_ = true;
    bool formulesArborescence_ = false;
    CatalogueViewMode viewMode_ = CatalogueViewMode::grid;

    CatalogueLists lists_;
    CatalogueFilterState filter_;
    std::vector<std::uint32_t> rows_;
    std::vector<std::uint32_t> order_;  // every article in the current sort
    CatalogueSort orderSort_ = CatalogueSort::nom;
    bool orderAscending_ = true;
    bool orderValid_ = false;
    CatalogueViewContext context_;
    // Bumped whenever the shown articles or their layout change; each view
    // keeps the generation it last showed.
    std::uint64_t viewsGeneration_ = 1;
    std::uint64_t gridShown_ = 0, listShown_ = 0, kanbanShown_ = 0;
    CatalogueSavedSearches savedSearches_{[this]() -> Preferences& { return prefs(); }};

    std::vector<Subscription> subscriptions_;
    CatalogueTopBar* topBar_;
    QPushButton* fab_;
    QStackedWidget* body_;     // loading | content
    QFrame* contentCard_;
    QVBoxLayout* contentMargins_;
    QStackedWidget* content_;  // views | empty
    QStackedWidget* views_;    // grid | list | kanban
    CatalogueContentHeader* header_;
    CatalogueSearchBar* searchBar_;
    QPushButton* emptyCreate_;
    CatalogueGridView* grid_;
    CatalogueListView* list_;
    QLabel* listHeader_;
    QScrollArea* kanban_;
    std::vector<KanbanColumn> kanbanColumns_;
    std::size_t kanbanBuilt_ = 0;
    CatalogueFilterDropdown* menu_ = nullptr;
    int menuWidth_ = 400;
    QLabel* busy_;
    class CatalogueImportExportFlow* flow_ = nullptr;
};

}  // namespace tavrin::catalogue
