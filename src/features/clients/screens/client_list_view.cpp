/*
 * Shows the directory's clients as a list or a grid: a flat model of borrowed client pointers, and
 * a delegate that both paints the items and handles the mouse. The delegate reads the mode,
 * rights, selection and fields from the screen at each paint or tap, and sends every action back
 * to it. Painting and hit testing call the same rectangle methods, so a part that is moved in one
 * moves in the other. Mouse events reach the delegate through a filter on the view's viewport,
 * where press, timer and release share the pressed index to tell a tap from a long press.
 */
#include "features/clients/screens/client_list_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

QString clvText(const std::string& s) { return QString::fromStdString(s); }

QFont clvFont(int px, bool bold = false) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void clvIcon(QPainter& p, const char* name, const QRectF& r, const QColor& c, int px) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
}

// A photo kept on this machine as a file; pictures still to fetch show the
// initials until the client file or the form has brought them in.
const QPixmap* clvPhoto(const Client& c, int size) {
    // Only absolute paths go further: something like "photos/a.png" or a web address returns null,
    // and the caller draws the initials.
    if (!c.photo || c.photo->empty()) return nullptr;
    const QString path = clvText(*c.photo);
    if (!QFileInfo(path).isAbsolute()) return nullptr;
    // One pixmap serves all calls, so the pointer returned is good only until the next call: draw
    // with it before asking for another photo.
    static QPixmap pm;
    // The size is part of the key because the same file is wanted at 32 in wide rows, 40 in narrow
    // rows and 56 on grid cards.
    const QString key = "clientPhoto:" + QString::number(size) + ":" + path;
    if (QPixmapCache::find(key, &pm)) return &pm;
    QPixmap loaded(path);
    // A failed load is not cached, so a file that appears later is picked up by a later paint.
    if (loaded.isNull()) return nullptr;
    // The shorter side becomes size and the longer one keeps the proportion: 100 x 200 at size 56
    // gives 56 x 112.
    pm = loaded.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pm);
    return &pm;
}

// Width kept free at the right of a wide row for its two buttons, also in selection mode when they
// are not drawn.
constexpr int kActionsWidth = 80;

// Horizontal layout of a wide row: left is the x where content starts, lead the room for the
// checkbox, name and field the widths of the name column and of one field column.
struct ClvColumns {
    qreal lead;
    qreal name;
    qreal field;
    qreal left;
};

// The name takes two shares and each field one. A row 1000 wide at x 0 with three fields has 1000
// - 24 - 80 = 896 to divide by 5, so a field gets 179.2 and the name 358.4. Selection mode takes
// 40 more for the checkbox, and the share drops to 171.2. With no fields the name takes
// everything, and the divisor never falls below 2.
ClvColumns clvColumns(const QRect& r, bool selection, std::size_t fields) {
    const qreal lead = selection ? 40 : 0;
    const qreal left = r.left() + 12;
    const qreal rest = r.width() - 24 - lead - kActionsWidth;
    const qreal share = rest / (2.0 + static_cast<qreal>(fields));
    return {lead, share * 2, share, left};
}

}  // namespace

// --- model -------------------------------------------------------------------------

void ClientListModel::reset(std::vector<const Client*> rows) {
    // The same rows: nothing to lay out again, the view repaints what shows
    // and keeps its scroll position.
    if (rows == rows_) return;
    // The model keeps pointers and does not own the clients, so the list they point into must
    // outlive these rows or be followed by a reset with new ones. A reset also invalidates
    // persistent indexes, including the one the delegate holds during a press.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Announces that every row may look different, without a reset. The guard matters because an empty
// model has no last row to index.
void ClientListModel::refreshAll() {
    if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int ClientListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a client and has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// The items are painted from clientAt(), so these roles only expose the name and the id to other
// users of the model.
QVariant ClientListModel::data(const QModelIndex& index, int role) const {
    const Client* c = index.isValid() ? clientAt(index.row()) : nullptr;
    if (!c) return {};
    if (role == Qt::DisplayRole) return clvText(c->nom);
    if (role == Qt::UserRole) return clvText(c->id);
    return {};
}

// --- delegate ------------------------------------------------------------------------

ClientItemDelegate::ClientItemDelegate(ClientScreen* screen, QListView* view)
    : QStyledItemDelegate(view), screen_(screen), view_(view), pressTimer_(new QTimer(this)) {
    pressTimer_->setSingleShot(true);
    pressTimer_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(pressTimer_, &QTimer::timeout, this, [this] {
        const auto* model = static_cast<const ClientListModel*>(view_->model());
        // The index turns invalid if the model is reset while the button is held, and the press
        // then counts for nothing.
        if (!pressed_.isValid()) return;
        // Set before the action runs, so that the release that follows is not taken for a tap as
        // well.
        longPressed_ = true;
        if (const Client* c = model->clientAt(pressed_.row())) {
            // A copy, because the action may change the list the pointer leads into.
            const Client copy = *c;
            screen_->longPressClient(copy);
        }
    });
    // Mouse events of a scroll area arrive at its viewport, not at the view itself.
    view_->viewport()->installEventFilter(this);
}

// Grid cells take the size set on the view. Rows span the viewport, so the hint changes with its
// width and with the switch between narrow and wide layout.
QSize ClientItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    if (screen_->viewMode() == ViewMode::grid) return view_->gridSize();
    const int w = view_->viewport()->width();
    return {w, screen_->isMobileLayout() ? kNarrowRowHeight : kWideRowHeight};
}

QRect ClientItemDelegate::itemRect(int row) const { return view_->visualRect(view_->model()->index(row, 0)); }

// Takes half the gap off each side of the cell, so two neighbouring cards stand 16 apart: a 300 x
// 200 cell holds a 284 x 184 card.
QRectF ClientItemDelegate::cardRect(const QRect& r) const {
    return QRectF(r).adjusted(kGridGap / 2.0, kGridGap / 2.0, -kGridGap / 2.0, -kGridGap / 2.0);
}

// QRect::right() is left + width - 1, so in a row 1000 wide at x 0 this button runs from 913 to
// 945 and the delete button from 953 to 985.
QRectF ClientItemDelegate::messageButtonRect(const QRect& r) const {
    return {r.right() - 12.0 - kActionsWidth + 6, r.center().y() - 16.0, 32, 32};
}

QRectF ClientItemDelegate::deleteButtonRect(const QRect& r) const {
    return {r.right() - 12.0 - 34, r.center().y() - 16.0, 32, 32};
}

// In a narrow row the box is centred on the 68 high card and not on the 76 high row: 24 + 20 / 2 =
// 34. In a wide row it falls within the 40 that clvColumns() sets aside as lead.
QRectF ClientItemDelegate::checkboxRect(const QRect& r) const {
    if (screen_->isMobileLayout()) return {r.left() + 24.0, r.top() + 24.0, 20, 20};
    return {r.left() + 22.0, r.center().y() - 9.0, 18, 18};
}

// Built afresh for each paint and each tap, so it follows the current rights and selection.
// card.client borrows c, which must therefore outlive any use of that pointer, while the callbacks
// carry their own copy of the client.
ClientCard ClientItemDelegate::cardFor(const Client& c, int position) const {
    ClientCard card;
    card.client = &c;
    card.accent = pal::cardAccent(position);
    card.selected = screen_->isSelected(c.id);
    card.selectionMode = screen_->selectionMode();
    const auto fields = screen_->allSelectableFields();
    for (const auto& key : screen_->displayFields())
        card.fields.push_back({clvText(fieldTitle(fields, key)), clvText(screen_->getFieldValue(c, key))});
    // A callback can be kept by an open menu, so it checks that the screen still exists before
    // calling it.
    QPointer<ClientScreen> s(screen_);
    const Client copy = c;
    card.onTap = [s, copy] {
        if (s) s->tapClient(copy);
    };
    // An action the user has no right to is left unset, here and for the deletion below.
    if (screen_->canEdit())
        card.onEdit = [s, copy] {
            if (s) s->navigateToClientForm(copy);
        };
    if (screen_->canDelete())
        card.onDelete = [s, copy] {
            if (s) s->deleteClient(copy);
        };
    card.onFidelity = [s, copy] {
        if (s) s->showFidelityInfo(copy);
    };
    if (!screen_->selectionMode())
        card.onLongPress = [s, copy] {
            if (s) s->longPressClient(copy);
        };
    return card;
}

// The view's mode is tested first, so the grid looks the same in narrow and wide layouts. save()
// and restore() keep fonts, pens and hints from leaking into the next item.
void ClientItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const ClientListModel*>(index.model());
    const Client* c = model->clientAt(index.row());
    if (!c) return;
    const bool hovered = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (screen_->viewMode() == ViewMode::grid) {
        const ClientCard card = cardFor(*c, index.row());
        card.paint(*p, cardRect(option.rect), hovered, clvPhoto(*c, 56));
    } else if (screen_->isMobileLayout()) {
        paintNarrowRow(*p, option.rect, *c);
    } else {
        paintWideRow(*p, option.rect, *c, hovered);
    }
    p->restore();
}

void ClientItemDelegate::paintAvatar(QPainter& p, const QRectF& r, const Client& c) const {
    if (const QPixmap* photo = clvPhoto(c, int(r.width()))) {
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        // The clip that rounds the corners is undone at once, or whatever is painted after the
        // avatar would be cut to it.
        p.save();
        p.setClipPath(path);
        p.drawPixmap(r.toRect(), *photo);
        p.restore();
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pal::withAlpha(pal::accent, 0.10));
    p.drawEllipse(r);
    p.setPen(QColor::fromRgba(pal::accent));
    // The initials scale with the circle: 14 pixels in a 32 avatar, 18 in a 40 one.
    p.setFont(clvFont(int(r.height() * 0.45), true));
    p.drawText(r, Qt::AlignCenter, clvText(c.initiales()));
}

// The kChampGrille field is drawn as a coloured chip and any other as elided text. A client
// without a group gets a plain dash, while a group id that is not among the screen's groups gets a
// chip in the accent colour holding a dash.
void ClientItemDelegate::paintField(QPainter& p, const QRectF& r, const Client& c, const std::string& key) const {
    p.setFont(clvFont(13));
    if (key == kChampGrille) {
        if (!c.groupeId) {
            p.setPen(QColor::fromRgba(pal::dash));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, "-");
            return;
        }
        const Groupe* g = nullptr;
        for (const auto& x : screen_->groupes())
            if (x.id == *c.groupeId) {
                g = &x;
                break;
            }
        const QColor colour = g ? QColor::fromRgba(g->couleurColor()) : QColor::fromRgba(pal::accent);
        const QFont bold = clvFont(12, true);
        const QFontMetricsF fm(bold);
        const QString text = g ? fm.elidedText(clvText(g->nom), Qt::ElideRight, r.width() - 20) : QString("-");
        // The chip fits its text plus 10 on each side but never exceeds the field; the text was
        // already elided to the width less those 20.
        const QRectF chip(r.left(), r.center().y() - 11, std::min(r.width(), fm.horizontalAdvance(text) + 20), 22);
        QColor bg = colour;
        bg.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(chip, 11, 11);
        p.setFont(bold);
        p.setPen(colour);
        p.drawText(chip, Qt::AlignCenter, text);
        return;
    }
    const QString value = clvText(screen_->getFieldValue(c, key));
    if (value.isEmpty()) {
        p.setPen(QColor::fromRgba(pal::dash));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, "-");
        return;
    }
    p.setPen(QColor::fromRgba(pal::fieldText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(value, Qt::ElideRight, r.width() - 6));
}

// Selection takes precedence over hover for the background. The cells are then laid from left to
// right with the widths of clvColumns(), x moving on by a full column each time.
void ClientItemDelegate::paintWideRow(QPainter& p, const QRect& r, const Client& c, bool hovered) const {
    const bool selected = screen_->isSelected(c.id);
    const bool selection = screen_->selectionMode();
    if (selected)
        p.fillRect(r, pal::withAlpha(pal::accent, 0.06));
    else if (hovered)
        p.fillRect(r, QColor::fromRgba(pal::headerBackground));
    p.setPen(QColor::fromRgba(pal::rowRule));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    const auto& keys = screen_->displayFields();
    const ClvColumns col = clvColumns(r, selection, keys.size());
    if (selection) {
        const QRectF box = checkboxRect(r);
        p.setPen(selected ? Qt::NoPen : QPen(QColor::fromRgba(pal::dash), 1.5));
        p.setBrush(selected ? QColor::fromRgba(pal::accent) : QColor(Qt::white));
        p.drawRoundedRect(box, 4, 4);
        if (selected) clvIcon(p, "check", box, Qt::white, 14);
    }
    qreal x = col.left + col.lead;
    paintAvatar(p, QRectF(x, r.center().y() - 16, 32, 32), c);
    const QFont nameFont = clvFont(14, true);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(pal::darkText));
    // The 42 is the 32 avatar and a gap of 10; taking 48 off the width leaves 6 before the first
    // field. The name may wrap onto two lines, so it is elided at twice the width, less 10 of
    // slack for the line break.
    const QRectF nameRect(x + 42, r.top() + 4, col.name - 48, r.height() - 8);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QFontMetricsF(nameFont).elidedText(clvText(c.nom), Qt::ElideRight, nameRect.width() * 2 - 10));
    x += col.name;
    for (const auto& key : keys) {
        paintField(p, QRectF(x, r.top(), col.field - 8, r.height()), c, key);
        x += col.field;
    }
    // These are the same conditions as in tapAt() and toolTipAt(), so a button that is not drawn
    // cannot be hit either.
    if (!selection) {
        if (screen_->canSendMessage()) clvIcon(p, "chat", messageButtonRect(r), QColor::fromRgba(pal::accent), 18);
        if (screen_->canDelete()) clvIcon(p, "delete", deleteButtonRect(r), QColor::fromRgba(pal::danger), 18);
    }
}

// Draws a 68 high card in a 76 high row, the rest being the gap to the next one. Only the first
// display field fits, at the top right.
void ClientItemDelegate::paintNarrowRow(QPainter& p, const QRect& r, const Client& c) const {
    const bool selected = screen_->isSelected(c.id);
    const QRectF card = QRectF(r).adjusted(12, 0, -12, -8);
    QPainterPath path;
    path.addRoundedRect(card.adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(path, selected ? pal::withAlpha(pal::accent, 0.06) : QColor(Qt::white));
    p.setPen(QPen(selected ? QColor::fromRgba(pal::accent) : QColor::fromRgba(pal::border), selected ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    qreal x = card.left() + 12;
    if (screen_->selectionMode()) {
        const QRectF box = checkboxRect(r);
        p.setPen(selected ? Qt::NoPen : QPen(QColor::fromRgba(pal::dash), 1.5));
        p.setBrush(selected ? QColor::fromRgba(pal::accent) : QColor(Qt::white));
        p.drawRoundedRect(box, 5, 5);
        if (selected) clvIcon(p, "check", box, Qt::white, 14);
        x = box.right() + 10;
    }
    paintAvatar(p, QRectF(x, card.center().y() - 20, 40, 40), c);
    x += 52;
    const bool hasField = !screen_->displayFields().empty();
    const qreal right = card.right() - 12;
    // In a row 360 wide at x 0, outside selection mode, x is 76 and right is 336, so the name gets
    // 260 * 0.58 = 150.8 and the field starts at 234.8. Without a field the name takes all 260.
    const qreal textW = (right - x) * (hasField ? 0.58 : 1.0);
    const QFont nameFont = clvFont(14, true);
    p.setFont(nameFont);
    p.setPen(QColor::fromRgba(pal::darkText));
    p.drawText(QRectF(x, card.top() + 12, textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(clvText(c.nom), Qt::ElideRight, textW));
    p.setFont(clvFont(12));
    p.setPen(QColor::fromRgba(pal::greyText));
    p.drawText(QRectF(x, card.top() + 36, textW, 18), Qt::AlignLeft | Qt::AlignVCenter, clvText(c.code));
    const qreal fieldLeft = x + textW + 8;
    if (hasField) paintField(p, QRectF(fieldLeft, card.top() + 8, right - fieldLeft, 26), c, screen_->displayFields().front());
    if (!c.actif) {
        const QFont f = clvFont(10, true);
        const QString t = "Inactif";
        const qreal w = QFontMetricsF(f).horizontalAdvance(t) + 14;
        const QRectF badge(right - w, card.bottom() - 26, w, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(pal::border));
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(f);
        p.setPen(QColor::fromRgba(pal::greyText));
        p.drawText(badge, Qt::AlignCenter, t);
    }
}

// Turns a finished tap into one action, pos being in viewport coordinates like the rectangles it
// is tested against. In the grid the card decides what was hit; in a wide row the buttons are
// tried before the row itself.
void ClientItemDelegate::tapAt(const QModelIndex& index, const QPoint& pos) {
    const auto* model = static_cast<const ClientListModel*>(view_->model());
    const Client* found = model->clientAt(index.row());
    if (!found) return;
    // Copied first, as the actions below may replace the list that found points into.
    const Client c = *found;
    const QRect r = view_->visualRect(index);
    if (screen_->viewMode() == ViewMode::grid) {
        const ClientCard card = cardFor(c, index.row());
        QPointer<ClientItemDelegate> self(this);
        // Run by the card when its menu is wanted. popup() returns at once, so the entries'
        // handlers hold their own copy of the card instead of a reference to this one.
        card.tap(cardRect(r), pos, [this, card](const QPoint& at) {
            auto* menu = new QMenu(view_);
            menu->setObjectName("clientCardMenu");
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const QString& entry : card.menuEntries()) {
                QAction* a = menu->addAction(entry);
                if (entry == "Supprimer") a->setObjectName("menuSupprimer");
                connect(a, &QAction::triggered, menu, [card, entry] { card.runMenuEntry(entry); });
            }
            // The menu deletes itself on closing, and the QPointer then reads null.
            lastMenu_ = menu;
            menu->popup(view_->viewport()->mapToGlobal(at));
        });
        return;
    }
    // In selection mode and in the narrow layout the buttons are absent, so the whole row is one
    // target.
    if (!screen_->selectionMode() && !screen_->isMobileLayout()) {
        if (screen_->canSendMessage() && messageButtonRect(r).contains(pos)) return screen_->showMessageHistory(c);
        if (screen_->canDelete() && deleteButtonRect(r).contains(pos)) return screen_->deleteClient(c);
    }
    screen_->tapClient(c);
}

QString ClientItemDelegate::toolTipAt(const QModelIndex& index, const QPoint& pos) const {
    if (!index.isValid() || screen_->viewMode() == ViewMode::grid || screen_->selectionMode() ||
        screen_->isMobileLayout())
        return {};
    const QRect r = view_->visualRect(index);
    if (screen_->canSendMessage() && messageButtonRect(r).contains(pos)) return QStringLiteral("Historique");
    if (screen_->canDelete() && deleteButtonRect(r).contains(pos)) return QStringLiteral("Supprimer");
    return {};
}

// Only a tooltip found by toolTipAt() is handled here. Other help events, and tooltips elsewhere,
// go to the base class.
bool ClientItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = toolTipAt(index, event->pos());
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Returning true for left clicks keeps them from the view, so its own selection and click handling
// do not run. Right and middle presses and releases pass through.
bool ClientItemDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Only the clicks are read, and the view is asked for its viewport only
    // then: the viewport still sends events while the view is torn down.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (watched != view_->viewport()) return false;
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        pressed_ = view_->indexAt(e->position().toPoint());
        longPressed_ = false;
        // A press on empty space starts no timer, since there is no client for a long press.
        if (pressed_.isValid()) pressTimer_->start();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        pressTimer_->stop();
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        // A tap must start and end on the same item. The validity test is needed because a press
        // and a release on empty space give two invalid indexes, which compare equal.
        const bool tap = !longPressed_ && pressed_.isValid() && at == pressed_;
        // The press is forgotten before tapAt() runs, so the action starts with no leftover state.
        pressed_ = QPersistentModelIndex();
        longPressed_ = false;
        if (tap) tapAt(at, e->position().toPoint());
        return true;
    }
    // The second press of a double click arrives as this event. Swallowing it leaves pressed_
    // invalid, so the release after it is no tap: a double click acts once.
    case QEvent::MouseButtonDblClick: return true;
    default: break;
    }
    return false;
}

}  // namespace tavrin::clients
