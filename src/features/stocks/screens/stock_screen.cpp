/*
 * Shows the stock articles as a grid, a list or a kanban board, and lets the user gather articles
 * for a stock exit. Filters, exit mode, selection and loaded data are plain fields; handlers
 * change them and then call redraw(), which sets texts, visibility, models and pages from those
 * fields. Data comes in through loadData(), whose result apply() swaps in before the redraw, while
 * change notifiers go through requestLoad(), which folds bursts into one load. In exit mode tap()
 * builds selection entries bounded by the stock of the exit location, and validate() hands them to
 * a confirmation page. The constructor must build all widgets before the first redraw, as redraw()
 * touches them without null checks.
 */
#include "features/stocks/screens/stock_screen.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/repository/lan_http.h"
#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/catalogue_views.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/widgets/quantite_stepper.h"
#include "features/stocks/widgets/sel_item.h"
#include "features/stocks/screens/stock_article_texts.h"
#include "features/stocks/widgets/stock_cross_fade.h"
#include "features/stocks/widgets/stock_palette.h"
#include "features/users/services/user_service.h"

namespace tavrin::stocks {

namespace pal = stock_palette;

// The order of the tests matters: an empty stock is rupture even when the threshold s is 0, and a
// negative quantity counts as empty too. With s = 5, a quantity of 0 gives rupture, 5 gives bas
// and 5.5 gives enStock. With s at 0 or below, bas cannot be reached.
StockStatus stockStatus(double q, double s) {
    if (q <= 0) return StockStatus::rupture;
    if (q <= s) return StockStatus::bas;
    return StockStatus::enStock;
}

// Staggers the cards: card index starts once v passes 0.015 * index, and the shift shrinks from 12
// to about 0 on a cubic ease-out while the opacity grows linearly. For index 20 at v = 0.5, a is
// 0.3, t is 0.2 / 0.701 = 0.285 and the shift is about 4.4. From index 67 on, both the numerator
// and the denominator are negative for v up to 1, their ratio exceeds 1, and the clamp shows those
// cards in full from the start.
GridEntrance gridEntrance(double v, int index) {
    const double a = 0.015 * index;
    const double t = std::clamp((v - a) / (1 - a + 0.001), 0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    return {.opacity = t, .shift = (1 - eased) * 12};
}

QString stockStatusText(StockStatus s) {
    switch (s) {
    case StockStatus::rupture: return "Rupture";
    case StockStatus::bas: return "Stock bas";
    case StockStatus::enStock: return "En stock";
    }
    // Reached only for a value outside the three enumerators; the caller then gets a null string.
    return {};
}

namespace {

QString ssCurrency() { return QString::fromStdString(AppConstants::currencySymbol); }

// An empty label switches the button to icon only. The button is created without a parent; adding
// it to the bar's layout is what gives it an owner.
QToolButton* ssTopButton(const char* name, const char* icon, const QString& label, const QString& tooltip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, Qt::white, 18));
    b->setText(label);
    b->setToolTip(tooltip);
    b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QToolButton { background: rgba(255,255,255,38); color: white; border: none; border-radius: 8px;"
                     " padding: 5px 10px; font-weight: 600; }");
    return b;
}

// A click toggles the check mark by itself, but the handlers connected in rebuildSidebar() all
// rebuild the list, so the mark that stays on screen comes from filters_ through selected.
QPushButton* ssSidebarItem(const QString& label, bool selected, QRgb accent) {
    auto* b = new QPushButton(label);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    const QColor c = QColor::fromRgba(accent);
    // Each arg() call fills the lowest numbered placeholder left, so the red, green, blue and name
    // order must match %1 to %4.
    b->setStyleSheet(QString("QPushButton { text-align: left; border: none; border-radius: 6px; padding: 6px 10px; }"
                             " QPushButton:checked { background: rgba(%1,%2,%3,30); color: %4; font-weight: 700; }")
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue())
                         .arg(c.name()));
    return b;
}

QLabel* ssHeading(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet(QString("color: %1; font-size: 11px; font-weight: 700; padding: 8px 10px 2px 10px;")
                         .arg(pal::css(pal::greyText)));
    return l;
}

QFrame* ssDivider() {
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QString("color: %1;").arg(pal::css(pal::lightGrey)));
    return f;
}

}  // namespace

// One table for the whole process, created on the first call and shared by all stock screens. An
// opener left empty hides its desktop button in refreshTopBar() and makes openPageFrom() return
// without effect.
StockScreenOpeners& StockScreen::openers() {
    static StockScreenOpeners o;
    return o;
}

// Builds the widgets first, then subscribes and starts the first load. loadPerms(), loadData() and
// the notifiers can all end in redraw(), so nothing that redraw() uses may be created after them.
StockScreen::StockScreen(StockScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName("stockScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The desktop panels must not hold the window wider than a phone's.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    buildTopBar(root);
    body_ = new QStackedWidget;
    body_->setObjectName("stockBody");
    auto* loadingPage = new QWidget;
    auto* lv = new QVBoxLayout(loadingPage);
    auto* ring = new QProgressBar;
    ring->setObjectName("loadingRing");
    // A range of 0 to 0 puts the progress bar in its busy state, with no percentage to feed.
    ring->setRange(0, 0);
    ring->setFixedWidth(160);
    lv->addStretch(1);
    lv->addWidget(ring, 0, Qt::AlignCenter);
    lv->addStretch(1);
    // The order of insertion fixes the page numbers redraw() uses: 0 is the loading page, 1 the
    // content.
    body_->addWidget(loadingPage);
    auto* content = new QWidget;
    auto* ch = new QHBoxLayout(content);
    ch->setContentsMargins(12, 12, 12, 12);
    ch->setSpacing(12);
    ch->addWidget(buildSidebar());
    // Must come before buildSelPanel(), which copies the style sheet of the count badge created
    // here.
    ch->addWidget(buildCenter(), 1);
    ch->addWidget(buildSelPanel());
    body_->addWidget(content);
    root->addWidget(body_, 1);
    root->addWidget(buildMobileFooter());

    // A direct child of the screen that sits in no layout, so it floats above the content.
    // redraw() and refreshLayout() have to place it by hand.
    fab_ = new QPushButton("Nouveau", this);
    fab_->setObjectName("fabNouveau");
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setMinimumHeight(48);
    fab_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 16px; padding: 0 18px;"
                                " font-weight: 600; }")
                            .arg(pal::css(pal::accent)));
    connect(fab_, &QPushButton::clicked, this, [this] { startMode(); });
    fab_->hide();

    // Created with the screen as owner and before the first load starts, so the cache is there
    // when articles come to be painted.
    images_ = new catalogue::CatalogueImageCache(this, services_.images);
    // A picture ready repaints the cards; nothing is rebuilt.
    images_->changed = [this] { repaintArticles(); };
    // Runs once from 0 to 1 for the whole set of cards; gridEntrance() turns that single value
    // into a separate start for each index.
    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(600);
    // Painting only: the cards take taps all along.
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this] {
        if (viewMode_ == StockViewMode::grid) view_->viewport()->update();
    });

    // A single shot of zero milliseconds fires when control is back in the event loop, so requests
    // made in the same turn end up in one load.
    reloadTimer_ = new QTimer(this);
    reloadTimer_->setSingleShot(true);
    reloadTimer_->setInterval(0);
    connect(reloadTimer_, &QTimer::timeout, this, [this] {
        // The flag is copied and lowered before loading, so a request that comes in during the
        // load counts for the next round and not for this one.
        const bool visible = pendingVisible_;
        pendingVisible_ = false;
        // Only reloads the screen asked for itself: the machine's own doing.
        const LanBackgroundScope mark(pendingOwn_);
        // True is the neutral value for the && in requestLoad(): the next batch starts as the
        // screen's own doing and loses that mark with the first request made outside a background
        // scope.
        pendingOwn_ = true;
        loadData(!visible);
    });

    // The listeners hold this guarded pointer and not the bare screen, so a notification that
    // comes after the screen is gone does nothing.
    QPointer<StockScreen> self(this);
    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A general data refresh reloads silently: the current list stays on screen while the new data
    // is read, and the entrance animation is not replayed.
    refreshWatch_ = counter.listen([self](const int&) {
        if (self) self->requestLoad(true);
    });
    loadPerms();
    loadData();
    // A stock change, unlike the general refresh, asks for a visible load with the loading page
    // and the entrance.
    ValueNotifier<std::int64_t>& stockCounter =
        services_.stockCounter ? *services_.stockCounter : StockService::stockChangeNotifier();
    stockWatch_ = stockCounter.addListener([self](const std::int64_t&) {
        if (self) self->requestLoad(false);
    });
    // With an injected gestionEntrepots the settings service is not listened to at all. onParams()
    // then runs only from loadPerms().
    if (!services_.gestionEntrepots)
        paramsWatch_ = parametres::ParametresService::instance().addListener([self] {
            if (self) self->onParams();
        });
    // loadPerms() returns without drawing when there is no user, so this call makes sure the first
    // state is applied in that case as well.
    redraw();
}

StockScreen::~StockScreen() = default;

// An injected database wins over the shared instance. The reference is not owned here.
IsarDatabaseService& StockScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}

// Creates the buttons in display order and wires them; which ones show is left to refreshTopBar().
// On a phone the overflow menu offers the same actions in place of the row of buttons.
void StockScreen::buildTopBar(QVBoxLayout* root) {
    auto* bar = new QFrame;
    bar->setObjectName("stockAppBar");
    bar->setStyleSheet(QString("#stockAppBar { background: %1; } #stockAppBar QLabel { color: white; }").arg(pal::css(pal::accent)));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(8);
    backBtn_ = ssTopButton("backBtn", "arrow_back", "", "Retour");
    connect(backBtn_, &QToolButton::clicked, this, [this] { cancelMode(); });
    auto* tile = new QLabel;
    tile->setObjectName("appBarIcon");
    tile->setPixmap(AppTheme::icon("inventory_2", Qt::white, 20).pixmap(20, 20));
    titleLabel_ = new QLabel("Stocks");
    titleLabel_->setObjectName("appBarTitle");
    titleLabel_->setStyleSheet("font-size: 18px; font-weight: 700;");
    h->addWidget(backBtn_);
    h->addWidget(tile);
    h->addWidget(titleLabel_);
    h->addStretch(1);
    receptionsBtn_ = ssTopButton("receptionsBtn", "local_shipping", QString::fromUtf8("Réceptions"), "Reception marchandises");
    livraisonBtn_ = ssTopButton("livraisonBtn", "arrow_downward", "Livraison", "Demandes de livraison");
    sortieBtn_ = ssTopButton("sortieBtn", "outbox", "Sortie", "Sortie de stock");
    historiqueBtn_ = ssTopButton("historiqueBtn", "history", "Historique", "Journal des mouvements");
    transfertBtn_ = ssTopButton("transfertBtn", "swap_horiz", "Transfert", "Transfert de stock");
    actualiserBtn_ = ssTopButton("actualiserBtn", "refresh", "", "Actualiser");
    overflowBtn_ = ssTopButton("overflowBtn", "more_vert", "", "");
    // With an instant popup a press opens the menu at once, so no clicked handler is needed.
    overflowBtn_->setPopupMode(QToolButton::InstantPopup);
    nouveauBtn_ = new QPushButton("Nouveau");
    nouveauBtn_->setObjectName("nouveauBtn");
    nouveauBtn_->setIcon(AppTheme::icon("add", Qt::white, 18));
    nouveauBtn_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 6px 14px;"
                                       " font-weight: 700; }")
                                   .arg(pal::css(pal::nouveau)));
    // The element type is spelled out because the list mixes QToolButton and QPushButton pointers,
    // from which the compiler could not deduce one type.
    for (QWidget* w : std::initializer_list<QWidget*>{receptionsBtn_, livraisonBtn_, sortieBtn_, historiqueBtn_, transfertBtn_,
                                                      overflowBtn_, actualiserBtn_, nouveauBtn_})
        h->addWidget(w);
    // The second argument asks for a visible reload when the page closes. It is true for
    // receptions and deliveries, and false for the history and the transfer.
    connect(receptionsBtn_, &QToolButton::clicked, this, [this] { openPageFrom(openers().receptions, true); });
    connect(livraisonBtn_, &QToolButton::clicked, this, [this] { openPageFrom(openers().livraisons, true); });
    connect(sortieBtn_, &QToolButton::clicked, this, [this] { startMode(); });
    connect(historiqueBtn_, &QToolButton::clicked, this, [this] { openPageFrom(openers().historique, false); });
    connect(transfertBtn_, &QToolButton::clicked, this, [this] { openPageFrom(openers().transfert, false); });
    connect(actualiserBtn_, &QToolButton::clicked, this, [this] { loadData(); });
    connect(nouveauBtn_, &QPushButton::clicked, this, [this] { startMode(); });
    auto* menu = new QMenu(overflowBtn_);
    menu->setObjectName("overflowMenu");
    overflowBtn_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The entries follow the rights in force when the menu opens.
        menu->clear();
        menu->addAction("Actualiser", this, [this] { loadData(); });
        menu->addSeparator();
        // These rights are the same ones refreshTopBar() checks for the desktop buttons, so a new
        // action has to be added in both places.
        if (canReception_) {
            menu->addAction(QString::fromUtf8("Réceptions"), this, [this] { openPageFrom(openers().receptions, true); });
            menu->addAction("Livraisons", this, [this] { openPageFrom(openers().livraisons, true); });
        }
        if (canSortie_) menu->addAction("Sortie de stock", this, [this] { startMode(); });
        menu->addAction("Historique", this, [this] { openPageFrom(openers().historique, false); });
        if (gestionEntrepots_ && canTransfert_)
            menu->addAction("Transfert", this, [this] { openPageFrom(openers().transfert, false); });
    });
    root->addWidget(bar);
}

QWidget* StockScreen::buildSidebar() {
    sidebar_ = new QFrame;
    sidebar_->setObjectName("filterSidebar");
    sidebar_->setFixedWidth(190);
    sidebar_->setStyleSheet("#filterSidebar { background: white; border-radius: 12px; }");
    auto* outer = new QVBoxLayout(sidebar_);
    outer->setContentsMargins(6, 8, 6, 8);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget;
    sidebarItems_ = new QVBoxLayout(host);
    sidebarItems_->setContentsMargins(0, 0, 0, 0);
    sidebarItems_->setSpacing(2);
    scroll->setWidget(host);
    outer->addWidget(scroll);
    return sidebar_;
}

// Throws the old entries away and builds new ones from filters_ and data_. It must run after a
// change to either, since the check marks and the famille and catégorie lists are fixed at build
// time.
void StockScreen::rebuildSidebar() {
    // takeAt() hands over the layout item, which must be deleted here, but not its widget. The
    // widget goes through deleteLater() because the rebuild is often started by a click on one of
    // these very buttons, whose handler is still running.
    while (QLayoutItem* item = sidebarItems_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    auto* heading = new QLabel("Filtres");
    heading->setStyleSheet("font-weight: 700; font-size: 15px; padding: 4px 10px;");
    sidebarItems_->addWidget(heading);
    // The search text is left out on purpose of the test: "Tous les articles" stays marked while a
    // search narrows the list.
    const bool none = !filters_.familleId && !filters_.categorieId && !filters_.lowStock && !filters_.outOfStock;
    auto* all = ssSidebarItem("Tous les articles", none, pal::accent);
    all->setObjectName("sidebarTous");
    connect(all, &QPushButton::clicked, this, [this] { clearFilters(); });
    sidebarItems_->addWidget(all);
    auto* low = ssSidebarItem("Stock faible", filters_.lowStock, pal::stockBas);
    low->setObjectName("sidebarStockFaible");
    connect(low, &QPushButton::clicked, this, [this] { toggleLowStockFilter(); });
    sidebarItems_->addWidget(low);
    sidebarItems_->addWidget(ssDivider());
    if (filters_.gestionFamilles && !data_.familles.empty()) {
        sidebarItems_->addWidget(ssHeading("FAMILLES"));
        for (const auto& f : data_.familles) {
            // A famille is marked only while no catégorie is chosen, so that one entry, the more
            // precise one, carries the mark.
            auto* b = ssSidebarItem(QString::fromStdString(f.nom), filters_.familleId == f.id && !filters_.categorieId, pal::accent);
            b->setObjectName(QString::fromStdString("famille_" + f.id));
            // The id is captured by copy: data_ can be replaced by a load, and a reference into it
            // would not outlive that.
            connect(b, &QPushButton::clicked, this, [this, id = f.id] { chooseFamille(id); });
            sidebarItems_->addWidget(b);
        }
        sidebarItems_->addWidget(ssDivider());
    }
    const auto cats = filteredCats();
    if (!cats.empty()) {
        sidebarItems_->addWidget(ssHeading(QString::fromUtf8("CATÉGORIES")));
        for (const auto* c : cats) {
            auto* b = ssSidebarItem(QString::fromStdString(c->nom), filters_.categorieId == c->id, pal::accent);
            b->setObjectName(QString::fromStdString("categorie_" + c->id));
            connect(b, &QPushButton::clicked, this, [this, id = c->id] { chooseCategorie(id); });
            sidebarItems_->addWidget(b);
        }
    }
    // Takes up the spare height so that the entries stay packed at the top. The next rebuild
    // removes it with the rest, as a layout item without a widget.
    sidebarItems_->addStretch(1);
}

// Stacks the header, the search row, the dashboard and the article area. The article area holds
// three pages whose numbers redraw() relies on: 0 the list or grid, 1 the empty message, 2 the
// kanban board.
QWidget* StockScreen::buildCenter() {
    auto* center = new QFrame;
    center->setObjectName("mainPanel");
    auto* v = new QVBoxLayout(center);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    headerCard_ = new QFrame;
    headerCard_->setObjectName("headerCard");
    headerCard_->setStyleSheet("#headerCard { background: white; border-radius: 12px; }");
    auto* h = new QHBoxLayout(headerCard_);
    h->setContentsMargins(14, 8, 14, 8);
    filtersBtn_ = new QPushButton("Filtres");
    filtersBtn_->setObjectName("mobileFiltersBtn");
    filtersBtn_->setFlat(true);
    connect(filtersBtn_, &QPushButton::clicked, this, [this] { showMobileFilterSheet(); });
    clearFiltersBtn_ = new QToolButton;
    clearFiltersBtn_->setObjectName("mobileClearFilters");
    clearFiltersBtn_->setText("✕");
    clearFiltersBtn_->setAutoRaise(true);
    connect(clearFiltersBtn_, &QToolButton::clicked, this, [this] { clearFilters(); });
    headerTitle_ = new QLabel;
    headerTitle_->setObjectName("headerTitle");
    headerTitle_->setStyleSheet("font-weight: 700; font-size: 16px;");
    countBadge_ = new QLabel;
    countBadge_->setObjectName("countBadge");
    countBadge_->setStyleSheet(QString("background: %1; color: white; border-radius: 9px; padding: 1px 8px; font-weight: 700;")
                                   .arg(pal::css(pal::accent)));
    catsCount_ = new QLabel;
    catsCount_->setObjectName("catsCount");
    stockChip_ = new QPushButton;
    stockChip_->setObjectName("stockChip");
    stockChip_->setCursor(Qt::PointingHandCursor);
    // One chip serves two filters. While the out-of-stock filter is on, a click switches that one
    // off; otherwise it toggles the low-stock filter, which matches the text redraw() puts on the
    // chip.
    connect(stockChip_, &QPushButton::clicked, this, [this] {
        if (filters_.outOfStock) toggleOutOfStockFilter();
        else toggleLowStockFilter();
    });
    sortBtn_ = new QToolButton;
    sortBtn_->setObjectName("sortBtn");
    connect(sortBtn_, &QToolButton::clicked, this, [this] { flipSort(); });
    selAllBtn_ = new QPushButton("Tout selectionner");
    selAllBtn_->setObjectName("selAllBtn");
    selAllBtn_->setIcon(AppTheme::icon("select_all", QColor::fromRgba(pal::accent), 16));
    connect(selAllBtn_, &QPushButton::clicked, this, [this] { selAll(); });
    viewToggle_ = new QWidget;
    viewToggle_->setObjectName("viewToggle");
    auto* th = new QHBoxLayout(viewToggle_);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(0);
    const std::pair<const char*, StockViewMode> modes[] = {
        {"grid_view", StockViewMode::grid}, {"view_list", StockViewMode::list}, {"view_kanban", StockViewMode::kanban}};
    for (const auto& [icon, mode] : modes) {
        auto* b = new QToolButton;
        // setViewMode() looks the buttons up by these object names, so both places have to change
        // together.
        b->setObjectName(mode == StockViewMode::grid ? "viewGrid" : mode == StockViewMode::list ? "viewList" : "viewKanban");
        b->setIcon(AppTheme::icon(icon, QColor::fromRgba(pal::accent), 18));
        b->setCheckable(true);
        // Auto-exclusive buttons under the same parent uncheck one another, so checking one in
        // setViewMode() is enough to clear the other two.
        b->setAutoExclusive(true);
        b->setChecked(mode == viewMode_);
        connect(b, &QToolButton::clicked, this, [this, m = mode] { setViewMode(m); });
        th->addWidget(b);
    }
    h->addWidget(filtersBtn_);
    h->addWidget(clearFiltersBtn_);
    h->addWidget(headerTitle_);
    h->addWidget(countBadge_);
    h->addWidget(catsCount_);
    h->addStretch(1);
    h->addWidget(stockChip_);
    h->addWidget(sortBtn_);
    h->addWidget(selAllBtn_);
    h->addWidget(viewToggle_);
    v->addWidget(headerCard_);

    searchRow_ = new QWidget;
    auto* sh = new QHBoxLayout(searchRow_);
    sh->setContentsMargins(0, 0, 0, 0);
    searchField_ = new QLineEdit;
    searchField_->setObjectName("searchCtrl");
    searchField_->setPlaceholderText("Rechercher un article...");
    searchField_->addAction(AppTheme::icon("search", QColor::fromRgba(pal::greyText), 18), QLineEdit::LeadingPosition);
    searchField_->setMinimumHeight(36);
    // The field is the source of the search text: typing, the clear button and setSearch() all
    // pass through textChanged.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    searchClear_ = new QToolButton;
    searchClear_->setObjectName("searchClear");
    searchClear_->setText("✕");
    searchClear_->setAutoRaise(true);
    connect(searchClear_, &QToolButton::clicked, this, [this] { searchField_->clear(); });
    sh->addWidget(searchField_, 1);
    sh->addWidget(searchClear_);
    v->addWidget(searchRow_);

    v->addWidget(buildDashboard());

    articleStack_ = new QStackedWidget;
    articleStack_->setObjectName("articleArea");
    model_ = new StockArticleModel(this);
    view_ = new QListView;
    view_->setObjectName("articleView");
    view_->setModel(model_);
    view_->setItemDelegate(new StockArticleDelegate(this));
    view_->setMouseTracking(true);
    // Lets the view measure one item and use that size for all of them, which holds only as long
    // as the delegate gives every article the same size.
    view_->setUniformItemSizes(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet("QListView { background: transparent; }");
    view_->setResizeMode(QListView::Adjust);
    // Rows and cards follow the width: never a sideways scroll.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport can change size without the screen doing so, for instance when a scroll bar
    // appears, so resizeEvent() alone would not be enough to keep the grid fitted.
    view_->viewport()->installEventFilter(this);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) tap(*model_->articleAt(i.row()));
    });
    articleStack_->addWidget(view_);
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("inventory_2", QColor::fromRgba(pal::lightGrey), 48).pixmap(48, 48));
    ev->addWidget(icon, 0, Qt::AlignCenter);
    emptyText_ = new QLabel;
    emptyText_->setObjectName("emptyText");
    emptyText_->setAlignment(Qt::AlignCenter);
    ev->addWidget(emptyText_);
    emptySearch_ = new QLabel;
    emptySearch_->setObjectName("emptySearchText");
    emptySearch_->setAlignment(Qt::AlignCenter);
    ev->addWidget(emptySearch_);
    addToCatalogue_ = new QPushButton("Ajouter au catalogue");
    addToCatalogue_->setObjectName("ajouterAuCatalogue");
    addToCatalogue_->setIcon(AppTheme::icon("add", QColor::fromRgba(pal::accent), 16));
    // The page is created through the registry by name, and its closing triggers a visible reload
    // so that an article added there can appear in the list.
    connect(addToCatalogue_, &QPushButton::clicked, this, [this] {
        openPageFrom(
            [] { return ModuleScreenRegistry::instance().create("CatalogueScreen", [](QWidget*, const QString&) {}); }, true);
    });
    ev->addWidget(addToCatalogue_, 0, Qt::AlignCenter);
    ev->addStretch(1);
    articleStack_->addWidget(empty);
    kanbanPages_ = new QStackedWidget;
    kanbanPages_->setObjectName("kanbanBoard");
    auto* board = new QScrollArea;
    board->setWidgetResizable(true);
    board->setFrameShape(QFrame::NoFrame);
    // The board itself scrolls only sideways; each column has a list of its own that scrolls
    // vertically.
    board->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kanbanRow_ = new QWidget;
    auto* kr = new QHBoxLayout(kanbanRow_);
    kr->setContentsMargins(0, 0, 0, 0);
    kr->setSpacing(12);
    // This stretch must remain the last item of the row. rebuildKanban() counts on it when it
    // empties the row down to one item and when it inserts columns just before the end.
    kr->addStretch(1);
    board->setWidget(kanbanRow_);
    kanbanPages_->addWidget(board);
    auto* noColumn = new QWidget;
    auto* nv = new QVBoxLayout(noColumn);
    auto* boardIcon = new QLabel;
    boardIcon->setPixmap(AppTheme::icon("view_kanban", QColor::fromRgba(pal::lightGrey), 48).pixmap(48, 48));
    kanbanEmpty_ = new QLabel("Aucune famille avec des articles");
    kanbanEmpty_->setObjectName("kanbanEmpty");
    nv->addStretch(1);
    nv->addWidget(boardIcon, 0, Qt::AlignCenter);
    nv->addWidget(kanbanEmpty_, 0, Qt::AlignCenter);
    nv->addStretch(1);
    // Page 1, shown when there are articles but no column to put them in. An empty article list is
    // handled earlier, by page 1 of articleStack_.
    kanbanPages_->addWidget(noColumn);
    articleStack_->addWidget(kanbanPages_);
    v->addWidget(articleStack_, 1);
    return center;
}

QWidget* StockScreen::buildSelPanel() {
    selPanel_ = new QFrame;
    selPanel_->setObjectName("selPanel");
    selPanel_->setFixedWidth(320);
    selPanel_->setStyleSheet("#selPanel { background: white; border-radius: 12px; }");
    auto* v = new QVBoxLayout(selPanel_);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel("Selection");
    t->setStyleSheet("font-weight: 700; font-size: 15px;");
    selCount_ = new QLabel("0");
    selCount_->setObjectName("selCount");
    // Reads the badge made in buildCenter(), which must therefore have run already.
    selCount_->setStyleSheet(countBadge_->styleSheet());
    vider_ = new QPushButton("Vider");
    vider_->setObjectName("viderBtn");
    vider_->setFlat(true);
    connect(vider_, &QPushButton::clicked, this, [this] { clearSelection(); });
    head->addWidget(t);
    head->addWidget(selCount_);
    head->addStretch(1);
    head->addWidget(vider_);
    v->addLayout(head);
    selBody_ = new QStackedWidget;
    auto* emptySel = new QLabel("Appuyez sur un article\npour l'ajouter");
    emptySel->setObjectName("selEmpty");
    emptySel->setAlignment(Qt::AlignCenter);
    emptySel->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
    // Page 0, the hint, is shown while nothing is selected; page 1 holds the lines.
    selBody_->addWidget(emptySel);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget;
    selLines_ = new QVBoxLayout(host);
    selLines_->setContentsMargins(0, 0, 0, 0);
    // Keeps the lines at the top of the panel. syncSelection() inserts by position from 0, so this
    // stretch is pushed along and stays behind them.
    selLines_->addStretch(1);
    scroll->setWidget(host);
    selBody_->addWidget(scroll);
    v->addWidget(selBody_, 1);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel("TOTAL HT"));
    totalRow->addStretch(1);
    selTotal_ = new QLabel;
    selTotal_->setObjectName("selTotal");
    selTotal_->setStyleSheet(QString("color: %1; font-weight: 700; font-size: 16px;").arg(pal::css(pal::accent)));
    totalRow->addWidget(selTotal_);
    v->addLayout(totalRow);
    auto* buttons = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerBtn");
    connect(annuler, &QPushButton::clicked, this, [this] { cancelMode(); });
    valider_ = new QPushButton("Valider");
    valider_->setObjectName("validerBtn");
    valider_->setIcon(AppTheme::icon("upload", Qt::white, 16));
    valider_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px; font-weight: 700; }"
                                    " QPushButton:disabled { background: %2; }")
                                .arg(pal::css(pal::accent), pal::css(pal::lightGrey)));
    connect(valider_, &QPushButton::clicked, this, [this] { validate(); });
    buttons->addWidget(annuler, 1);
    buttons->addWidget(valider_, 2);
    v->addLayout(buttons);
    return selPanel_;
}

// The phone's counterpart of the selection panel: the count, the total and the same two actions,
// without the individual lines.
QWidget* StockScreen::buildMobileFooter() {
    mobileFooter_ = new QFrame;
    mobileFooter_->setObjectName("mobileSelFooter");
    mobileFooter_->setStyleSheet("#mobileSelFooter { background: white; }");
    auto* v = new QVBoxLayout(mobileFooter_);
    mobileFooterText_ = new QLabel;
    mobileFooterText_->setObjectName("mobileFooterText");
    v->addWidget(mobileFooterText_);
    auto* h = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerMobileBtn");
    connect(annuler, &QPushButton::clicked, this, [this] { cancelMode(); });
    validerMobile_ = new QPushButton;
    validerMobile_->setObjectName("validerMobileBtn");
    connect(validerMobile_, &QPushButton::clicked, this, [this] { validate(); });
    h->addWidget(annuler, 1);
    h->addWidget(validerMobile_, 2);
    v->addLayout(h);
    return mobileFooter_;
}

void StockScreen::showMobileFilterSheet() {
    // Marks show the state at opening; every entry closes the sheet once it acted.
    auto* sheet = new QMenu(this);
    sheet->setObjectName("mobileFilterSheet");
    // The menu deletes itself when closed, so each opening builds a fresh one from the current
    // filters and lists.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Capturing by reference is enough, since the helper is used only while this call runs. The
    // run function it is given outlives the call, so it must capture ids by copy, as the entries
    // below do.
    const auto entry = [&](const QString& label, bool checked, std::function<void()> run) {
        QAction* a = sheet->addAction(label, this, std::move(run));
        a->setCheckable(true);
        a->setChecked(checked);
    };
    sheet->addAction("Effacer", this, [this] { clearFilters(); });
    sheet->addSeparator();
    entry("Tous les articles", !filters_.familleId && !filters_.categorieId && !filters_.lowStock && !filters_.outOfStock,
          [this] { clearFilters(); });
    entry("Stock faible", filters_.lowStock, [this] { toggleLowStockFilter(); });
    entry("Rupture de stock", filters_.outOfStock, [this] { toggleOutOfStockFilter(); });
    if (filters_.gestionFamilles && !data_.familles.empty()) {
        sheet->addSection("FAMILLES");
        for (const auto& f : data_.familles)
            entry(QString::fromStdString(f.nom), filters_.familleId == f.id && !filters_.categorieId,
                  [this, id = f.id] { chooseFamille(id); });
    }
    const auto cats = filteredCats();
    if (!cats.empty()) {
        sheet->addSection(QString::fromUtf8("CATÉGORIES"));
        for (const auto* c : cats)
            entry(QString::fromStdString(c->nom), filters_.categorieId == c->id, [this, id = c->id] { chooseCategorie(id); });
    }
    // popup() returns at once and the menu stays open after this function has ended, which is why
    // it lives on the heap. It opens at the left edge, a quarter of the way down: y = 200 on a
    // screen 800 high.
    sheet->popup(mapToGlobal(QPoint(0, height() / 4)));
}

// --- permissions and settings ------------------------------------------------------

void StockScreen::loadPerms() {
    // The injected provider wins over the user service. The rights are taken from the user at this
    // moment and kept in the three flags.
    user_ = services_.currentUser ? services_.currentUser() : users::UserService::instance().currentUser();
    // All rights are dropped first, so a missing user ends up with none of them.
    canSortie_ = canReception_ = canTransfert_ = false;
    if (!user_) return;
    if (user_->isAdmin) {
        canSortie_ = canReception_ = canTransfert_ = true;
    } else {
        canSortie_ = user_->hasFeaturePermission("stocks", "sortie_stock");
        canReception_ = user_->hasFeaturePermission("stocks", "reception_livraison");
        canTransfert_ = user_->hasFeaturePermission("stocks", "transfert_stock");
    }
    // Comes last because onParams() redraws, and that redraw has to see the new rights.
    onParams();
}

// Reads the two settings and redraws. An optional left empty means the setting is not available at
// this point, and the value already held is then kept rather than reset to a default.
void StockScreen::onParams() {
    std::optional<bool> entrepots;
    std::optional<bool> familles;
    if (services_.gestionEntrepots) {
        entrepots = services_.gestionEntrepots();
    } else if (const auto g = parametres::ParametresService::instance().parametresGeneraux()) {
        entrepots = g->stocks.gestionEntrepots;
    }
    if (services_.gestionFamilles) {
        familles = services_.gestionFamilles();
    } else if (const auto m = parametres::ParametresService::instance().parametresModules()) {
        for (const auto& module : m->modules)
            if (module.id == "catalogue") {
                // Only an explicit boolean false switches the familles off. A missing key or a
                // value of another type, such as the text "false", counts as on.
                const auto it = module.parametresSpecifiques.find("gestionFamillesActive");
                familles = it == module.parametresSpecifiques.end() || !it->is_boolean() || it->get<bool>();
                break;
            }
    }
    if (entrepots) gestionEntrepots_ = *entrepots;
    // Acts on a real change only. Switching the familles off also drops the chosen famille, which
    // would otherwise keep filtering with no entry left to show or undo it.
    if (familles && *familles != filters_.gestionFamilles) {
        filters_.gestionFamilles = *familles;
        if (!*familles) filters_.familleId.reset();
    }
    // The settings can be applied only once the page stack exists; before that the fields alone
    // are updated.
    if (body_) redraw();
}

// --- loading -------------------------------------------------------------------------

void StockScreen::requestLoad(bool silent) {
    // One visible request is enough to make the whole batch visible. The silent ones do not lower
    // the flag again.
    if (!silent) pendingVisible_ = true;
    // The mark survives only if every request of the batch was made inside a background scope.
    // With two requests inside and one outside, the joined load is not marked.
    pendingOwn_ = pendingOwn_ && LanBackgroundScope::active();
    // A running timer is left alone, so later requests join the batch instead of pushing it back.
    if (!reloadTimer_->isActive()) reloadTimer_->start();
}

// A visible load shows the loading page and replays the entrance; a silent one leaves the current
// display in place until the data is there. The read is split from the update: the first function
// only queries the database, and the function it returns is the one that touches the screen.
void StockScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        if (body_) redraw();
    }
    // The address is resolved here, so that the job does not have to call db() on a screen that
    // may be gone by then.
    IsarDatabaseService* database = &db();
    QPointer<StockScreen> self(this);
    load_.start(
        [database, self, silent]() -> std::function<void()> {
            StockScreenData d = loadStockScreenData(*database);
            return [self, silent, d = std::move(d)]() mutable {
                // The screen can be destroyed between the start of the read and this step; the
                // loaded data is then simply dropped with the closure.
                if (!self) return;
                // apply() only swaps the data and rebuilds the sidebar. The redraw below has to
                // follow, and the loading flag must be lowered before it, or the loading page
                // would stay in front.
                self->apply(std::move(d));
                if (!silent) {
                    self->loading_ = false;
                    ++self->visibleLoads_;
                }
                self->redraw();
                // A visible load replays the cards' entrance; a silent one does not.
                if (!silent) {
                    // Starting an animation that is already running has no effect, so it is
                    // stopped first to replay from 0.
                    self->entrance_->stop();
                    self->entrance_->start();
                }
            };
        },
        [self, silent](const QString& error) {
            if (!self) return;
            // A failed silent load shows no message. In both cases apply() has not run, so the
            // previous articles and figures remain.
            if (!silent) {
                self->loading_ = false;
                self->toast("Erreur de chargement: " + error);
            }
            self->redraw();
        });
}

void StockScreen::apply(StockScreenData data) {
    // exchange() puts the new data in place before the old set is handed over for release, so
    // data_ is already valid while the old one is being disposed of.
    releaseStockScreenData(std::exchange(data_, std::move(data)));
    // Marks the memo of filteredArticles() as outdated. Its pointers lead into the data just
    // released, so without this step the next call would return them again if the filters had not
    // changed.
    ++dataGeneration_;
    // When no statistics can be computed, the previous ones stay.
    if (auto s = computeStockStats(data_)) stats_ = std::move(*s);
    // A chosen famille that is no longer in the new data would filter everything out with no entry
    // to show it, so it is dropped.
    if (filters_.familleId && !std::any_of(data_.familles.begin(), data_.familles.end(),
                                            [&](const auto& f) { return f.id == *filters_.familleId; }))
        filters_.familleId.reset();
    rebuildSidebar();
}

// Returns pointers into data_, recomputed only when the data generation or the filters differ from
// the last call. The reference is to the memo itself: its content changes with the next recompute,
// and its pointers are valid only until the next apply().
const std::vector<const catalogue::Article*>& StockScreen::filteredArticles() const {
    if (memoGeneration_ != dataGeneration_ || !(memoFilters_ == filters_)) {
        // The namespace is needed: inside the class, the plain name would find this method and not
        // the free function.
        memo_ = stocks::filteredArticles(data_, filters_);
        memoGeneration_ = dataGeneration_;
        memoFilters_ = filters_;
    }
    return memo_;
}

// --- filters -----------------------------------------------------------------------------

void StockScreen::toggleLowStockFilter() {
    filters_.lowStock = !filters_.lowStock;
    // Low stock and out of stock exclude each other. Switching one on clears the other, while
    // switching it off leaves both off.
    if (filters_.lowStock) filters_.outOfStock = false;
    rebuildSidebar();
    redraw();
}

void StockScreen::toggleOutOfStockFilter() {
    filters_.outOfStock = !filters_.outOfStock;
    if (filters_.outOfStock) filters_.lowStock = false;
    rebuildSidebar();
    redraw();
}

// Picks a famille, or removes that filter when given no id. The catégorie goes with it, since one
// kept from the former famille could leave the list empty.
void StockScreen::chooseFamille(const std::optional<std::string>& id) {
    filters_.familleId = id;
    filters_.categorieId.reset();
    rebuildSidebar();
    redraw();
}

// Leaves the famille as it is, so the catégorie narrows the current choice. An empty id takes only
// the catégorie filter away.
void StockScreen::chooseCategorie(const std::optional<std::string>& id) {
    filters_.categorieId = id;
    rebuildSidebar();
    redraw();
}

// The search text and the sort order are not touched.
void StockScreen::clearFilters() {
    filters_.familleId.reset();
    filters_.categorieId.reset();
    filters_.lowStock = filters_.outOfStock = false;
    rebuildSidebar();
    redraw();
}

void StockScreen::setSearch(const QString& text) {
    // In the nested call the texts are equal, so the recursion stops after one level. The outer
    // call then stores the same text again and redraws, which changes nothing.
    if (searchField_->text() != text) searchField_->setText(text);  // comes back here through textChanged
    filters_.search = text.toStdString();
    redraw();
}

void StockScreen::setViewMode(StockViewMode mode) {
    const char* name = mode == StockViewMode::grid ? "viewGrid" : mode == StockViewMode::list ? "viewList" : "viewKanban";
    // Needed when the mode is set from somewhere other than the buttons; after a click the button
    // is already checked.
    if (auto* b = viewToggle_->findChild<QToolButton*>(name)) b->setChecked(true);
    // The mode changes inside this function, so that the fade decides when the new view replaces
    // the old one. It captures mode by value and does not depend on the stack of this call.
    const auto apply = [this, mode] {
        viewMode_ = mode;
        redraw();
    };
    // The view shown gives way to the new one with a short fade.
    if (mode != viewMode_) crossFade(articleStack_, apply, 200);
    else apply();
}

// Builds one column per famille from the filtered rows, and describes the outcome as a list of
// strings to compare with the previous build.
void StockScreen::rebuildKanban(const std::vector<const catalogue::Article*>& rows) {
    // The cast relies on buildCenter() having given this widget a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(kanbanRow_->layout());
    const auto columns = kanbanColumns(data_, rows, filters_.gestionFamilles);
    kanbanPages_->setCurrentIndex(columns.empty() ? 1 : 0);
    std::vector<std::string> shape;
    for (const auto& c : columns) {
        // One entry per column followed by the ids of its articles. A famille f1 named Vis with 1
        // article out, 2 low and the articles a and b gives "#f1:Vis:1:2", "a", "b". The counts
        // are included so that a change of tags alone also triggers a rebuild.
        shape.push_back("#" + c.famille->id + ":" + c.famille->nom + ":" + std::to_string(c.out) + ":" + std::to_string(c.low));
        for (const auto* a : c.articles) shape.push_back(a->id);
    }
    if (shape == kanbanShape_ && row->count() > 1) {
        for (auto* cards : kanbanRow_->findChildren<QListView*>("kanbanCards")) cards->viewport()->update();
        return;
    }
    kanbanShape_ = std::move(shape);
    // Stops at one item, the stretch that closes the row.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        // Later: the board may be rebuilt from a tap on one of its own cards.
        item->widget()->hide();
        item->widget()->deleteLater();
        // Only the layout item is deleted now; the column it held follows through deleteLater().
        delete item;
    }
    int k = 0;
    for (const auto& c : columns) {
        // The colour depends on the position and not on the famille, so a famille can change
        // colour when a column before it appears or disappears.
        const QColor colour = pal::chartColor(k);
        auto* col = new QFrame;
        col->setObjectName("kanbanColumn");
        col->setFixedWidth(272);
        col->setStyleSheet(QString("#kanbanColumn { background: %1; border-radius: 12px; }").arg(pal::css(pal::tintedBackground)));
        auto* cv = new QVBoxLayout(col);
        cv->setContentsMargins(8, 8, 8, 8);
        auto* head = new QHBoxLayout;
        auto* dot = new QLabel(QString::fromUtf8("●"));
        dot->setStyleSheet(QString("color: %1;").arg(colour.name()));
        auto* name = new QLabel(QString::fromStdString(c.famille->nom));
        name->setObjectName("kanbanTitle");
        name->setStyleSheet(QString("color: %1; font-weight: 700;").arg(colour.name()));
        auto* count = new QLabel(QString::number(c.articles.size()));
        count->setObjectName("kanbanCount");
        count->setStyleSheet(QString("background: %1; color: white; border-radius: 8px; padding: 0 6px;").arg(colour.name()));
        head->addWidget(dot);
        head->addWidget(name, 1);
        head->addWidget(count);
        cv->addLayout(head);
        // The row of tags is left out when both counts are zero, so the cards move up.
        if (c.out > 0 || c.low > 0) {
            auto* tags = new QHBoxLayout;
            const auto tag = [&](const QString& text, QRgb tint) {
                auto* t = new QLabel(text);
                t->setObjectName("kanbanTag");
                // The same tint serves as solid text colour and, with an alpha of 30 out of 255,
                // as a pale background.
                QColor bg = QColor::fromRgba(tint);
                bg.setAlpha(30);
                t->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,%5); font-weight: 700; border-radius: 6px;"
                                         " padding: 1px 6px;")
                                     .arg(pal::css(tint))
                                     .arg(bg.red())
                                     .arg(bg.green())
                                     .arg(bg.blue())
                                     .arg(bg.alpha()));
                tags->addWidget(t);
            };
            if (c.out > 0) tag(QString::number(c.out) + " rupture", pal::rupture);
            if (c.low > 0) tag(QString::number(c.low) + " stock bas", pal::statutBas);
            tags->addStretch(1);
            cv->addLayout(tags);
        }
        auto* cards = new QListView;
        cards->setObjectName("kanbanCards");
        auto* model = new StockArticleModel(this);
        // The view does not own its model, so the model is made a child of the list and is deleted
        // together with its column.
        model->setParent(cards);
        model->reset(c.articles);
        cards->setModel(model);
        cards->setItemDelegate(new StockArticleDelegate(this));
        cards->setMouseTracking(true);
        cards->setUniformItemSizes(true);
        cards->setFrameShape(QFrame::NoFrame);
        cards->setStyleSheet("QListView { background: transparent; }");
        cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Captures the column's own model, because a row number means something only within that
        // column. The model is a child of the sender, so both go together.
        connect(cards, &QListView::clicked, this, [this, model](const QModelIndex& i) {
            if (i.isValid()) tap(*model->articleAt(i.row()));
        });
        cv->addWidget(cards, 1);
        // Inserts just before the closing stretch: with two columns in place the row counts 3
        // items, and the new column goes in at index 2.
        row->insertWidget(row->count() - 1, col);
        ++k;
    }
}

void StockScreen::flipSort() {
    // The sort order is part of the filters, so changing it is enough to make filteredArticles()
    // recompute.
    filters_.sortAsc = !filters_.sortAsc;
    redraw();
}

void StockScreen::toggleCharts() {
    showCharts_ = !showCharts_;
    redraw();
}

// --- exit mode ----------------------------------------------------------------------------

void StockScreen::startMode() {
    exitMode_ = true;
    // Each exit starts from an empty selection. It is cleared before the redraw, which reads both
    // the mode and the selection.
    selection_.clear();
    redraw();
}

// Serves the back button, both cancel buttons and a successful validation. All selected quantities
// are lost, without a question.
void StockScreen::cancelMode() {
    exitMode_ = false;
    selection_.clear();
    redraw();
}

double StockScreen::entranceValue() const {
    // not typed: an animation's value
    return entranceRunning() ? entrance_->currentValue().toDouble() : 1.0;
}

// The null check covers the part of the constructor where the article view already exists but the
// animation does not.
bool StockScreen::entranceRunning() const { return entrance_ && entrance_->state() == QAbstractAnimation::Running; }

// Repaints the main view and every kanban list without resetting their models, so scroll positions
// and hover stay as they are.
void StockScreen::repaintArticles() {
    view_->viewport()->update();
    for (auto* cards : kanbanRow_->findChildren<QListView*>("kanbanCards")) cards->viewport()->update();
}

bool StockScreen::isSelected(const std::string& articleId) const {
    return std::any_of(selection_.begin(), selection_.end(), [&](const auto& e) { return e->articleId == articleId; });
}

// Takes a copy of the article's name, code and prices at this moment, along with the stock
// available for the exit. A later reload does not change an entry that exists already.
std::shared_ptr<ArticleSelectionne> StockScreen::makeEntry(const catalogue::Article& a, double quantite) const {
    return std::make_shared<ArticleSelectionne>(ArticleSelectionne{.articleId = a.id,
                                                                   .nom = a.nom,
                                                                   .code = a.code,
                                                                   .prixAchat = a.prixAchat,
                                                                   .prixVente = a.prixVente,
                                                                   .stockDisponible = disponibleSortie(a.id),
                                                                   .quantite = quantite});
}

// The upper limit for a selected quantity. tap(), selAll() and makeEntry() all use it, so that the
// check and the value shown on the line agree.
double StockScreen::disponibleSortie(const std::string& articleId) const {
    // The exit subtracts from one location's row, whatever the other
    // locations hold: the bound is that row, never the summed stock.
    return stockSortie(data_, articleId, services_.stock ? services_.stock->emplacementDeSortie() : std::nullopt);
}

// Outside exit mode a tap opens the article's file, or does nothing if no opener is registered. In
// exit mode it adds the article, or one more unit of it, as long as the exit location holds
// enough.
void StockScreen::tap(const catalogue::Article& a) {
    if (!exitMode_) {
        const auto& opener = openers().articleFile;
        if (opener) openPageFrom([opener, a] { return opener(a); }, false);
        return;
    }
    const double avail = disponibleSortie(a.id);
    if (avail <= 0) {
        toast(QString::fromStdString("Stock insuffisant pour " + a.nom));
        return;
    }
    for (auto& e : selection_)
        if (e->articleId == a.id) {
            // Tests the quantity after the increase. With 2.5 available, a tap takes 1 to 2, and
            // the next one is refused because 3 is more than 2.5.
            if (e->quantite + 1 > avail) {
                toast("Stock insuffisant (max: " + wholeText(avail) + ")");
                return;
            }
            // A new record in the same place: a page holding the old one keeps it.
            e = makeEntry(a, e->quantite + 1);
            redraw();
            return;
        }
    selection_.push_back(makeEntry(a, 1));
    redraw();
}

void StockScreen::selAll() {
    // Covers only the articles that pass the current filters. Those without stock are skipped
    // silently, and those already selected keep their quantity.
    for (const catalogue::Article* a : filteredArticles())
        if (disponibleSortie(a->id) > 0 && !isSelected(a->id)) selection_.push_back(makeEntry(*a, 1));
    redraw();
}

void StockScreen::clearSelection() {
    selection_.clear();
    redraw();
}

// Values the selection at purchase price, not at sale price: 3 units at 2.50 and 1 at 4.00 give
// 11.50. An empty selection gives 0.
double StockScreen::totalSel() const {
    double t = 0;
    for (const auto& e : selection_) t += e->quantite * e->prixAchat;
    return t;
}

void StockScreen::validate() {
    if (selection_.empty()) {
        toast(QString::fromUtf8("Sélectionnez au moins un produit"));
        return;
    }
    QPointer<StockScreen> self(this);
    // The page receives the selected entries and reports back through the callback. A result of
    // false leaves exit mode and the selection as they were, so the user can go on from there.
    auto* page = new ValidationMouvementScreen(TypeMouvement::sortie, selection_, services_.validation, [self](bool ok) {
        if (!self || !ok) return;
        // Leaves exit mode and empties the selection before the reload is asked for.
        self->cancelMode();
        // Folded with the stock change the exit raised: one visible reload.
        self->requestLoad(false);
    });
    facturation::openPage(this, page, [self] {
        // Quantities changed on the page show here once it leaves.
        if (self) self->redraw();
    });
}

// --- drawing ------------------------------------------------------------------------------

void StockScreen::toast(const QString& message) { showMessage(this, message, MessageKind::failure); }

// Opens whatever make() returns; an empty function or a null page ends the call with nothing
// opened. With reloadOnClose the closing starts a visible load directly, without going through the
// timer of requestLoad().
void StockScreen::openPageFrom(const std::function<QWidget*()>& make, bool reloadOnClose) {
    if (!make) return;
    QWidget* page = make();
    if (!page) return;
    QPointer<StockScreen> self(this);
    facturation::openPage(this, page, reloadOnClose ? std::function<void()>([self] {
        if (self) self->loadData();
    })
                                                    : std::function<void()>());
}

// The most precise filter names the list: the catégorie first, then the famille, then a general
// title. An id not found in the data falls through to the next choice.
QString StockScreen::headerTitle() const {
    if (filters_.categorieId)
        for (const auto& c : data_.categories)
            if (c.id == *filters_.categorieId) return QString::fromStdString(c.nom);
    if (filters_.familleId && filters_.gestionFamilles)
        for (const auto& f : data_.familles)
            if (f.id == *filters_.familleId) return QString::fromStdString(f.nom);
    return filters_.gestionFamilles ? "Tous les articles" : "Articles";
}

// A button shows only when layout, mode, right and opener all allow it. The actions that start
// something else are hidden in exit mode, so the user has to cancel or validate first.
void StockScreen::refreshTopBar() {
    const bool browse = !exitMode_;
    backBtn_->setVisible(exitMode_);
    titleLabel_->setText(exitMode_ ? "Sortie stock" : "Stocks");
    if (auto* tile = findChild<QLabel*>("appBarIcon"))
        tile->setPixmap(AppTheme::icon(exitMode_ ? "outbox" : "inventory_2", Qt::white, 20).pixmap(20, 20));
    const bool desk = !mobile_;
    receptionsBtn_->setVisible(desk && browse && canReception_ && openers().receptions);
    livraisonBtn_->setVisible(desk && browse && canReception_ && openers().livraisons);
    sortieBtn_->setVisible(desk && browse && canSortie_);
    historiqueBtn_->setVisible(desk && browse && openers().historique);
    transfertBtn_->setVisible(desk && browse && gestionEntrepots_ && canTransfert_ && openers().transfert);
    overflowBtn_->setVisible(mobile_ && browse);
    // The refresh button is the one action that stays on the desktop bar during exit mode.
    actualiserBtn_->setVisible(desk);
    nouveauBtn_->setVisible(desk && browse && canSortie_);
}

void StockScreen::syncSelection() {
    // Lines follow the selection: kept lines stay (with their focus), others come and go.
    std::vector<SelItem*> kept;
    for (SelItem* item : selItems_) {
        // Compares the shared pointers, not the article ids. When tap() replaces an entry by a new
        // record, the old line goes and a new one is built, whereas a quantity edited within its
        // own line keeps that line.
        const bool still = std::any_of(selection_.begin(), selection_.end(), [&](const auto& e) { return e == item->entry(); });
        if (still) {
            kept.push_back(item);
        } else {
            // Possibly inside its own button's click: deleted once that returns.
            item->hide();
            // Renamed so that a search by object name no longer finds a line that is only waiting
            // to be deleted.
            item->setObjectName("selItemGone");
            item->deleteLater();
        }
    }
    selItems_.clear();
    int pos = 0;
    for (const auto& e : selection_) {
        auto it = std::find_if(kept.begin(), kept.end(), [&](SelItem* i) { return i->entry() == e; });
        SelItem* item = nullptr;
        if (it != kept.end()) {
            item = *it;
            item->follow();
        } else {
            QPointer<StockScreen> self(this);
            // The line's callback holds the entry weakly, so the selection and the pages using it
            // decide how long it lives, not the button's closure.
            std::weak_ptr<ArticleSelectionne> weak = e;
            item = new SelItem(e, e->stockDisponible,
                               {.onChanged =
                                    [self](double) {
                                        if (self) self->redraw();
                                    },
                                .onRemove =
                                    [self, weak] {
                                        if (!self) return;
                                        const auto entry = weak.lock();
                                        auto& s = self->selection_;
                                        // Removes by identity. If the entry has already expired,
                                        // lock() gives null, which matches nothing in the
                                        // selection.
                                        s.erase(std::remove(s.begin(), s.end(), entry), s.end());
                                        self->redraw();
                                    },
                                .onError =
                                    [self](const QString& m) {
                                        if (self) self->toast(m);
                                    }});
        }
        // Inserting a widget the layout already holds moves it, so the lines end up in the order
        // of the selection. Lines waiting for deletion and the stretch are pushed behind them.
        selLines_->insertWidget(pos++, item);
        selItems_.push_back(item);
    }
}

void StockScreen::redraw() {
    // Only a chart area already on screen fades from one form to the other.
    chartsOnScreen_ = chartArea_->isVisible();
    // A reference to the memo: the filters and the data must not change for the rest of this
    // function, or the rows would change under it.
    const auto& rows = filteredArticles();
    const bool empty = rows.empty();
    refreshTopBar();
    body_->setCurrentIndex(loading_ ? 0 : 1);

    headerTitle_->setText(headerTitle());
    headerTitle_->setVisible(!mobile_ || exitMode_);
    countBadge_->setText(QString::number(rows.size()));
    countBadge_->setVisible(!mobile_ || exitMode_);
    // The number of catégories is of interest only in exit mode, when a famille is chosen and no
    // catégorie narrows it yet.
    const bool familleSeule = filters_.familleId && !filters_.categorieId;
    catsCount_->setVisible(exitMode_ && familleSeule);
    catsCount_->setText(QString::fromUtf8("› ") + QString::number(filteredCats().size()) + QString::fromUtf8(" catégories"));
    if (filters_.outOfStock) {
        stockChip_->setText("Rupture");
        stockChip_->setIcon(AppTheme::icon("remove_shopping_cart", QColor::fromRgba(pal::rupture), 16));
        stockChip_->setStyleSheet(QString("color: %1; font-weight: 600;").arg(pal::css(pal::rupture)));
    } else {
        stockChip_->setText("Stock bas");
        const QRgb c = filters_.lowStock ? pal::stockBas : pal::greyText;
        stockChip_->setIcon(AppTheme::icon("warning", QColor::fromRgba(c), 16));
        stockChip_->setStyleSheet(QString("color: %1; font-weight: 600;").arg(pal::css(c)));
    }
    stockChip_->setVisible(!exitMode_ && !mobile_);
    sortBtn_->setVisible(!exitMode_);
    sortBtn_->setIcon(AppTheme::icon(filters_.sortAsc ? "arrow_upward" : "arrow_downward", QColor::fromRgba(pal::accent), 18));
    selAllBtn_->setVisible(exitMode_);
    // Counts the filters that are on, for the phone's button. A famille with a catégorie and low
    // stock gives "Filtres (3)"; the search text is not counted.
    int active = (filters_.lowStock ? 1 : 0) + (filters_.familleId ? 1 : 0) + (filters_.categorieId ? 1 : 0) +
                 (filters_.outOfStock ? 1 : 0);
    filtersBtn_->setVisible(mobile_ && !exitMode_);
    filtersBtn_->setText(active ? "Filtres (" + QString::number(active) + ")" : QString("Filtres"));
    clearFiltersBtn_->setVisible(mobile_ && !exitMode_ && active > 0);
    searchClear_->setVisible(!filters_.search.empty());

    // In exit mode an empty list takes the whole area, header and search included.
    const bool areaEmpty = exitMode_ && empty;
    headerCard_->setVisible(!areaEmpty);
    searchRow_->setVisible(!areaEmpty);
    dashboard_->setVisible(!exitMode_);
    sidebar_->setVisible(!exitMode_ && !mobile_);
    selPanel_->setVisible(exitMode_ && !mobile_);
    mobileFooter_->setVisible(exitMode_ && mobile_ && !loading_);
    fab_->setVisible(mobile_ && !exitMode_ && canSortie_ && !loading_);
    // The size is settled first because the position is measured from the right and bottom edges:
    // on a screen 400 wide, a button 120 wide goes to x = 264. raise() keeps it above the widgets
    // it overlaps.
    if (fab_->isVisible()) {
        fab_->adjustSize();
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }

    refreshDashboard();

    // The view is switched only when its mode differs, so an ordinary redraw does not disturb the
    // layout. Static movement is set because icon mode would otherwise let the cards be dragged
    // around.
    if (viewMode_ == StockViewMode::grid && view_->viewMode() != QListView::IconMode) {
        view_->setViewMode(QListView::IconMode);
        view_->setMovement(QListView::Static);
        view_->setWrapping(true);
        // Must come after the switch to icon mode, as applyGridShape() returns at once in any
        // other mode.
        applyGridShape();
    } else if (viewMode_ != StockViewMode::grid && view_->viewMode() != QListView::ListMode) {
        view_->setViewMode(QListView::ListMode);
        view_->setWrapping(false);
        // An empty grid size removes the grid, and the rows then take the size given by the
        // delegate. The kanban mode goes through here as well.
        view_->setGridSize({});
    }
    model_->reset(rows);
    // Without any row, the kanban mode falls back to the common empty page, so its message follows
    // the filters there too.
    if (viewMode_ == StockViewMode::kanban && !empty) {
        rebuildKanban(rows);
        articleStack_->setCurrentIndex(2);
    } else {
        articleStack_->setCurrentIndex(empty ? 1 : 0);
    }
    // The first filter that is on picks the message; the general text covers all other reasons for
    // an empty list.
    emptyText_->setText(filters_.outOfStock ? "Aucun produit en rupture"
                        : filters_.lowStock ? "Aucun produit en stock bas"
                                            : "Aucun article trouve");
    const bool searchMiss = exitMode_ && !filters_.search.empty();
    emptySearch_->setVisible(searchMiss);
    emptySearch_->setText("\"" + QString::fromStdString(filters_.search) + "\" n'existe pas dans le catalogue");
    // Offered only while the catalogue screen is there to open.
    addToCatalogue_->setVisible(searchMiss && ModuleScreenRegistry::instance().contains("CatalogueScreen"));

    selCount_->setText(QString::number(selection_.size()));
    vider_->setVisible(!selection_.empty());
    selBody_->setCurrentIndex(selection_.empty() ? 0 : 1);
    syncSelection();
    // Formatted once for both the desktop panel and the phone's footer, so the two cannot differ.
    const QString total = fmtFull(totalSel()) + "  " + ssCurrency();
    selTotal_->setText(total);
    valider_->setEnabled(!selection_.empty());
    validerMobile_->setText("Valider (" + QString::number(selection_.size()) + ")");
    validerMobile_->setEnabled(!selection_.empty());
    mobileFooterText_->setText(QString::number(selection_.size()) + QString::fromUtf8(" article(s) sélectionné(s)   ") + total);
}

// A full redraw is made only when the width class changes between phone and desktop. Within the
// same class the layouts adapt by themselves, and only the floating button has to be moved.
void StockScreen::refreshLayout() {
    const bool mobile = isMobile(this);
    if (mobile != mobile_) {
        mobile_ = mobile;
        redraw();
    } else if (fab_->isVisible()) {
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
    }
}

void StockScreen::resizeEvent(QResizeEvent* event) {
    // The base class comes first, before the layout class is read again.
    QWidget::resizeEvent(event);
    refreshLayout();
}

bool StockScreen::eventFilter(QObject* watched, QEvent* event) {
    // Later: the view may be resizing its viewport in the middle of its own
    // layout (a scroll bar coming or going), which a new grid would upset.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { applyGridShape(); });
    // The filter only observes: the event goes on to the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

void StockScreen::applyGridShape() {
    // The delayed call from eventFilter() may arrive after the view has changed to list mode,
    // where a grid size would spoil the rows.
    if (view_->viewMode() != QListView::IconMode) return;
    // The room a scroll bar takes is kept whether it shows or not: read from
    // the viewport alone, a bar coming with the taller grid of fewer columns
    // (and going with the shorter one of more) flipped the grid between two
    // and three columns at each relayout under the pointer.
    auto* bar = view_->verticalScrollBar();
    const int barre = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    // Adds a visible bar back and then takes its standard extent off, so both cases give the same
    // width. With an extent of 15, a viewport of 500 without a bar gives 485, and one of 485
    // beside a bar of 15 gives 485 too. The lower limit of 1 covers a view not laid out yet.
    const int width = std::max(1, view_->viewport()->width() + (bar->isVisible() ? bar->width() : 0) - barre);
    const StockGridShape shape = stockGridShape(width);
    // A pixel spare: a row exactly as wide as the viewport wraps its last card.
    const int cellWidth = std::max(1, (width - 1) / shape.columns);
    // The aspect is width over height. With 3 columns, a width of 485 and an aspect of 0.8, the
    // cell is 484 / 3 = 161 wide and 161 / 0.8, rounded to 201, high.
    const QSize cell(cellWidth, static_cast<int>(std::lround(cellWidth / shape.aspect)));
    // Setting the size triggers a new layout, which can resize the viewport and lead back here.
    // Skipping an unchanged size ends that round trip.
    if (view_->gridSize() != cell) view_->setGridSize(cell);
}

}  // namespace tavrin::stocks
