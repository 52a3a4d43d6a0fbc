/*
 * Shows the journal of stock movements as a list, a grid or a kanban board, with search, date and
 * kind filters and a detail view that can print a movement. loadData() fills allItems_,
 * applyFilters() turns it into filtered_, a list of indices into allItems_, and refreshHeader()
 * and refreshViews() redraw from both. Rows of the views are positions in filtered_, and
 * onItemTap() turns such a position into selectedItem_, from which the detail is built. The detail
 * sits in a side panel on a wide screen and in a dialog on a mobile one. A single comment thread
 * widget moves between the two, so it has to be taken back before the content holding it is
 * deleted.
 */
#include "features/stocks/screens/historique_mouvements_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <exception>

#include "core/repository/posted_value_notifier.h"
#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/bon_stock_pdf_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/card_list.h"

namespace tavrin::stocks {

using namespace journal;

namespace {

const QColor kHistPrimary(0x00, 0x66, 0x99);
const QColor kHistVert(0x43, 0xA0, 0x47);
const QColor kHistRouge(0xE5, 0x39, 0x35);
const QColor kHistGris(0x75, 0x75, 0x75);

// An item counts as an entry when its entree is set; anything else gets the colour of an exit.
QColor kindColor(const JournalItem& i) { return i.entree ? kHistVert : kHistRouge; }

// One journal item as a painted card of the list and the kanban columns.
ventes::Card histCard(const JournalItem& item, bool selected, bool kanban, const QColor& columnColour) {
    const auto& m = item.mouvement();
    ventes::Card c;
    c.border = selected ? kHistPrimary : QColor(0xE5, 0xE5, 0xE5);
    c.bar = kindColor(item);
    c.chevron = !kanban;
    ventes::CardLine first;
    first.left.push_back({.text = titre(m), .bold = true, .pixelSize = 14});
    if (!kanban)
        first.left.push_back({.text = item.entree ? QString::fromUtf8("Entrée") : "Sortie",
                              .color = kindColor(item), .pixelSize = 11, .badge = true,
                              .icon = item.entree ? "arrow_downward" : "arrow_upward"});
    first.left.push_back({.text = item.statutLabel(), .color = item.statutColor(), .pixelSize = 11, .badge = true});
    if (!kanban) first.right.push_back({.text = formatTime(m.createdAt), .bold = true});
    c.lines.push_back(first);
    ventes::CardLine second;
    second.left.push_back({.text = QString::number(item.nombreArticles()) +
                                   (kanban ? " article(s)" : " article(s) - " + montantDevise(valeur(m))),
                           .color = QColor(0x55, 0x55, 0x55), .pixelSize = 12});
    if (!kanban) second.right.push_back({.text = formatDate(m.createdAt), .color = kHistGris, .pixelSize = 11});
    c.lines.push_back(second);
    // An entry names its supplier and an exit its beneficiary. With no name, or an empty one, the
    // card is one line shorter.
    const auto name = item.entree ? m.fournisseurNom : m.beneficiaire;
    if (name && !name->empty())
        c.lines.push_back({.left = {{.text = QString::fromStdString(*name), .color = kHistGris, .pixelSize = 11}}, .right = {}});
    if (kanban)
        c.lines.push_back({.left = {{.text = formatTime(m.createdAt), .color = kHistGris, .pixelSize = 11}},
                           .right = {{.text = montantDevise(valeur(m)), .color = columnColour, .bold = true}}});
    return c;
}

// The grid's cards, painted from the item each row holds.
class HistGridDelegate : public QStyledItemDelegate {
public:
    // The delegate reads the filtered items and the selection back from the screen while painting,
    // so it keeps a pointer to it and no data of its own.
    HistGridDelegate(const HistoriqueMouvementsScreen* screen, QObject* parent)
        : QStyledItemDelegate(parent), screen_(screen) {}
    // Each card fills its cell of the grid.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The cell size is worked out in refreshViews(); the fixed size below serves a widget that
        // is not a list view.
        if (const auto* view = qobject_cast<const QListView*>(option.widget)) return view->gridSize();
        return {200, 120};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The model's rows are empty, and the row number is the only link to an item. The range
        // check covers a paint that comes while the model still has more rows than the filter now
        // lets through.
        const auto items = screen_->filteredItems();
        const int row = index.row();
        if (row < 0 || row >= int(items.size())) return;
        const JournalItem& item = *items[std::size_t(row)];
        const auto& m = item.mouvement();
        const bool compact = gridShape(option.widget ? option.widget->width() : 1000).compact;
        // Compared by id because selectedItem_ is a copy and not a pointer into the list.
        const bool selected = screen_->selectedItem() && screen_->selectedItem()->id() == item.id();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Five pixels are left free on each side, which makes a gap of ten between neighbouring
        // cards.
        const QRectF r = QRectF(option.rect).adjusted(5, 5, -5, -5);
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        p->fillPath(path, Qt::white);
        p->setPen(QPen(selected ? kHistPrimary : QColor(0xE0, 0xE0, 0xE0), selected ? 2 : 1));
        p->drawPath(path);
        // The icon is half the size of its box and starts a quarter of the box before the centre:
        // a box of 40 holds a 20 pixel icon placed 10 pixels up and left of the middle.
        const int box = compact ? 30 : 40;
        const QRectF icon(r.left() + 10, r.top() + 10, box, box);
        QColor tint = kindColor(item);
        tint.setAlpha(28);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(icon, 8, 8);
        p->drawPixmap(icon.center().x() - box / 4, icon.center().y() - box / 4,
                      AppTheme::icon(item.entree ? "arrow_downward" : "arrow_upward", kindColor(item), box / 2)
                          .pixmap(box / 2, box / 2));
        QFont f = option.font;
        f.setPixelSize(compact ? 12 : 14);
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        const qreal tx = icon.right() + 8;
        // The title gets what the icon leaves. In a cell 300 wide starting at 0, the card runs
        // from 5 to 295, the icon ends at 55 and the text starts at 63, so 295 - 63 - 8 = 224
        // pixels remain before the title is elided.
        const QRectF ref(tx, r.top() + 8, r.right() - tx - 8, 20);
        p->drawText(ref, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(titre(m), Qt::ElideRight, int(ref.width())));
        f.setBold(false);
        f.setPixelSize(11);
        p->setFont(f);
        p->setPen(item.statutColor());
        p->drawText(QRectF(tx, ref.bottom(), ref.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, item.statutLabel());
        // French keeps the singular for zero and one, so the plural s starts at two.
        const int n = item.nombreArticles();
        p->setPen(kindColor(item));
        const QString badges = (item.entree ? QString::fromUtf8("Entrée") : QString("Sortie")) + "   " +
                               QString::number(n) + " article" + (n >= 2 ? "s" : "");
        p->drawText(QRectF(r.left() + 10, icon.bottom() + 6, r.width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter, badges);
        f.setPixelSize(compact ? 13 : 15);
        f.setBold(true);
        p->setFont(f);
        // The amount and the time share this rectangle. The amount is elided 50 pixels early so
        // that it does not run under the time drawn at the right edge.
        const QRectF bottom(r.left() + 10, r.bottom() - 26, r.width() - 20, 20);
        p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(montantDevise(valeur(m)), Qt::ElideRight, int(bottom.width() - 50)));
        f.setBold(false);
        f.setPixelSize(11);
        p->setFont(f);
        p->setPen(kHistGris);
        p->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, formatTime(m.createdAt));
        p->restore();
    }

private:
    // Not owned. The delegate is a child of the grid, which belongs to the screen's own widgets.
    const HistoriqueMouvementsScreen* screen_;
};

// The label comes back without a parent; the layout it is added to gives it one. The same holds
// for the buttons made below.
QLabel* histLabel(const QString& text, const QString& style = {}) {
    auto* l = new QLabel(text);
    if (!style.isEmpty()) l->setStyleSheet(style);
    // A long article name or reference wraps inside the 400-pixel panel
    // instead of pushing its amount out of sight.
    l->setWordWrap(true);
    return l;
}

QToolButton* histHeaderButton(const char* icon, const QString& tip, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, Qt::white, 22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setStyleSheet("QToolButton { background: transparent; border: none; padding: 4px; }");
    return b;
}

// The captions have a fixed width so that the values line up from row to row. detailTexts() finds
// both labels by their object names, so renaming them empties its result.
void histAddInfoRow(QVBoxLayout* v, const QString& caption, const QString& value) {
    auto* row = new QHBoxLayout;
    auto* c = histLabel(caption, "color: #757575;");
    c->setObjectName("infoCaption");
    c->setFixedWidth(110);
    row->addWidget(c, 0, Qt::AlignTop);
    auto* val = histLabel(value, "color: #1A1A1A;");
    val->setObjectName("infoValue");
    val->setWordWrap(true);
    row->addWidget(val, 1);
    v->addLayout(row);
}

// Unlike the info row, the caption takes its natural width and the stretch pushes the amount to
// the right edge. The object names are again those detailTexts() looks for.
void histAddAmountRow(QVBoxLayout* v, const QString& caption, double amount, const QString& style = {}) {
    auto* row = new QHBoxLayout;
    auto* c = histLabel(caption, style);
    c->setObjectName("infoCaption");
    row->addWidget(c);
    row->addStretch();
    auto* val = histLabel(montantDevise(amount), style);
    val->setObjectName("infoValue");
    row->addWidget(val);
    v->addLayout(row);
}

}  // namespace

HistoriqueMouvementsScreen::HistoriqueMouvementsScreen(QWidget* parent) : HistoriqueMouvementsScreen(Options{}, parent) {}

// buildUi() comes first because loadData() switches pages of the stack it creates. A refresh
// counter given in the options is used by reference, so it must outlive the screen; with none
// given, the one from CashScreenServices is used.
HistoriqueMouvementsScreen::HistoriqueMouvementsScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(options) {
    setObjectName("historiqueMouvementsScreen");
    buildUi();
    PostedValueNotifier<int>& counter =
        options_.refreshCounter ? *options_.refreshCounter : ventes::CashScreenServices{}.refresh();
    // A hidden screen ignores the refresh counter, whereas the stock notifier below reloads it
    // whether it is visible or not.
    refreshWatch_ = counter.listen([this](const int&) {
        if (isVisible()) loadData(true);
    });
    loadData();
    stockWatch_ = StockService::stockChangeNotifier().addListener([this](const std::int64_t&) { loadData(); });
}

// The listeners call loadData() through this, so they are dropped before the rest of the screen is
// torn down.
HistoriqueMouvementsScreen::~HistoriqueMouvementsScreen() {
    stockWatch_.reset();
    refreshWatch_.reset();
}

// Builds the widgets of both the desktop and the mobile layout once. Later calls change their
// texts, colours and visibility, and only the detail content is built anew. Several loops here
// depend on the numeric order of the filter and view mode enums, which refreshHeader() and
// refreshViews() rely on too.
void HistoriqueMouvementsScreen::buildUi() {
    setStyleSheet("#historiqueMouvementsScreen { background: #F5F6F8; }");
    // A plain QWidget subclass does not paint the background from its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // A narrow window switches to the mobile layout: the desktop controls
    // must not hold the screen at their width.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    auto* header = new QFrame;
    header->setObjectName("journalHeader");
    header->setStyleSheet("#journalHeader { background: #006699; } QLabel { color: white; }");
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(8, 8, 8, 0);
    auto* hrow = new QHBoxLayout;
    auto* backBtn = histHeaderButton("arrow_back", "Retour", "backButton");
    connect(backBtn, &QToolButton::clicked, this, [this] { back(); });
    hrow->addWidget(backBtn);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("receipt_long", Qt::white, 22).pixmap(22, 22));
    hrow->addWidget(icon);
    hrow->addWidget(histLabel("Journal des mouvements", "color: white; font-size: 18px; font-weight: bold;"));
    hrow->addStretch();
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher...");
    search_->setFixedWidth(280);
    search_->addAction(AppTheme::icon("search", kHistGris, 18), QLineEdit::LeadingPosition);
    search_->setStyleSheet("QLineEdit { background: white; border-radius: 8px; padding: 6px; border: none; }");
    // Both search fields report here and setSearchQuery() keeps them in step, so a query survives
    // a switch between the wide and the narrow layout.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchQuery(t); });
    hrow->addWidget(search_);
    dateButton_ = new QPushButton;
    dateButton_->setObjectName("dateFilterButton");
    connect(dateButton_, &QPushButton::clicked, this, [this] { showDateFilterMenu(); });
    hrow->addWidget(dateButton_);
    clearDate_ = histHeaderButton("close", "Effacer le filtre de date", "clearDateButton");
    connect(clearDate_, &QToolButton::clicked, this, [this] { clearDateFilters(); });
    hrow->addWidget(clearDate_);
    searchToggle_ = histHeaderButton("search", "Rechercher", "searchToggle");
    connect(searchToggle_, &QToolButton::clicked, this, [this] {
        // refreshHeader() has to run before the focus is set, since it is what makes the field
        // visible.
        showSearch_ = !showSearch_;
        refreshHeader();
        if (showSearch_) mobileSearch_->setFocus();
    });
    hrow->addWidget(searchToggle_);
    mobileDate_ = histHeaderButton("calendar_today", "Filtrer par date", "mobileDateButton");
    connect(mobileDate_, &QToolButton::clicked, this, [this] { showDateFilterMenu(); });
    hrow->addWidget(mobileDate_);
    auto* refresh = histHeaderButton("refresh", "Actualiser", "refreshButton");
    connect(refresh, &QToolButton::clicked, this, [this] { loadData(); });
    hrow->addWidget(refresh);
    hv->addLayout(hrow);
    mobileSearch_ = new QLineEdit;
    mobileSearch_->setObjectName("mobileSearch");
    mobileSearch_->setPlaceholderText("Rechercher...");
    mobileSearch_->setStyleSheet(search_->styleSheet());
    connect(mobileSearch_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchQuery(t); });
    hv->addWidget(mobileSearch_);

    auto* bar = new QFrame;
    bar->setObjectName("filterBar");
    bar->setStyleSheet("#filterBar { background: #00557F; }");
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(8, 6, 8, 6);
    chips_ = new QWidget;
    auto* cl = new QHBoxLayout(chips_);
    cl->setContentsMargins(0, 0, 0, 0);
    // The chips must be added in the order of the enum values: refreshHeader() takes
    // chipButtons_[i] to be the chip of HistoriqueFilter(i).
    for (HistoriqueFilter f : {HistoriqueFilter::tous, HistoriqueFilter::entrees, HistoriqueFilter::sorties,
                               HistoriqueFilter::enCours}) {
        auto* chip = new QPushButton;
        chip->setObjectName(QString("chip_%1").arg(int(f)));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        cl->addWidget(chip);
        chipButtons_.push_back(chip);
    }
    cl->addStretch();
    bl->addWidget(chips_, 1);
    dropdown_ = new QComboBox;
    dropdown_->setObjectName("filterDropdown");
    // activated is emitted when the user picks an entry and not when refreshHeader() sets the
    // index, so refilling the list does not filter again. The entry's index is the enum value.
    connect(dropdown_, &QComboBox::activated, this, [this](int i) { setFilter(HistoriqueFilter(i)); });
    bl->addWidget(dropdown_);
    bl->addStretch();
    mobileCount_ = histLabel({}, "color: white;");
    mobileCount_->setObjectName("mobileCount");
    bl->addWidget(mobileCount_);
    hv->addWidget(bar);
    hv->setSpacing(6);
    root->addWidget(header);

    // Page 0 is the loading text and page 1 the content; loadData() switches between them by
    // number.
    body_ = new QStackedWidget;
    auto* loading = histLabel("Chargement…", "color: #757575;");
    loading->setObjectName("loadingIndicator");
    loading->setAlignment(Qt::AlignCenter);
    body_->addWidget(loading);
    auto* content = new QWidget;
    auto* ch = new QHBoxLayout(content);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(0);
    auto* main = new QWidget;
    auto* mv = new QVBoxLayout(main);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    auto* countBar = new QFrame;
    countBar->setObjectName("countBar");
    countBar->setStyleSheet("#countBar { background: white; border-bottom: 1px solid #E5E5E5; }");
    auto* cbl = new QHBoxLayout(countBar);
    countLabel_ = histLabel({}, "font-weight: 600; color: #333;");
    countLabel_->setObjectName("countLabel");
    cbl->addWidget(countLabel_);
    cbl->addStretch();
    // The position is cast to HistoriqueViewMode, and it also decides which page of views_ is
    // shown, so these entries, the enum and the pages added below must keep one order.
    const std::pair<const char*, const char*> modes[] = {{"view_list", "Liste"}, {"grid_view", "Grille"}, {"view_kanban", "Kanban"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString("viewMode_%1").arg(i));
        b->setToolTip(modes[i].second);
        // The icon name is kept on the button because refreshViews() makes the icon again in
        // another colour when the mode changes.
        b->setProperty("iconName", modes[i].first);
        connect(b, &QToolButton::clicked, this, [this, i] { setViewMode(HistoriqueViewMode(i)); });
        cbl->addWidget(b);
        modeButtons_.push_back(b);
    }
    cbl->setSpacing(0);
    mv->addWidget(countBar);
    // Page 0 is the empty message. The list, the grid and the kanban board follow as pages 1 to 3,
    // which is why refreshViews() adds one to the mode.
    views_ = new QStackedWidget;
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* inbox = new QLabel;
    inbox->setPixmap(AppTheme::icon("inbox", QColor(0xBD, 0xBD, 0xBD), 64).pixmap(64, 64));
    ev->addWidget(inbox, 0, Qt::AlignCenter);
    auto* emptyText = histLabel(QString::fromUtf8("Aucun mouvement trouvé"), "color: #9E9E9E; font-size: 16px;");
    emptyText->setObjectName("emptyText");
    ev->addWidget(emptyText, 0, Qt::AlignCenter);
    ev->addStretch();
    views_->addWidget(empty);
    list_ = new ventes::CardList;
    list_->setObjectName("listView");
    list_->setContentsMargins(12, 0, 12, 0);
    // Card rows are not filtered positions here, because day headings are cards too. listRows_
    // translates them and holds -1 for a heading, so a click on a heading does nothing.
    connect(list_, &ventes::CardList::cardClicked, this, [this](int row) {
        if (row >= 0 && row < int(listRows_.size()) && listRows_[std::size_t(row)] >= 0) onItemTap(listRows_[std::size_t(row)]);
    });
    views_->addWidget(list_);
    grid_ = new QListView;
    grid_->setObjectName("gridView");
    // refreshViews() casts the model back to QStandardItemModel without a check, so another model
    // type here needs a change there as well.
    grid_->setModel(new QStandardItemModel(grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    // Qt's own selection is off because the delegate paints the highlight from selectedItem_,
    // which the other views and the detail share.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setStyleSheet("QListView { background: transparent; }");
    grid_->setItemDelegate(new HistGridDelegate(this, grid_));
    // Grid rows match filtered_ one to one, so the row can be passed on as it is.
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex& i) { onItemTap(i.row()); });
    views_->addWidget(grid_);
    auto* kanbanScroll = new QScrollArea;
    kanbanScroll->setObjectName("kanbanView");
    kanbanScroll->setWidgetResizable(true);
    kanbanScroll->setFrameShape(QFrame::NoFrame);
    auto* board = new QWidget;
    auto* bh = new QHBoxLayout(board);
    // The order is that of the column numbers returned by journal::kanbanColumn(), and the colours
    // are repeated in refreshViews() for the amounts on the cards.
    const std::tuple<const char*, QColor, const char*> columns[] = {
        {"Att. livraison", QColor(0xFB, 0x8C, 0x00), "local_shipping"},
        {QT_TR_NOOP("Part. livrée"), QColor(0x1E, 0x88, 0xE5), "timelapse"},
        {QT_TR_NOOP("Livrée"), QColor(0x43, 0xA0, 0x47), "check_circle"},
        {"Sorties", QColor(0xE5, 0x39, 0x35), "arrow_upward"}};
    // One list of filtered positions for each column. The click handlers below index into it, so
    // the four lists must exist from the start.
    kanbanRows_.resize(4);
    for (int i = 0; i < 4; ++i) {
        const auto& [title, colour, iconName] = columns[i];
        auto* col = new QFrame;
        col->setObjectName(QString("kanbanColumn_%1").arg(i));
        col->setFixedWidth(320);
        // The object name in the selector keeps the background on this frame and off the labels
        // and frames inside it.
        col->setStyleSheet(QString("#kanbanColumn_%1 { background: #EEF0F3; border-radius: 10px; }").arg(i));
        auto* cv = new QVBoxLayout(col);
        auto* head = new QFrame;
        head->setObjectName(QString("kanbanHead_%1").arg(i));
        QColor tint = colour;
        // HexArgb below writes the alpha into the colour name, so the heading gets a pale shade of
        // its column's colour. The plain name() would drop the alpha.
        tint.setAlpha(30);
        head->setStyleSheet(QString("#kanbanHead_%1 { background: %2; border-radius: 8px; }").arg(i).arg(tint.name(QColor::HexArgb)));
        auto* hl = new QVBoxLayout(head);
        auto* top = new QHBoxLayout;
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon(iconName, colour, 20).pixmap(20, 20));
        top->addWidget(ic);
        top->addWidget(histLabel(QString::fromUtf8(title), QString("color: %1; font-weight: bold;").arg(colour.name())));
        top->addStretch();
        auto* count = histLabel({}, QString("background: %1; color: white; border-radius: 9px; padding: 1px 7px;").arg(colour.name()));
        count->setObjectName(QString("kanbanCount_%1").arg(i));
        top->addWidget(count);
        hl->addLayout(top);
        auto* total = histLabel({}, "color: #555; font-size: 12px;");
        total->setObjectName(QString("kanbanTotal_%1").arg(i));
        hl->addWidget(total);
        cv->addWidget(head);
        auto* cards = new ventes::CardList;
        cards->setObjectName(QString("kanbanCards_%1").arg(i));
        // i is copied into the handler to say which column was clicked; the row then picks a
        // filtered position from that column's list.
        connect(cards, &ventes::CardList::cardClicked, this, [this, i](int row) {
            const auto& rows = kanbanRows_[std::size_t(i)];
            if (row >= 0 && row < int(rows.size())) onItemTap(rows[std::size_t(row)]);
        });
        cv->addWidget(cards, 1);
        auto* none = histLabel("Aucun mouvement", "color: #9E9E9E;");
        // refreshViews() looks this label up by name and shows it in place of the card list when
        // the column is empty.
        none->setObjectName(QString("kanbanEmpty_%1").arg(i));
        none->setAlignment(Qt::AlignCenter);
        cv->addWidget(none, 1);
        bh->addWidget(col);
        // The three lists are indexed by column number later, so they are filled together, once
        // for each column.
        kanban_.push_back(cards);
        kanbanTotals_.push_back(total);
        kanbanCounts_.push_back(count);
    }
    bh->addStretch();
    kanbanScroll->setWidget(board);
    views_->addWidget(kanbanScroll);
    mv->addWidget(views_, 1);
    ch->addWidget(main, 1);

    panel_ = new QFrame;
    panel_->setObjectName("detailPanel");
    panel_->setFixedWidth(400);
    panel_->setStyleSheet("#detailPanel { background: white; border-left: 1px solid #E0E0E0; }");
    auto* pv = new QVBoxLayout(panel_);
    pv->setContentsMargins(0, 0, 0, 0);
    auto* ph = new QFrame;
    ph->setObjectName("detailHeader");
    auto* phl = new QGridLayout(ph);
    panelTitle_ = histLabel({}, "font-weight: bold; font-size: 15px;");
    panelTitle_->setObjectName("detailTitle");
    panelKind_ = new QLabel;
    panelKind_->setObjectName("detailKind");
    panelStatut_ = new QLabel;
    panelStatut_->setObjectName("detailStatut");
    auto* close = new QToolButton;
    close->setObjectName("closeDetail");
    close->setIcon(AppTheme::icon("close", kHistGris, 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeDetail(); });
    phl->addWidget(panelTitle_, 0, 0);
    phl->addWidget(close, 0, 1, Qt::AlignRight);
    phl->addWidget(panelKind_, 1, 0);
    phl->addWidget(panelStatut_, 2, 0, 1, 2, Qt::AlignLeft);
    pv->addWidget(ph);
    panelScroll_ = new QScrollArea;
    // The content follows the panel's width, so long texts wrap and the panel scrolls downwards.
    panelScroll_->setWidgetResizable(true);
    panelScroll_->setFrameShape(QFrame::NoFrame);
    pv->addWidget(panelScroll_, 1);
    ch->addWidget(panel_);
    panel_->hide();
    body_->addWidget(content);
    root->addWidget(body_, 1);

    // Created after the other widgets, because resizeEvent() takes a set thread_ as the sign that
    // they exist. It starts hidden and moves into the detail content once a movement is chosen.
    thread_ = new CommentaireThread(CommentaireThreadServices{.database = options_.database, .users = options_.users},
                                    "mouvement_stock", {}, "Aucun commentaire.");
    thread_->setObjectName("commentaireSection");
    thread_->hide();
    // Sets the first texts and visibilities, so the header is complete before any data has
    // arrived.
    refreshHeader();
}

// Shows the loading page, then has load_ run a step that fetches and prepares the items and
// returns a second step that puts them on the screen. The first step touches no widget; keep it
// that way, and put anything that concerns the interface into the returned function.
void HistoriqueMouvementsScreen::loadData(bool /*silent*/) {
    isLoading_ = true;
    body_->setCurrentIndex(0);
    // The service is captured as a plain pointer, so one passed in the options must outlive a
    // running load.
    StockService* stock = options_.stock ? options_.stock : &StockService::instance();
    // The screen can be closed while a load is running. The guarded pointer turns null then, and
    // both callbacks give up.
    QPointer<HistoriqueMouvementsScreen> self(this);
    load_.start(
        [self, stock]() -> std::function<void()> {
            // data ends with this step and only items goes on to the next, so a JournalItem must
            // not refer back to data.
            auto data = std::make_shared<JournalData>(splitMouvements(stock->getMouvements()));
            // Shared because a std::function has to be copyable; the items are moved out of it
            // when the result is applied.
            auto items = std::make_shared<std::vector<JournalItem>>(buildItems(*data));
            return [self, items] {
                if (!self) return;
                // From here until applyFilters() has run, filtered_ still holds indices into the
                // former list, so do not look up rows in between.
                self->allItems_ = std::move(*items);
                // Counted over the complete list, so the numbers on the chips do not change with
                // the search or the dates.
                self->stats_ = journal::stats(self->allItems_);
                self->isLoading_ = false;
                self->body_->setCurrentIndex(1);
                self->applyFilters();
            };
        },
        [self](const QString& message) {
            if (!self) return;
            // allItems_ is left alone on a failure, so the items of the last successful load come
            // back into view beneath the message.
            self->isLoading_ = false;
            self->body_->setCurrentIndex(1);
            showMessage(self, "Erreur de chargement: " + message, MessageKind::failure);
            self->applyFilters();
        });
}

// The pointers lead into allItems_ and hold until the next load replaces it. Use them at once and
// do not keep them.
std::vector<const JournalItem*> HistoriqueMouvementsScreen::filteredItems() const {
    std::vector<const JournalItem*> out;
    out.reserve(filtered_.size());
    for (int i : filtered_) out.push_back(&allItems_[std::size_t(i)]);
    return out;
}

// filtered_ is renewed first because both redraws read it: the header for its "shown / total"
// count and the views for their rows.
void HistoriqueMouvementsScreen::applyFilters() {
    filtered_ = filterItems(allItems_, filter_);
    refreshHeader();
    refreshViews();
}

void HistoriqueMouvementsScreen::setFilter(HistoriqueFilter f) {
    // Search text, dates and kind live together in filter_, so changing one keeps the others.
    filter_.filter = f;
    applyFilters();
}

void HistoriqueMouvementsScreen::setSearchQuery(const QString& q) {
    // An unchanged query does no work, so setting a text that is already in force does not rebuild
    // the views.
    if (filter_.searchQuery == q) return;
    filter_.searchQuery = q;
    // The two fields show one search.
    for (QLineEdit* e : {search_, mobileSearch_})
        if (e->text() != q) {
            // Without the blocker, writing into the other field would emit textChanged and call
            // this method again. Typing "abc" in one field copies it silently to the other and
            // filters once for each change.
            const QSignalBlocker b(e);
            e->setText(q);
        }
    applyFilters();
}

void HistoriqueMouvementsScreen::setQuickFilter(const std::string& key) {
    // The qualified name is needed, since inside the class setQuickFilter alone means this method.
    // The current time is passed along so that keys such as "today" can be turned into dates.
    journal::setQuickFilter(filter_, key, DateTime::now());
    applyFilters();
}

void HistoriqueMouvementsScreen::setDateDebut(std::optional<DateTime> d) {
    // The time of day is cut off, so a bound picked at 15:30 covers that day from midnight. An
    // empty value removes the bound.
    filter_.dateDebut = d ? std::optional(startOfDay(*d)) : std::nullopt;
    applyFilters();
}

void HistoriqueMouvementsScreen::setDateFin(std::optional<DateTime> d) {
    // The end is stored as the start of its day and not as its last moment: 15 March is kept as 15
    // March, 00:00. Code that reads dateFin must know this.
    filter_.dateFin = d ? std::optional(startOfDay(*d)) : std::nullopt;
    applyFilters();
}

void HistoriqueMouvementsScreen::clearDateFilters() { setQuickFilter("clear"); }

void HistoriqueMouvementsScreen::setViewMode(HistoriqueViewMode mode) {
    // The filter is unchanged, so the header stays as it is and only the views are redrawn.
    viewMode_ = mode;
    refreshViews();
}

// Chooses between the desktop and the mobile controls and brings texts, icons and counts up to
// date. Hidden controls are updated as well, so they are right when a resize brings them up. It
// runs after any change of filter, data or width.
void HistoriqueMouvementsScreen::refreshHeader() {
    const bool mobile = isMobile();
    const bool hasDate = filter_.dateDebut || filter_.dateFin;
    search_->setVisible(!mobile);
    dateButton_->setVisible(!mobile);
    // The mobile layout has no such button; there the dates are cleared from within the date menu.
    clearDate_->setVisible(!mobile && hasDate);
    searchToggle_->setVisible(mobile);
    mobileDate_->setVisible(mobile);
    mobileSearch_->setVisible(mobile && showSearch_);
    searchToggle_->setIcon(AppTheme::icon(showSearch_ ? "search_off" : "search", Qt::white, 22));
    // The mobile button has no text, so its yellow icon is the sign that a date filter is active.
    mobileDate_->setIcon(AppTheme::icon("calendar_today", hasDate ? QColor(0xFF, 0xF1, 0x76) : QColor(Qt::white), 22));
    dateButton_->setText(dateFilterLabel(filter_));
    dateButton_->setIcon(AppTheme::icon("calendar_today", hasDate ? kHistPrimary : QColor(Qt::white), 18));
    dateButton_->setStyleSheet(hasDate ? "QPushButton { background: white; color: #006699; border-radius: 8px; padding: 6px 10px; }"
                                       : "QPushButton { background: rgba(255,255,255,50); color: white; border-radius: 8px; padding: 6px 10px; }");
    // Both arrays are indexed by the value of HistoriqueFilter. A new filter needs an entry in
    // each, a chip in buildUi() and a higher limit in the two loops below.
    const QColor chipColours[] = {kHistPrimary, QColor(0x4C, 0xAF, 0x50), QColor(0xF4, 0x43, 0x36), QColor(0x21, 0x96, 0xF3)};
    const char* chipIcons[] = {"list", "arrow_downward", "arrow_upward", "schedule"};
    chips_->setVisible(!mobile);
    dropdown_->setVisible(mobile);
    mobileCount_->setVisible(mobile);
    {
        const QSignalBlocker b(dropdown_);
        // The entries carry counts and are therefore rebuilt. Emptying the box loses its current
        // index, which is why it is set again from the filter after the loop.
        dropdown_->clear();
        for (int i = 0; i < 4; ++i) {
            const auto f = HistoriqueFilter(i);
            dropdown_->addItem(AppTheme::icon(chipIcons[i], kHistPrimary, 18),
                               filterLabel(f) + " (" + QString::number(stats_.count(f)) + ")");
        }
        dropdown_->setCurrentIndex(int(filter_.filter));
    }
    for (int i = 0; i < 4; ++i) {
        const auto f = HistoriqueFilter(i);
        const bool current = filter_.filter == f;
        QPushButton* chip = chipButtons_[std::size_t(i)];
        chip->setText(filterLabel(f) + "  " + QString::number(stats_.count(f)));
        const QColor c = chipColours[i];
        chip->setIcon(AppTheme::icon(chipIcons[i], current ? c : QColor(Qt::white), 18));
        QString bg = "rgba(255,255,255,40)";
        // The chip for movements in progress gets a blue tint while there are any, to draw the eye
        // even when another filter is chosen.
        if (!current && f == HistoriqueFilter::enCours && stats_.enCours > 0) bg = "rgba(33,150,243,77)";
        // The chosen chip has a 2 pixel border and 2 pixels less padding: 5 + 2 = 7 and 12 + 2 =
        // 14, the padding of the others. Change one style without the other and the chips jump
        // when clicked.
        chip->setStyleSheet(current ? QString("QPushButton { background: white; color: %1; border: 2px solid %1; border-radius: 16px; padding: 5px 12px; font-weight: bold; }").arg(c.name())
                                    : QString("QPushButton { background: %1; color: white; border: none; border-radius: 16px; padding: 7px 14px; }").arg(bg));
    }
    mobileCount_->setText(QString::number(filtered_.size()) + " / " + QString::number(allItems_.size()));
}

// Redraws the count, the mode buttons and the view of the current mode. The other two views keep
// their old contents, which is enough because setViewMode() comes through here before showing
// them.
void HistoriqueMouvementsScreen::refreshViews() {
    const int n = int(filtered_.size());
    countLabel_->setText(QString::number(n) + " mouvement" + (n >= 2 ? "s" : ""));
    for (int i = 0; i < 3; ++i) {
        const bool current = int(viewMode_) == i;
        QToolButton* b = modeButtons_[std::size_t(i)];
        b->setIcon(AppTheme::icon(b->property("iconName").toString().toStdString(),
                                  current ? QColor(Qt::white) : kHistGris, 20));
        // The first and the last button get rounded outer corners and the middle one none, so the
        // three look like one joined control.
        b->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid #D0D0D0; padding: 4px 8px; %2 }")
                             .arg(current ? "#006699" : "white")
                             .arg(i == 0 ? "border-top-left-radius: 6px; border-bottom-left-radius: 6px;"
                                         : i == 2 ? "border-top-right-radius: 6px; border-bottom-right-radius: 6px;" : ""));
    }
    const std::string selectedId = selectedItem_ ? selectedItem_->id() : std::string();
    if (n == 0) {
        views_->setCurrentIndex(0);
    } else {
        // With items to show, the list is page 1, the grid page 2 and the kanban board page 3.
        // With none, page 0 is shown whatever the mode.
        views_->setCurrentIndex(1 + int(viewMode_));
    }
    // Taken once, so that one redraw around midnight does not measure some items against one day
    // and the rest against the next.
    const DateTime now = DateTime::now();
    if (viewMode_ == HistoriqueViewMode::list) {
        std::vector<ventes::Card> cards;
        // Gets one entry for each card, in step with cards: -1 for a heading, or else a position
        // in filtered_. Two movements today and one yesterday give -1, 0, 1, -1, 2.
        listRows_.clear();
        // Day headings, each over its run of items; the items are newest first,
        // so a title met again would belong to an earlier run of the same day.
        std::vector<std::pair<QString, int>> groups;
        std::vector<QString> keys;
        keys.reserve(filtered_.size());
        for (int i : filtered_) {
            keys.push_back(formatDateKey(allItems_[std::size_t(i)].mouvement().createdAt, now));
            if (groups.empty() || groups.back().first != keys.back()) groups.emplace_back(keys.back(), 0);
            ++groups.back().second;
        }
        // Runs on across the groups without a reset. The counts of the groups add up to the size
        // of filtered_, so k stays inside it.
        std::size_t k = 0;
        for (const auto& [title, count] : groups) {
            ventes::Card h;
            h.border = Qt::transparent;
            h.lines.push_back({.left = {{.text = title, .color = kHistPrimary, .bold = true, .badge = true},
                                        {.text = QString::number(count) + " mouvement(s)", .color = kHistGris, .pixelSize = 12}},
                               .right = {}});
            cards.push_back(h);
            // Every card pushed needs its entry here, or later clicks would open the wrong
            // movement.
            listRows_.push_back(-1);
            for (int j = 0; j < count; ++j, ++k) {
                const JournalItem& item = allItems_[std::size_t(filtered_[k])];
                cards.push_back(histCard(item, item.id() == selectedId, false, {}));
                listRows_.push_back(int(k));
            }
        }
        list_->setCards(std::move(cards));
    } else if (viewMode_ == HistoriqueViewMode::grid) {
        auto* model = static_cast<QStandardItemModel*>(grid_->model());
        model->setColumnCount(1);
        // Only the number of rows is given to the model; the delegate fetches the items itself.
        model->setRowCount(n);
        // The stack's width is settled even before the grid was first shown.
        const int w = std::max(1, views_->width() - grid_->verticalScrollBar()->sizeHint().width() - 4);
        const GridShape shape = gridShape(w);
        // With a width of 1000, a shape of 4 columns and a ratio of 1.6 would give cells 250 wide
        // and 156 high. Rounding down keeps the columns together within the width.
        const int cellW = w / shape.columns;
        grid_->setGridSize(QSize(cellW, int(cellW / shape.ratio)));
        // The rows hold no data, so a new filter with the same number of results, or a new
        // selection, changes nothing in the model. The repaint has to be asked for.
        grid_->viewport()->update();
    } else {
        const QColor colours[] = {QColor(0xFB, 0x8C, 0x00), QColor(0x1E, 0x88, 0xE5), QColor(0x43, 0xA0, 0x47), kHistRouge};
        // Emptied before refilling; otherwise clicks would find positions from the former filter.
        for (auto& r : kanbanRows_) r.clear();
        std::vector<std::vector<ventes::Card>> cards(4);
        std::vector<double> totals(4, 0);
        for (int k2 = 0; k2 < n; ++k2) {
            const JournalItem& item = allItems_[std::size_t(filtered_[std::size_t(k2)])];
            // A movement may belong to no column. It is then missing from the board and its totals
            // but still part of the count above the views.
            const auto col = journal::kanbanColumn(item);
            if (!col) continue;
            kanbanRows_[std::size_t(*col)].push_back(k2);
            // Summed from the same valeur() that the cards show, so a column's total agrees with
            // its cards.
            totals[std::size_t(*col)] += valeur(item.mouvement());
            cards[std::size_t(*col)].push_back(histCard(item, item.id() == selectedId, true, colours[*col]));
        }
        for (int c = 0; c < 4; ++c) {
            // The sizes are read before setCards() at the end of the loop moves the cards away.
            kanbanCounts_[std::size_t(c)]->setText(QString::number(cards[std::size_t(c)].size()));
            kanbanTotals_[std::size_t(c)]->setText("Total: " + montantDevise(totals[std::size_t(c)]));
            findChild<QLabel*>(QString("kanbanEmpty_%1").arg(c))->setVisible(cards[std::size_t(c)].empty());
            kanban_[std::size_t(c)]->setVisible(!cards[std::size_t(c)].empty());
            kanban_[std::size_t(c)]->setCards(std::move(cards[std::size_t(c)]));
        }
    }
}

void HistoriqueMouvementsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize can arrive while the widgets are still being built, and the refresh methods below
    // need them.
    if (!thread_) return;
    // The new width may cross the limit of the mobile layout, which changes the header controls
    // and the place of the detail. The grid alone has cell sizes that depend on the width, so the
    // other views are not rebuilt.
    refreshHeader();
    refreshDetail();
    if (viewMode_ == HistoriqueViewMode::grid) refreshViews();
}

// The argument is a position in filtered_, not in allItems_. The three views translate their own
// rows before calling.
void HistoriqueMouvementsScreen::onItemTap(int filteredIndex) {
    if (filteredIndex < 0 || filteredIndex >= int(filtered_.size())) return;
    // A copy is kept because the next load replaces allItems_ and would leave a pointer or an
    // index pointing elsewhere.
    selectedItem_ = allItems_[std::size_t(filtered_[std::size_t(filteredIndex)])];
    // The thread is given its movement before refreshDetail() places it in the content.
    thread_->setTarget(selectedItem_->id());
    refreshDetail();
    refreshViews();
    if (isMobile()) showDetailSheet();
}

// The selection goes first: refreshDetail() hides the panel when there is none, and refreshViews()
// then draws the cards without a highlight.
void HistoriqueMouvementsScreen::closeDetail() {
    selectedItem_.reset();
    refreshDetail();
    refreshViews();
}

// Builds the full detail of one movement for the panel or the sheet and returns it without a
// parent, for the caller to hand to a scroll area. It moves thread_ into the new widget, so the
// latest content built is the one that holds the comments.
QWidget* HistoriqueMouvementsScreen::buildDetailContent(const JournalItem& item) {
    const auto& m = item.mouvement();
    const auto& users = (options_.users ? *options_.users : users::UserService::instance()).users();
    auto* w = new QWidget;
    w->setObjectName("detailContent");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 12, 16, 16);
    const QString n = QString::number(m.lignes.size());
    // Exits list prices with the stock before and after each line. Entries, in the other branch,
    // show order and delivery data.
    if (item.sortie) {
        histAddInfoRow(v, "Date", formatFullDate(m.date));
        histAddInfoRow(v, QString::fromUtf8("Effectuée par"), creatorName(m, users));
        if (m.beneficiaire) histAddInfoRow(v, QString::fromUtf8("Bénéficiaire"), QString::fromStdString(*m.beneficiaire));
        if (m.motif) histAddInfoRow(v, "Motif", QString::fromStdString(*m.motif));
        if (m.magasin) histAddInfoRow(v, "Magasin", QString::fromStdString(*m.magasin));
        if (m.notes && !m.notes->empty()) histAddInfoRow(v, "Notes", QString::fromStdString(*m.notes));
        v->addWidget(histLabel("Articles (" + n + ")", "font-weight: bold; margin-top: 8px;"));
        for (const auto& l : m.lignes) {
            auto* box = new QFrame;
            box->setObjectName("ligneBox");
            box->setStyleSheet("#ligneBox { background: #FAFAFA; border: 1px solid #EEEEEE; border-radius: 8px; }");
            auto* bv = new QVBoxLayout(box);
            auto* r1 = new QHBoxLayout;
            r1->addWidget(histLabel(QString::fromStdString(l.articleNom), "font-weight: bold;"), 1);
            // The amount of a line is worked out here: 3 units at 12.50 show 37.50.
            auto* amount = histLabel(montantDevise(l.quantite * l.prixUnitaire), "color: #006699; font-weight: bold;");
            // Line amounts carry this name too, so detailTexts() returns more values than
            // captions.
            amount->setObjectName("infoValue");
            r1->addWidget(amount);
            bv->addLayout(r1);
            auto* r2 = new QHBoxLayout;
            r2->addWidget(histLabel(QString::fromStdString(l.articleCode), "color: #757575;"), 1);
            auto* qty = histLabel(formatQuantite(l.quantite) + " x " + montantDevise(l.prixUnitaire),
                                  "color: #555;");
            qty->setObjectName("infoValue");
            r2->addWidget(qty);
            bv->addLayout(r2);
            bv->addWidget(histLabel(QString::fromUtf8("⊖ Stock: ") + formatQuantite(l.stockAvant) +
                                        QString::fromUtf8(" → ") + formatQuantite(l.stockApres),
                                    "color: #E53935; font-size: 12px;"));
            v->addWidget(box);
        }
        auto* totals = new QFrame;
        totals->setStyleSheet("QFrame { background: #F5F5F5; border-radius: 8px; }");
        auto* tv = new QVBoxLayout(totals);
        histAddAmountRow(tv, "Total HT", m.montantTotal);
        // An exit without tax leaves this row out, while an entry shows it even at zero.
        if (m.tva > 0) histAddAmountRow(tv, "TVA", m.tva);
        // valeur() also gives the amount on the cards, so the detail and the views show the same
        // figure.
        histAddAmountRow(tv, "Total TTC", valeur(m), "font-weight: bold; color: #E53935;");
        v->addWidget(totals);
    } else {
        histAddInfoRow(v, QString::fromUtf8("Référence"), referenceAffichee(m));
        histAddInfoRow(v, QString::fromUtf8("Créé par"), creatorName(m, users));
        if (m.motif && !m.motif->empty()) histAddInfoRow(v, "Motif", QString::fromStdString(*m.motif));
        if (m.fournisseurNom) histAddInfoRow(v, "Fournisseur", QString::fromStdString(*m.fournisseurNom));
        if (m.numeroBonCommande) histAddInfoRow(v, "Bon de commande", QString::fromStdString(*m.numeroBonCommande));
        // Order number, order date and planned delivery are optional, and a missing one leaves no
        // empty row.
        if (m.dateCommande) histAddInfoRow(v, "Date commande", formatDate(*m.dateCommande));
        if (m.dateLivraisonPrevue) histAddInfoRow(v, QString::fromUtf8("Livraison prévue"), formatDate(*m.dateLivraisonPrevue));
        histAddInfoRow(v, QString::fromUtf8("Date de création"), formatFullDate(m.createdAt));
        histAddInfoRow(v, "Articles", n);
        v->addWidget(histLabel("Articles (" + n + ")", "font-weight: bold; color: #006699; margin-top: 8px;"));
        for (const auto& l : m.lignes) {
            auto* box = new QFrame;
            box->setObjectName("ligneBox");
            box->setStyleSheet("#ligneBox { background: #FAFAFA; border: 1px solid #EEEEEE; border-radius: 8px; }");
            auto* bh = new QHBoxLayout(box);
            auto* left = new QVBoxLayout;
            left->addWidget(histLabel(QString::fromStdString(l.articleNom), "font-weight: 600;"));
            // The received quantity wins over the ordered one: 10 ordered with 4 received shows 4,
            // a recorded 0 shows 0, and 10 is shown while nothing has been recorded.
            auto* qty = histLabel(QString::fromUtf8("Quantité: ") + formatQuantite(l.quantiteRecue.value_or(l.quantite)), "color: #757575;");
            qty->setObjectName("infoValue");
            left->addWidget(qty);
            bh->addLayout(left, 1);
            auto* price = histLabel(montantDevise(l.prixUnitaire));
            price->setObjectName("infoValue");
            bh->addWidget(price);
            v->addWidget(box);
        }
        histAddAmountRow(v, "Montant HT", m.montantTotal);
        histAddAmountRow(v, "TVA", m.tva);
        histAddAmountRow(v, "Total TTC", valeur(m), "font-weight: bold; color: #006699;");
    }
    // Changing the parent takes the thread out of its former content, and Qt hides a widget when
    // its parent changes, so it has to be shown again.
    thread_->setParent(w);
    thread_->show();
    v->addWidget(thread_);
    const bool entree = item.entree.has_value();
    auto* print = new QPushButton(AppTheme::icon("print", Qt::white, 18),
                                  entree ? QString::fromUtf8("Imprimer le bon d'entrée") : "Imprimer le bon de sortie");
    print->setObjectName("printButton");
    print->setMinimumHeight(40);
    print->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; font-weight: bold; }")
                             .arg(entree ? kHistVert.name() : kHistRouge.name()));
    // The handler holds its own copy of the movement, since m refers to an item that may be
    // replaced before the button is pressed.
    connect(print, &QPushButton::clicked, this, [this, m] { genererBonMouvement(m); });
    v->addWidget(print);
    v->addStretch();
    return w;
}

// Rebuilds the panel from selectedItem_. It runs after a tap, after closing and on a resize, so it
// has to cope with no selection and with a switch to the mobile layout.
void HistoriqueMouvementsScreen::refreshDetail() {
    const bool showPanel = selectedItem_ && !isMobile();
    if (!selectedItem_) {
        panel_->hide();
        return;
    }
    const JournalItem& item = *selectedItem_;
    // Keep the thread alive while the old content goes.
    thread_->setParent(this);
    thread_->hide();
    if (sheet_ && isMobile()) {
        panel_->hide();
        return;
    }
    // The content is built even when the panel is going to stay hidden, so detailTexts() has
    // something to read without a sheet.
    detailContent_ = buildDetailContent(item);
    // The scroll area deletes its former widget here. A thread still inside would be deleted with
    // it, hence the change of parent above.
    panelScroll_->setWidget(detailContent_);
    const bool entree = item.entree.has_value();
    panelTitle_->setText(titre(item.mouvement()));
    panelKind_->setText(entree ? QString::fromUtf8("Entrée en stock") : "Sortie de stock");
    panelKind_->setStyleSheet(QString("color: %1;").arg(entree ? kHistVert.name() : kHistRouge.name()));
    parentWidget();
    findChild<QFrame*>("detailHeader")->setStyleSheet(
        QString("#detailHeader { background: %1; }").arg(entree ? "#E8F5E9" : "#FFEBEE"));
    // The status belongs to entree, which an exit does not have, so the label is hidden and
    // item.entree is not read.
    panelStatut_->setVisible(entree);
    if (entree) {
        const QColor c = statutChipColor(item.entree->statut);
        QColor tint = c;
        tint.setAlpha(26);
        panelStatut_->setText(statutLabel(item.entree->statut));
        panelStatut_->setStyleSheet(QString("color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 2px 8px;")
                                        .arg(c.name(), tint.name(QColor::HexArgb), QColor(c.red(), c.green(), c.blue(), 77).name(QColor::HexArgb)));
    }
    // Shown once title, colours and content are in place, so the former movement does not flash up
    // first.
    panel_->setVisible(showPanel);
}

// Opens the detail as a dialog along the bottom of the window, for the mobile layout. The dialog
// deletes itself on closing along with its content, so the thread has to leave it before then.
void HistoriqueMouvementsScreen::showDetailSheet() {
    if (!selectedItem_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName("detailSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setStyleSheet("#detailSheet { background: white; border-top-left-radius: 16px; border-top-right-radius: 16px; }");
    auto* v = new QVBoxLayout(sheet);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet("background: #C0C0C0; border-radius: 2px;");
    v->addWidget(handle, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    sheet_ = sheet;
    thread_->setParent(this);
    // This second content takes the thread over from the one refreshDetail() has just built for
    // the hidden panel.
    scroll->setWidget(buildDetailContent(*selectedItem_));
    v->addWidget(scroll);
    const QWidget* win = window();
    // The sheet covers 85 percent of the window's height: 680 pixels of 800. The top of the window
    // stays visible behind it.
    const int h = int(win->height() * 0.85);
    sheet->setGeometry(win->geometry().left(), win->geometry().bottom() - h, win->width(), h);
    connect(sheet, &QObject::destroyed, this, [this] {
        thread_->setParent(this);
        thread_->hide();
        // refreshDetail() and detailTexts() take a set sheet_ to mean that a sheet exists. It is
        // cleared when the dialog is destroyed, which comes later than its closing.
        sheet_ = nullptr;
    });
    // The thread must outlive the sheet: take it back before the sheet's children go.
    connect(sheet, &QDialog::finished, this, [this] {
        thread_->setParent(this);
        thread_->hide();
    });
    // open() returns at once and blocks the window behind the sheet, so onItemTap() can finish
    // while the sheet is showing.
    sheet->open();
}

// Gives the texts of the detail on display, from the sheet if there is one and otherwise from the
// panel. The captions come first as a group and the values after them, so the two are not paired
// by position.
QStringList HistoriqueMouvementsScreen::detailTexts() const {
    QStringList out;
    const QWidget* content = sheet_ ? sheet_->findChild<QWidget*>("detailContent") : detailContent_;
    if (!content || !selectedItem_) return out;
    const auto captions = content->findChildren<QLabel*>("infoCaption");
    for (QLabel* c : captions) {
        QString row = c->text();
        // The value sits beside its caption in the same row.
        if (auto* layout = c->parentWidget()->layout()) (void)layout;
        out << row;
    }
    for (QLabel* v : content->findChildren<QLabel*>("infoValue")) out << v->text();
    return out;
}

// Turns the movement into a printable slip, renders it as PDF bytes and passes those to the print
// service with the printing preferences.
void HistoriqueMouvementsScreen::genererBonMouvement(const MouvementStock& m) {
    // An exception must not leave a handler called by Qt's event loop, so a failure in rendering
    // or printing ends as a message on the screen.
    try {
        const BonStock bon = bonFromMouvement(m);
        const std::string bytes = BonStockPdfService::instance().genererBonPdf(bon);
        const bool entree = m.type == TypeMouvement::entree;
        std::optional<parametres::ParametresImpression> impression;
        // The callback from the options wins, then the general settings if they are there. With
        // neither, the print service gets a null pointer.
        if (options_.impression) impression = options_.impression();
        else if (const auto g = parametres::ParametresService::instance().parametresGeneraux()) impression = g->impression;
        // The page size is in points: 210 mm / 25.4 x 72 = 595.28 and 297 mm gives 841.89.
        const PdfPageFormat a4{595.28, 841.89, 56.69, 56.69, 56.69, 56.69};
        // The document title and the file name are both made from the reference, with a prefix for
        // the kind of movement.
        PrintPreferencesService().printPdf(this, (entree ? "Bon d'entree " : "Bon de sortie ") + m.reference,
                                           impression ? &*impression : nullptr,
                                           (entree ? "BE_" : "BS_") + m.reference, bytes, a4,
                                           PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
    } catch (const std::exception& e) {
        showMessage(this, "Erreur PDF: " + QString::fromUtf8(e.what()), MessageKind::failure);
    }
}

// Builds the menu anew on each call, so its tiles and clear buttons match the bounds in force. It
// deletes itself on closing, and each choice applies the filter and closes it.
void HistoriqueMouvementsScreen::showDateFilterMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("dateFilterMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* panel = new QWidget;
    panel->setFixedWidth(300);
    auto* v = new QVBoxLayout(panel);
    auto* title = new QHBoxLayout;
    title->addWidget(histLabel("Filtrer par date", "font-weight: bold;"));
    title->addStretch();
    // Clears both bounds at once; the small buttons beside the tiles further down clear one of
    // them.
    if (filter_.dateDebut || filter_.dateFin) {
        auto* clear = new QToolButton;
        clear->setObjectName("menuClear");
        clear->setIcon(AppTheme::icon("clear", kHistGris, 18));
        connect(clear, &QToolButton::clicked, menu, [this, menu] {
            setQuickFilter("clear");
            menu->close();
        });
        title->addWidget(clear);
    }
    v->addLayout(title);
    v->addWidget(histLabel("Raccourcis", "color: #757575; font-size: 12px;"));
    auto* quick = new QHBoxLayout;
    // The second text of each pair is the key that setQuickFilter() passes on to the journal code,
    // so it must match what is understood there. The first is only the label.
    const std::pair<const char*, const char*> keys[] = {{"Aujourd'hui", "today"}, {"Hier", "yesterday"}, {"Semaine", "week"}, {"Mois", "month"}};
    for (const auto& [label, key] : keys) {
        auto* chip = new QPushButton(label);
        chip->setObjectName(QString("quick_%1").arg(key));
        chip->setStyleSheet("QPushButton { border: 1px solid #006699; color: #006699; border-radius: 12px; padding: 4px 8px; background: white; }");
        // The key is copied into the handler, since the array is gone by the time a chip is
        // clicked.
        connect(chip, &QPushButton::clicked, menu, [this, menu, k = std::string(key)] {
            setQuickFilter(k);
            menu->close();
        });
        quick->addWidget(chip);
    }
    v->addLayout(quick);
    v->addWidget(histLabel(QString::fromUtf8("Personnalisé"), "color: #757575; font-size: 12px;"));
    auto* custom = new QHBoxLayout;
    // Turn 0 makes the tile for the start date and turn 1 the one for the end date. b goes into
    // the handlers to choose the bound.
    for (int b = 0; b < 2; ++b) {
        const auto& bound = b == 0 ? filter_.dateDebut : filter_.dateFin;
        auto* tile = new QPushButton(QString(b == 0 ? "De" : QString::fromUtf8("À")) + "\n" +
                                     (bound ? formatDate(*bound) : QString::fromUtf8("Sélectionner")));
        tile->setObjectName(b == 0 ? "tileDebut" : "tileFin");
        tile->setStyleSheet(bound ? "QPushButton { background: #E5F0F5; color: #006699; font-weight: bold; border-radius: 8px; padding: 6px; text-align: left; }"
                                  : "QPushButton { background: #F5F5F5; color: #9E9E9E; border-radius: 8px; padding: 6px; text-align: left; }");
        connect(tile, &QPushButton::clicked, menu, [this, menu, b] {
            // The popup is closed before the date dialog opens, so that it does not stay above it.
            // The bound is read again below because the reference from the loop is gone by then.
            menu->close();
            const auto& current = b == 0 ? filter_.dateDebut : filter_.dateFin;
            const DateTime today = startOfDay(DateTime::now());
            // The dialog starts from the bound in force, or from today when there is none.
            const DateTime initial = current ? *current : today;
            QDialog d(this);
            d.setObjectName("datePicker");
            d.setWindowTitle(b == 0 ? QString::fromUtf8("Filtrer à partir de cette date") : QString::fromUtf8("Filtrer jusqu'à cette date"));
            auto* dv = new QVBoxLayout(&d);
            dv->addWidget(histLabel(d.windowTitle()));
            auto* edit = new QDateEdit(QDate(initial.year(), initial.month(), initial.day()));
            edit->setCalendarPopup(true);
            edit->setDisplayFormat("dd/MM/yyyy");
            edit->setMinimumDate(QDate(2020, 1, 1));
            // The edit field pulls its date into the range from the start of 2020 to today, so a
            // later bound would open as today.
            edit->setMaximumDate(QDate(today.year(), today.month(), today.day()));
            dv->addWidget(edit);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
            dv->addWidget(buttons);
            // Cancelling leaves the former bound as it was.
            if (d.exec() != QDialog::Accepted) return;
            const QDate q = edit->date();
            // Made from the day alone, without a time, as a local date.
            const DateTime picked = DateTime::local(q.year(), q.month(), q.day());
            if (b == 0) setDateDebut(picked);
            else setDateFin(picked);
        });
        auto* cell = new QHBoxLayout;
        cell->addWidget(tile, 1);
        // Without a bound there is nothing to remove, so the button appears only beside a tile
        // that shows a date.
        if (bound) {
            auto* x = new QToolButton;
            x->setObjectName(b == 0 ? "clearDebut" : "clearFin");
            x->setIcon(AppTheme::icon("clear", kHistGris, 16));
            connect(x, &QToolButton::clicked, menu, [this, menu, b] {
                if (b == 0) setDateDebut(std::nullopt);
                else setDateFin(std::nullopt);
                menu->close();
            });
            cell->addWidget(x);
        }
        custom->addLayout(cell);
    }
    v->addLayout(custom);
    // A menu takes actions and not plain widgets. The action wraps the panel and takes ownership
    // of it, so the panel goes with the menu.
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    action->setEnabled(true);
    menu->addAction(action);
    const QWidget* win = window();
    // Placed at the right of the window, leaving 20 pixels beside the 300 pixel panel: a window
    // 1200 wide puts it at 880. One narrower than 320 puts it at the left edge. popup() returns
    // without waiting for a choice.
    menu->popup(win->mapToGlobal(QPoint(std::max(0, win->width() - 320), 200)));
}

// Looks for the nearest PageStack among the parents and pops it. Without one the screen cannot
// close itself, so it asks whoever hosts it through closeRequested.
void HistoriqueMouvementsScreen::back() {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) {
            s->pop();
            // Leaves straight after the pop: one stack must be popped and not an outer one as
            // well, and nothing here should touch the screen once its page has been taken off.
            return;
        }
    emit closeRequested();
}

}  // namespace tavrin::stocks
