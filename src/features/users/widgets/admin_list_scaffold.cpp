/*
 * Builds the shared widgets of the administration screens: factories for styled labels, a header
 * band, an empty-state panel, painted cards, and a list whose rows are drawn by callbacks.
 * AdminListView owns an AdminListModel and a row delegate; the delegate reads each AdminRow
 * through the view, paints the card and hands its inside to Look::paint. Mouse and key input is
 * turned back into row ids and sent out as signals, so listeners receive ids instead of model
 * indexes. The highlighted row is an id held by the view, set through setSelectedId, and is
 * separate from Qt's own selection.
 */
#include "features/users/widgets/admin_list_scaffold.h"

#include <QDir>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QHelpEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/repository/data_repository_feed.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "platform/dispatcher.h"

namespace tavrin::users {

QString iconStyle(QColor color, int pixelSize) {
    // The theme's style sheet names the text font for every widget, which
    // beats setFont: the icon font is named here too.
    return QString("font-family: \"%1\"; font-size: %2px; color: %3;")
        .arg(AppTheme::iconFontFamily())
        .arg(pixelSize)
        .arg(color.name(QColor::HexArgb));
}

QString comboStyle(bool active) {
    const QString arrow = AppTheme::dropDownArrowFile();
    // The arrow path goes in with the last arg() call, so a percent sign followed by a digit in
    // the path is not taken for a placeholder.
    return QString("QComboBox { border: %1px solid %2; border-radius: 6px; padding: 6px 10px; background: %3; }"
                   " QComboBox::drop-down { border: none; width: 26px; }"
                   " QComboBox::down-arrow { image: url(%4); width: 18px; height: 18px; }")
        .arg(active ? 2 : 1)
        .arg(QColor(active ? AppTheme::primary : AppTheme::fieldBorder).name())
        .arg(active ? "#EEF5FA" : "white")
        .arg(arrow);
}

QLabel* iconLabel(const char* icon, QColor color, int pixelSize) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(pixelSize));
    l->setStyleSheet(iconStyle(color, pixelSize));
    l->setProperty("iconSize", pixelSize);
    // Fixed both ways, so that a layout gives spare room to the neighbours of the icon and does
    // not stretch its label.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QColor color) {
    auto* l = new QLabel(text);
    // Titles and values are shown as typed: under Qt's automatic format, a string that looks like
    // HTML would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::textFont(pixelSize, weight));
    QString css = QString("font-size: %1px;").arg(pixelSize);
    // DemiBold (600) and above are written as bold; Medium (500) adds no weight to the sheet and
    // relies on the font set above.
    if (weight >= QFont::DemiBold) css += " font-weight: bold;";
    // The default argument is an invalid QColor: no colour is written then, and the label takes
    // the one that the surrounding style sheets or the palette give it.
    if (color.isValid()) css += QString(" color: %1;").arg(color.name(QColor::HexArgb));
    l->setStyleSheet(css);
    return l;
}

// Empties the layout but keeps the layout object itself, so it can be filled again at once. Taking
// item 0 until takeAt returns null avoids any index shifting while items are removed.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater waits for the event loop, so a widget may be cleared from within its own
            // signal. Until then it is still a child of its parent, and without hide() it would
            // stay on screen over the new content.
            w->hide();
            w->deleteLater();
        }
        if (QLayout* child = item->layout()) {
            // A nested layout is emptied first. It is itself the item, so the delete below frees
            // it; for a widget, that delete frees just the wrapper item.
            clearLayout(child);
        }
        delete item;
    }
}

// --- header ------------------------------------------------------------------------------

AdminHeader::AdminHeader(const char* icon, const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName("header");
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#header { background: %1; } #header QLabel { color: white; }").arg(QColor(AppTheme::primary).name()));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(24, 14, 24, 14);
    row_->setSpacing(12);
    if (icon) row_->addWidget(iconLabel(icon, Qt::white, 28));
    auto* t = textLabel(title, 18, QFont::Bold, Qt::white);
    t->setObjectName("headerTitle");
    // Appended to the sheet made by textLabel, since setStyleSheet replaces the whole sheet and
    // would lose the size, weight and colour.
    t->setStyleSheet(t->styleSheet() + " letter-spacing: 1px;");
    // Polishing applies the style sheet font before the text is measured. The minimum width then
    // stops the layout from cutting the title when the band gets narrow; the buttons give way
    // instead, in fitButtons.
    t->ensurePolished();
    t->setMinimumWidth(t->sizeHint().width());
    row_->addWidget(t);
    row_->addSpacing(24);
}

// Builds a translucent box with the value over its caption and appends it to the band. The value
// starts at "0"; the caller keeps the returned label to update it, while the band's widgets own
// it. A null icon is left out.
QLabel* AdminHeader::addStat(const char* objectName, const char* icon, const QString& caption) {
    auto* box = new QWidget;
    box->setObjectName(QString(objectName) + "Box");
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector restricts the background to the box; a bare rule would also apply to the
    // labels inside it. For objectName "x" both the box name and the selector are "xBox".
    box->setStyleSheet(QString("#%1Box { background: rgba(255,255,255,38); border-radius: 8px; }").arg(objectName));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 6, 14, 6);
    h->setSpacing(10);
    if (icon) h->addWidget(iconLabel(icon, Qt::white, 20));
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    auto* value = textLabel("0", 18, QFont::Bold, Qt::white);
    value->setObjectName(objectName);
    v->addWidget(value);
    auto* c = textLabel(caption, 11, QFont::Normal, QColor(255, 255, 255, 210));
    v->addWidget(c);
    h->addLayout(v);
    row_->addWidget(box);
    return value;
}

void AdminHeader::addStretch() { row_->addStretch(1); }
void AdminHeader::addWidget(QWidget* w) { row_->addWidget(w); }
void AdminHeader::insertLeading(QWidget* w) { row_->insertWidget(0, w); }

QPushButton* AdminHeader::addButton(const char* objectName, const char* icon, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    if (icon) b->setIcon(AppTheme::icon(icon, Qt::white, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,170);"
                     " border-radius: 6px; padding: 7px 14px; font-weight: 600; }"
                     " QPushButton:hover { background: rgba(255,255,255,30); }");
    // The icon alone is the least the band gives it; the text goes first.
    b->ensurePolished();
    // The button is measured with and without its text. If it is 120 px wide in full and 44 px
    // with the icon alone, textWidth is 76 and the layout may shrink the button down to 44.
    const int full = b->sizeHint().width();
    b->setText({});
    const int iconOnly = b->sizeHint().width();
    b->setMinimumWidth(iconOnly);
    b->setText(text);
    row_->addWidget(b);
    buttons_.append({b, text, full - iconOnly});
    // A button added while the band is already compact must start without its text, because
    // fitButtons changes the buttons only when the mode switches.
    if (compact_) {
        b->setText({});
        b->setToolTip(text);
    }
    return b;
}

void AdminHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitButtons();
}

// Chooses between full and icon-only buttons after each resize. The choice covers all the buttons
// together, so they never show a mix of both forms.
void AdminHeader::fitButtons() {
    if (buttons_.isEmpty()) return;
    // The needed width is that of the full captions in either mode; the size hint of a compact
    // band lacks them, so they are added back. With a compact hint of 700 and two texts of 76,
    // needed is 852: at 851 the band stays compact, at 852 the texts return. Without the addition
    // the band would switch back and forth around the limit.
    int needed = row_->sizeHint().width();
    if (compact_)
        for (const auto& b : buttons_) needed += b.textWidth;
    const bool compact = width() < needed;
    if (compact == compact_) return;
    compact_ = compact;
    for (const auto& b : buttons_) {
        b.button->setText(compact ? QString() : b.text);
        b.button->setToolTip(compact ? b.text : QString());
    }
}

// --- state panel -------------------------------------------------------------------------

StatePanel::StatePanel(const char* objectName, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->addStretch(1);
    icon_ = iconLabel("info", QColor(AppTheme::hint), 56);
    v->addWidget(icon_, 0, Qt::AlignHCenter);
    title_ = textLabel({}, 16, QFont::DemiBold, QColor(0xFF555555));
    title_->setAlignment(Qt::AlignCenter);
    v->addWidget(title_);
    subtitle_ = textLabel({}, 13, QFont::Normal, QColor(AppTheme::mutedText));
    subtitle_->setAlignment(Qt::AlignCenter);
    v->addWidget(subtitle_);
    v->addStretch(1);
    // A child of the panel but in no layout: it takes no space and just holds the joined text that
    // text() returns.
    text_ = new QLabel(this);
    text_->setObjectName(objectName);
    text_->hide();
}

void StatePanel::setContent(const char* icon, const QString& title, const QString& subtitle) {
    icon_->setText(AppTheme::iconText(icon));
    title_->setText(title);
    subtitle_->setText(subtitle);
    // An empty subtitle is hidden so that it leaves no blank line under the title. The joined text
    // follows the same rule: title and subtitle are separated by a line break, and a title alone
    // has none.
    subtitle_->setVisible(!subtitle.isEmpty());
    text_->setText(subtitle.isEmpty() ? title : title + "\n" + subtitle);
}

QString StatePanel::text() const { return text_->text(); }

// --- cards -------------------------------------------------------------------------------

CardFrame::CardFrame(QWidget* parent, int padding)
    : QWidget(parent), tint_(QColor(AppTheme::surface)), border_(QColor(AppTheme::cardBorder)) {
    body_ = new QVBoxLayout(this);
    // The extra 4, 2, 4 and 6 px are the room paintEvent leaves around the card for its shadow.
    // With a padding of 16 the margins are 20, 18, 20 and 22, which puts the content 16 px inside
    // the painted box. Change both places together.
    body_->setContentsMargins(padding + 4, padding + 2, padding + 4, padding + 6);
    body_->setSpacing(10);
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow has to fit inside the widget's own rectangle, so the card is drawn smaller than
    // it, with the widest gap at the bottom. The shadow is painted first and the card covers its
    // middle.
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    Lumo::paintShadows(p, box, 12, Lumo::shadowSmall());
    p.setPen(QPen(border_, 1));
    p.setBrush(tint_);
    p.drawRoundedRect(box, 12, 12);
}

// Fills the top of the card's body with the heading and a divider. Rows from addRow are appended
// to the same body, so they follow in the order of the calls.
SectionCard::SectionCard(const char* icon, const QString& title, QColor color, QWidget* parent) : CardFrame(parent) {
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* square = new QWidget;
    square->setFixedSize(32, 32);
    square->setAttribute(Qt::WA_StyledBackground);
    QColor tint = color;
    // The square takes the icon's colour at 12% opacity, so one colour argument sets both.
    tint.setAlphaF(0.12);
    square->setObjectName("sectionIcon");
    square->setStyleSheet(QString("#sectionIcon { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
    auto* sq = new QHBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    sq->addWidget(iconLabel(icon, color, 18), 0, Qt::AlignCenter);
    head->addWidget(square);
    head->addWidget(textLabel(title, 15, QFont::Bold, QColor(AppTheme::onSurface)));
    head->addStretch(1);
    body()->addLayout(head);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(QColor(AppTheme::divider).name()));
    body()->addWidget(line);
}

// Appends one row and returns its value label, so that the caller can change the text later
// without rebuilding the card.
QLabel* SectionCard::addRow(const char* icon, const QString& label, const QString& value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, QColor(AppTheme::mutedText), 18), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    v->addWidget(textLabel(label, 11, QFont::Normal, QColor(AppTheme::mutedText)));
    auto* valueLabel = textLabel(value, 14, QFont::Medium, QColor(AppTheme::onSurface));
    valueLabel->setWordWrap(true);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(valueLabel);
    // The stretch gives the text column all the width beside the icon, which the wrapped value
    // needs to break its lines sensibly.
    row->addLayout(v, 1);
    body()->addLayout(row);
    return valueLabel;
}

// --- list --------------------------------------------------------------------------------

void AdminListModel::setRows(std::vector<AdminRow> rows) {
    // A reset invalidates every index into the model, the view's current one included.
    // AdminListView::setRows therefore remembers the current row by id; replacing rows directly on
    // the model skips that step.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AdminListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AdminListModel::data(const QModelIndex& index, int role) const {
    // row() does no range check of its own, so the index is checked here before it is used.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AdminRow& r = row(index.row());
    if (role == Qt::DisplayRole) return r.texts.empty() ? QString() : r.texts.front();
    if (role == IdRole) return r.id;
    return {};
}

// Finds the first row with this id, or -1. Bands are skipped, so a heading that shares an id with
// a row is never returned in its place.
int AdminListModel::indexOf(const QString& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].band && rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

namespace {

// Draws the rows of an AdminListView. It reads the rows, the look and the selected id from the
// view at each call and keeps no copy, so a repaint is enough to show a change of selection.
class AdminRowDelegate : public QStyledItemDelegate {
public:
    AdminRowDelegate(AdminListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const AdminRow& r = view_->rows()->row(index.row());
        // The 6 px are the gaps that paint() leaves, 2 above and 4 below the card. With rowHeight
        // 72 the item is 78 px high and the card itself 72; a band has no card and takes exactly
        // bandHeight.
        return {100, r.band ? view_->look().bandHeight : view_->look().rowHeight + 6};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AdminRow& r = view_->rows()->row(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A band gets the whole item rectangle, without card, hover or selection. Each way out
        // restores the painter, which the view shares between the rows.
        if (r.band) {
            view_->look().paint(*p, option.rect, r, false);
            p->restore();
            return;
        }
        const bool selected = r.id == view_->selectedId();
        const bool hovered = option.state & QStyle::State_MouseOver;
        const QRectF box = QRectF(option.rect).adjusted(4, 2, -4, -4);
        QColor background = QColor(AppTheme::surface);
        // Selection wins over hover, so the chosen row keeps its tint under the mouse.
        if (selected) background = QColor(0xFFE8F1F7);
        else if (hovered) background = QColor(0xFFF7F9FB);
        p->setPen(QPen(selected ? QColor(AppTheme::primary) : QColor(AppTheme::cardBorder), selected ? 1.5 : 1));
        p->setBrush(background);
        p->drawRoundedRect(box, 10, 10);
        if (selected) {
            // The 4 px bar is a plain rectangle, clipped to the card so that its left corners
            // follow the rounding. Clipping is turned off again before the content is painted.
            QPainterPath clip;
            clip.addRoundedRect(box, 10, 10);
            p->setClipPath(clip);
            p->fillRect(QRectF(box.left(), box.top(), 4, box.height()), QColor(AppTheme::primary));
            p->setClipping(false);
        }
        // mouseReleaseEvent computes this same rectangle for Look::hit. Change the insets in both
        // places, or the zones move away from what is drawn.
        view_->look().paint(*p, box.toRect().adjusted(12, 0, -10, 0), r, selected);
        p->restore();
    }

private:
    AdminListView* view_;
};

}  // namespace

// Look::paint must be set, because the delegate calls it without a check; hit and tooltip may stay
// empty.
AdminListView::AdminListView(Look look, QWidget* parent) : QListView(parent), look_(std::move(look)) {
    model_ = new AdminListModel(this);
    setModel(model_);
    setItemDelegate(new AdminRowDelegate(this));
    setMouseTracking(true);
    // Bands and cards differ in height, so the view has to ask the delegate for the size of each
    // row.
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QListView { background: transparent; border: none; }"
                  " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                  " QScrollBar::handle:vertical { background: #C9CED4; border-radius: 4px; min-height: 32px; }"
                  " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
    viewport()->setAutoFillBackground(false);
}

void AdminListView::setRows(std::vector<AdminRow> rows) {
    const int scroll = verticalScrollBar()->value();
    // Current row and scroll value are read before the reset, which loses the current index. If
    // the id is gone from the new rows, no row is made current. selectedId_ is left alone, so the
    // highlight reappears on whichever new row has that id.
    const QString current = currentIndex().isValid() ? model_->row(currentIndex().row()).id : QString();
    model_->setRows(std::move(rows));
    if (const int i = model_->indexOf(current); i >= 0) setCurrentIndex(model_->index(i));
    // Restored last, because making an index current can itself scroll the list.
    verticalScrollBar()->setValue(scroll);
}

void AdminListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    // The keys act on the current row, which the arrow keys move, and not on the highlighted one.
    // Bands and all other keys go to QListView, which handles the navigation.
    if (index.isValid() && !model_->row(index.row()).band &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit rowClicked(model_->row(index.row()).id);
        return;
    }
    QListView::keyPressEvent(event);
}

void AdminListView::setSelectedId(const QString& id) {
    selectedId_ = id;
    // The rows are painted on the viewport, so that is what must be updated. No signal is emitted
    // and the list does not scroll; an id found in no row simply highlights nothing.
    viewport()->update();
}

QRect AdminListView::rowRect(const QString& id) const {
    const int i = model_->indexOf(id);
    // The result is in viewport coordinates and is an empty rectangle for an unknown id or for a
    // band.
    return i < 0 ? QRect() : visualRect(model_->index(i));
}

void AdminListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const AdminRow& r = model_->row(index.row());
    if (r.band) return;
    // These are the insets of paint() added up: 4 + 12 on the left, 4 + 10 on the right. A 400 by
    // 78 item gives 370 by 72, starting at 16, 2.
    const QRect rect = visualRect(index).adjusted(16, 2, -14, -4);
    if (look_.hit) {
        const QString zone = look_.hit(rect, r, event->position().toPoint());
        // A named zone takes the click for itself: zoneClicked is emitted in place of rowClicked,
        // never both for one release.
        if (!zone.isEmpty()) {
            emit zoneClicked(r.id, zone);
            return;
        }
    }
    emit rowClicked(r.id);
}

// Qt delivers a release both before and after the double click, so listeners also get the click
// signals of mouseReleaseEvent around this one. Zones are not tested here.
void AdminListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !model_->row(index.row()).band) emit rowDoubleClicked(model_->row(index.row()).id);
}

bool AdminListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && look_.tooltip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) tip = look_.tooltip(model_->row(index.row()));
        // An empty tip hides the one still showing from the previous row. Bands are passed to the
        // callback too, so it has to expect them.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QListView::viewportEvent(event);
}

}  // namespace tavrin::users
