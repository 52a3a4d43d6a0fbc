/*
 * Builds the shared frame of a list screen and keeps its widgets in step with the keys the owner
 * sets. The constructor lays out the strip, the filter bar and the page stack from options_; the
 * setters later refill or restyle them. A click only leaves as a signal: the highlighted item
 * changes when the owner calls setSelectedStat or setSelectedChip in return. statButtons_ and
 * statCounts_ run parallel to options_.stats, and chipButtons_ to options_.chips, so one index
 * means the same entry in each. list_ stays null until setCards first receives a card.
 */
#include "features/facturation/widgets/document_list_skeleton.h"

#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin::facturation {

namespace {
constexpr int kMenuZone = 44;  // the width of the menu button at a card's right end
// Gives the colour as #AARRGGBB, a form style sheets accept, so a tile can be tinted with its own
// colour. Alpha runs from 0 to 255: 26 is about 10 %, and #0078D4 becomes #1a0078d4.
QString dlsTint(const QColor& c, int alpha) {
    QColor t = c;
    t.setAlpha(alpha);
    return t.name(QColor::HexArgb);
}
}  // namespace

// The body reads options_, not the parameter, which has been moved from by then. The two style
// calls come last because they walk the finished button lists.
DocumentListSkeleton::DocumentListSkeleton(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("documentListSkeleton");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 8);
    v->setSpacing(10);

    auto* strip = new QFrame;
    strip->setObjectName("statsBar");
    // The id selector keeps the white background and the rounding on the strip itself; a bare rule
    // would pass down to the buttons and labels inside.
    strip->setStyleSheet("#statsBar { background: white; border-radius: 10px; }");
    auto* sh = new QHBoxLayout(strip);
    statsRow_ = sh;
    sh->setContentsMargins(10, 8, 10, 8);
    for (const auto& item : options_.stats) {
        auto* b = new QPushButton;
        b->setObjectName("stat_" + item.key);
        // On a strip that only informs, the buttons also leave the Tab order, so the keyboard does
        // not stop on something that does nothing.
        if (options_.statsAreFilters) b->setCursor(Qt::PointingHandCursor);
        else b->setFocusPolicy(Qt::NoFocus);
        auto* bl = new QHBoxLayout(b);
        bl->setContentsMargins(10, 4, 10, 4);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(item.color.name()));
        bl->addWidget(dot);
        auto* count = new QLabel("0");
        count->setObjectName("statCount_" + item.key);
        bl->addWidget(count);
        auto* label = new QLabel(item.label);
        label->setObjectName("statLabel_" + item.key);
        label->setStyleSheet("color: #6B6B6B;");
        bl->addWidget(label);
        b->setMinimumHeight(34);
        // A push button sizes itself from its own text and icon, both empty here, and ignores a
        // layout placed inside it. The width is therefore taken from that layout, once the dot,
        // count and label are in it.
        b->setMinimumWidth(bl->sizeHint().width());
        // The key is copied into the handler, which outlives the loop variable.
        if (options_.statsAreFilters)
            connect(b, &QPushButton::clicked, this, [this, key = item.key] { emit statClicked(key); });
        sh->addWidget(b);
        statButtons_.push_back(b);
        statCounts_.push_back(count);
    }
    // The stretch pushes what follows to the right end. addStatTile relies on this order: it
    // inserts between the stretch and the trailing label.
    sh->addStretch();
    trailing_ = new QLabel;
    trailing_->setObjectName("statsTrailing");
    trailing_->setStyleSheet(QString("background: %1; color: #0078D4; border-radius: 6px; padding: 6px 10px; font-weight: 600;")
                                 .arg(dlsTint(QColor(0x00, 0x78, 0xD4), 26)));
    trailing_->hide();
    sh->addWidget(trailing_);
    v->addWidget(strip);

    auto* bar = new QFrame;
    bar->setObjectName("filtersBar");
    bar->setStyleSheet("#filtersBar { background: white; border-radius: 10px; }");
    auto* bv = new QVBoxLayout(bar);
    bv->setContentsMargins(10, 8, 10, 8);
    auto* top = new QHBoxLayout;
    filterRow_ = top;
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(options_.searchHint);
    search_->addAction(AppTheme::icon("search", QColor(0x9E, 0x9E, 0x9E), 18), QLineEdit::LeadingPosition);
    search_->setStyleSheet("QLineEdit { border: 1px solid #E5E5E5; border-radius: 8px; padding: 6px; background: white; }");
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { emit searchChanged(t); });
    // The search field takes the spare width; the buttons are added without a stretch and keep
    // their natural size.
    top->addWidget(search_, 1);
    // Without this option period_ stays null, which setPeriodText and addFilterWidget both test
    // for.
    if (options_.periodButton) {
        period_ = new QPushButton(QString::fromUtf8("Période"));
        period_->setObjectName("periodButton");
        period_->setIcon(AppTheme::icon("date_range", QColor(0x6B, 0x6B, 0x6B), 18));
        connect(period_, &QPushButton::clicked, this, [this] { emit periodClicked(); });
        top->addWidget(period_);
        // Called for its style sheet more than its text, and only once period_ is assigned, as it
        // returns at once on a null button.
        setPeriodText(QString::fromUtf8("Période"), false);
    }
    clear_ = new QPushButton("Effacer");
    clear_->setObjectName("clearFiltersButton");
    clear_->setStyleSheet("QPushButton { color: #C42B1C; border: 1px solid #C42B1C; border-radius: 6px; padding: 5px 10px; background: white; }");
    clear_->hide();
    connect(clear_, &QPushButton::clicked, this, [this] { emit clearClicked(); });
    top->addWidget(clear_);
    bv->addLayout(top);
    if (!options_.chips.empty()) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // The row grows to the full width when there is room, so its closing stretch keeps the
        // chips to the left. When the chips need more, the area scrolls sideways only.
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(52);
        auto* row = new QWidget;
        auto* rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 2, 0, 2);
        for (const auto& chip : options_.chips) {
            auto* b = new QPushButton(chip.label);
            b->setObjectName("chip_" + chip.key);
            connect(b, &QPushButton::clicked, this, [this, key = chip.key] { emit chipClicked(key); });
            rh->addWidget(b);
            chipButtons_.push_back(b);
        }
        rh->addStretch();
        scroll->setWidget(row);
        bv->addWidget(scroll);
    }
    v->addWidget(bar);

    listStack_ = new QStackedWidget;
    emptyPage_ = new QWidget;
    auto* ev = new QVBoxLayout(emptyPage_);
    ev->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("receipt_long", QColor(0xB0, 0xB0, 0xB0), 56).pixmap(56, 56));
    ev->addWidget(icon, 0, Qt::AlignCenter);
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setStyleSheet("font-size: 17px; font-weight: 600; color: #404040;");
    ev->addWidget(emptyTitle_, 0, Qt::AlignCenter);
    emptyText_ = new QLabel;
    emptyText_->setObjectName("emptyText");
    emptyText_->setStyleSheet("color: #8A8A8A;");
    ev->addWidget(emptyText_, 0, Qt::AlignCenter);
    emptyButton_ = new QPushButton;
    emptyButton_->setObjectName("emptyButton");
    emptyButton_->hide();
    connect(emptyButton_, &QPushButton::clicked, this, [this] { emit emptyButtonClicked(); });
    ev->addWidget(emptyButton_, 0, Qt::AlignCenter);
    ev->addStretch();
    // The first page added to a stack becomes the current one, so the frame shows the empty state
    // until setCards brings cards.
    listStack_->addWidget(emptyPage_);
    v->addWidget(listStack_, 1);
    styleStats();
    styleChips();
}

// An unknown key changes nothing; a key used by several items updates each of them.
void DocumentListSkeleton::setStatCount(const QString& key, const QString& count) {
    for (std::size_t i = 0; i < options_.stats.size(); ++i)
        if (options_.stats[i].key == key) {
            statCounts_[i]->setText(count);
            // A longer count widens the button: its label is never cut ("12 Tota").
            statButtons_[i]->setMinimumWidth(statButtons_[i]->layout()->sizeHint().width());
        }
}

// Inserting at the trailing label's current index pushes that label along, so tiles A then B end
// up as stretch, A, B, trailing label.
void DocumentListSkeleton::addStatTile(QWidget* tile) { statsRow_->insertWidget(statsRow_->indexOf(trailing_), tile); }

// The period button is the anchor, or the clear button when there is no period button. Adding X
// then Y gives search, X, Y, period, clear.
void DocumentListSkeleton::addFilterWidget(QWidget* widget, int stretch) {
    const int at = period_ ? filterRow_->indexOf(period_) : filterRow_->indexOf(clear_);
    filterRow_->insertWidget(at, widget, stretch);
}

// The search field starts at 1. With 2 here and a filter widget added at 1, they share the spare
// width two to one, within their size limits.
void DocumentListSkeleton::setSearchStretch(int stretch) { filterRow_->setStretchFactor(search_, stretch); }

// Emits no signal, so the owner can call it from its statClicked handler without a loop. A key
// that matches no item leaves the whole strip plain.
void DocumentListSkeleton::setSelectedStat(const QString& key) {
    selectedStat_ = key;
    styleStats();
}

void DocumentListSkeleton::setTrailingText(const QString& text) {
    trailing_->setText(text);
    trailing_->setVisible(!text.isEmpty());
}

QString DocumentListSkeleton::searchText() const { return search_->text(); }

void DocumentListSkeleton::setSelectedChip(const QString& key) {
    selectedChip_ = key;
    styleChips();
}

// Does nothing without a period button. The icon is drawn again in the matching colour because the
// style sheet's text colour does not reach it.
void DocumentListSkeleton::setPeriodText(const QString& text, bool active) {
    if (!period_) return;
    period_->setText(text);
    period_->setStyleSheet(active ? "QPushButton { color: white; background: #006699; border-radius: 6px; padding: 5px 10px; }"
                                  : "QPushButton { color: #404040; background: white; border: 1px solid #E5E5E5; "
                                    "border-radius: 6px; padding: 5px 10px; }");
    period_->setIcon(AppTheme::icon("date_range", active ? Qt::white : QColor(0x6B, 0x6B, 0x6B), 18));
}

void DocumentListSkeleton::setClearVisible(bool visible) { clear_->setVisible(visible); }
// Reads the button's own hidden flag. isVisible() would also answer false while the screen around
// it is not shown, although the owner had turned the button on.
bool DocumentListSkeleton::isClearVisible() const { return !clear_->isHidden(); }

// The early return keeps the connection and the event filter from being installed twice. The
// filter sits on the viewport because that is the widget that receives an item view's mouse
// events. Adding the page does not bring it to the front; setCards does that.
void DocumentListSkeleton::ensureList() {
    if (list_) return;
    list_ = new ventes::CardList;
    list_->setObjectName("documentsList");
    list_->viewport()->installEventFilter(this);
    connect(list_, &ventes::CardList::cardClicked, this, [this](int row) { emit cardClicked(row); });
    listStack_->addWidget(list_);
}

// Emptiness is read before the vector is moved away. An empty vector creates no list, but it does
// clear one that exists, so cardCount falls back to 0. With cards, ensureList has run before list_
// is handed to the stack.
void DocumentListSkeleton::setCards(std::vector<ventes::Card> cards) {
    const bool empty = cards.empty();
    if (!empty || list_) {
        ensureList();
        list_->setCards(std::move(cards));
    }
    listStack_->setCurrentWidget(empty ? emptyPage_ : static_cast<QWidget*>(list_));
}

int DocumentListSkeleton::cardCount() const { return list_ ? list_->count() : 0; }
QString DocumentListSkeleton::cardText(int row) const { return list_ ? list_->cardText(row) : QString(); }

void DocumentListSkeleton::setEmptyState(const QString& title, const QString& text, const QString& button) {
    emptyTitle_->setText(title);
    emptyText_->setText(text);
    emptyButton_->setText(button);
    emptyButton_->setVisible(!button.isEmpty());
}

// The actions are asked for at each opening, so they can follow the row's present state. exec()
// waits for the user and returns null when the menu is dismissed; nothing is emitted then.
void DocumentListSkeleton::openRowMenu(int row, const QPoint& globalPos) {
    const auto actions = rowActions(row);
    if (actions.empty()) return;
    QMenu menu(this);
    menu.setObjectName("rowMenu");
    for (const auto& a : actions) {
        QAction* act = menu.addAction(a.label);
        // The value travels with the action, so the choice is recognised without relying on its
        // label.
        act->setData(a.value);
        if (a.danger) act->setIcon(AppTheme::icon("cancel", QColor(0xC4, 0x2B, 0x1C), 16));
    }
    if (QAction* chosen = menu.exec(globalPos)) emit rowActionChosen(row, chosen->data().toString());
}

// Splits a card in two: the right-hand kMenuZone pixels open the menu, the rest stays a card
// click. In a viewport 600 wide, x from 556 on belongs to the menu.
bool DocumentListSkeleton::eventFilter(QObject* watched, QEvent* event) {
    if (list_ && watched == list_->viewport() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = me->position().toPoint();
        const QModelIndex index = list_->indexAt(pos);
        if (index.isValid() && pos.x() >= list_->viewport()->width() - kMenuZone && me->button() == Qt::LeftButton) {
            // The menu opens on release, but the press is swallowed as well; otherwise the list
            // would see a press on the card without its release.
            if (event->type() == QEvent::MouseButtonRelease) openRowMenu(index.row(), me->globalPosition().toPoint());
            return true;  // the menu button, not the card
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An unselected button keeps a transparent border of 1px, the same width as the selected one's, so
// selecting it does not shift the strip.
void DocumentListSkeleton::styleStats() {
    for (std::size_t i = 0; i < statButtons_.size(); ++i) {
        const auto& item = options_.stats[i];
        const bool on = item.key == selectedStat_;
        statButtons_[i]->setStyleSheet(
            on ? QString("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                     .arg(dlsTint(item.color, 26), item.color.name())
               : QString("QPushButton { background: transparent; border: 1px solid transparent; border-radius: 8px; }"));
        statCounts_[i]->setStyleSheet(QString("font-weight: bold; color: %1;").arg(on ? item.color.name() : "#1A1A1A"));
    }
}

// An empty selectedChip_ highlights nothing as long as no chip has an empty key.
void DocumentListSkeleton::styleChips() {
    for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
        const bool on = options_.chips[i].key == selectedChip_;
        chipButtons_[i]->setStyleSheet(
            on ? "QPushButton { color: white; background: #006699; border-radius: 14px; padding: 4px 12px; }"
               : "QPushButton { color: #404040; background: #F3F3F3; border-radius: 14px; padding: 4px 12px; }");
    }
}

// The dialog lives on the stack and exec() blocks until it is closed, so the caller goes on only
// afterwards. The layouts make the labels and the button its children, and they are destroyed with
// it.
void DocumentListSkeleton::showDetailDialog(QWidget* parent, const QString& title,
                                            const std::vector<std::pair<QString, QString>>& rows) {
    QDialog d(parent);
    d.setObjectName("detailDialog");
    d.setWindowTitle(title);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 17px; font-weight: bold;");
    v->addWidget(t);
    auto* form = new QFormLayout;
    for (const auto& [label, value] : rows) {
        auto* l = new QLabel(value);
        // Lets the user select a value, such as a reference, and copy it.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(new QLabel(label), l);
    }
    v->addLayout(form);
    auto* close = new QPushButton("Fermer");
    close->setObjectName("closeButton");
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    d.exec();
}

}  // namespace tavrin::facturation
