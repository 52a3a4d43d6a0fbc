/*
 * Shows the article catalogue as a grid, a list or kanban columns, all painted from one set of
 * lists held by the screen. A load gathers the lists in a background job, apply() swaps them in,
 * recompute() derives the sorted order and the filtered rows, and refreshViews() updates the view
 * on show. Changes to the search or the filters enter through setFilterState() and do not read the
 * database again. Changes announced by other parts enter through requestSilentLoad(), which waits
 * while the screen is hidden. Dialogs, jobs and listeners can outlast the screen, so they test a
 * QPointer before they touch it.
 */
#include "features/catalogue/screens/catalogue_screen.h"

#include <QLineEdit>
#include <QBoxLayout>
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>

#include "core/repository/lan_http.h"
#include "core/widgets/progress_ring.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/screens/catalogue_filter_dropdown.h"
#include "features/catalogue/screens/catalogue_header.h"
#include "features/catalogue/screens/catalogue_import_export_flow.h"
#include "features/catalogue/screens/catalogue_search_bar.h"
#include "features/catalogue/screens/gestion_familles_categories_screen.h"
#include "features/catalogue/screens/groupes_prix_screen.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace tavrin::catalogue {

namespace {

// Enough cards for the first screenful of the widest grid.
constexpr std::int64_t kCatalogueFirstPageArticles = 60;

// The factory lives in a function's static, built on the first call, so it can be set during
// start-up whatever the order of the other statics. It is shared by all screens and empty until
// set, which is why callers test it before use.
CatalogueScreen::ArticleSheetFactory& catSheetFactory() {
    static CatalogueScreen::ArticleSheetFactory f;
    return f;
}
CatalogueScreen::FormulesFactory& catFormulesFactory() {
    static CatalogueScreen::FormulesFactory f;
    return f;
}

// A missing key and a value of another type both give the fallback: the text "true" for a key
// whose fallback is false still reads as false.
bool catBool(const Json& specifiques, const char* key, bool fallback) {
    const Json* v = json::find(specifiques, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Returns a copy, since the settings it searches are local to this call. None means either that no
// module settings are available or that none has the catalogue's id; callers treat the two alike.
std::optional<parametres::ParametreModule> catModule(parametres::ParametresService& p) {
    const auto modules = p.parametresModules();
    if (!modules) return std::nullopt;
    for (const parametres::ParametreModule& m : modules->modules)
        if (m.id == kModuleCatalogue) return m;
    return std::nullopt;
}

}  // namespace

void CatalogueScreen::setArticleSheetFactory(ArticleSheetFactory factory) { catSheetFactory() = std::move(factory); }
void CatalogueScreen::setFormulesFactory(FormulesFactory factory) { catFormulesFactory() = std::move(factory); }

// The order of construction matters. context_ is filled before the views that receive its address,
// flow_ exists before loadUserPermissions() hands it the rights, and every widget exists before
// refreshFrame() and loadData(), which use them without testing for null.
CatalogueScreen::CatalogueScreen(CatalogueScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("catalogueScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#catalogueScreen { background: %1; }").arg(QColor::fromRgba(palette::page).name()));
    // The views reach the data through these addresses. apply() and recompute() therefore assign
    // into lists_ and rows_ and never replace the objects themselves.
    context_.lists = &lists_;
    context_.rows = &rows_;
    context_.images = new CatalogueImageCache(this);
    // A picture ready repaints what is shown; nothing is rebuilt.
    context_.images->changed = [this] {
        // grid_, list_ and kanban_ are read when the callback runs, not when it is set, so it can
        // be given here although they are created further down.
        grid_->viewport()->update();
        list_->viewport()->update();
        for (auto* column : kanban_->findChildren<CatalogueKanbanList*>()) column->viewport()->update();
    };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Without this the layout would give the screen a minimum size taken from its contents, and it
    // could not be made narrower than they ask for.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Top bar (desktop) or app bar: icon, title, entries or the overflow menu, "Nouveau".
    topBar_ = new CatalogueTopBar;
    connect(topBar_, &CatalogueTopBar::nouveauClicked, this, [this] { navigateToArticleForm(); });
    connect(topBar_, &CatalogueTopBar::entryChosen, this, [this](const QString& label) { runEntry(label); });
    root->addWidget(topBar_);

    // Page 0 is the loading page and page 1 the content card. loadData() and apply() choose them
    // by number, so the order of the addWidget() calls on body_ has to stay.
    body_ = new QStackedWidget;
    auto* loadingPage = new QWidget;
    loadingPage->setObjectName("loadingState");
    auto* lv = new QVBoxLayout(loadingPage);
    lv->addStretch(1);
    // A turning ring above "Chargement…" while the lists load.
    auto* spinner = new ProgressRing(QColor(AppTheme::primary), 36);
    spinner->setObjectName("loadingIndicator");
    lv->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(QString::fromUtf8("Chargement…"));
    loadingText->setObjectName("loadingText");
    loadingText->setFont(AppTheme::textFont(14));
    lv->addSpacing(12);
    lv->addWidget(loadingText, 0, Qt::AlignHCenter);
    lv->addStretch(1);
    body_->addWidget(loadingPage);

    // The content card: header, search bar, then the views or the empty state.
    auto* card = contentCard_ = new QFrame;
    card->setObjectName("contentCard");
    card->setStyleSheet("#contentCard { background: white; border-radius: 14px; border: 1px solid #E6E8EB; }");
    auto* outer = new QWidget;
    auto* ov = contentMargins_ = new QVBoxLayout(outer);
    ov->setContentsMargins(12, 12, 12, 12);
    ov->addWidget(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 12, 14, 8);
    cv->setSpacing(8);
    header_ = new CatalogueContentHeader;
    connect(header_, &CatalogueContentHeader::sortChosen, this, [this](CatalogueSort k) { chooseSort(k); });
    connect(header_, &CatalogueContentHeader::viewModeChosen, this, [this](CatalogueViewMode m) {
        // The user's choice is kept for the next visit.
        try {
            prefs().setString(kViewModeKey, dispositionFromViewMode(m));
        } catch (const std::exception&) {
            // Unwritable preferences: the view changes for this visit only.
        }
        setViewMode(m);
    });
    cv->addWidget(header_);

    searchBar_ = new CatalogueSearchBar;
    connect(searchBar_, &CatalogueSearchBar::textEdited, this, [this](const QString& t) { setSearchText(t); });
    connect(searchBar_, &CatalogueSearchBar::cleared, this, [this] {
        // The text and the filters are emptied in one change, so the rows are worked out once and
        // not twice.
        setFilterState([](CatalogueFilterState& s) {
            s.searchQuery.clear();
            s.clearFilters();
        });
    });
    connect(searchBar_, &CatalogueSearchBar::toggleClicked, this, [this] { toggleFilterMenu(); });
    connect(searchBar_, &CatalogueSearchBar::tagRemoved, this,
            [this](const FilterTag& tag) { setFilterState([&](CatalogueFilterState& s) { removeTag(s, tag); }); });
    cv->addWidget(searchBar_);

    content_ = new QStackedWidget;
    views_ = new QStackedWidget;
    grid_ = new CatalogueGridView(&context_);
    connect(grid_, &CatalogueGridView::cardTapped, this, [this](int i) { openArticleAt(i); });
    connect(grid_, &CatalogueGridView::menuTapped, this, [this](int i) { openCardMenu(i); });
    list_ = new CatalogueListView(&context_);
    connect(list_, &CatalogueListView::rowTapped, this, [this](int i) { openArticleAt(i); });
    kanban_ = new QScrollArea;
    kanban_->setObjectName("kanbanView");
    kanban_->setStyleSheet("QScrollArea#kanbanView, QWidget#kanbanHost { background: white; }");
    kanban_->setFrameShape(QFrame::NoFrame);
    kanban_->setWidgetResizable(true);
    connect(kanban_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // 212 is one column of 200 pixels plus the 12 between columns. Six more are added once the
        // scroll comes within two columns of the end: with a maximum of 2000, from 1576 on.
        if (value >= kanban_->horizontalScrollBar()->maximum() - 2 * 212) addKanbanColumns(6);
    });
    auto* listPage = new QWidget;
    auto* lp = new QVBoxLayout(listPage);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    listHeader_ = new QLabel;
    listHeader_->setObjectName("listHeader");
    listHeader_->setFixedHeight(34);
    listHeader_->setStyleSheet("background: #F8FAFC; color: #475569; font-size: 12px; font-weight: 600;"
                               " border-radius: 8px;");
    lp->addWidget(listHeader_);
    lp->addWidget(list_, 1);
    // refreshViews() turns the view mode into a page number by a cast, so the pages have to be
    // added in the order of the CatalogueViewMode values. In content_, likewise, the views are
    // page 0 and the empty state page 1.
    views_->addWidget(grid_);
    views_->addWidget(listPage);
    views_->addWidget(kanban_);
    content_->addWidget(views_);
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    auto* folder = new QLabel(AppTheme::iconText("folder_open"));
    folder->setFont(AppTheme::iconFont(48));
    folder->setStyleSheet("color: #94A3B8;");
    ev->addWidget(folder, 0, Qt::AlignHCenter);
    auto* emptyTitle = new QLabel;
    emptyTitle->setObjectName("emptyTitle");
    emptyTitle->setFont(AppTheme::textFont(16, QFont::Bold));
    ev->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    ev->addWidget(new QLabel(QString::fromUtf8("Sélectionnez une famille et une catégorie pour commencer")), 0, Qt::AlignHCenter);
    emptyCreate_ = cataloguePrimaryButton("emptyCreateButton", QString::fromUtf8("Créer un article"));
    connect(emptyCreate_, &QPushButton::clicked, this, [this] { navigateToArticleForm(); });
    ev->addWidget(emptyCreate_, 0, Qt::AlignHCenter);
    ev->addStretch(1);
    content_->addWidget(empty);
    cv->addWidget(content_, 1);
    body_->addWidget(outer);
    root->addWidget(body_, 1);

    // No layout holds this button: it floats over the body, and refreshFrame() sizes it, places it
    // and decides whether it shows.
    fab_ = cataloguePrimaryButton("fab", "Nouveau");
    fab_->setParent(this);
    connect(fab_, &QPushButton::clicked, this, [this] { navigateToArticleForm(); });
    fab_->hide();

    busy_ = new QLabel(QString::fromUtf8("Export en cours..."), this);
    busy_->setObjectName("busyOverlay");
    busy_->setAlignment(Qt::AlignCenter);
    busy_->setStyleSheet("background: rgba(0,0,0,0.18); color: white; font-size: 15px; font-weight: 600;");
    busy_->hide();
    // A service left null is replaced by the application's shared instance. The three callbacks
    // are the flow's way back to the screen: a message, a reload, and the overlay that blocks it.
    flow_ = new CatalogueImportExportFlow(
        this, {.database = &db(),
               .entrepots = services_.entrepots ? services_.entrepots : &stocks::EntrepotService::instance(),
               .emplacements = services_.emplacements ? services_.emplacements : &stocks::EmplacementService::instance(),
               .session = services_.session ? services_.session : &EmplacementSessionService::instance(),
               .showSnackBar = [this](const QString& t, bool e) { showSnackBar(t, e); },
               .reload = [this] { requestSilentLoad(); },
               .setExporting =
                   [this](bool on) {
                       // Covers the screen, taps included, while the export runs.
                       busy_->setGeometry(rect());
                       // The overlay is in no layout, so its rectangle is taken afresh at each
                       // call rather than following the screen's size.
                       busy_->setVisible(on);
                       busy_->raise();
                   }});

    // Start-up: the refresh counter and the terms, the streams, the rights,
    // the settings, then the first visible load and the favourites.
    QPointer<CatalogueScreen> self(this);
    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The subscriptions are members and end with the screen; the QPointer covers a notification
    // still delivered after that. These listeners ask for a load rather than start one, so that
    // several announcements can be merged.
    subscriptions_.push_back(counter.listen([self](const int&) {
        if (self) self->requestSilentLoad();
    }));
    subscriptions_.push_back(AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->refreshFrame();
    }));
    DataRepositoryChannels& ch = services_.channels ? *services_.channels : DataRepository::instance().channels();
    subscriptions_.push_back(ch.familles.listen([self](const auto&) {
        if (self) self->requestSilentLoad();
    }));
    subscriptions_.push_back(ch.categories.listen([self](const auto&) {
        if (self) self->requestSilentLoad();
    }));
    subscriptions_.push_back(ch.articles.listen([self](const auto&) {
        if (self) self->requestSilentLoad();
    }));
    // Rights and settings come before refreshFrame() and loadData(): the entries and buttons
    // depend on the rights, and the first view to be shown depends on the view mode read from the
    // settings.
    loadUserPermissions();
    loadParametres();
    parametres::ParametresService& params =
        services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
    subscriptions_.push_back(params.addListener([self] {
        if (self) self->onParametresChanged();
    }));
    savedSearches_.load();
    refreshFrame();
    loadData();
}

CatalogueScreen::~CatalogueScreen() {
    // The drop-down first, then the listeners (the subscriptions end with the members).
    delete menu_;
    menu_ = nullptr;
}

// A service handed in by the caller goes before the shared instance, here and wherever services_
// is read.
IsarDatabaseService& CatalogueScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
DataRepositoryCatalogue& CatalogueScreen::repo() const {
    return services_.repository ? *services_.repository : static_cast<DataRepositoryCatalogue&>(DataRepository::instance());
}
Preferences& CatalogueScreen::prefs() const {
    return services_.preferences ? *services_.preferences : db().machinePreferences();
}

QString CatalogueScreen::title() const {
    return QString::fromStdString(AppTerminologyService::instance().plural(kModuleCatalogue, "Catalogue"));
}

// --- settings, rights, favourites ---------------------------------------------------------------

void CatalogueScreen::loadUserPermissions() {
    // Copies the user's rights into flags, which the entries, the buttons and the checks before
    // each action read. A right changed afterwards is not seen until this runs again. The import
    // and export flow keeps its own copy, hence the last call.
    const auto& user = (services_.users ? *services_.users : users::UserService::instance()).currentUser();
    canArticles_ = holdsCatalogueRight(user, "gerer_articles");
    canFamilles_ = holdsCatalogueRight(user, kGererFamilles);
    canCategories_ = holdsCatalogueRight(user, kGererCategories);
    canPromotions_ = holdsCatalogueRight(user, "gerer_promotions");
    canGroupesPrix_ = holdsCatalogueRight(user, "gerer_groupes_prix");
    canImport_ = holdsCatalogueRight(user, "importer");
    canExport_ = holdsCatalogueRight(user, "exporter");
    flow_->setPermissions(canImport_, canExport_);
}

void CatalogueScreen::loadParametres() {
    parametres::ParametresService& p = services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
    const auto module = catModule(p);
    if (!module) {
        log::warning("Module catalogue non trouvé");
        // Without the module the members keep the values they already have; the screen still
        // opens.
        return;
    }
    const Json& s = module->parametresSpecifiques;
    const Json* disposition = json::find(s, "disposition");
    // The view chosen on this machine goes first, then the module's "disposition", then "grille".
    // With no stored choice and a disposition that is a number instead of a text, the result is
    // the one for "grille".
    const auto choisie = prefs().getString(kViewModeKey);
    viewMode_ = viewModeFromDisposition(choisie                                       ? *choisie
                                        : disposition && disposition->is_string() ? disposition->get<std::string>()
                                                                                  : "grille");
    gestionFamillesActive_ = catBool(s, "gestionFamillesActive", true);
    formulesArborescence_ = catBool(s, "formulesArborescenceActive", false);
    context_.afficherMarge = catBool(s, "afficherMarge", false);
}

// Follows only the margin and the tree of formulas. The view mode is left alone, so a change of
// settings does not move the user to another view. When neither value differs nothing is
// repainted, as the listener hears of other settings too.
void CatalogueScreen::onParametresChanged() {
    parametres::ParametresService& p = services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
    const auto module = catModule(p);
    if (!module) return;
    const bool marge = catBool(module->parametresSpecifiques, "afficherMarge", false);
    const bool arbo = catBool(module->parametresSpecifiques, "formulesArborescenceActive", false);
    if (marge == context_.afficherMarge && arbo == formulesArborescence_) return;
    context_.afficherMarge = marge;
    formulesArborescence_ = arbo;
    refreshViews();
}

void CatalogueScreen::saveCurrentSearch(const QString& name) {
    // A blank name adds nothing, so the menu is rebuilt only when its list of favourites has
    // grown.
    if (savedSearches_.add(filter_, name)) rebuildFilterMenu();
}

void CatalogueScreen::applySavedSearch(const SavedSearch& s) {
    // The field is filled by hand because setFilterState() changes the filter and not the text on
    // screen.
    searchBar_->setText(QString::fromStdString(s.searchQuery));
    // The rows are recomputed while the menu is still open; it is hidden afterwards, which also
    // resets the search bar's button through eventFilter().
    setFilterState([&](CatalogueFilterState& st) { s.applyTo(st); });
    if (menu_) menu_->hide();
}

void CatalogueScreen::deleteSavedSearch(const std::string& id) {
    savedSearches_.remove(id);
    rebuildFilterMenu();
}

// --- loading ------------------------------------------------------------------------------------

void CatalogueScreen::requestSilentLoad() {
    // A hidden screen reads nothing. It notes that its lists are out of date, and showEvent() does
    // the load, once, however many changes came in between.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // A burst of notifications in one turn of the loop gives one load.
    if (silentPending_) return;
    // The flag is cleared in the timer's callback before loadData() is called, so a change
    // announced after that load has started asks for a further one instead of being dropped.
    silentPending_ = true;
    QPointer<CatalogueScreen> self(this);
    // Started by a change announced, the load stays the machine's own doing.
    QTimer::singleShot(0, this, LanBackgroundScope::carried([self] {
                           if (!self) return;
                           self->silentPending_ = false;
                           self->loadData(true);
                       }));
}

// A visible load covers the card with the loading page and reports a failure; a silent one leaves
// the present lists on screen until the new ones are ready. Settings and the active location are
// read here, before the job starts, so that the job works on copies.
void CatalogueScreen::loadData(bool silent) {
    ++loadsStarted_;
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    IsarDatabaseService* database = &db();
    DataRepositoryCatalogue* repository = &repo();
    parametres::ParametresService& p = services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
    context_.prixParEntrepot = p.isPrixParEntrepotActive();
    const auto generaux = p.parametresGeneraux();
    context_.impressionPass = generaux && generaux->impression.impressionPass;
    EmplacementSessionService& session = services_.session ? *services_.session : EmplacementSessionService::instance();
    const std::optional<stocks::Emplacement> emplacement = session.emplacementActif();
    const bool prixParEntrepot = context_.prixParEntrepot;
    QPointer<CatalogueScreen> self(this);
    // Reset for each visible load, so that apply() plays the entrance again for the first result
    // of this one.
    if (!silent) firstPageShown_ = false;
    // The first opening shows the first page by name as soon as the name
    // index gives it; the whole list replaces it when its load ends.
    if (!silent && !loadedOnce_ && database->hasDatabase()) loadFirstPage(emplacement, prixParEntrepot);
    // The job uses only what was captured by value and the two services. It carries self along but
    // does not look at it; that is left to the functions that deliver the result or the error.
    load_.start(
        [database, repository, emplacement, prixParEntrepot, self, silent]() -> std::function<void()> {
            CatalogueLists l;
            l.familles = repository->getFamilles();
            l.categories = repository->getCategories();
            l.articles = repository->getArticles();
            if (emplacement) l.emplacementNom = emplacement->nom;
            // A location without a warehouse still gives its name to the stock label, but no
            // quantities and no warehouse prices.
            if (emplacement && !emplacement->entrepotId.empty()) {
                // One read per load; every location and variant row of the warehouse counts.
                for (const auto& row : database->getStocksEmplacementByEntrepot(emplacement->entrepotId))
                    l.stock[row.articleId] += row.quantite;
                // Quantities add up while prices do not: two stock rows of 3 and 4 for one article
                // give 7, but of two price rows for it in this warehouse try_emplace() keeps the
                // first.
                if (prixParEntrepot)
                    for (const auto& row : database->getArticleEntrepots())
                        if (row.entrepotId == emplacement->entrepotId) l.prixEntrepot.try_emplace(row.articleId, row.prixVente);
            }
            // The sorts and look-ups here, so that the main thread only filters.
            l.prepare();
            // The lists travel inside the returned function and are moved on into apply(). It has
            // to be mutable, because otherwise the captured lists would be const and std::move
            // would copy them.
            return [self, l = std::move(l), silent]() mutable {
                if (self) self->apply(std::move(l), silent);
            };
        },
        [self, silent](const QString& error) {
            if (!self) return;
            // After a failed visible load the card is uncovered again with whatever lists_ holds,
            // which may be the first page or nothing, and the message explains why. A failed
            // silent load changes nothing on screen.
            if (!silent) {
                self->loading_ = false;
                self->body_->setCurrentIndex(1);
                self->showSnackBar("Erreur de chargement: " + error, true);
            }
        });
}

// Builds a small version of the same lists: the first articles by name, with stock read for those
// articles alone. It has its own runner, so it goes on beside the whole load instead of taking its
// place, and either may end first.
void CatalogueScreen::loadFirstPage(const std::optional<stocks::Emplacement>& emplacement, bool prixParEntrepot) {
    IsarDatabaseService* database = &db();
    DataRepositoryCatalogue* repository = &repo();
    QPointer<CatalogueScreen> self(this);
    firstPage_.start([database, repository, emplacement, prixParEntrepot, self]() -> std::function<void()> {
        CatalogueLists l;
        l.partial = true;
        l.familles = repository->getFamilles();
        l.categories = repository->getCategories();
        l.articles = database->getArticlesParNom(kCatalogueFirstPageArticles);
        // Counted apart, because l.articles stops at the first page. refreshViews() shows this
        // number until the whole list is in.
        l.totalArticles = database->countArticles();
        if (emplacement) l.emplacementNom = emplacement->nom;
        if (emplacement && !emplacement->entrepotId.empty()) {
            // The stock is asked for by article and so is not limited to one warehouse. This set
            // of the warehouse's locations picks out the rows that count: of 5 units in one of
            // them and 2 elsewhere, only the 5 are added.
            std::unordered_set<std::string> places;
            for (const auto& e : database->getEmplacementsByEntrepot(emplacement->entrepotId)) places.insert(e.id);
            std::vector<std::string> ids;
            for (const Article& a : l.articles) ids.push_back(a.id);
            for (const auto& row : database->getStocksEmplacementByArticles(ids))
                if (places.count(row.emplacementId)) l.stock[row.articleId] += row.quantite;
            if (prixParEntrepot)
                for (const auto& row : database->getArticleEntrepots())
                    if (row.entrepotId == emplacement->entrepotId) l.prixEntrepot.try_emplace(row.articleId, row.prixVente);
        }
        l.prepare();
        // Handed to apply() as a visible load, so that this page takes the place of the ring and
        // plays the entrance.
        return [self, l = std::move(l)]() mutable {
            // Too late once the whole list is in.
            if (self && !self->loadedOnce_) self->apply(std::move(l), false);
        };
    });
}

void CatalogueScreen::apply(CatalogueLists l, bool silent) {
    // A silent result that arrives once the screen is hidden is dropped, and stale_ makes
    // showEvent() load again. A visible load's result is taken even then; otherwise the screen
    // would come back to the loading page.
    if (!isVisible() && silent) {
        stale_ = true;
        freeOffMainThread(std::move(l));
        return;
    }
    // From here until recompute(), rows_ still holds positions in the former articles. Code added
    // in between must not look an article up through rows_.
    freeOffMainThread(std::exchange(lists_, std::move(l)));
    // order_ was worked out from the former lists, so it cannot be kept even when the sort has not
    // changed.
    orderValid_ = false;
    context_.categorieIndex.clear();
    context_.familleIndex.clear();
    assignCategoryColors();
    // emplace() keeps the first position for an id that occurs twice. The positions are valid for
    // these lists only, which is why both indexes are emptied and filled at each apply().
    for (std::size_t i = 0; i < lists_.categories.size(); ++i) context_.categorieIndex.emplace(lists_.categories[i].id, i);
    for (std::size_t i = 0; i < lists_.familles.size(); ++i) context_.familleIndex.emplace(lists_.familles[i].id, i);
    // A location named "Réserve" gives "Stock (Réserve)"; with no location, or one with an empty
    // name, the label is plain "Stock".
    context_.stockLabel = lists_.emplacementNom && !lists_.emplacementNom->empty()
                              ? "Stock (" + QString::fromStdString(*lists_.emplacementNom) + ")"
                              : QString("Stock");
    loading_ = false;
    body_->setCurrentIndex(1);
    recompute();
    // The entrance plays once per visible load, on its first page.
    if (!silent && !firstPageShown_) {
        // When the first page came in ahead, it has already played this and set firstPageShown_,
        // so the whole list that follows takes its place without a second fade.
        grid_->startEntrance();
        startContentEntrance();
    }
    if (lists_.partial) {
        // loadedOnce_ stays false for a first page: it stands for the whole list being in.
        // loadFirstPage() relies on it to discard a late page, and showEvent() to choose between a
        // silent and a visible load.
        firstPageShown_ = true;
        return;
    }
    loadedOnce_ = true;
}

void CatalogueScreen::freeOffMainThread(CatalogueLists lists) {
    // A whole list (100 000 articles, their keys and stock) takes tens of
    // milliseconds to free: on the main thread that is a frozen frame.
    auto held = std::make_shared<CatalogueLists>(std::move(lists));
    // The closure holds a shared_ptr, so copying it does not copy the lists. reset() inside the
    // job makes the lists go there rather than wherever the closure itself is discarded, and the
    // empty function returned leaves nothing to do afterwards.
    freeing_.start([held = std::move(held)]() mutable -> std::function<void()> {
        held.reset();
        return {};
    });
}

void CatalogueScreen::startContentEntrance() {
    // The card fades in (600 ms) and slides up from 2 % of its height
    // (400 ms). The opacity effect renders the card off-screen, so it is
    // removed as soon as the fade ends.
    auto* effect = new QGraphicsOpacityEffect(contentCard_);
    effect->setOpacity(0);
    // The card takes ownership of the effect and deletes the one it had, as happens when a second
    // entrance starts before the first has ended.
    contentCard_->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(600);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    // If a newer entrance has replaced this effect, the pointer is null and the end of the older
    // fade leaves the newer effect in place.
    QPointer<QGraphicsOpacityEffect> mine(effect);
    connect(fade, &QPropertyAnimation::finished, this, [this, mine] {
        if (mine && contentCard_->graphicsEffect() == mine) contentCard_->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    auto* slide = new QVariantAnimation(this);
    slide->setDuration(400);
    // A card 700 pixels high starts 14 pixels low. Under 50 pixels the division gives 0, and max()
    // keeps a start of 1.
    slide->setStartValue(std::max(1, contentCard_->height() / 50));
    slide->setEndValue(0);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // What is added above is taken off below, so the card moves without changing height: at 5 the
    // margins are 17 and 7, which still makes 24. Above 12 the bottom margin stays at 0, since it
    // must not go negative: at 14 they are 26 and 0, and the card is briefly 2 pixels shorter.
    connect(slide, &QVariantAnimation::valueChanged, this,
            // not typed: an animation's value
            [this](const QVariant& v) { contentMargins_->setContentsMargins(12, 12 + v.toInt(), 12, 12 - std::min(12, v.toInt())); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CatalogueScreen::assignCategoryColors() {
    // A category without a colour is shown with the palette's colour of its
    // place in the list; nothing is written: a screen that reads leaves the
    // stored records as they are.
    for (std::size_t i = 0; i < lists_.categories.size(); ++i) {
        Categorie& c = lists_.categories[i];
        // An empty text counts as no colour. The colour follows the position, so a category
        // without its own can change colour when others are added before it. It is set again on
        // the fresh lists of each load.
        if (!c.couleur || c.couleur->empty()) c.couleur = cataloguePaletteColour(i);
    }
}

void CatalogueScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may have changed size class while the screen was hidden, and the floating button
    // can only be placed once the screen is visible.
    refreshFrame();
    if (stale_) {
        stale_ = false;
        // Once a whole list has been shown, the user comes back to it and it is replaced quietly.
        // Before that there is nothing complete to show, so the load is a visible one.
        loadData(loadedOnce_);
    }
}

void CatalogueScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshFrame();
}

// --- frame --------------------------------------------------------------------------------------

QStringList CatalogueScreen::entryLabels() const {
    // The labels are also the commands: the top bar hands the chosen text back to runEntry(),
    // which compares it. A label changed here has to be changed there too. "Formules" and
    // "Actualiser" depend on no right.
    QStringList l;
    if (canImport_) l << "Importer";
    if (canExport_) l << "Exporter";
    if (canFamilles_ || canCategories_) l << QString::fromUtf8("Familles & Catégories");
    l << "Formules";
    if (canGroupesPrix_) l << "Tarifs";
    if (canPromotions_) l << "Promos";
    l << "Actualiser";
    return l;
}

// Any label not compared by name falls to the last branch and opens families and categories, so a
// new entry needs its own branch before it. That page is also the one that asks for a reload when
// it closes; the others pass false.
void CatalogueScreen::runEntry(const QString& label) {
    if (label == "Importer") flow_->importCatalogue();
    else if (label == "Exporter") flow_->exportCatalogue();
    else if (label == "Formules") {
        if (catFormulesFactory()) pushPage(catFormulesFactory()(formulesArborescence_), false);
    } else if (label == "Tarifs") pushPage(new GroupesPrixScreen(promotionServices()), false);
    else if (label == "Promos") pushPage(new PromotionsScreen(promotionServices()), false);
    else if (label == "Actualiser") loadData();
    else
        pushPage(new GestionFamillesCategoriesScreen(canFamilles_, canCategories_,
                                                     {.database = &db(), .repository = &repo(), .users = services_.users,
                                                      .journal = services_.journal, .refreshCounter = services_.refreshCounter}),
                 true);
}

PromotionScreenServices CatalogueScreen::promotionServices() const {
    return {.database = &db(), .users = services_.users, .journal = services_.journal, .refreshCounter = services_.refreshCounter};
}

// Brings everything around the views in line with the terms, the rights and the size of the
// window. It runs on construction, on each show and resize, and when the terms change, so it must
// give the same result however often it is called.
void CatalogueScreen::refreshFrame() {
    topBar_->setTitle(title());
    const DeviceType device = deviceTypeOf(this);
    const bool desktop = device == DeviceType::desktop;
    const bool phone = device == DeviceType::mobile;
    topBar_->setEntries(entryLabels(), desktop);
    header_->setMobile(phone);
    topBar_->nouveauButton()->setVisible(canArticles_ && !phone);
    fab_->setVisible(canArticles_ && phone);
    // isVisible() is false as long as the screen itself is hidden, so the placing waits for the
    // call in showEvent(). On a screen of 400 by 800, a button of 120 by 44 goes to 264, 740,
    // which leaves 16 pixels on both sides.
    if (fab_->isVisible()) {
        fab_->adjustSize();
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }
    // Raising the number rebuilds nothing by itself. It marks all three views as out of date, and
    // refreshViews() acts on that for the one it shows.
    if (context_.mobile != phone || context_.desktop != desktop) ++viewsGeneration_;  // row heights and columns change
    context_.mobile = phone;
    context_.desktop = desktop;
    if (auto* t = findChild<QLabel*>("emptyTitle"))
        t->setText("Aucun " + QString::fromStdString(AppTerminologyService::instance().singularLower(kModuleCatalogue, "article")));
    emptyCreate_->setVisible(canArticles_);
}

// --- filters and views --------------------------------------------------------------------------

void CatalogueScreen::recompute() {
    // The whole list is sorted once per load and sort; each other change only filters it.
    if (!orderValid_ || orderSort_ != filter_.sortBy || orderAscending_ != filter_.sortAscending) {
        // The sort it was made for is stored beside the order, so that the test above can tell
        // whether it still holds. Typing in the search field leaves both as they are and costs no
        // sort.
        order_ = sortedOrder(lists_, filter_.sortBy, filter_.sortAscending);
        orderSort_ = filter_.sortBy;
        orderAscending_ = filter_.sortAscending;
        orderValid_ = true;
    }
    // The filter walks the articles in the order already found, so the rows come out sorted. The
    // time is read once and is the same for the whole pass.
    rows_ = filterInOrder(lists_, filter_, DateTime::now(), order_);
    ++viewsGeneration_;
    refreshTags();
    refreshViews();
}

// Gives the ids in the order shown. rows_ holds positions in lists_.articles, not ids, so the two
// have to come from the same load.
std::vector<std::string> CatalogueScreen::filteredIds() const {
    std::vector<std::string> ids;
    ids.reserve(rows_.size());
    for (std::uint32_t i : rows_) ids.push_back(lists_.articles[i].id);
    return ids;
}

void CatalogueScreen::refreshViews() {
    // A first page stands for the whole catalogue until it arrives.
    const bool whole = !filter_.hasFilters() && filter_.searchQuery.empty();
    // With 60 of 5,000 articles in and no filter, the header reads 5,000. As soon as a search or a
    // filter is set it counts the rows found, even on a first page.
    header_->setCount(lists_.partial && whole ? static_cast<std::size_t>(lists_.totalArticles) : rows_.size());
    content_->setCurrentIndex(rows_.empty() ? 1 : 0);
    views_->setCurrentIndex(static_cast<int>(viewMode_));
    header_->setViewMode(viewMode_);
    header_->setSort(filter_.sortBy, filter_.sortAscending);
    // Each view is rebuilt only when what it shows changed since it last
    // showed; otherwise it is only repainted (a change of view, the margin).
    switch (viewMode_) {
    case CatalogueViewMode::grid:
        // exchange() stores the current number and returns the one the grid was last built for.
        // With viewsGeneration_ at 7 and gridShown_ at 5 it returns 5, so the grid is rebuilt; the
        // next call gets 7 and only repaints. The views not on show keep their old number and are
        // rebuilt when the user turns to them.
        if (std::exchange(gridShown_, viewsGeneration_) != viewsGeneration_) grid_->refresh();
        else grid_->viewport()->update();
        break;
    case CatalogueViewMode::list:
        refreshListHeader();
        if (std::exchange(listShown_, viewsGeneration_) != viewsGeneration_) list_->refresh();
        else list_->viewport()->update();
        break;
    case CatalogueViewMode::kanban:
        if (std::exchange(kanbanShown_, viewsGeneration_) != viewsGeneration_) rebuildKanban();
        else
            for (auto* column : kanban_->findChildren<CatalogueKanbanList*>()) column->viewport()->update();
        break;
    }
}

void CatalogueScreen::refreshListHeader() {
    listHeader_->setVisible(!context_.mobile);
    if (context_.mobile) return;
    // The same shares of the width as the painted rows' columns.
    QStringList titles{QString::fromStdString(AppTerminologyService::instance().singular(kModuleCatalogue, "Article"))};
    // One share for each title, in the same order: the loop below reads both with one index.
    std::vector<int> shares;
    if (context_.desktop) {
        titles << "Famille" << QString::fromUtf8("Catégorie") << "Type" << "Prix achat" << "Prix vente" << context_.stockLabel << "Statut";
        shares = {26, 12, 14, 8, 11, 11, 10, 8};
    } else {
        titles << "Type" << "Prix vente" << context_.stockLabel << "Statut";
        shares = {34, 12, 16, 14, 12};
    }
    int sum = 0;
    for (int v : shares) sum += v;
    // 76 pixels are set aside, 66 of them for the empty first cell, and the rest is divided by the
    // shares. At a width of 1076 there are 1000 left: on desktop, where the shares make 100, the
    // first column gets 260; otherwise they make 88 and it gets 386. The division rounds down, so
    // the columns can fall a few pixels short.
    const int room = list_->viewport()->width() - 76;
    // The label reads this as markup, and the terms and the location's name are free text, so each
    // title is escaped. It is also put in after the width, so a percent sign in it is not taken
    // for a placeholder.
    QString html = "<table cellspacing=0 cellpadding=0><tr><td width=66></td>";
    for (int i = 0; i < titles.size(); ++i)
        html += QString("<td width=%1>%2</td>").arg(room * shares[static_cast<std::size_t>(i)] / sum).arg(titles[i].toHtmlEscaped());
    listHeader_->setText(html + "</tr></table>");
}

void CatalogueScreen::rebuildKanban() {
    auto* host = new QWidget;
    host->setObjectName("kanbanHost");
    host->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // This stretch stays last and pushes the columns to the left; addKanbanColumns() inserts in
    // front of it.
    h->addStretch(1);
    // The contents of all columns are worked out at once, but widgets are made for the nearest
    // ones only. kanbanBuilt_ counts those made and indexes this list, so the two are renewed
    // together. A screen 1920 pixels wide starts with 1920 / 212 + 2 = 11 columns, a narrow one
    // with 8.
    kanbanColumns_ = kanbanColumns(context_);
    kanbanBuilt_ = 0;
    kanban_->setWidget(host);  // the previous columns go with their host
    // The columns in view first; the others as the row scrolls toward them.
    addKanbanColumns(std::max(8, width() / 212 + 2));
}

void CatalogueScreen::addKanbanColumns(int count) {
    // The cast holds because rebuildKanban() gives its host this layout; it has to have run before
    // this is called.
    auto* h = static_cast<QHBoxLayout*>(kanban_->widget()->layout());
    // Ends at the last column even when fewer than count are left, so calls made by further
    // scrolling then do nothing.
    for (; count > 0 && kanbanBuilt_ < kanbanColumns_.size(); --count, ++kanbanBuilt_) {
        KanbanColumn& col = kanbanColumns_[kanbanBuilt_];
        auto* column = new QFrame;
        column->setObjectName("kanbanColumn");
        column->setFixedWidth(200);
        column->setStyleSheet("#kanbanColumn { background: #F8FAFC; border-radius: 10px; }");
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(6, 8, 6, 6);
        // The number is read here because the move below empties col.indices.
        auto* head = new QLabel(col.titre + "  " + QString::number(col.indices.size()));
        head->setObjectName("kanbanHeader");
        head->setFont(AppTheme::textFont(13, QFont::Bold));
        v->addWidget(head);
        // The rows move into the widget, so this entry cannot be built a second time. kanbanBuilt_
        // goes past it and returns to 0 only with a new list.
        auto* cards = new CatalogueKanbanList(&context_, std::move(col.indices));
        connect(cards, &CatalogueKanbanList::cardTapped, this, [this](int i) { openArticleAt(i); });
        v->addWidget(cards, 1);
        h->insertWidget(h->count() - 1, column);
    }
}

void CatalogueScreen::refreshTags() { searchBar_->setTags(filterTags(filter_, lists_.familles, lists_.categories)); }

// The way in for changes to the filter, which keeps the filter, the rows, the tags and an open
// menu in step. The change runs before this returns, so callers may capture their locals by
// reference. A hidden menu is skipped, as toggleFilterMenu() rebuilds it on opening.
void CatalogueScreen::setFilterState(const std::function<void(CatalogueFilterState&)>& change) {
    change(filter_);
    recompute();
    if (menu_ && menu_->isVisible()) rebuildFilterMenu();
}

// Changes the view for this visit and stores nothing. The preference is written by the header's
// handler, when the user picks a view.
void CatalogueScreen::setViewMode(CatalogueViewMode mode) {
    viewMode_ = mode;
    refreshViews();
}

void CatalogueScreen::chooseSort(CatalogueSort sort) {
    setFilterState([sort](CatalogueFilterState& s) {
        // Choosing the current sort again turns it round, and another sort starts ascending.
        // Choosing A, A, then B gives A ascending, A descending, B ascending.
        if (s.sortBy == sort) s.sortAscending = !s.sortAscending;
        else {
            s.sortBy = sort;
            s.sortAscending = true;
        }
    });
}

void CatalogueScreen::setSearchText(const QString& text) {
    // Written to the field as well, so that a search which did not come from typing also shows its
    // text.
    searchBar_->setText(text);
    setFilterState([&](CatalogueFilterState& s) { s.searchQuery = text.toStdString(); });
}

bool CatalogueScreen::isFilterMenuOpen() const { return menu_ && menu_->isVisible(); }
QWidget* CatalogueScreen::filterMenu() const { return menu_; }

void CatalogueScreen::toggleFilterMenu() {
    // The menu is created on the first opening and afterwards only hidden, so closing it keeps the
    // widget for the next time.
    if (isFilterMenuOpen()) {
        menu_->hide();
        return;
    }
    if (!menu_) {
        QPointer<CatalogueScreen> self(this);
        menu_ = new CatalogueFilterDropdown(
            this, {.change = [this](const CatalogueFilterDropdown::Change& c) { setFilterState(c); },
                   .save =
                       [this, self] {
                           // The dialog runs its own event loop, during which the screen can be
                           // destroyed. self is therefore tested before any member is used, and a
                           // cancelled dialog gives no name and saves nothing.
                           const auto name = askSavedSearchName(this);
                           if (self && name) saveCurrentSearch(*name);
                       },
                   .apply = [this](const SavedSearch& s) { applySavedSearch(s); },
                   .remove = [this](const std::string& id) { deleteSavedSearch(id); }});
        menu_->installEventFilter(this);
    }
    // The filter, the lists and the favourites may have changed while the menu was hidden, so its
    // contents are renewed before it opens.
    rebuildFilterMenu();
    // As wide as the search field at opening; its last width while it has none.
    if (searchBar_->field()->width() > 0) menuWidth_ = searchBar_->field()->width();
    menu_->openUnder(searchBar_, menuWidth_);
    searchBar_->setMenuOpen(true);
}

void CatalogueScreen::rebuildFilterMenu() {
    if (!menu_) return;
    // The drop-down receives the addresses of this screen's members, not copies, so these have to
    // outlive it. Before the first opening there is no menu and nothing to do.
    menu_->rebuild({.filter = &filter_,
                    .lists = &lists_,
                    .gestionFamillesActive = gestionFamillesActive_,
                    .saved = &savedSearches_.list(),
                    .stacked = isMobileOrTablet(this)});
}

bool CatalogueScreen::eventFilter(QObject* watched, QEvent* event) {
    // The menu can be hidden in several ways, by toggleFilterMenu(), by applySavedSearch() or
    // otherwise. Watching for the Hide event resets the button in all of them. The event itself
    // goes on to the menu.
    if (watched == menu_ && event->type() == QEvent::Hide) searchBar_->setMenuOpen(false);
    return QWidget::eventFilter(watched, event);
}

// --- navigation and actions ---------------------------------------------------------------------

void CatalogueScreen::pushPage(QWidget* page, bool reloadOnReturn) {
    // A factory may return no page; then nothing opens and nothing is connected.
    if (!page) return;
    QPointer<CatalogueScreen> self(this);
    if (reloadOnReturn)
        connect(page, &QObject::destroyed, this, [self] {
            if (self) self->requestSilentLoad();
        });
    // Looks upwards for the nearest page stack, so that the page opens inside the shell that holds
    // this screen.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->push(page);
            return;
        }
    // Outside a shell: its own window.
    page->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close makes the page emit destroyed() when its window is closed, which is what
    // the reload above waits for. As a child of the screen, the window also goes with it.
    page->setParent(this, Qt::Window);
    page->resize(1280, 800);
    page->show();
}

namespace {
// Makes the form for a new article or, with one given, for changing it; in that case the article's
// own category is passed along. A form supplied by the services is returned as it is and has to
// see to its own closing.
QWidget* catalogueArticleForm(const CatalogueScreenServices& s, const std::optional<Article>& article) {
    if (s.articleForm) return s.articleForm(article);
    auto* form = new ArticleFormScreen(article, article ? std::optional(article->categorieId) : std::nullopt);
    QObject::connect(form, &ArticleFormScreen::closed, form, [form] {
        // The search for the stack is made at closing time, because the form has no parent yet
        // when this is connected. Outside a stack the form closes its own window, which pushPage()
        // has set to delete it.
        for (QWidget* w = form->parentWidget(); w; w = w->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(w)) {
                stack->pop();
                return;
            }
        form->close();
    });
    return form;
}
}  // namespace

void CatalogueScreen::navigateToArticleForm(const std::optional<Article>& article) {
    if (article) {
        // Without a registered sheet factory a tap on an article opens nothing. Viewing needs no
        // right, unlike creating or changing.
        if (catSheetFactory()) pushPage(catSheetFactory()(*article), true);
        return;
    }
    if (!canArticles_) {
        showSnackBar(QString::fromUtf8("Vous n'avez pas le droit de créer des produits"), true);
        return;
    }
    pushPage(catalogueArticleForm(services_, std::nullopt), true);
}

// Checks the right itself rather than rely on the menu having left "edit" out, since
// runCardAction() takes any value.
void CatalogueScreen::navigateToArticleFormEdit(const Article& article) {
    if (!canArticles_) {
        showSnackBar("Vous n'avez pas le droit de modifier des produits", true);
        return;
    }
    pushPage(catalogueArticleForm(services_, article), true);
}

QStringList CatalogueScreen::cardMenuValues() const {
    // These values are matched in two other places: openCardMenu() needs a label for each, and
    // runCardAction() a branch.
    return canArticles_ ? QStringList{"view", "edit", "delete"} : QStringList{"view"};
}

void CatalogueScreen::runCardAction(const Article& article, const QString& value) {
    if (value == "view") navigateToArticleForm(article);
    else if (value == "edit") navigateToArticleFormEdit(article);
    else if (value == "delete") deleteArticle(article);
}

void CatalogueScreen::openArticleAt(int i) {
    // i is a position among the filtered rows, not in the whole list. The rows can shrink between
    // the painting and the tap, so an index past the end is ignored.
    if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return;
    navigateToArticleForm(context_.article(static_cast<std::size_t>(i)));
}

void CatalogueScreen::openCardMenu(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return;
    // A copy, not a reference: the menu's event loop lets apply() run, which may replace the lists
    // while the menu is open.
    const Article article = context_.article(static_cast<std::size_t>(i));
    QMenu menu(this);
    const std::map<QString, QString> labels = {{"view", QString::fromUtf8("Détails")}, {"edit", "Modifier"}, {"delete", "Supprimer"}};
    // at() throws for a value that has no label, so the map has to cover whatever cardMenuValues()
    // returns.
    for (const QString& v : cardMenuValues()) menu.addAction(labels.at(v))->setData(v);
    QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(grid_->menuButtonRect(static_cast<std::size_t>(i)).bottomLeft()));
    if (chosen) runCardAction(article, chosen->data().toString());
}

void CatalogueScreen::deleteArticle(const Article& article) {
    if (!canArticles_) {
        showSnackBar("Vous n'avez pas le droit de supprimer des produits", true);
        return;
    }
    QPointer<CatalogueScreen> self(this);
    // The confirmation also runs an event loop, so the screen is tested once it has been answered
    // and before services_ is read.
    if (!confirmDeletion(this, "Supprimer ?", "Voulez-vous vraiment supprimer cet article ?") || !self) return;
    // The user is copied now, so the journal entry is made for the person who confirmed even if
    // the session changes before the job runs.
    const auto user = (services_.users ? *services_.users : users::UserService::instance()).currentUser();
    JournalOperationService* journal = services_.journal ? services_.journal : &JournalOperationService::instance();
    IsarDatabaseService* database = &db();
    // The job receives copies and service pointers and does not touch the screen, so the deletion
    // is carried out even if the user leaves meanwhile; only the message and the reload are then
    // dropped.
    work_.start(
        [journal, database, id = article.id, user, suppressions = suppressions_, self]() -> std::function<void()> {
            // The card alone: its variants stay, as they always did from the list.
            suppressions->executer(id, {}, [&] { supprimerArticle(*database, id, {}, *journal, user); });
            return [self] {
                if (!self) return;
                // The row is not taken out by hand: the lists are read again, so the counts, the
                // stock and the columns agree with the database.
                self->requestSilentLoad();
                self->showSnackBar(QString::fromUtf8("Article supprimé"));
            };
        },
        [self](const QString& error) {
            if (self) self->showSnackBar("Erreur lors de la suppression: " + error, true);
        });
}

void CatalogueScreen::showSnackBar(const QString& text, bool isError) {
    showMessage(this, text, isError ? MessageKind::failure : MessageKind::success);
}

}  // namespace tavrin::catalogue
