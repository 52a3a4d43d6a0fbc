// The directory's frame: bars, view controls, search bar with its tags,
// and the choice of what the content area shows.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "features/clients/screens/client_filter_dropdown.h"
#include "features/clients/screens/client_kanban_view.h"
#include "features/clients/screens/client_list_view.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/client_search_field.h"
#include "features/clients/screens/client_tables_view.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

// std::string text is taken as UTF-8 here, so accented group names and terms reach the widgets
// intact.
QString csfText(const std::string& s) { return QString::fromStdString(s); }

// The button is returned without a parent. The caller must add it to a layout, which hands
// ownership to the widget that layout manages. The object name is what findChild and style sheets
// can address it by.
QToolButton* csfTopAction(const char* name, const char* icon, const QString& label) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, Qt::white, 17));
    b->setToolTip(label);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QToolButton { padding: 10px; border-radius: 8px; border: none; }"
                     " QToolButton:hover { background: rgba(255,255,255,40); }");
    return b;
}

// Two looks share one shape: outlined gives white text and icon on a transparent ground for use
// over the coloured bar, otherwise the accent colour is put on solid white. As with csfTopAction,
// the caller must place the result in a layout for it to gain an owner.
QPushButton* csfBarButton(const char* name, const char* icon, const QString& label, bool outlined) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (outlined) {
        b->setIcon(AppTheme::icon(icon, Qt::white, 18));
        b->setStyleSheet("QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,160);"
                         " border-radius: 8px; padding: 7px 14px; font-weight: 600; }");
    } else {
        b->setIcon(AppTheme::icon(icon, QColor::fromRgba(pal::accent), 18));
        b->setStyleSheet(QString("QPushButton { color: %1; background: white; border: none; border-radius: 8px;"
                                 " padding: 7px 14px; font-weight: 700; }")
                             .arg(pal::css(pal::accent)));
    }
    return b;
}

QPushButton* csfOutlined(const char* name, const char* icon, const QString& label) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, QColor::fromRgba(pal::accent), 16));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QPushButton { color: %1; background: white; border: 1px solid %2; border-radius: 8px;"
                             " padding: 6px 12px; font-weight: 600; }")
                         .arg(pal::css(pal::accent), pal::css(pal::border)));
    return b;
}

// The switch has no default, so a compiler can warn when a mode is added without an icon. The
// return after it covers a value outside the four enumerators and falls back to the list icon.
const char* csfViewIcon(ViewMode m) {
    switch (m) {
    case ViewMode::grid: return "grid_view";
    case ViewMode::list: return "view_list";
    case ViewMode::kanban: return "view_kanban";
    case ViewMode::tables: return "table_restaurant";
    }
    return "view_list";
}

// Gives the text of a view button. A value outside the four enumerators gives an empty string,
// which would leave its button with an icon and no text.
QString csfViewLabel(ViewMode m) {
    switch (m) {
    case ViewMode::grid: return "Grille";
    case ViewMode::list: return "Liste";
    case ViewMode::kanban: return "Kanban";
    case ViewMode::tables: return "Tables";
    }
    return {};
}

}  // namespace

// Builds the whole widget tree once and leaves it unfilled: texts, visibility and the page to show
// are set later by redraw. The bars come first, then a stack with the loading page and the main
// page, and last the floating button. The refresh methods use most of these members without a null
// check, so they must not run before this returns.
void ClientScreen::buildFrame() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Without this the layout would impose its own minimum size on the screen, and the wide bar's
    // buttons could keep the window from being made narrow enough for the other layouts.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->addWidget(buildTopBar());
    root->addWidget(buildMobileBar());

    // The order of insertion matters: redraw picks pages by number, 0 for the loading page added
    // first and 1 for the main page added last. A page inserted between them would be shown in
    // place of the main one.
    body_ = new QStackedWidget;
    body_->setObjectName("clientBody");
    auto* loadingPage = new QWidget;
    auto* lv = new QVBoxLayout(loadingPage);
    auto* card = new QFrame;
    card->setObjectName("loadingCard");
    // The selector by object name keeps the background and the rounded corners off the labels
    // inside the card. The other framed panels do the same.
    card->setStyleSheet("#loadingCard { background: white; border-radius: 12px; }");
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(24, 20, 24, 20);
    auto* ring = new QProgressBar;
    ring->setObjectName("loadingRing");
    // A range whose minimum and maximum are both 0 puts the bar in its busy state, which moves
    // without a known percentage.
    ring->setRange(0, 0);
    ring->setFixedWidth(140);
    ring->setTextVisible(false);
    auto* loadingText = new QLabel("Chargement...");
    loadingText->setAlignment(Qt::AlignCenter);
    cv->addWidget(ring, 0, Qt::AlignCenter);
    cv->addWidget(loadingText, 0, Qt::AlignCenter);
    lv->addStretch(1);
    lv->addWidget(card, 0, Qt::AlignCenter);
    lv->addStretch(1);
    body_->addWidget(loadingPage);

    auto* mainPage = new QWidget;
    mainHost_ = new QVBoxLayout(mainPage);
    mainHost_->setContentsMargins(12, 12, 12, 12);
    mainPanel_ = new QFrame;
    mainPanel_->setObjectName("mainPanel");
    mainPanel_->setStyleSheet("#mainPanel { background: white; border-radius: 12px; }");
    auto* pv = new QVBoxLayout(mainPanel_);
    pv->setContentsMargins(0, 8, 0, 0);
    pv->setSpacing(0);
    pv->addWidget(buildViewControlsBar());
    pv->addWidget(buildSearchBar());
    // Unlike body_, this stack is switched by widget pointer in refreshContent, so its pages may
    // be added in another order without harm.
    content_ = new QStackedWidget;
    content_->setObjectName("clientContent");
    listPage_ = new QWidget;
    listPage_->setObjectName("listPage");
    auto* lpv = new QVBoxLayout(listPage_);
    lpv->setContentsMargins(0, 0, 0, 0);
    lpv->setSpacing(0);
    listHeader_ = new QFrame;
    listHeader_->setObjectName("listHeader");
    listHeader_->setStyleSheet(QString("#listHeader { background: %1; border-bottom: 1px solid %2; }")
                                   .arg(pal::css(pal::headerBackground), pal::css(pal::rowRule)));
    // The fixed height keeps the header from moving the rows when refreshListHeader empties and
    // refills it.
    listHeader_->setFixedHeight(36);
    // Given a parent, the layout installs itself on listHeader_. refreshListHeader later fetches
    // it with layout() and casts it to QHBoxLayout, so its type must stay the same.
    new QHBoxLayout(listHeader_);
    lpv->addWidget(listHeader_);
    view_ = new ClientView;
    view_->setObjectName("clientView");
    view_->setFrameShape(QFrame::NoFrame);
    view_->setMouseTracking(true);
    // The view's own selection is switched off because the chosen clients are held in
    // selectedIds_, which the bars count and the bulk delete button depends on. The current row
    // still exists, so the keyboard can activate it.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view may measure one item and use that size for the rest, which spares a size request
    // per client in a long list. It holds as long as rows in one mode have equal height, and it is
    // why refreshContent forces a new layout when that height may change.
    view_->setUniformItemSizes(true);
    view_->setMovement(QListView::Static);
    // Adjust lays the items out again when the view is resized, so the wrapped grid reflows with
    // the window.
    view_->setResizeMode(QListView::Adjust);
    // Items are laid out in batches with event handling in between, so a long list does not block
    // the window. With batches of 2000, 5000 clients take three passes: 2000, 2000 and 1000.
    view_->setLayoutMode(QListView::Batched);
    view_->setBatchSize(2000);
    model_ = new ClientListModel(view_);
    view_->setModel(model_);
    delegate_ = new ClientItemDelegate(this, view_);
    view_->setItemDelegate(delegate_);
    // Enter on the current row does what a tap does.
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) {
        // clientAt may give null for a row without a client, and the activation is then ignored.
        if (const Client* c = model_->clientAt(index.row())) {
            // The pointer comes from the model, and a redraw resets that model. The copy keeps the
            // client valid for tapClient even if the tap leads to a redraw.
            const Client copy = *c;
            tapClient(copy);
        }
    });
    lpv->addWidget(view_, 1);
    content_->addWidget(listPage_);
    content_->addWidget(buildEmptyState());
    kanban_ = new ClientKanbanView(this);
    // The board and the tables page report user actions through callbacks set here, so the dialogs
    // stay in this class and the views need no knowledge of them.
    kanban_->onGroupeHeader = [this](const Groupe& g) { showGroupeDialog(g); };
    content_->addWidget(kanban_);
    tablesView_ = new ClientTablesView(this);
    // Called without a table, showTableDialog serves to add one; the edit callback below passes
    // the table to change.
    tablesView_->onAdd = [this] { showTableDialog(); };
    tablesView_->onEdit = [this](const TableSalle& t) { showTableDialog(t); };
    tablesView_->onDelete = [this](const TableSalle& t) { confirmDeleteTable(t); };
    content_->addWidget(tablesView_);
    pv->addWidget(content_, 1);
    mainHost_->addWidget(mainPanel_, 1);
    body_->addWidget(mainPage);
    root->addWidget(body_, 1);

    // The button is a direct child of the screen and belongs to no layout, so it can float over
    // the content. Its position has to be computed by placeFab, and it stays hidden until
    // refreshBars decides that it applies.
    fab_ = new QPushButton(this);
    fab_->setObjectName("fabNouveau");
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setMinimumHeight(48);
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 16px; padding: 0 18px;"
                                " font-weight: 600; }")
                            .arg(pal::css(pal::accent)));
    connect(fab_, &QPushButton::clicked, this, [this] { navigateToClientForm(); });
    fab_->hide();
}

// Builds the wide bar with two alternative contents in one row: the normal bar and the selection
// bar. Both exist from the start, and refreshBars shows one of them according to selectionMode_,
// so entering selection mode creates no widgets.
QWidget* ClientScreen::buildTopBar() {
    topBar_ = new QFrame;
    topBar_->setObjectName("topBar");
    topBar_->setFixedHeight(66);
    // The rule for QLabel reaches the labels nested in both inner bars, which is why the title and
    // the selection count set size and weight but no colour of their own.
    topBar_->setStyleSheet(QString("#topBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                                   " #topBar QLabel { color: white; }")
                               .arg(pal::css(pal::accent), pal::css(pal::darkBlue)));
    auto* stack = new QHBoxLayout(topBar_);
    stack->setContentsMargins(20, 8, 20, 8);

    normalBar_ = new QWidget;
    normalBar_->setObjectName("normalBar");
    auto* h = new QHBoxLayout(normalBar_);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* tile = new QLabel;
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet("background: rgba(255,255,255,46); border-radius: 10px;");
    tile->setPixmap(AppTheme::icon("people", Qt::white, 22).pixmap(22, 22));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titleLabel_ = new QLabel;
    titleLabel_->setObjectName("topTitle");
    titleLabel_->setStyleSheet("font-size: 18px; font-weight: 700;");
    countsLabel_ = new QLabel;
    countsLabel_->setObjectName("countsLabel");
    countsLabel_->setStyleSheet("font-size: 12px; color: rgba(255,255,255,210);");
    titles->addWidget(titleLabel_);
    titles->addWidget(countsLabel_);
    h->addWidget(tile);
    h->addLayout(titles);
    h->addStretch(1);
    auto* actions = new QFrame;
    actions->setObjectName("topActions");
    actions->setStyleSheet("#topActions { background: rgba(255,255,255,30); border-radius: 10px; }");
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(2, 0, 2, 0);
    ah->setSpacing(0);
    auto* actualiser = csfTopAction("actualiserBtn", "refresh", "Actualiser");
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(); });
    ah->addWidget(actualiser);
    // Shown to the users holding the right (see refreshBars).
    groupesBtn_ = csfTopAction("groupesBtn", "label", QString::fromUtf8("Gérer grilles tarifaires"));
    importBtn_ = csfTopAction("importBtn", "download", "Importer");
    exportBtn_ = csfTopAction("exportBtn", "upload", "Exporter");
    // Hiding each button before it joins the layout keeps it from appearing until refreshBars has
    // applied the rights.
    for (QToolButton* b : {groupesBtn_, importBtn_, exportBtn_}) {
        b->hide();
        ah->addWidget(b);
    }
    connect(groupesBtn_, &QToolButton::clicked, this, [this] { showGroupesSheet(); });
    connect(importBtn_, &QToolButton::clicked, this, [this] { importClients(); });
    connect(exportBtn_, &QToolButton::clicked, this, [this] { exportClients(); });
    h->addWidget(actions);
    auto* selectionner = csfBarButton("selectionnerBtn", "checklist", QString::fromUtf8("Sélectionner"), true);
    connect(selectionner, &QPushButton::clicked, this, [this] { enterSelectionMode(); });
    h->addWidget(selectionner);
    // The text given here lasts until the first redraw: refreshBars rebuilds it from userTerm(),
    // so the word after "Nouveau" follows the configured term.
    nouveauBtn_ = csfBarButton("nouveauBtn", "add", "Nouveau client", false);
    connect(nouveauBtn_, &QPushButton::clicked, this, [this] { navigateToClientForm(); });
    h->addWidget(nouveauBtn_);
    stack->addWidget(normalBar_);

    selectionBar_ = new QWidget;
    selectionBar_->setObjectName("selectionBar");
    auto* sh = new QHBoxLayout(selectionBar_);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(12);
    auto* annuler = csfBarButton("selectionAnnuler", "close", "Annuler", true);
    connect(annuler, &QPushButton::clicked, this, [this] { exitSelectionMode(); });
    selectionCount_ = new QLabel;
    selectionCount_->setObjectName("selectionCount");
    selectionCount_->setStyleSheet("font-size: 16px; font-weight: 700;");
    selectAllBtn_ = csfBarButton("selectAllBtn", "select_all", "Tout sélectionner", true);
    // The direction is decided at the moment of the click, not from the button's text, so a list
    // that changed since the last redraw is still handled by its present state.
    connect(selectAllBtn_, &QPushButton::clicked, this, [this] { allShownSelected() ? deselectAll() : selectAll(); });
    bulkDeleteBtn_ = new QPushButton;
    bulkDeleteBtn_->setObjectName("bulkDeleteBtn");
    bulkDeleteBtn_->setIcon(AppTheme::icon("delete", Qt::white, 18));
    bulkDeleteBtn_->setCursor(Qt::PointingHandCursor);
    bulkDeleteBtn_->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                          " padding: 7px 14px; font-weight: 700; }")
                                      .arg(pal::css(pal::danger)));
    connect(bulkDeleteBtn_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    sh->addWidget(annuler);
    sh->addWidget(selectionCount_);
    sh->addStretch(1);
    sh->addWidget(selectAllBtn_);
    sh->addWidget(bulkDeleteBtn_);
    stack->addWidget(selectionBar_);
    return topBar_;
}

// Builds the bar for layouts other than desktop. Title, add button, selection actions and overflow
// menu share one row, and refreshBars hides those that do not fit the current mode. Unlike the
// wide bar, the title label is reused to show the selection count.
QWidget* ClientScreen::buildMobileBar() {
    mobileBar_ = new QFrame;
    mobileBar_->setObjectName("mobileBar");
    mobileBar_->setFixedHeight(56);
    // The select-all button is named in the selector because a plain QPushButton rule would also
    // reach the add button, which has its own white style. The last rule removes the small arrow
    // that a tool button draws once it has a menu.
    mobileBar_->setStyleSheet(QString("#mobileBar { background: %1; } #mobileBar QLabel { color: white; }"
                                      " #mobileBar QToolButton, #mobileBar QPushButton#mobileSelectAll { color: white; border: none;"
                                      " background: transparent; padding: 6px; font-weight: 600; }"
                                      " #mobileBar QToolButton::menu-indicator { image: none; }")
                                  .arg(pal::css(pal::accent)));
    auto* h = new QHBoxLayout(mobileBar_);
    h->setContentsMargins(12, 4, 8, 4);
    h->setSpacing(8);
    auto* tile = new QLabel;
    tile->setObjectName("mobileTile");
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet("background: white; border-radius: 8px;");
    tile->setPixmap(AppTheme::icon("people", QColor::fromRgba(pal::accent), 18).pixmap(18, 18));
    mobileTitle_ = new QLabel;
    mobileTitle_->setObjectName("mobileTitle");
    mobileTitle_->setStyleSheet("font-size: 17px; font-weight: 700;");
    h->addWidget(tile);
    h->addWidget(mobileTitle_, 1);
    mobileNouveau_ = new QPushButton("Nouveau");
    mobileNouveau_->setObjectName("mobileNouveau");
    mobileNouveau_->setIcon(AppTheme::icon("add", QColor::fromRgba(pal::accent), 18));
    mobileNouveau_->setStyleSheet(QString("QPushButton { color: %1; background: white; border: none; border-radius: 8px;"
                                          " padding: 6px 12px; font-weight: 700; }")
                                      .arg(pal::css(pal::accent)));
    connect(mobileNouveau_, &QPushButton::clicked, this, [this] { navigateToClientForm(); });
    h->addWidget(mobileNouveau_);

    // The three selection buttons sit in one container so that refreshBars can show or hide the
    // group with a single call; the delete button has a further condition of its own.
    mobileSelectionActions_ = new QWidget;
    auto* sa = new QHBoxLayout(mobileSelectionActions_);
    sa->setContentsMargins(0, 0, 0, 0);
    sa->setSpacing(4);
    mobileSelectAll_ = new QPushButton;
    mobileSelectAll_->setObjectName("mobileSelectAll");
    connect(mobileSelectAll_, &QPushButton::clicked, this, [this] { allShownSelected() ? deselectAll() : selectAll(); });
    mobileDelete_ = new QToolButton;
    mobileDelete_->setObjectName("mobileDelete");
    mobileDelete_->setIcon(AppTheme::icon("delete", Qt::white, 20));
    connect(mobileDelete_, &QToolButton::clicked, this, [this] { deleteSelected(); });
    auto* cancel = new QToolButton;
    cancel->setObjectName("mobileSelectionAnnuler");
    cancel->setText("Annuler");
    connect(cancel, &QToolButton::clicked, this, [this] { exitSelectionMode(); });
    sa->addWidget(mobileSelectAll_);
    sa->addWidget(mobileDelete_);
    sa->addWidget(cancel);
    h->addWidget(mobileSelectionActions_);

    overflowBtn_ = new QToolButton;
    overflowBtn_->setObjectName("overflowBtn");
    overflowBtn_->setIcon(AppTheme::icon("more_vert", Qt::white, 22));
    // With InstantPopup a press opens the menu at once, so the button needs no click handler.
    overflowBtn_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(overflowBtn_);
    menu->setObjectName("overflowMenu");
    overflowBtn_->setMenu(menu);
    // The entries follow the rights and the fields in force when it opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { buildOverflowMenu(menu); });
    h->addWidget(overflowBtn_);
    return mobileBar_;
}

// Refills the menu just before it appears, so no refresh method has to keep it up to date.
// Refresh, fields and selection are offered to everyone; the other entries depend on a right, and
// the third-party payer page also needs a registered opener.
void ClientScreen::buildOverflowMenu(QMenu* menu) {
    // Clearing first prevents the entries from doubling at each opening. Actions that belong to
    // the menu alone are deleted with their connections.
    menu->clear();
    menu->addAction(AppTheme::icon("refresh", QColor::fromRgba(pal::greyText), 18), "Actualiser", this, [this] { loadData(); });
    if (hasTiersPayantsAccess_ && openers().tiersPayants)
        menu->addAction(AppTheme::icon("business", QColor::fromRgba(pal::greyText), 18), "Tiers payants", this,
                        [this] { openPage(openers().tiersPayants()); });
    if (canManageGroupes_)
        menu->addAction(AppTheme::icon("label", QColor::fromRgba(pal::greyText), 18), "Grilles tarifaires", this,
                        [this] { showGroupesSheet(); });
    if (canImport_)
        menu->addAction(AppTheme::icon("download", QColor::fromRgba(pal::greyText), 18), "Importer", this,
                        [this] { importClients(); });
    if (canExport_)
        menu->addAction(AppTheme::icon("upload", QColor::fromRgba(pal::greyText), 18), "Exporter", this,
                        [this] { exportClients(); });
    // The count is read while the menu is built: with three displayed fields the entry reads
    // "Champs (3)".
    menu->addAction(AppTheme::icon("settings", QColor::fromRgba(pal::greyText), 18),
                    QString("Champs (%1)").arg(displayFields_.size()), this, [this] { showFieldSelectionPanel(); });
    menu->addAction(AppTheme::icon("checklist", QColor::fromRgba(pal::greyText), 18), QString::fromUtf8("Sélectionner"), this,
                    [this] { enterSelectionMode(); });
}

// Builds the row above the search field: two shortcut buttons and one button per view mode. Texts,
// icons and visibility are left to refreshViewButtons, which finds the mode buttons through
// viewButtons_.
QWidget* ClientScreen::buildViewControlsBar() {
    auto* bar = new QWidget;
    bar->setObjectName("viewControlsBar");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 4, 12, 4);
    h->setSpacing(8);
    h->addStretch(1);
    tiersPayantsBtn_ = csfOutlined("tiersPayantsBtn", "business", "Tiers payants");
    connect(tiersPayantsBtn_, &QPushButton::clicked, this, [this] {
        // The opener is checked again at the click because the button's visibility reflects the
        // last refresh, not necessarily the present state.
        if (openers().tiersPayants) openPage(openers().tiersPayants());
    });
    // The number in the text is replaced by the size of displayFields_ at the first redraw.
    champsBtn_ = csfOutlined("champsBtn", "settings", "Champs (2)");
    connect(champsBtn_, &QPushButton::clicked, this, [this] { showFieldSelectionPanel(); });
    h->addWidget(tiersPayantsBtn_);
    h->addWidget(champsBtn_);
    auto* strip = new QFrame;
    strip->setObjectName("viewSwitch");
    strip->setStyleSheet("#viewSwitch { background: #F1F1F1; border-radius: 10px; }");
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(3, 3, 3, 3);
    sh->setSpacing(2);
    // This list sets the order of the buttons on screen. Each button's object name is built from
    // the stored form of its mode, so changing that form changes the names too.
    for (ViewMode m : {ViewMode::grid, ViewMode::list, ViewMode::kanban, ViewMode::tables}) {
        auto* b = new QPushButton(csfViewLabel(m));
        b->setObjectName("view_" + QString::fromStdString(viewModeStored(m)));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, m] {
            changeViewMode(m);
            // A checkable button flips its own state on a click, so clicking the mode already in
            // use would leave it unchecked. Refreshing here restores the checked state from
            // viewMode_, whether or not changeViewMode redrew anything.
            refreshViewButtons();
        });
        viewButtons_[m] = b;
        sh->addWidget(b);
    }
    h->addWidget(strip);
    return bar;
}

// Connects the search field to filters_ and prepares an empty row for the tags, which refreshTags
// fills. The row sits in a scroll area so that many tags scroll sideways instead of widening the
// screen.
QWidget* ClientScreen::buildSearchBar() {
    searchBar_ = new QWidget;
    searchBar_->setObjectName("searchBar");
    auto* v = new QVBoxLayout(searchBar_);
    v->setContentsMargins(12, 10, 12, 8);
    v->setSpacing(8);
    searchField_ = new ClientsSearchField;
    // Each reported change stores the query and redraws from the clients already loaded; this
    // handler does not start a load.
    connect(searchField_, &ClientsSearchField::changed, this, [this](const QString& t) {
        filters_.searchQuery = t.toStdString();
        redraw();
    });
    // Clearing the field resets the filters as well as the text, so the tags go with it.
    connect(searchField_, &ClientsSearchField::cleared, this, [this] { clearSearchAndFilters(); });
    connect(searchField_, &ClientsSearchField::filterTapped, this, [this] { toggleFilterMenu(); });
    v->addWidget(searchField_);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("tagsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(34);
    tagsRow_ = new QWidget;
    tagsRow_->setObjectName("tagsRow");
    tagsLayout_ = new QHBoxLayout(tagsRow_);
    tagsLayout_->setContentsMargins(0, 0, 0, 0);
    tagsLayout_->setSpacing(6);
    scroll->setWidget(tagsRow_);
    v->addWidget(scroll);
    return searchBar_;
}

// Builds the page shown when filteredClients() is empty, whether no client exists or the search
// and filters leave none. The two labels and the button get their text from refreshContent, since
// it contains the configured term.
QWidget* ClientScreen::buildEmptyState() {
    emptyState_ = new QWidget;
    emptyState_->setObjectName("emptyState");
    auto* v = new QVBoxLayout(emptyState_);
    v->addStretch(1);
    auto* tile = new QLabel;
    tile->setFixedSize(72, 72);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet("background: #F1F1F1; border-radius: 18px;");
    tile->setPixmap(AppTheme::icon("people", QColor::fromRgba(pal::greyText), 36).pixmap(36, 36));
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setStyleSheet("font-size: 17px; font-weight: 700;");
    emptyLine_ = new QLabel;
    emptyLine_->setObjectName("emptyLine");
    emptyLine_->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
    emptyAdd_ = new QPushButton;
    emptyAdd_->setObjectName("emptyAdd");
    emptyAdd_->setIcon(AppTheme::icon("add", Qt::white, 18));
    emptyAdd_->setCursor(Qt::PointingHandCursor);
    emptyAdd_->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                     " padding: 8px 16px; font-weight: 700; }")
                                 .arg(pal::css(pal::accent)));
    connect(emptyAdd_, &QPushButton::clicked, this, [this] { navigateToClientForm(); });
    v->addWidget(tile, 0, Qt::AlignCenter);
    v->addWidget(emptyTitle_, 0, Qt::AlignCenter);
    v->addWidget(emptyLine_, 0, Qt::AlignCenter);
    v->addWidget(emptyAdd_, 0, Qt::AlignCenter);
    v->addStretch(1);
    return emptyState_;
}

// --- redraw ---------------------------------------------------------------------------------

void ClientScreen::redraw() {
    // State can change before the frame is built, and there is then nothing to draw. Because body_
    // is set partway through buildFrame, this test does not protect a call made during the
    // construction itself.
    if (!body_) return;
    body_->setCurrentIndex(isLoading_ ? 0 : 1);
    refreshBars();
    refreshViewButtons();
    // Without the client file feature there is nothing to search, so the field and its tags
    // disappear together.
    if (searchBar_) searchBar_->setVisible(fichierClientsEnabled_);
    refreshTags();
    refreshContent();
}

// Sets texts and visibility in both bars, even the hidden one, so a change of layout finds the
// other bar already correct. The desktop layout uses the top bar and the others the mobile bar. On
// mobile the add action is the floating button; between mobile and desktop it sits in the mobile
// bar.
void ClientScreen::refreshBars() {
    const bool mobile = isMobileLayout();
    const bool wide = deviceTypeOf(this) == DeviceType::desktop;
    const QString plural = csfText(pluralTerm());
    const QString term = csfText(userTerm());
    // The right to create is not enough: without a registered form opener the add buttons would
    // lead nowhere, so both conditions are required.
    const bool canOpenForm = canCreate_ && static_cast<bool>(openers().form);
    groupesBtn_->setVisible(canManageGroupes_);
    importBtn_->setVisible(canImport_);
    exportBtn_->setVisible(canExport_);
    const QString selectionText = QString::number(selectedIds_.size()) + QString::fromUtf8(" sélectionné(s)");
    topBar_->setVisible(wide);
    mobileBar_->setVisible(!wide);
    // Wide screens.
    normalBar_->setVisible(!selectionMode_);
    selectionBar_->setVisible(selectionMode_);
    titleLabel_->setText(plural);
    // A missing key counts as 0 and is not inserted, as operator[] on a map would do. With total
    // 120 and no "actifs" entry, the label reads "120 total · 0 actifs".
    const auto stat = [&](const char* k) {
        const auto it = stats_.find(k);
        return it == stats_.end() ? 0 : it->second;
    };
    countsLabel_->setText(QString::number(stat("total")) + QString::fromUtf8(" total · ") + QString::number(stat("actifs")) +
                          " actifs");
    nouveauBtn_->setText("Nouveau " + term);
    nouveauBtn_->setVisible(canOpenForm);
    selectionCount_->setText(selectionText);
    const bool all = allShownSelected();
    selectAllBtn_->setText(all ? QString::fromUtf8("Tout désélectionner") : QString::fromUtf8("Tout sélectionner"));
    bulkDeleteBtn_->setText("Supprimer (" + QString::number(selectedIds_.size()) + ")");
    // With nothing selected the button is hidden, so "Supprimer (0)" is never seen. The mobile
    // delete button follows the same rule.
    bulkDeleteBtn_->setVisible(canDelete_ && !selectedIds_.empty());
    // Narrow and medium screens.
    if (auto* tile = mobileBar_->findChild<QLabel*>("mobileTile")) tile->setVisible(!selectionMode_);
    mobileTitle_->setText(selectionMode_ ? selectionText : plural);
    mobileNouveau_->setVisible(!selectionMode_ && !mobile && canOpenForm);
    overflowBtn_->setVisible(!selectionMode_);
    mobileSelectionActions_->setVisible(selectionMode_);
    mobileSelectAll_->setText(all ? QString::fromUtf8("Tout désel.") : QString::fromUtf8("Tout sél."));
    mobileSelectAll_->setIcon(AppTheme::icon(all ? "deselect" : "select_all", Qt::white, 18));
    mobileDelete_->setToolTip("Supprimer (" + QString::number(selectedIds_.size()) + ")");
    mobileDelete_->setVisible(canDelete_ && !selectedIds_.empty());
    fab_->setText("Nouveau " + term);
    fab_->setVisible(mobile && canOpenForm && !selectionMode_);
    // Placement comes after the text is set because the width depends on the term. isVisible is
    // also false while the screen itself is hidden, and the button is then not placed.
    if (fab_->isVisible()) placeFab();
}

// Pins the floating button 16 pixels from the right and bottom edges. In a 400 by 800 screen, a
// hint of 150 by 40 grows to 150 by 48 through the minimum height, giving x = 400 - 150 - 16 = 234
// and y = 800 - 48 - 16 = 736.
void ClientScreen::placeFab() {
    const QSize size = fab_->sizeHint().expandedTo(fab_->minimumSize());
    fab_->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
    // The button and the page stack are siblings, so it must be raised to be drawn above the
    // content and receive the clicks.
    fab_->raise();
}

// Derives the look of the view switch from viewMode_, the enabled features and the layout. It runs
// on each redraw and after a click on a mode button.
void ClientScreen::refreshViewButtons() {
    const bool mobile = isMobileLayout();
    tiersPayantsBtn_->setVisible(!mobile && hasTiersPayantsAccess_ && static_cast<bool>(openers().tiersPayants));
    champsBtn_->setVisible(!mobile);
    champsBtn_->setText(QString("Champs (%1)").arg(displayFields_.size()));
    for (auto& [mode, b] : viewButtons_) {
        // A mode must be available and its feature enabled: the tables view depends on table
        // management, the other three on the client file. With table management alone enabled, at
        // most the tables button remains.
        const bool offered = viewAvailable(mode) &&
                             (mode == ViewMode::tables ? gestionTablesEnabled_ : fichierClientsEnabled_);
        b->setVisible(offered);
        const bool on = mode == viewMode_;
        b->setChecked(on);
        // On mobile the buttons keep their icon and lose their text, so the four modes fit in a
        // narrow row.
        b->setText(mobile ? QString() : csfViewLabel(mode));
        b->setIcon(AppTheme::icon(csfViewIcon(mode), on ? QColor::fromRgba(pal::accent) : QColor::fromRgba(pal::greyText), 18));
        b->setStyleSheet(QString("QPushButton { border: none; border-radius: 8px; padding: 5px 10px; color: %1; background: %2;%3 }")
                             .arg(on ? pal::css(pal::accent) : pal::css(pal::greyText), on ? "rgba(0,102,153,28)" : "transparent",
                                  on ? " font-weight: 700;" : ""));
    }
}

// Rebuilds the row of tags from filters_, one per active filter, each with a close button that
// removes just that filter. The search text gets no tag, but it does count as an active filter for
// the search field.
void ClientScreen::refreshTags() {
    if (!tagsLayout_) return;
    // takeAt returns null once the layout is empty, which ends the loop. It hands over the layout
    // item but not the widget it points to, so the two are released separately; the stretch at the
    // end has no widget, hence the test.
    while (QLayoutItem* item = tagsLayout_->takeAt(0)) {
        // A tag's own close button may be what runs this: it goes later.
        if (item->widget()) {
            // Until the event loop performs the deletion the old tag still exists, so it is hidden
            // to keep it from showing beside the new ones.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Pairs the visible text with the change that undoes the filter. The change works on the state
    // passed to it rather than on filters_, so setFilterState can apply it.
    struct Tag {
        QString label;
        std::function<void(ClientFilterState&)> remove;
    };
    std::vector<Tag> tags;
    // An id found in no loaded group still gets a tag, named "Groupe", so the user can remove a
    // filter whose group is unknown.
    const auto groupName = [this](const std::string& id) {
        for (const auto& g : groupes_)
            if (g.id == id) return csfText(g.nom);
        return QString("Groupe");
    };
    if (filters_.filterActif) tags.push_back({"Actif", [](ClientFilterState& f) { f.filterActif = false; }});
    if (filters_.filterAbonne) tags.push_back({QString::fromUtf8("Abonné"), [](ClientFilterState& f) { f.filterAbonne = false; }});
    if (filters_.selectedGroupe) {
        // kSansGroupe is a special value for clients without a group, so it gets a fixed label
        // instead of a lookup by id.
        const QString label = *filters_.selectedGroupe == kSansGroupe ? QString("Sans grille tarifaire") : groupName(*filters_.selectedGroupe);
        tags.push_back({label, [](ClientFilterState& f) { f.selectedGroupe.reset(); }});
    }
    for (const auto& id : filters_.selectedGroupes)
        tags.push_back({groupName(id), [id](ClientFilterState& f) {
                            // remove moves the ids to keep to the front and erase cuts off the
                            // rest: from a, b, c, closing b leaves a, c. If an id were listed
                            // twice, one click would drop both.
                            f.selectedGroupes.erase(std::remove(f.selectedGroupes.begin(), f.selectedGroupes.end(), id),
                                                    f.selectedGroupes.end());
                        }});
    int i = 0;
    for (const Tag& t : tags) {
        auto* box = new QFrame;
        // The index makes the name unique within the row, and the style rule uses that same name,
        // so the border applies to the frame and not to the label inside it.
        box->setObjectName(QString("filterTag_%1").arg(i));
        box->setStyleSheet(QString("#filterTag_%1 { background: rgba(0,102,153,26); border: 1px solid rgba(0,102,153,77);"
                                   " border-radius: 8px; }")
                               .arg(i));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(10, 2, 4, 2);
        h->setSpacing(4);
        auto* label = new QLabel(t.label);
        label->setObjectName("tagLabel");
        label->setStyleSheet(QString("color: %1; font-weight: 600;").arg(pal::css(pal::accent)));
        auto* close = new QToolButton;
        close->setObjectName("tagClose");
        close->setAutoRaise(true);
        close->setIcon(AppTheme::icon("close", QColor::fromRgba(pal::accent), 14));
        // The change is copied into the connection because tags is a local vector that no longer
        // exists when the button is clicked.
        const auto remove = t.remove;
        connect(close, &QToolButton::clicked, this, [this, remove] { setFilterState(remove); });
        h->addWidget(label);
        h->addWidget(close);
        tagsLayout_->addWidget(box);
        ++i;
    }
    // The stretch takes the spare width, so the tags stay packed at the left.
    tagsLayout_->addStretch(1);
    // Without tags the scroll area is hidden, so its fixed 34 pixels do not leave a gap under the
    // field.
    if (auto* scroll = searchBar_->findChild<QScrollArea*>("tagsScroll")) scroll->setVisible(!tags.empty());
    if (searchField_) {
        // A query with no other filter still counts: typing "du" leaves the row of tags hidden but
        // tells the field that something is active.
        searchField_->setHasActiveFilters(!tags.empty() || !filters_.searchQuery.empty());
        searchField_->setFilterOpen(filterMenuOpen_);
    }
}

// Rebuilds the column titles of the list, since their number and text follow displayFields_ and
// their offset follows the selection mode. refreshContent calls it when the header is to be seen.
void ClientScreen::refreshListHeader() {
    auto* h = static_cast<QHBoxLayout*>(listHeader_->layout());
    while (QLayoutItem* item = h->takeAt(0)) {
        // Immediate deletion is fine here, unlike in refreshTags: these are plain labels with no
        // signal of theirs that could be running this method. For a spacing item widget() is null,
        // and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(0);
    // Selection mode shifts the titles right by 40 pixels, so entering or leaving it requires the
    // header to be rebuilt.
    if (selectionMode_) h->addSpacing(40);
    const auto title = [](const QString& t) {
        auto* l = new QLabel(t);
        l->setStyleSheet(QString("color: %1; font-weight: 700; font-size: 12px;").arg(pal::css(pal::greyText)));
        return l;
    };
    // The name takes two shares of the width and each field one. In a header 504 wide, without
    // selection, 24 of margins and the final 80 leave 400: with two fields, about 200 for the name
    // and 100 for each field.
    h->addWidget(title("Nom"), 2);
    const auto fields = allSelectableFields();
    int i = 0;
    // The order of displayFields_ is the order of the columns, and the index in the object name
    // counts positions, not fields.
    for (const auto& key : displayFields_) {
        auto* l = title(csfText(fieldTitle(fields, key)));
        l->setObjectName(QString("headerField_%1").arg(i++));
        h->addWidget(l, 1);
    }
    h->addSpacing(80);
}

// Chooses the page of the content area and fills it. Tables are handled first since they do not
// depend on the clients; then an empty result wins over the remaining modes; then come the board
// and finally the list page, which serves both list and grid.
void ClientScreen::refreshContent() {
    const QString term = csfText(userTerm());
    emptyTitle_->setText("Aucun " + term);
    emptyLine_->setText("Ajoutez votre premier " + term);
    emptyAdd_->setText("Ajouter un " + term);
    emptyAdd_->setVisible(canCreate_ && static_cast<bool>(openers().form));
    if (viewMode_ == ViewMode::tables) {
        // The list is emptied when another page takes over, so the hidden view holds no rows of an
        // earlier result. It is filled again on the way back, at the end of this method.
        model_->reset({});
        tablesView_->setTables(tables_, isLoadingTables_);
        content_->setCurrentWidget(tablesView_);
        return;
    }
    const auto& shown = filteredClients();
    // This test comes before the kanban branch, so an empty result shows the empty state instead
    // of a board with no cards.
    if (shown.empty()) {
        content_->setCurrentWidget(emptyState_);
        model_->reset({});
        return;
    }
    if (viewMode_ == ViewMode::kanban) {
        model_->reset({});
        // The columns are built from clients() and the search text rather than from shown, which
        // here only decided whether there is something to display.
        kanban_->setColumns(kanbanColumns(clients(), groupes_, filters_.searchQuery));
        content_->setCurrentWidget(kanban_);
        return;
    }
    content_->setCurrentWidget(listPage_);
    const bool grid = viewMode_ == ViewMode::grid;
    // Column titles make sense for rows on a wide enough screen, so cards in the grid and the
    // mobile layout go without them.
    listHeader_->setVisible(!grid && !isMobileLayout());
    if (!grid && !isMobileLayout()) refreshListHeader();
    if (grid) {
        // The list mode wrapped on a grid: it lays out uniform cells without
        // the icon mode's free placement, which a long list would pay for.
        view_->setViewMode(QListView::ListMode);
        view_->setFlow(QListView::LeftToRight);
        view_->setWrapping(true);
        // The cells contain the gap themselves, as the height below shows by adding kGridGap, so
        // half a gap is taken off the outer margin. With a margin of 16 and a gap of 12, for
        // instance, this gives 16 - 6 = 10.
        const int margin = ClientItemDelegate::kGridMargin - ClientItemDelegate::kGridGap / 2;
        listPage_->layout()->setContentsMargins(margin, margin, margin, margin);
        view_->setViewportMargins(0, 0, 0, 0);
        const int cols = gridColumns();
        // The scroll bar's width is taken off even when it is not shown, so the cells keep their
        // size when it appears.
        const int usable = listPage_->width() - 2 * margin - view_->verticalScrollBar()->sizeHint().width();
        // Rounding down makes the requested columns fit: a page 1000 wide with margins of 10, a
        // scroll bar of 16 and 3 columns gives 964 / 3 = 321, and three cells take 963. Below 120
        // the minimum wins and fewer cells fit on a row. gridColumns() must not return 0, since it
        // is the divisor.
        const int cell = std::max(120, usable / cols);
        view_->setGridSize(QSize(cell, int(gridCardHeight()) + ClientItemDelegate::kGridGap));
    } else {
        view_->setViewMode(QListView::ListMode);
        view_->setFlow(QListView::TopToBottom);
        view_->setWrapping(false);
        // An invalid size switches the fixed grid off, so the rows take the height the delegate
        // asks for. Without it the cell size left by the grid mode would still apply.
        view_->setGridSize(QSize());
        const bool mobile = isMobileLayout();
        listPage_->layout()->setContentsMargins(0, mobile ? 8 : 0, 0, 0);
        // Room under the last card for the floating add button.
        view_->setViewportMargins(0, 0, 0, mobile && fab_->isVisible() ? 80 : 0);
    }
    // The rows go in after flow, wrapping and cell size are set, so they are not first arranged
    // with the settings of the previous mode.
    model_->reset(shown);
    // Row heights follow the view mode and the layout: lay the items out
    // again when one of them changed.
    const QString layoutKey = QString("%1/%2/%3x%4/%5")
                                  .arg(int(viewMode_))
                                  .arg(isMobileLayout())
                                  .arg(view_->gridSize().width())
                                  .arg(view_->gridSize().height())
                                  .arg(width());
    // Comparing keys spares a full layout on redraws that leave the geometry alone, such as those
    // caused by typing in the search field.
    if (layoutKey != laidOutAs_) {
        laidOutAs_ = layoutKey;
        view_->doItemsLayout();
    }
    // The repaint is requested even when the key is unchanged, so that changes which affect the
    // drawing but not the geometry become visible.
    view_->viewport()->update();
}

}  // namespace tavrin::clients
