#include "features/catalogue/screens/catalogue_screen.h"

#include <QBoxLayout>
#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QDialogButtonBox>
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
#include <QToolButton>

#include <unordered_set>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/screens/catalogue_import_export_flow.h"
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

CatalogueScreen::ArticleSheetFactory& catSheetFactory() {
    static CatalogueScreen::ArticleSheetFactory f;
    return f;
}
CatalogueScreen::FormulesFactory& catFormulesFactory() {
    static CatalogueScreen::FormulesFactory f;
    return f;
}

const char* catEntryName(const QString& label) {
    if (label == "Importer") return "entryImporter";
    if (label == "Exporter") return "entryExporter";
    if (label == "Formules") return "entryFormules";
    if (label == "Tarifs") return "entryTarifs";
    if (label == "Promos") return "entryPromos";
    if (label == "Actualiser") return "entryActualiser";
    return "entryFamillesCategories";
}
const char* catEntryIcon(const QString& label) {
    if (label == "Importer") return "upload_file";
    if (label == "Exporter") return "download";
    if (label == "Formules") return "restaurant_menu";
    if (label == "Tarifs") return "price_change";
    if (label == "Promos") return "local_offer";
    if (label == "Actualiser") return "refresh";
    return "account_tree";
}

QPushButton* catPrimaryButton(const char* name, const QString& text) {
    auto* b = new QPushButton(AppTheme::icon("add", Qt::white, 18), text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    b->setStyleSheet("QPushButton { background: #0F7B0F; color: white; border: none; border-radius: 10px;"
                     " padding: 0 14px; font-size: 13px; font-weight: 600; }");
    return b;
}

bool catBool(const Json& specifiques, const char* key, bool fallback) {
    const Json* v = json::find(specifiques, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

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

CatalogueScreen::CatalogueScreen(CatalogueScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("catalogueScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#catalogueScreen { background: %1; }").arg(QColor::fromRgba(palette::page).name()));
    context_.lists = &lists_;
    context_.rows = &rows_;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Top bar (desktop) or app bar: icon, title, entries or the overflow menu, "Nouveau".
    auto* bar = new QFrame;
    bar->setObjectName("topBar");
    bar->setFixedHeight(56);
    bar->setStyleSheet("#topBar { background: #006699; }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(16, 0, 12, 0);
    bh->setSpacing(8);
    auto* icon = new QLabel(AppTheme::iconText("inventory_2"));
    icon->setFont(AppTheme::iconFont(18));
    icon->setFixedSize(30, 30);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet("background: white; color: #006699; border-radius: 6px;");
    bh->addWidget(icon);
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(18, QFont::Bold));
    title_->setStyleSheet("color: white;");
    bh->addWidget(title_, 1);
    entries_ = new QHBoxLayout;
    entries_->setSpacing(4);
    bh->addLayout(entries_);
    overflow_ = new QToolButton;
    overflow_->setObjectName("overflowMenu");
    overflow_->setIcon(AppTheme::icon("more_vert", Qt::white, 20));
    overflow_->setPopupMode(QToolButton::InstantPopup);
    overflow_->setStyleSheet("QToolButton { border: none; background: transparent; } QToolButton::menu-indicator { image: none; }");
    overflow_->setMenu(new QMenu(overflow_));
    nouveau_ = catPrimaryButton("nouveauButton", "Nouveau");
    connect(nouveau_, &QPushButton::clicked, this, [this] { navigateToArticleForm(); });
    bh->addWidget(nouveau_);
    bh->addWidget(overflow_);
    root->addWidget(bar);

    body_ = new QStackedWidget;
    auto* loadingPage = new QWidget;
    loadingPage->setObjectName("loadingState");
    auto* lv = new QVBoxLayout(loadingPage);
    lv->addStretch(1);
    auto* loadingText = new QLabel("Chargement...");
    loadingText->setFont(AppTheme::textFont(14));
    lv->addWidget(loadingText, 0, Qt::AlignHCenter);
    lv->addStretch(1);
    body_->addWidget(loadingPage);

    // The content card: header, search bar, then the views or the empty state.
    auto* card = new QFrame;
    card->setObjectName("contentCard");
    card->setStyleSheet("#contentCard { background: white; border-radius: 14px; border: 1px solid #E6E8EB; }");
    auto* outer = new QWidget;
    auto* ov = new QVBoxLayout(outer);
    ov->setContentsMargins(12, 12, 12, 12);
    ov->addWidget(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 12, 14, 8);
    cv->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* headerTitle = new QLabel("Tous les produits");
    headerTitle->setObjectName("contentTitle");
    headerTitle->setFont(AppTheme::textFont(16, QFont::Bold));
    header->addWidget(headerTitle);
    count_ = new QLabel("0");
    count_->setObjectName("countBadge");
    count_->setStyleSheet("background: #E6F0F5; color: #006699; border-radius: 9px; padding: 1px 8px; font-weight: 600;");
    header->addWidget(count_);
    header->addStretch(1);
    sort_ = new QToolButton;
    sort_->setObjectName("sortMenu");
    sort_->setToolTip("Trier");
    sort_->setPopupMode(QToolButton::InstantPopup);
    auto* sortMenu = new QMenu(sort_);
    const std::vector<std::pair<CatalogueSort, QString>> sorts = {
        {CatalogueSort::nom, "Nom"}, {CatalogueSort::prix, "Prix"}, {CatalogueSort::stock, "Stock"}, {CatalogueSort::date, "Date"}};
    for (const auto& [key, label] : sorts) {
        const CatalogueSort k = key;
        sortMenu->addAction(label, this, [this, k] { chooseSort(k); });
    }
    sort_->setMenu(sortMenu);
    header->addWidget(sort_);
    const std::vector<std::tuple<CatalogueViewMode, const char*, QString, const char*>> modes = {
        {CatalogueViewMode::grid, "grid_view", "Grille", "modeGrille"},
        {CatalogueViewMode::list, "view_list", "Liste", "modeListe"},
        {CatalogueViewMode::kanban, "view_kanban", "Kanban", "modeKanban"}};
    for (const auto& [mode, ic, tip, name] : modes) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(AppTheme::icon(ic, QColor::fromRgba(palette::accent), 18));
        b->setCheckable(true);
        const CatalogueViewMode m = mode;
        connect(b, &QToolButton::clicked, this, [this, m] { setViewMode(m); });
        header->addWidget(b);
        modeButtons_.push_back(b);
    }
    cv->addLayout(header);

    searchBar_ = new QWidget;
    searchBar_->setObjectName("searchBar");
    auto* sv = new QVBoxLayout(searchBar_);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(6);
    auto* sh = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    search_->setPlaceholderText("Rechercher...");
    search_->setClearButtonEnabled(true);
    // Its clear button empties the text and every filter with it.
    if (auto* clear = search_->findChild<QAction*>("_q_qlineeditclearaction"))
        connect(clear, &QAction::triggered, this, [this] {
            search_->clear();
            setFilterState([](CatalogueFilterState& s) {
                s.searchQuery.clear();
                s.clearFilters();
            });
            search_->setFocus();
        });
    search_->setStyleSheet(kCatalogueFieldStyle);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { setSearchText(t); });
    sh->addWidget(search_, 1);
    toggle_ = new QToolButton;
    toggle_->setObjectName("filterToggle");
    toggle_->setIcon(AppTheme::icon("keyboard_arrow_down", QColor::fromRgba(palette::accent), 20));
    connect(toggle_, &QToolButton::clicked, this, [this] { toggleFilterMenu(); });
    sh->addWidget(toggle_);
    sv->addLayout(sh);
    tagsArea_ = new QScrollArea;
    tagsArea_->setObjectName("tagsRow");
    tagsArea_->setFrameShape(QFrame::NoFrame);
    tagsArea_->setWidgetResizable(true);
    tagsArea_->setFixedHeight(34);
    tagsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tagsHost = new QWidget;
    tags_ = new QHBoxLayout(tagsHost);
    tags_->setContentsMargins(0, 0, 0, 0);
    tags_->setSpacing(6);
    tagsArea_->setWidget(tagsHost);
    sv->addWidget(tagsArea_);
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
    kanban_->setFrameShape(QFrame::NoFrame);
    kanban_->setWidgetResizable(true);
    connect(kanban_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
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
    emptyCreate_ = catPrimaryButton("emptyCreateButton", QString::fromUtf8("Créer un article"));
    connect(emptyCreate_, &QPushButton::clicked, this, [this] { navigateToArticleForm(); });
    ev->addWidget(emptyCreate_, 0, Qt::AlignHCenter);
    ev->addStretch(1);
    content_->addWidget(empty);
    cv->addWidget(content_, 1);
    body_->addWidget(outer);
    root->addWidget(body_, 1);

    fab_ = catPrimaryButton("fab", "Nouveau");
    fab_->setParent(this);
    connect(fab_, &QPushButton::clicked, this, [this] { navigateToArticleForm(); });
    fab_->hide();

    busy_ = new QLabel(QString::fromUtf8("Export en cours..."), this);
    busy_->setObjectName("busyOverlay");
    busy_->setAlignment(Qt::AlignCenter);
    busy_->setStyleSheet("background: rgba(0,0,0,0.18); color: white; font-size: 15px; font-weight: 600;");
    busy_->hide();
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
                       busy_->setVisible(on);
                       busy_->raise();
                   }});

    // Start-up: the refresh counter and the terms, the streams, the rights,
    // the settings, then the first visible load and the favourites.
    QPointer<CatalogueScreen> self(this);
    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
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
    loadUserPermissions();
    loadParametres();
    parametres::ParametresService& params =
        services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
    subscriptions_.push_back(params.addListener([self] {
        if (self) self->onParametresChanged();
    }));
    loadSavedSearches();
    refreshFrame();
    loadData();
}

CatalogueScreen::~CatalogueScreen() {
    // The drop-down first, then the listeners (the subscriptions end with the members).
    delete menu_;
    menu_ = nullptr;
}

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
        return;
    }
    const Json& s = module->parametresSpecifiques;
    const Json* disposition = json::find(s, "disposition");
    viewMode_ = viewModeFromDisposition(disposition && disposition->is_string() ? disposition->get<std::string>() : "grille");
    gestionFamillesActive_ = catBool(s, "gestionFamillesActive", true);
    formulesArborescence_ = catBool(s, "formulesArborescenceActive", false);
    context_.afficherMarge = catBool(s, "afficherMarge", false);
}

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

void CatalogueScreen::loadSavedSearches() {
    savedSearches_ = readSavedSearches(prefs().getStringList(kSavedSearchesKey).value_or(std::vector<std::string>{}));
}

void CatalogueScreen::saveSavedSearches() {
    try {
        prefs().setStringList(kSavedSearchesKey, writeSavedSearches(savedSearches_));
    } catch (const std::exception& e) {
        // The list in memory stays as changed.
        log::warning(std::string("catalogue saved searches not written: ") + e.what());
    }
}

void CatalogueScreen::saveCurrentSearch(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    const std::string id = std::to_string(MongoSyncService::now().millisecondsSinceEpoch());
    savedSearches_.push_back(SavedSearch::of(filter_, id, trimmed.toStdString()));
    saveSavedSearches();
    if (menu_) rebuildFilterMenu();
}

void CatalogueScreen::applySavedSearch(const SavedSearch& s) {
    search_->setText(QString::fromStdString(s.searchQuery));
    setFilterState([&](CatalogueFilterState& st) { s.applyTo(st); });
    if (menu_) menu_->hide();
}

void CatalogueScreen::deleteSavedSearch(const std::string& id) {
    std::erase_if(savedSearches_, [&](const SavedSearch& s) { return s.id == id; });
    saveSavedSearches();
    if (menu_) rebuildFilterMenu();
}

// --- loading ------------------------------------------------------------------------------------

void CatalogueScreen::requestSilentLoad() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // A burst of notifications in one turn of the loop gives one load.
    if (silentPending_) return;
    silentPending_ = true;
    QPointer<CatalogueScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->silentPending_ = false;
        self->loadData(true);
    });
}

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
    if (!silent) firstPageShown_ = false;
    // The first opening shows the first page by name as soon as the name
    // index gives it; the whole list replaces it when its load ends.
    if (!silent && !loadedOnce_ && database->hasDatabase()) loadFirstPage(emplacement, prixParEntrepot);
    load_.start(
        [database, repository, emplacement, prixParEntrepot, self, silent]() -> std::function<void()> {
            CatalogueLists l;
            l.familles = repository->getFamilles();
            l.categories = repository->getCategories();
            l.articles = repository->getArticles();
            if (emplacement) l.emplacementNom = emplacement->nom;
            if (emplacement && !emplacement->entrepotId.empty()) {
                // One read per load; every location and variant row of the warehouse counts.
                for (const auto& row : database->getStocksEmplacementByEntrepot(emplacement->entrepotId))
                    l.stock[row.articleId] += row.quantite;
                if (prixParEntrepot)
                    for (const auto& row : database->getArticleEntrepots())
                        if (row.entrepotId == emplacement->entrepotId) l.prixEntrepot.try_emplace(row.articleId, row.prixVente);
            }
            // The sorts and look-ups here, so that the main thread only filters.
            l.prepare();
            return [self, l = std::move(l), silent]() mutable {
                if (self) self->apply(std::move(l), silent);
            };
        },
        [self, silent](const QString& error) {
            if (!self) return;
            if (!silent) {
                self->loading_ = false;
                self->body_->setCurrentIndex(1);
                self->showSnackBar("Erreur de chargement: " + error, true);
            }
        });
}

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
        l.totalArticles = database->countArticles();
        if (emplacement) l.emplacementNom = emplacement->nom;
        if (emplacement && !emplacement->entrepotId.empty()) {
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
        return [self, l = std::move(l)]() mutable {
            // Too late once the whole list is in.
            if (self && !self->loadedOnce_) self->apply(std::move(l), false);
        };
    });
}

void CatalogueScreen::apply(CatalogueLists l, bool silent) {
    if (!isVisible() && silent) {
        stale_ = true;
        return;
    }
    lists_ = std::move(l);
    orderValid_ = false;
    context_.categorieIndex.clear();
    context_.familleIndex.clear();
    for (std::size_t i = 0; i < lists_.categories.size(); ++i) context_.categorieIndex.emplace(lists_.categories[i].id, i);
    for (std::size_t i = 0; i < lists_.familles.size(); ++i) context_.familleIndex.emplace(lists_.familles[i].id, i);
    context_.stockLabel = lists_.emplacementNom && !lists_.emplacementNom->empty()
                              ? "Stock (" + QString::fromStdString(*lists_.emplacementNom) + ")"
                              : QString("Stock");
    loading_ = false;
    body_->setCurrentIndex(1);
    recompute();
    // The entrance plays once per visible load, on its first page.
    if (!silent && !firstPageShown_) grid_->startEntrance();
    if (lists_.partial) {
        firstPageShown_ = true;
        return;
    }
    loadedOnce_ = true;
    assignCategoryColors();
}

void CatalogueScreen::assignCategoryColors() {
    if (colouring_) return;
    std::vector<Categorie> writes;
    for (std::size_t i = 0; i < lists_.categories.size(); ++i) {
        const Categorie& c = lists_.categories[i];
        if (c.couleur && !c.couleur->empty()) continue;
        Categorie copy = c;
        copy.couleur = cataloguePaletteColour(i);
        writes.push_back(std::move(copy));
    }
    if (writes.empty()) return;
    colouring_ = true;
    DataRepositoryCatalogue* repository = &repo();
    QPointer<CatalogueScreen> self(this);
    colours_.start(
        [repository, writes = std::move(writes), self]() -> std::function<void()> {
            // One after the other; the loaded list keeps its colours until
            // the change notifications bring the next load.
            for (const Categorie& c : writes) repository->updateCategorie(c);
            return [self] {
                if (self) self->colouring_ = false;
            };
        },
        [self](const QString&) {
            if (self) self->colouring_ = false;
        });
}

void CatalogueScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshFrame();
    if (stale_) {
        stale_ = false;
        loadData(loadedOnce_);
    }
}

bool CatalogueScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        search_->setPlaceholderText(event->type() == QEvent::FocusIn ? "Nom, code, code-barres..." : "Rechercher...");
    return QWidget::eventFilter(watched, event);
}

void CatalogueScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshFrame();
}

// --- frame --------------------------------------------------------------------------------------

QStringList CatalogueScreen::entryLabels() const {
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

void CatalogueScreen::runEntry(const QString& label) {
    if (label == "Importer") flow_->importCatalogue();
    else if (label == "Exporter") flow_->exportCatalogue();
    else if (label == "Formules") {
        if (catFormulesFactory()) pushPage(catFormulesFactory()(formulesArborescence_), false);
    } else if (label == "Tarifs") pushPage(new GroupesPrixScreen, false);
    else if (label == "Promos") pushPage(new PromotionsScreen, false);
    else if (label == "Actualiser") loadData();
    else pushPage(new GestionFamillesCategoriesScreen(canFamilles_, canCategories_), true);
}

void CatalogueScreen::refreshFrame() {
    title_->setText(title());
    const DeviceType device = deviceTypeOf(this);
    const bool desktop = device == DeviceType::desktop;
    const bool phone = device == DeviceType::mobile;
    while (QLayoutItem* item = entries_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    overflow_->menu()->clear();
    for (const QString& label : entryLabels()) {
        if (desktop) {
            auto* b = new QToolButton;
            b->setObjectName(catEntryName(label));
            b->setText(QString(label).replace('&', "&&"));
            b->setToolTip(label);
            b->setIcon(AppTheme::icon(catEntryIcon(label), Qt::white, 18));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet("QToolButton { color: white; border: none; background: transparent; padding: 6px 8px;"
                             " font-size: 13px; } QToolButton:hover { background: rgba(255,255,255,0.15); border-radius: 8px; }");
            connect(b, &QToolButton::clicked, this, [this, label] { runEntry(label); });
            entries_->addWidget(b);
        } else {
            overflow_->menu()->addAction(AppTheme::icon(catEntryIcon(label), QColor::fromRgba(palette::accent), 18),
                                         QString(label).replace('&', "&&"), this,
                                         [this, label] { runEntry(label); });
        }
    }
    overflow_->setVisible(!desktop);
    nouveau_->setVisible(canArticles_ && !phone);
    fab_->setVisible(canArticles_ && phone);
    if (fab_->isVisible()) {
        fab_->adjustSize();
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }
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
        order_ = sortedOrder(lists_, filter_.sortBy, filter_.sortAscending);
        orderSort_ = filter_.sortBy;
        orderAscending_ = filter_.sortAscending;
        orderValid_ = true;
    }
    rows_ = filterInOrder(lists_, filter_, DateTime::now(), order_);
    ++viewsGeneration_;
    refreshTags();
    refreshViews();
}

std::vector<std::string> CatalogueScreen::filteredIds() const {
    std::vector<std::string> ids;
    ids.reserve(rows_.size());
    for (std::uint32_t i : rows_) ids.push_back(lists_.articles[i].id);
    return ids;
}

void CatalogueScreen::refreshViews() {
    // A first page stands for the whole catalogue until it arrives.
    const bool whole = !filter_.hasFilters() && filter_.searchQuery.empty();
    count_->setText(QString::number(lists_.partial && whole ? static_cast<std::size_t>(lists_.totalArticles) : rows_.size()));
    content_->setCurrentIndex(rows_.empty() ? 1 : 0);
    views_->setCurrentIndex(static_cast<int>(viewMode_));
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) modeButtons_[i]->setChecked(static_cast<int>(i) == static_cast<int>(viewMode_));
    sort_->setIcon(AppTheme::icon(filter_.sortAscending ? "arrow_upward" : "arrow_downward", QColor::fromRgba(palette::accent), 18));
    // Each view is rebuilt only when what it shows changed since it last
    // showed; otherwise it is only repainted (a change of view, the margin).
    switch (viewMode_) {
    case CatalogueViewMode::grid:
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
    const int room = list_->viewport()->width() - 76;
    QString html = "<table cellspacing=0 cellpadding=0><tr><td width=66></td>";
    for (int i = 0; i < titles.size(); ++i)
        html += QString("<td width=%1>%2</td>").arg(room * shares[static_cast<std::size_t>(i)] / sum).arg(titles[i].toHtmlEscaped());
    listHeader_->setText(html + "</tr></table>");
}

void CatalogueScreen::rebuildKanban() {
    auto* host = new QWidget;
    host->setObjectName("kanbanHost");
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addStretch(1);
    kanbanColumns_ = kanbanColumns(context_);
    kanbanBuilt_ = 0;
    kanban_->setWidget(host);  // the previous columns go with their host
    // The columns in view first; the others as the row scrolls toward them.
    addKanbanColumns(std::max(8, width() / 212 + 2));
}

void CatalogueScreen::addKanbanColumns(int count) {
    auto* h = static_cast<QHBoxLayout*>(kanban_->widget()->layout());
    for (; count > 0 && kanbanBuilt_ < kanbanColumns_.size(); --count, ++kanbanBuilt_) {
        KanbanColumn& col = kanbanColumns_[kanbanBuilt_];
        auto* column = new QFrame;
        column->setObjectName("kanbanColumn");
        column->setFixedWidth(200);
        column->setStyleSheet("#kanbanColumn { background: #F8FAFC; border-radius: 10px; }");
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(6, 8, 6, 6);
        auto* head = new QLabel(col.titre + "  " + QString::number(col.indices.size()));
        head->setObjectName("kanbanHeader");
        head->setFont(AppTheme::textFont(13, QFont::Bold));
        v->addWidget(head);
        auto* cards = new CatalogueKanbanList(&context_, std::move(col.indices));
        connect(cards, &CatalogueKanbanList::cardTapped, this, [this](int i) { openArticleAt(i); });
        v->addWidget(cards, 1);
        h->insertWidget(h->count() - 1, column);
    }
}

void CatalogueScreen::refreshTags() {
    while (QLayoutItem* item = tags_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto tags = filterTags(filter_, lists_.familles, lists_.categories);
    for (const FilterTag& tag : tags) {
        auto* b = new QPushButton(tag.label + QString::fromUtf8("  ✕"));
        b->setObjectName("filterTag");
        b->setStyleSheet("QPushButton { background: #E6F0F5; color: #006699; border: none; border-radius: 12px;"
                         " padding: 3px 10px; font-size: 12px; }");
        connect(b, &QPushButton::clicked, this, [this, tag] { setFilterState([&](CatalogueFilterState& s) { removeTag(s, tag); }); });
        tags_->addWidget(b);
    }
    tags_->addStretch(1);
    tagsArea_->setVisible(!tags.empty());
}

void CatalogueScreen::setFilterState(const std::function<void(CatalogueFilterState&)>& change) {
    change(filter_);
    recompute();
    if (menu_ && menu_->isVisible()) rebuildFilterMenu();
}

void CatalogueScreen::setViewMode(CatalogueViewMode mode) {
    viewMode_ = mode;
    refreshViews();
}

void CatalogueScreen::chooseSort(CatalogueSort sort) {
    setFilterState([sort](CatalogueFilterState& s) {
        if (s.sortBy == sort) s.sortAscending = !s.sortAscending;
        else {
            s.sortBy = sort;
            s.sortAscending = true;
        }
    });
}

void CatalogueScreen::setSearchText(const QString& text) {
    if (search_->text() != text) search_->setText(text);
    setFilterState([&](CatalogueFilterState& s) { s.searchQuery = text.toStdString(); });
}

bool CatalogueScreen::isFilterMenuOpen() const { return menu_ && menu_->isVisible(); }
QWidget* CatalogueScreen::filterMenu() const { return menu_; }

void CatalogueScreen::toggleFilterMenu() {
    if (isFilterMenuOpen()) {
        menu_->hide();
        return;
    }
    if (!menu_) {
        // A popup: a click outside it closes it.
        menu_ = new QFrame(this, Qt::Popup);
        menu_->setObjectName("filterDropdown");
        menu_->setStyleSheet("#filterDropdown { background: white; border: 1px solid #D6D9DD; border-radius: 10px; }"
                             " QPushButton { text-align: left; border: none; padding: 5px 8px; background: transparent; }"
                             " QPushButton[selected=\"true\"] { color: #006699; font-weight: 700; background: #E6F0F5; }");
        new QHBoxLayout(menu_);
    }
    rebuildFilterMenu();
    const int width = search_->width() > 0 ? search_->width() : 400;
    menu_->setFixedWidth(std::max(width, 400));
    menu_->move(searchBar_->mapToGlobal(QPoint(0, searchBar_->height())));
    menu_->show();
}

void CatalogueScreen::rebuildFilterMenu() {
    auto* h = static_cast<QHBoxLayout*>(menu_->layout());
    while (QLayoutItem* item = h->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto section = [&](const QString& titre) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(4, 4, 4, 4);
        v->setSpacing(0);
        auto* t = new QLabel(titre);
        t->setFont(AppTheme::textFont(13, QFont::Bold));
        v->addWidget(t);
        h->addWidget(w, 1);
        return v;
    };
    const auto line = [this](QVBoxLayout* v, const QString& label, bool selected, std::function<void(CatalogueFilterState&)> tap,
                             bool indent = false) {
        auto* b = new QPushButton((selected ? QString::fromUtf8("✓ ") : QString()) + label);
        b->setObjectName("filterItem");
        b->setProperty("selected", selected);
        b->setStyleSheet(indent ? "margin-left: 28px;" : "margin-left: 16px;");
        connect(b, &QPushButton::clicked, this, [this, tap] {
            QTimer::singleShot(0, this, [this, tap] { setFilterState(tap); });
        });
        v->addWidget(b);
    };
    const auto flip = [](std::optional<bool> CatalogueFilterState::*field, bool value) {
        return [field, value](CatalogueFilterState& s) {
            if (s.*field == value) (s.*field).reset();
            else s.*field = value;
        };
    };
    const CatalogueFilterState& f = filter_;
    QVBoxLayout* filtres = section("Filtres");
    line(filtres, "Actif", f.filterActif == true, flip(&CatalogueFilterState::filterActif, true));
    line(filtres, "Inactif", f.filterActif == false, flip(&CatalogueFilterState::filterActif, false));
    line(filtres, "Stock faible", f.filterStockBas, [](CatalogueFilterState& s) { s.filterStockBas = !s.filterStockBas; });
    line(filtres, "Avec variantes", f.filterAVariantes == true, flip(&CatalogueFilterState::filterAVariantes, true));
    for (TypeArticle t : {TypeArticle::bien, TypeArticle::service})
        line(filtres, t == TypeArticle::bien ? "Type: Bien" : "Type: Service", f.filterTypeArticle == t, [t](CatalogueFilterState& s) {
            if (s.filterTypeArticle == t) s.filterTypeArticle.reset();
            else s.filterTypeArticle = t;
        });
    line(filtres, "Zone de traitement", f.filterZoneImpression == true, flip(&CatalogueFilterState::filterZoneImpression, true));
    line(filtres, QString::fromUtf8("Pass entrée"), f.filterGenerePass == true, flip(&CatalogueFilterState::filterGenerePass, true));
    filtres->addWidget(new QLabel(QString::fromUtf8("Période d'activité")));
    for (FilterPeriodeActivite p : {FilterPeriodeActivite::enCours, FilterPeriodeActivite::passee, FilterPeriodeActivite::aVenir,
                                    FilterPeriodeActivite::definie})
        line(filtres, periodeLabel(p), f.filterPeriodeActivite == p, [p](CatalogueFilterState& s) {
            if (s.filterPeriodeActivite == p) s.filterPeriodeActivite.reset();
            else s.filterPeriodeActivite = p;
        });
    line(filtres, "Effacer les filtres", false, [](CatalogueFilterState& s) { s.clearFilters(); });
    filtres->addStretch(1);

    QVBoxLayout* par = section("Filtrer par");
    const std::vector<Categorie>* cats = &lists_.categories;
    if (gestionFamillesActive_ && !lists_.familles.empty()) {
        par->addWidget(new QLabel("Familles"));
        for (const Famille& fam : lists_.familles) {
            const std::string id = fam.id;
            const bool sel = std::find(f.selectedFamilleIds.begin(), f.selectedFamilleIds.end(), id) != f.selectedFamilleIds.end();
            line(par, QString::fromStdString(fam.nom), sel, [id, cats](CatalogueFilterState& s) { toggleFamille(s, id, *cats); }, true);
        }
    }
    std::vector<const Categorie*> shown;
    for (const Categorie& c : lists_.categories)
        if (f.selectedFamilleIds.empty() ||
            std::find(f.selectedFamilleIds.begin(), f.selectedFamilleIds.end(), c.familleId) != f.selectedFamilleIds.end())
            shown.push_back(&c);
    if (!shown.empty()) {
        par->addWidget(new QLabel(QString::fromUtf8("Catégories")));
        for (const Categorie* c : shown) {
            const std::string id = c->id;
            const bool sel =
                std::find(f.selectedCategorieIds.begin(), f.selectedCategorieIds.end(), id) != f.selectedCategorieIds.end();
            line(par, QString::fromStdString(c->nom), sel, [id](CatalogueFilterState& s) { toggleId(s.selectedCategorieIds, id); }, true);
        }
    }
    par->addStretch(1);

    QVBoxLayout* fav = section("Favoris");
    auto* save = new QPushButton("Enregistrer la recherche");
    save->setObjectName("saveSearchButton");
    connect(save, &QPushButton::clicked, this, [this] {
        menu_->hide();
        QDialog d(this);
        d.setObjectName("saveSearchDialog");
        d.setWindowTitle("Enregistrer la recherche");
        auto* v = new QVBoxLayout(&d);
        v->addWidget(new QLabel("Nom du favori"));
        auto* field = new QLineEdit;
        field->setObjectName("savedSearchName");
        v->addWidget(field);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
        buttons->addButton("Enregistrer", QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        v->addWidget(buttons);
        field->setFocus();
        QPointer<CatalogueScreen> self(this);
        if (d.exec() == QDialog::Accepted && self) saveCurrentSearch(field->text());
    });
    fav->addWidget(save);
    for (const SavedSearch& s : savedSearches_) {
        auto* row = new QHBoxLayout;
        auto* apply = new QPushButton(QString::fromStdString(s.name));
        apply->setObjectName("savedSearch");
        const SavedSearch copy = s;
        connect(apply, &QPushButton::clicked, this, [this, copy] {
            QTimer::singleShot(0, this, [this, copy] { applySavedSearch(copy); });
        });
        auto* del = new QPushButton(QString::fromUtf8("✕"));
        del->setObjectName("deleteSavedSearch");
        del->setFixedWidth(28);
        const std::string id = s.id;
        connect(del, &QPushButton::clicked, this, [this, id] { QTimer::singleShot(0, this, [this, id] { deleteSavedSearch(id); }); });
        row->addWidget(apply, 1);
        row->addWidget(del);
        fav->addLayout(row);
    }
    fav->addStretch(1);
    menu_->setMaximumHeight(isMobileOrTablet(this) ? 480 : 400);
}

// --- navigation and actions ---------------------------------------------------------------------

void CatalogueScreen::pushPage(QWidget* page, bool reloadOnReturn) {
    if (!page) return;
    QPointer<CatalogueScreen> self(this);
    if (reloadOnReturn)
        connect(page, &QObject::destroyed, this, [self] {
            if (self) self->requestSilentLoad();
        });
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->push(page);
            return;
        }
    // Outside a shell: its own window.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setParent(this, Qt::Window);
    page->resize(1280, 800);
    page->show();
}

namespace {
QWidget* catalogueArticleForm(const CatalogueScreenServices& s, const std::optional<Article>& article) {
    if (s.articleForm) return s.articleForm(article);
    auto* form = new ArticleFormScreen(article, article ? std::optional(article->categorieId) : std::nullopt);
    QObject::connect(form, &ArticleFormScreen::closed, form, [form] {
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
        if (catSheetFactory()) pushPage(catSheetFactory()(*article), true);
        return;
    }
    if (!canArticles_) {
        showSnackBar(QString::fromUtf8("Vous n'avez pas le droit de créer des produits"), true);
        return;
    }
    pushPage(catalogueArticleForm(services_, std::nullopt), true);
}

void CatalogueScreen::navigateToArticleFormEdit(const Article& article) {
    if (!canArticles_) {
        showSnackBar("Vous n'avez pas le droit de modifier des produits", true);
        return;
    }
    pushPage(catalogueArticleForm(services_, article), true);
}

QStringList CatalogueScreen::cardMenuValues() const {
    return canArticles_ ? QStringList{"view", "edit", "delete"} : QStringList{"view"};
}

void CatalogueScreen::runCardAction(const Article& article, const QString& value) {
    if (value == "view") navigateToArticleForm(article);
    else if (value == "edit") navigateToArticleFormEdit(article);
    else if (value == "delete") deleteArticle(article);
}

void CatalogueScreen::openArticleAt(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return;
    navigateToArticleForm(context_.article(static_cast<std::size_t>(i)));
}

void CatalogueScreen::openCardMenu(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return;
    const Article article = context_.article(static_cast<std::size_t>(i));
    QMenu menu(this);
    const std::map<QString, QString> labels = {{"view", QString::fromUtf8("Détails")}, {"edit", "Modifier"}, {"delete", "Supprimer"}};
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
    if (!confirmDeletion(this, "Supprimer ?", "Voulez-vous vraiment supprimer cet article ?") || !self) return;
    const auto& user = (services_.users ? *services_.users : users::UserService::instance()).currentUser();
    const std::string userId = user ? user->id : std::string();
    const std::string userName = user ? user->fullName() : std::string();
    JournalOperationService* journal = services_.journal ? services_.journal : &JournalOperationService::instance();
    IsarDatabaseService* database = &db();
    work_.start(
        [journal, database, id = article.id, nom = article.nom, userId, userName, self]() -> std::function<void()> {
            // The journal first: an id it refuses leaves the article in place.
            journal->logDelete("articles", id, userId, userName, nom);
            database->deleteArticle(id);
            return [self] {
                if (!self) return;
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
