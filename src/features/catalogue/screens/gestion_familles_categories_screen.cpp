/*
 * Shows the catalogue's families and categories, lets the user filter categories by family, and
 * opens the dialogs that create, edit or delete them. A load calls readLists in a job that touches
 * no widget, then hands the sorted lists and counts to apply, which stores them and calls
 * refreshView to rebuild the rows, tiles and chips. The desktop panels and the tabbed mobile
 * layout are separate widgets over the same two models, so one rebuild serves both. Edits and
 * deletions do not change the lists in place: they end in a silent load. A page that is hidden
 * when a change or a result arrives marks itself stale and loads again when shown.
 */
#include "features/catalogue/screens/gestion_familles_categories_screen.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

#include "core/database/isar_database_summaries.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"
#include "features/catalogue/widgets/famille_form_dialog.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

constexpr int kFamCatMargin = 24;
// Compared with the width inside the two side margins, so the page itself must be at least 1100 +
// 48 = 1148 pixels wide for panels side by side.
constexpr int kFamCatSideBySide = 1100;
// Side of a row's button, used for painting, for hit testing and for the room kept free beside the
// text.
constexpr int kFamCatAction = 30;

QColor famCatTint(QRgb rgb, double alpha) {
    // The alpha given replaces the one held in rgb; the two are not multiplied.
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}
QColor famCatTint(const QColor& base, double alpha) {
    QColor c = base;
    c.setAlphaF(alpha);
    return c;
}
QString famCatRgba(const QColor& c) {
    // Style sheets need the alpha written out, so it is printed in fixed notation with three
    // decimals: 0.08 becomes 0.080.
    return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
// French keeps the singular for 0 and 1: "0 catégorie", "1 catégorie", "2 catégories". The word
// brings its own leading space, and the s goes at its very end.
QString famCatPlural(int n, const char* word) { return QString::number(n) + word + (n >= 2 ? "s" : ""); }

QLabel* famCatLabel(const QString& text, int px, QFont::Weight weight, QRgb colour) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, weight));
    l->setStyleSheet(QString("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return l;
}
QLabel* famCatIcon(const char* name, QRgb colour, int px) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QString("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return l;
}

// --- models ------------------------------------------------------------------------------------

template <class Row>
class FamCatModel : public QAbstractListModel {
public:
    // Keeps a pointer to the page's vector, not a copy, so the vector must outlive the model's use
    // and reset() must follow each change to it.
    FamCatModel(const std::vector<Row>* rows, QObject* parent) : QAbstractListModel(parent), rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_->size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Views get plain text only; the delegate skips the roles and reads the full record
        // through row().
        if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
        const Row& r = (*rows_)[static_cast<std::size_t>(index.row())];
        if constexpr (std::is_same_v<Row, FamilleRow>) return r.title;
        else return QString::fromStdString(r.categorie.nom);
    }
    // No range check here, so callers must pass a row below rowCount().
    const Row& row(int i) const { return (*rows_)[static_cast<std::size_t>(i)]; }
    // The rows have already been replaced when this runs; the empty reset just makes the views
    // drop what they knew and read again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<Row>* rows_;
};
using FamilleModel = FamCatModel<FamilleRow>;
using CategorieModel = FamCatModel<CategorieRow>;

// The list has no spacing of its own: the 3 pixels trimmed above and below leave 6 between
// neighbouring cards.
QRect famCatBox(const QRect& rowRect) { return rowRect.adjusted(2, 3, -2, -3); }
// Index 0 is edit and 1 is delete, counted towards the right edge. In a row of 400 by 70 at the
// origin the box ends at x = 397, so delete covers 358 to 387 and edit 322 to 351, with 6 pixels
// between them. Painting and clicks both use this, so they cannot drift apart.
QRect famCatActionRect(const QRect& rowRect, int index) {
    const QRect box = famCatBox(rowRect);
    const int right = box.right() - 10 - (1 - index) * (kFamCatAction + 6);
    return {right - kFamCatAction + 1, box.center().y() - kFamCatAction / 2, kFamCatAction, kFamCatAction};
}

// Leaves the icon font and its colour set on the painter; text drawn afterwards must set its own.
void famCatGlyph(QPainter& p, const QRect& r, std::string_view name, const QColor& colour, int px) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
}

}  // namespace

// --- the painted rows ---------------------------------------------------------------------------

class FamCatDelegate : public QStyledItemDelegate {
public:
    // The view is also the parent, so it deletes the delegate and view_ stays valid for the
    // delegate's life.
    explicit FamCatDelegate(FamCatListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // One height per kind, whatever the row, which is what setUniformItemSizes in the view
        // counts on.
        return {200, view_->kind_ == FamCatListView::Kind::familles ? 64 : 70};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (view_->kind_ == FamCatListView::Kind::familles) paintFamille(*p, option.rect, index.row());
        else paintCategorie(*p, option.rect, index.row());
        // The same list answers clicks in mouseReleaseEvent, so a button that is not painted
        // cannot be hit.
        const QStringList actions = view_->visibleActions(index.row());
        for (const QString& a : actions) {
            const QRect r = famCatActionRect(option.rect, a == "edit" ? 0 : 1);
            const QRgb colour = a == "edit" ? palette::grey : palette::red;
            p->setPen(Qt::NoPen);
            p->setBrush(famCatTint(colour, 0.08));
            p->drawRoundedRect(r, 7, 7);
            famCatGlyph(*p, r, a == "edit" ? "edit" : "delete_outline", QColor::fromRgba(colour), 18);
        }
        p->restore();
    }

private:
    void paintFamille(QPainter& p, const QRect& rect, int row) const {
        // The cast holds only because a view of the familles kind is always built with a
        // FamilleModel; the kind and the model must be chosen together.
        const auto* model = static_cast<const FamilleModel*>(view_->model());
        const FamilleRow& r = model->row(row);
        const bool hovered = view_->hovered_ == row;
        const QRect box = famCatBox(rect);
        if (r.selected) {
            p.setPen(QPen(famCatTint(palette::accent, 0.38), 1.5));
            p.setBrush(famCatTint(palette::accent, 0.08));
        } else {
            p.setPen(QPen(hovered ? famCatTint(palette::accent, 0.15) : QColor::fromRgba(palette::lightBorder), 1));
            p.setBrush(QColor(Qt::white));
        }
        // The half-pixel inset keeps the outline inside the box instead of straddling its edge.
        p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (r.selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(palette::accent));
            p.drawRoundedRect(QRectF(box.left() + 3, box.top() + 12, 3, box.height() - 24), 1.5, 1.5);
        }
        const QRect icon(box.left() + 14, box.center().y() - 18, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(famCatTint(palette::accent, r.selected ? 0.18 : 0.09));
        p.drawRoundedRect(icon, 9, 9);
        // An empty id marks the "Toutes les familles" row, which gets its own icon and, just
        // below, no room for buttons.
        famCatGlyph(p, icon, r.id.isEmpty() ? "layers" : "folder", QColor::fromRgba(palette::accent), 20);
        const int textLeft = icon.right() + 12;
        // Room for two buttons, 72 pixels, is kept as soon as the view may show them, not just on
        // hover; otherwise the title would be cut again each time the pointer came in.
        const int textRight = box.right() - 12 - (view_->show_ && !r.id.isEmpty() ? 2 * (kFamCatAction + 6) : 0);
        p.setFont(AppTheme::textFont(14, r.selected ? QFont::Bold : QFont::DemiBold));
        p.setPen(QColor::fromRgba(AppTheme::onSurface));
        const QRect title(textLeft, box.top() + 12, textRight - textLeft, 20);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(r.title, Qt::ElideRight, title.width()));
        p.setFont(AppTheme::textFont(12));
        p.setPen(QColor::fromRgba(AppTheme::mutedText));
        p.drawText(QRect(textLeft, title.bottom() + 2, title.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, r.subtitle);
    }

    void paintCategorie(QPainter& p, const QRect& rect, int row) const {
        const auto* model = static_cast<const CategorieModel*>(view_->model());
        const CategorieRow& r = model->row(row);
        const bool hovered = view_->hovered_ == row;
        const QRect box = famCatBox(rect);
        p.setPen(QPen(hovered ? famCatTint(r.colour, 0.28) : QColor::fromRgba(palette::lightBorder), 1));
        p.setBrush(QColor(Qt::white));
        p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QRect icon(box.left() + 12, box.center().y() - 20, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(famCatTint(r.colour, 0.12));
        p.drawRoundedRect(icon, 10, 10);
        const auto glyph = r.categorie.iconeData();
        // A category without an icon of its own gets the "label" glyph.
        famCatGlyph(p, icon, glyph ? *glyph : std::string_view("label"), r.colour, 22);

        const int textLeft = icon.right() + 12;
        const int textRight = box.right() - 12 - (view_->show_ ? 2 * (kFamCatAction + 6) : 0);
        // Name, then its badges.
        QFont badgeFont = AppTheme::textFont(11, QFont::DemiBold);
        const QFontMetrics bm(badgeFont);
        int badgesWidth = 0;
        // The 14 is the pill's inner padding and the 6 the gap after it; both must match the pills
        // drawn below.
        for (const QString& b : r.badges) badgesWidth += bm.horizontalAdvance(b) + 14 + 6;
        p.setFont(AppTheme::textFont(14, QFont::Bold));
        p.setPen(QColor::fromRgba(AppTheme::onSurface));
        // The name gives way before the badges do, down to 40 pixels. With 200 pixels of room and
        // 180 of badges, the name gets 40 instead of 20, and a pill that then passes the right
        // limit is not drawn.
        const int nameRoom = std::max(40, textRight - textLeft - badgesWidth);
        const QString name =
            p.fontMetrics().elidedText(QString::fromStdString(r.categorie.nom), Qt::ElideRight, nameRoom);
        const int top = box.top() + 13;
        p.drawText(QRect(textLeft, top, nameRoom, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        // Measured on the name as drawn, so badges follow a short name closely instead of standing
        // at the end of its room.
        int x = textLeft + p.fontMetrics().horizontalAdvance(name) + 8;
        p.setFont(badgeFont);
        for (const QString& b : r.badges) {
            const QRect pill(x, top + 1, bm.horizontalAdvance(b) + 14, 18);
            if (pill.right() > textRight) break;  // no room left beside the buttons
            p.setPen(Qt::NoPen);
            p.setBrush(famCatTint(palette::orange, 0.12));
            p.drawRoundedRect(pill, 9, 9);
            p.setPen(QColor::fromRgba(palette::orange));
            p.drawText(pill, Qt::AlignCenter, b);
            x = pill.right() + 6;
        }
        // Family and article count.
        const int y = top + 24;
        const QColor grey = QColor::fromRgba(AppTheme::mutedText);
        famCatGlyph(p, QRect(textLeft, y, 14, 16), "folder", grey, 13);
        p.setFont(AppTheme::textFont(12));
        p.setPen(grey);
        // The family takes at most half the line, which leaves the rest to the article count
        // placed right after it.
        const QString label = p.fontMetrics().elidedText(r.familleLabel, Qt::ElideRight, std::max(40, (textRight - textLeft) / 2));
        p.drawText(QRect(textLeft + 18, y, 400, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
        const int cx = textLeft + 18 + p.fontMetrics().horizontalAdvance(label) + 14;
        famCatGlyph(p, QRect(cx, y, 14, 16), "inventory_2", grey, 13);
        // famCatGlyph has just switched the painter to the icon font, so the text font must be set
        // again before the count is drawn.
        p.setFont(AppTheme::textFont(12));
        p.setPen(grey);
        p.drawText(QRect(cx + 18, y, 200, 16), Qt::AlignLeft | Qt::AlignVCenter, r.countText);
    }

    FamCatListView* view_;
};

// Builds a list whose rows are wholly painted by the delegate; hover, selection and buttons are
// states read while painting, not child widgets.
FamCatListView::FamCatListView(Kind kind, QAbstractListModel* model, QWidget* parent) : QListView(parent), kind_(kind) {
    setModel(model);
    setItemDelegate(new FamCatDelegate(this));
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The selected look comes from the row's own data, set from the page's filter, so Qt's
    // selection is switched off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSpacing(0);
    setStyleSheet("QListView { background: transparent; border: none; }"
                  " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                  " QScrollBar::handle:vertical { background: #C9CED4; border-radius: 4px; min-height: 32px; }"
                  " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
    viewport()->setAutoFillBackground(false);
}

// Used for the mobile copies of the lists, where there may be no pointer to hover with.
void FamCatListView::setAlwaysShowActions(bool on) {
    always_ = on;
    viewport()->update();
}
// Follows the user's right to manage this kind; when off, rows have no buttons and their text
// takes the freed width.
void FamCatListView::setShowActions(bool on) {
    show_ = on;
    viewport()->update();
}

bool FamCatListView::rowSelected(int row) const {
    // Category rows hold no selected flag, and the cast below would be wrong for their model.
    if (kind_ != Kind::familles) return false;
    return static_cast<const FamilleModel*>(model())->row(row).selected;
}

QStringList FamCatListView::visibleActions(int row) const {
    // The range is checked before the model is read, because row() does not check it.
    if (!show_ || row < 0 || row >= model()->rowCount()) return {};
    // "Toutes les familles" has none.
    if (kind_ == Kind::familles && static_cast<const FamilleModel*>(model())->row(row).id.isEmpty()) return {};
    // The handlers compare these two words, and anything other than "edit" is treated as a
    // deletion, so a third action would need changes there and in actionRect.
    if (always_ || hovered_ == row || rowSelected(row)) return {"edit", "delete"};
    return {};
}

QRect FamCatListView::actionRect(int row, const QString& action) const {
    // visualRect gives the row's place after scrolling, so the result can be compared directly
    // with a mouse position in the viewport.
    return famCatActionRect(visualRect(model()->index(row, 0)), action == "edit" ? 0 : 1);
}

void FamCatListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    // Repaints only when the pointer changes row; -1 stands for the space outside the rows.
    if (row != hovered_) {
        hovered_ = row;
        viewport()->update();
    }
}

void FamCatListView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    // No move event tells the list that the pointer has gone, so the last row would otherwise stay
    // lit.
    hovered_ = -1;
    viewport()->update();
}

void FamCatListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    // The buttons are tried first, and the return keeps a click on one of them from also selecting
    // the family. The handler may open a modal dialog and reload the rows, so nothing is read
    // after the signal.
    for (const QString& a : visibleActions(index.row())) {
        if (actionRect(index.row(), a).contains(pos)) {
            emit actionTapped(index.row(), a);
            return;
        }
    }
    // A tap on a category row outside its buttons does nothing.
    if (kind_ == Kind::familles) emit rowTapped(index.row());
}

// --- small pieces -------------------------------------------------------------------------------

namespace {

// A pill with a plus icon and its label, filled with its colour while hovered.
class FamCatAddButton : public QPushButton {
public:
    FamCatAddButton(const char* name, const QString& label, QRgb colour) : QPushButton(label), colour_(colour) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setIconSize({18, 18});
        setMinimumHeight(34);
        look(false);
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        QPushButton::enterEvent(e);
        look(true);
    }
    void leaveEvent(QEvent* e) override {
        QPushButton::leaveEvent(e);
        look(false);
    }

private:
    // The plus is drawn in a fixed colour that the style sheet cannot change, so the icon and the
    // sheet are rebuilt together; the radius of 17 is half the minimum height of 34.
    void look(bool hovered) {
        const QColor c = QColor::fromRgba(colour_);
        const QColor ink = hovered ? QColor(Qt::white) : c;
        setIcon(AppTheme::icon("add", ink, 18));
        setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 17px;"
                              " padding: 0 14px 0 10px; font-size: 13px; font-weight: 600; }")
                          .arg(hovered ? c.name() : famCatRgba(famCatTint(c, 0.10)), ink.name()));
    }
    QRgb colour_;
};

// The refresh button of the page's header: tinted with the accent while hovered.
QToolButton* famCatRefreshButton(const char* name) {
    // Made without a parent: it gets one when the caller adds it to a layout.
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip("Actualiser");
    b->setIcon(AppTheme::icon("refresh", QColor::fromRgba(palette::accent), 20));
    b->setIconSize({20, 20});
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QToolButton { background: white; border: 1px solid #E3E5E8; border-radius: 10px; }"
                             " QToolButton:hover { background: %1; border: 1px solid %2; }")
                         .arg(famCatRgba(famCatTint(palette::accent, 0.08)), famCatRgba(famCatTint(palette::accent, 0.4))));
    return b;
}

QWidget* famCatLoading() {
    auto* w = new QWidget;
    w->setObjectName("loadingIndicator");
    auto* v = new QVBoxLayout(w);
    v->addStretch(1);
    v->addWidget(new ProgressRing(QColor::fromRgba(palette::accent), 40), 0, Qt::AlignHCenter);
    auto* t = famCatLabel(QString::fromUtf8("Chargement…"), 14, QFont::Normal, AppTheme::mutedText);
    v->addWidget(t, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}

// The centred icon in a tinted circle, title and message of an empty list.
QWidget* famCatEmpty(const char* name, const char* icon, const QString& title, const QString& message,
                    QLabel** messageLabel = nullptr) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* v = new QVBoxLayout(w);
    v->setSpacing(8);
    v->addStretch(1);
    auto* circle = famCatIcon(icon, palette::accent, 30);
    circle->setFixedSize(64, 64);
    circle->setAlignment(Qt::AlignCenter);
    // This replaces the sheet set by famCatIcon, so the colour has to be given again; a radius of
    // 32 makes the 64-pixel square a circle.
    circle->setStyleSheet(QString("color: %1; background: %2; border-radius: 32px;")
                              .arg(QColor::fromRgba(palette::accent).name(), famCatRgba(famCatTint(palette::accent, 0.08))));
    v->addWidget(circle, 0, Qt::AlignHCenter);
    auto* t = famCatLabel(title, 16, QFont::Bold, AppTheme::onSurface);
    t->setObjectName(QString(name) + "Title");
    v->addWidget(t, 0, Qt::AlignHCenter);
    auto* m = famCatLabel(message, 13, QFont::Normal, AppTheme::mutedText);
    m->setObjectName(QString(name) + "Message");
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    v->addWidget(m);
    v->addStretch(1);
    // Only callers whose message changes later ask for the label; the others leave this null.
    if (messageLabel) *messageLabel = m;
    return w;
}

// A tinted counter tile: the icon, the value in the accent colour and the label.
QWidget* famCatStatTile(const char* valueName, const char* icon, const QString& label, QRgb colour, QLabel** value) {
    auto* w = new QFrame;
    w->setObjectName(QString(valueName) + "Tile");
    // The rule names the tile itself. Labels are frames too, and a general rule would give each of
    // them the border; the object name must therefore be set first.
    w->setStyleSheet(QString("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(w->objectName(), famCatRgba(famCatTint(colour, 0.07)), famCatRgba(famCatTint(colour, 0.18))));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    auto* i = famCatIcon(icon, colour, 24);
    i->setFixedSize(42, 42);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QString("color: %1; background: %2; border-radius: 10px;")
                         .arg(QColor::fromRgba(colour).name(), famCatRgba(famCatTint(colour, 0.12))));
    h->addWidget(i);
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    *value = famCatLabel("0", 22, QFont::ExtraBold, colour);
    (*value)->setObjectName(valueName);
    v->addWidget(*value);
    v->addWidget(famCatLabel(label, 12, QFont::Normal, AppTheme::mutedText));
    h->addLayout(v, 1);
    return w;
}

// A white rounded card with its header (icon, title, subtitle, add button) over its body.
QWidget* famCatPanel(const char* name, const char* icon, const QString& title, QRgb colour, QLabel** subtitle,
               QPushButton* add, QWidget* body) {
    auto* w = new QFrame;
    w->setObjectName(name);
    w->setStyleSheet(QString("#%1 { background: white; border: 1px solid #E6E8EB; border-radius: 14px; }").arg(name));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(16, 14, 14, 12);
    head->setSpacing(12);
    auto* i = famCatIcon(icon, colour, 22);
    i->setFixedSize(38, 38);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QString("color: %1; background: %2; border-radius: 9px;")
                         .arg(QColor::fromRgba(colour).name(), famCatRgba(famCatTint(colour, 0.1))));
    head->addWidget(i);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(famCatLabel(title, 16, QFont::ExtraBold, AppTheme::onSurface));
    *subtitle = famCatLabel("", 12, QFont::Normal, AppTheme::mutedText);
    (*subtitle)->setObjectName(QString(name) + "Subtitle");
    titles->addWidget(*subtitle);
    head->addLayout(titles, 1);
    // A user without the right to manage this kind gets no button, and the header simply ends
    // after the titles.
    if (add) head->addWidget(add);
    v->addLayout(head);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet("background: #EBEBEB; border: none;");
    v->addWidget(line);
    auto* bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(10, 8, 10, 10);
    bodyBox->addWidget(body);
    v->addLayout(bodyBox, 1);
    return w;
}

}  // namespace

// --- the page -----------------------------------------------------------------------------------


QColor GestionFamillesCategoriesScreen::hexToColor(const std::optional<std::string>& couleur) {
    // Turns a stored colour into one that can be painted, falling back to the accent when it is
    // absent, blank or unreadable. "#FF8800" loses its sign and gains an opaque alpha to become
    // FFFF8800; "0xFF0F7B0F" loses its prefix and is read as FF0F7B0F.
    const QColor fallback = QColor::fromRgba(palette::accent);
    if (!couleur) return fallback;
    QString t = QString::fromStdString(*couleur).trimmed();
    if (t.isEmpty()) return fallback;
    t.remove('#');
    if (t.startsWith(QStringLiteral("0x"))) t = t.mid(2);
    // Six digits hold no alpha, so full opacity is put in front; other lengths go on unchanged for
    // readHexColour to accept or not.
    if (t.size() == 6) t.prepend("FF");
    if (const auto rgb = readHexColour(t)) return QColor::fromRgba(*rgb);
    return fallback;
}

GestionFamillesCategoriesScreen::GestionFamillesCategoriesScreen(bool canManageFamilles, bool canManageCategories,
                                                                 FamillesCategoriesServices services, QWidget* parent)
    : QWidget(parent),
      canManageFamilles_(canManageFamilles),
      canManageCategories_(canManageCategories),
      services_(std::move(services)) {
    setObjectName("gestionFamillesCategoriesScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#gestionFamillesCategoriesScreen { background: %1; }").arg(QColor::fromRgba(palette::page).name()));
    // The models point at the page's own row vectors and must exist before the list bodies are
    // built, since both copies of each list share them.
    familleModel_ = new FamilleModel(&familleRows_, this);
    categorieModel_ = new CategorieModel(&categorieRows_, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The page follows its window down to a phone's width: the hidden
    // desktop panels must not hold the window wide.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Desktop header, or the app bar with its tabs.
    chrome_ = new QStackedWidget;
    // The header goes in at index 0 and the app bar at 1, the order refreshLayout relies on.
    auto* header = new QWidget;
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(kFamCatMargin, 20, kFamCatMargin, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = famCatLabel("Familles & Catégories", 24, QFont::ExtraBold, AppTheme::onSurface);
    title->setObjectName("headerTitle");
    titles->addWidget(title);
    titles->addWidget(famCatLabel("Organisation du catalogue produits", 13, QFont::Normal, AppTheme::mutedText));
    hh->addLayout(titles, 1);
    auto* refresh = famCatRefreshButton("refreshButton");
    // The lambda drops the checked flag sent by clicked, which loadData would otherwise take for
    // its silent argument.
    connect(refresh, &QToolButton::clicked, this, [this] { loadData(); });
    hh->addWidget(refresh, 0, Qt::AlignVCenter);
    chrome_->addWidget(header);

    auto* appBar = new QWidget;
    appBar->setObjectName("appBar");
    appBar->setAttribute(Qt::WA_StyledBackground);
    appBar->setStyleSheet("#appBar { background: white; border-bottom: 1px solid #E6E8EB; }");
    auto* av = new QVBoxLayout(appBar);
    av->setContentsMargins(0, 0, 0, 0);
    av->setSpacing(0);
    auto* ah = new QHBoxLayout;
    ah->setContentsMargins(16, 10, 10, 6);
    ah->setSpacing(10);
    ah->addWidget(famCatIcon("account_tree", palette::accent, 22));
    auto* appTitle = famCatLabel("Familles & Catégories", 18, QFont::Bold, AppTheme::onSurface);
    appTitle->setObjectName("appBarTitle");
    ah->addWidget(appTitle, 1);
    auto* mobileRefresh = famCatRefreshButton("mobileRefreshButton");
    connect(mobileRefresh, &QToolButton::clicked, this, [this] { loadData(); });
    ah->addWidget(mobileRefresh);
    av->addLayout(ah);
    tabs_ = new QTabBar;
    tabs_->setObjectName("tabBar");
    tabs_->addTab("Familles");
    tabs_->addTab("Catégories");
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // One argument fills both places marked %1, the text and the underline of the chosen tab.
    tabs_->setStyleSheet(QString("QTabBar::tab { padding: 10px 18px; color: #6B6B6B; font-size: 14px; border: none;"
                                 " border-bottom: 3px solid transparent; background: transparent; }"
                                 " QTabBar::tab:selected { color: %1; font-weight: 600; border-bottom: 3px solid %1; }")
                             .arg(QColor::fromRgba(palette::accent).name()));
    av->addWidget(tabs_);
    chrome_->addWidget(appBar);
    root->addWidget(chrome_);

    // Loading indicator or content.
    body_ = new QStackedWidget;
    // Index 0 is the loading ring and 1 the content; loadData, refreshView and fadeIn all use
    // these numbers.
    body_->addWidget(famCatLoading());
    auto* content = new QWidget;
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(kFamCatMargin, 12, kFamCatMargin, kFamCatMargin);
    cv->setSpacing(16);
    stats_ = new QGridLayout;
    stats_->setSpacing(12);
    // refreshLayout places the tiles in this order, and each call also hands back the label that
    // refreshView fills.
    statTiles_ = {famCatStatTile("statFamilles", "folder", "Familles", palette::accent, &statFamilles_),
                  famCatStatTile("statCategories", "category", "Catégories", palette::green, &statCategories_),
                  famCatStatTile("statSansFamille", "folder_open", "Sans famille", palette::orange, &statSansFamille_),
                  famCatStatTile("statArticles", "inventory_2", "Articles", palette::blue, &statArticles_)};
    cv->addLayout(stats_);

    layouts_ = new QStackedWidget;
    auto* desktop = new QWidget;
    panels_ = new QBoxLayout(QBoxLayout::LeftToRight, desktop);
    panels_->setContentsMargins(0, 0, 0, 0);
    panels_->setSpacing(16);
    // Without the right the button is never made, and famCatPanel leaves its place out;
    // openFamilleDialog checks the right again for its other callers.
    if (canManageFamilles_) {
        addFamille_ = new FamCatAddButton("addFamilleButton", "Nouvelle famille", palette::accent);
        connect(addFamille_, &QPushButton::clicked, this, [this] { openFamilleDialog(); });
    }
    if (canManageCategories_) {
        addCategorie_ = new FamCatAddButton("addCategorieButton", "Nouvelle catégorie", palette::green);
        connect(addCategorie_, &QPushButton::clicked, this, [this] { openCategorieDialog(); });
    }
    famillesPanel_ = famCatPanel("famillesPanel", "folder", "Familles", palette::accent, &famillesSubtitle_, addFamille_,
                           buildFamillesBody(false));
    categoriesPanel_ = famCatPanel("categoriesPanel", "category", "Catégories", palette::green, &categoriesSubtitle_,
                             addCategorie_, buildCategoriesBody(false));
    // Shares the width 10 to 13 in favour of the categories; refreshLayout sets these factors
    // again whenever the direction changes.
    panels_->addWidget(famillesPanel_, 10);
    panels_->addWidget(categoriesPanel_, 13);
    layouts_->addWidget(desktop);

    tabPages_ = new QStackedWidget;
    // Pages are added in tab order, because the tab number is used directly as the page index.
    tabPages_->addWidget(buildFamillesBody(true));
    auto* catPage = new QWidget;
    auto* cp = new QVBoxLayout(catPage);
    cp->setContentsMargins(0, 0, 0, 0);
    cp->setSpacing(8);
    chipsArea_ = new QScrollArea;
    chipsArea_->setObjectName("familleChips");
    chipsArea_->setFrameShape(QFrame::NoFrame);
    chipsArea_->setWidgetResizable(true);
    chipsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Holds a 34-pixel chip, the 4-pixel margins above and below it, and the 4-pixel scroll bar:
    // 34 + 8 + 4 = 46.
    chipsArea_->setFixedHeight(46);
    chipsArea_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                              " QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
                              " QScrollBar::handle:horizontal { background: #C9CED4; border-radius: 2px; min-width: 32px; }"
                              " QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }");
    auto* chipsHost = new QWidget;
    chips_ = new QHBoxLayout(chipsHost);
    chips_->setContentsMargins(0, 4, 0, 4);
    chips_->setSpacing(8);
    chipsArea_->setWidget(chipsHost);
    cp->addWidget(chipsArea_);
    cp->addWidget(buildCategoriesBody(true), 1);
    tabPages_->addWidget(catPage);
    layouts_->addWidget(tabPages_);
    cv->addWidget(layouts_, 1);
    body_->addWidget(content);
    root->addWidget(body_, 1);

    // Connected after the tabs were added, since adding the first one already emits
    // currentChanged, and refreshFab needs the floating button created just below.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        tabPages_->setCurrentIndex(tab);
        refreshFab();
    });

    // A child of the page but in no layout, so it floats over the content; refreshFab gives it its
    // size and place.
    fab_ = new QPushButton(this);
    fab_->setObjectName("fab");
    fab_->setCursor(Qt::PointingHandCursor);
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setIconSize({20, 20});
    fab_->setMinimumHeight(48);
    fab_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                " padding: 0 20px; font-size: 14px; font-weight: 600; }")
                            .arg(QColor::fromRgba(palette::accent).name()));
    connect(fab_, &QPushButton::clicked, this, [this] {
        if (tabs_->currentIndex() == 0) openFamilleDialog();
        else openCategorieDialog();
    });
    fab_->hide();

    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The listener may be called once the page is gone, so it goes through a guarded pointer
    // rather than this.
    QPointer<GestionFamillesCategoriesScreen> self(this);
    refreshWatch_ = counter.listen([self](const int&) {
        if (!self) return;
        // A change while the page is hidden waits until it shows again.
        if (self->isVisible()) self->loadData(true);
        else self->stale_ = true;
    });

    // The layout comes first because refreshView ends in refreshFab, which needs mobile_. The load
    // comes last; if it finishes before the page is shown, apply marks the page stale and
    // showEvent loads again.
    refreshLayout();
    refreshView();
    loadData();
}

GestionFamillesCategoriesScreen::~GestionFamillesCategoriesScreen() = default;

// Called twice, for the desktop panel and for the mobile tab. Each copy is added to familleViews_
// and familleStacks_, so refreshView switches both between the list at index 0 and the empty
// message at index 1.
QWidget* GestionFamillesCategoriesScreen::buildFamillesBody(bool mobile) {
    auto* stack = new QStackedWidget;
    auto* view = new FamCatListView(FamCatListView::Kind::familles, familleModel_);
    view->setObjectName(mobile ? "famillesListMobile" : "famillesList");
    view->setShowActions(canManageFamilles_);
    view->setAlwaysShowActions(mobile);
    connect(view, &FamCatListView::rowTapped, this, [this](int row) { tapFamilleRow(row); });
    connect(view, &FamCatListView::actionTapped, this, [this](int row, const QString& a) { familleAction(row, a); });
    stack->addWidget(view);
    stack->addWidget(famCatEmpty(mobile ? "famillesEmptyMobile" : "famillesEmpty", "folder", "Aucune famille",
                                "Créez votre première famille pour organiser vos catégories."));
    familleViews_.push_back(view);
    familleStacks_.push_back(stack);
    return stack;
}

QWidget* GestionFamillesCategoriesScreen::buildCategoriesBody(bool mobile) {
    auto* stack = new QStackedWidget;
    auto* view = new FamCatListView(FamCatListView::Kind::categories, categorieModel_);
    view->setObjectName(mobile ? "categoriesListMobile" : "categoriesList");
    view->setShowActions(canManageCategories_);
    // The mobile copy keeps its buttons in view; the desktop one shows them on the hovered row.
    view->setAlwaysShowActions(mobile);
    connect(view, &FamCatListView::actionTapped, this, [this](int row, const QString& a) { categorieAction(row, a); });
    stack->addWidget(view);
    QLabel* message = nullptr;
    stack->addWidget(famCatEmpty(mobile ? "categoriesEmptyMobile" : "categoriesEmpty", "category", "Aucune catégorie",
                                "Créez votre première catégorie.", &message));
    categorieViews_.push_back(view);
    categorieStacks_.push_back(stack);
    // This message depends on the filter, so its label is kept for refreshView to rewrite.
    categorieEmptyMessages_.push_back(message);
    return stack;
}

// A service given to the constructor wins over the shared instance, here and in the two accessors
// below; that is how several pages in one process can work on different databases.
IsarDatabaseService& GestionFamillesCategoriesScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}
users::UserService& GestionFamillesCategoriesScreen::userService() const {
    return services_.users ? *services_.users : users::UserService::instance();
}
JournalOperationService& GestionFamillesCategoriesScreen::journal() const {
    return services_.journal ? *services_.journal : JournalOperationService::instance();
}

int GestionFamillesCategoriesScreen::currentTab() const { return tabs_->currentIndex(); }
void GestionFamillesCategoriesScreen::setCurrentTab(int tab) { tabs_->setCurrentIndex(tab); }

QString GestionFamillesCategoriesScreen::familleLabel(const std::string& familleId) const {
    if (const auto it = nomsFamilles_.find(familleId); it != nomsFamilles_.end()) return QString::fromStdString(it->second);
    // Tells a category with no family from one whose family id matches none of the loaded
    // families; readLists counts both as without family.
    return familleId.empty() ? "Sans famille" : "Famille introuvable";
}

void GestionFamillesCategoriesScreen::loadData(bool silent) {
    // A loud load shows the ring and asks for a fade when it succeeds; a silent one leaves the
    // present lists on screen until the new ones are ready.
    if (!silent) {
        loading_ = true;
        fadePending_ = true;
        body_->setCurrentIndex(0);
    }
    // The database and the test hook are taken here, so the job itself reads nothing from the
    // page, which may close meanwhile.
    IsarDatabaseService* database = &db();
    std::function<void()> afterReads = services_.afterReadsForTests;
    QPointer<GestionFamillesCategoriesScreen> self(this);
    load_.start(
        [database, afterReads, self]() -> std::function<void()> {
            FamillesCategoriesLists l = readLists(*database, afterReads);
            // The job returns this step, and the page is touched only here; mutable allows the
            // lists to be moved into apply instead of copied.
            return [self, l = std::move(l)]() mutable {
                if (self) self->apply(std::move(l));
            };
        },
        [self, silent](const QString& error) {
            if (!self) return;
            // After a failure the previous lists stay in place and the ring goes away. The message
            // is kept for loads the user can see: a silent one fails without a word.
            self->loading_ = false;
            self->refreshView();
            if (!silent && self->isVisible())
                showMessage(self, "Erreur de chargement: " + error, MessageKind::failure);
        });
}

// Does all the reading, sorting and counting without touching a page, so it can run inside the
// load job or with no page at all.
FamillesCategoriesLists GestionFamillesCategoriesScreen::readLists(IsarDatabaseService& database,
                                                                  const std::function<void()>& afterReads) {
    FamillesCategoriesLists l;
    l.familles = database.getFamilles();
    l.categories = database.getCategories();
    l.articlesParCategorie = summaries::articlesByCategory(database);
    // Runs between the reads and the sort, so a test can act at that exact moment.
    if (afterReads) afterReads();
    const auto byName = [](const auto& a, const auto& b) { return text::naturalCompare(a.nom, b.nom) < 0; };
    // Natural order puts "Famille 2" before "Famille 10"; the stable sort keeps records of the
    // same name in the order the database gave them.
    std::stable_sort(l.familles.begin(), l.familles.end(), byName);
    std::stable_sort(l.categories.begin(), l.categories.end(), byName);
    // Counted once per load, not per row on each redraw.
    for (const Famille& f : l.familles) l.nomsFamilles.emplace(f.id, f.nom);
    // Adds up the groups as counted, including one whose category is not in the list, so the total
    // can exceed the sum of the rows shown.
    for (const auto& [categorie, n] : l.articlesParCategorie) l.articlesTotal += n;
    for (const Categorie& c : l.categories) {
        ++l.categoriesParFamille[c.familleId];
        // Needs nomsFamilles complete, hence the loop over families first. With the single family
        // f1 and categories under f1, under an unknown f9 and under none, the count is 2, and f1
        // has one category.
        if (!l.nomsFamilles.count(c.familleId)) ++l.sansFamille;
    }
    return l;
}

void GestionFamillesCategoriesScreen::apply(FamillesCategoriesLists l) {
    // A hidden page drops the result instead of keeping it, as the data may change again before it
    // shows; stale_ makes showEvent read afresh.
    if (!isVisible()) {
        // Applied once the page shows again.
        stale_ = true;
        return;
    }
    familles_ = std::move(l.familles);
    categories_ = std::move(l.categories);
    articlesTotal_ = l.articlesTotal;
    articlesParCategorie_ = std::move(l.articlesParCategorie);
    categoriesParFamille_ = std::move(l.categoriesParFamille);
    nomsFamilles_ = std::move(l.nomsFamilles);
    sansFamille_ = l.sansFamille;
    // The family shown may have been deleted elsewhere; going back to all families avoids an empty
    // list under a filter that no row or chip could show as chosen.
    if (filter_ && !nomsFamilles_.count(*filter_)) filter_.reset();
    loading_ = false;
    loadedOnce_ = true;
    refreshView();
    // The rows are rebuilt first, so the fade reveals the new content; silent loads skip it and
    // change the lists in place.
    if (fadePending_) {
        fadePending_ = false;
        fadeIn();
    }
}

void GestionFamillesCategoriesScreen::fadeIn() {
    QWidget* area = body_->widget(1);
    auto* effect = new QGraphicsOpacityEffect(area);
    // Starts fully transparent, so the content does not flash before the first step of the
    // animation.
    effect->setOpacity(0);
    area->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", area);
    fade->setDuration(400);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    // The two control points give a curve that starts fast and slows towards the end.
    easeOut.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    fade->setEasingCurve(easeOut);
    QPointer<QWidget> target(area);
    connect(fade, &QPropertyAnimation::finished, area, [target] {
        // Removes and deletes the effect once the fade is over; while it is set, the whole area is
        // painted through an off-screen image.
        if (target) target->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void GestionFamillesCategoriesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The size class may have changed while the page was hidden, so the layout is worked out again
    // before any load.
    refreshLayout();
    if (stale_) {
        // Cleared before the load starts, so a change that arrives afterwards can set it again.
        stale_ = false;
        // Silent if lists have been shown before; a page never filled shows its ring and fades in.
        loadData(loadedOnce_);
    }
}

void GestionFamillesCategoriesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshLayout();
}

// Recomputes the whole arrangement from the current size on every show and resize, without relying
// on what was set before.
void GestionFamillesCategoriesScreen::refreshLayout() {
    mobile_ = isMobileOrTablet(this);
    chrome_->setCurrentIndex(mobile_ ? 1 : 0);
    layouts_->setCurrentIndex(mobile_ ? 1 : 0);
    // Title centred on phones only.
    if (auto* t = findChild<QLabel*>("appBarTitle")) t->setAlignment(isMobile(this) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);

    const bool phone = isMobile(this);
    // Taken out of the grid first, because adding a widget again would not clear its former cell.
    for (QWidget* w : statTiles_) stats_->removeWidget(w);
    for (int i = 0; i < 4; ++i) {
        // On phones the tiles form two rows of two: tile 3 goes to row 1, column 1. Elsewhere all
        // four share row 0.
        if (phone) stats_->addWidget(statTiles_[static_cast<std::size_t>(i)], i / 2, i % 2);
        else stats_->addWidget(statTiles_[static_cast<std::size_t>(i)], 0, i);
    }
    // On phones columns 2 and 3 are empty, but a stretch left on them would still take half the
    // width.
    for (int c = 0; c < 4; ++c) stats_->setColumnStretch(c, phone && c >= 2 ? 0 : 1);

    // At 1148 pixels the room is exactly 1100 and the panels stand side by side; at 1147 they
    // stack.
    sideBySide_ = width() - 2 * kFamCatMargin >= kFamCatSideBySide;
    if (sideBySide_) {
        panels_->setDirection(QBoxLayout::LeftToRight);
        panels_->setStretch(0, 10);
        panels_->setStretch(1, 13);
        // Undoes setFixedHeight from the stacked arrangement, which pins both the minimum and the
        // maximum.
        famillesPanel_->setMinimumHeight(0);
        famillesPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        panels_->setDirection(QBoxLayout::TopToBottom);
        panels_->setStretch(0, 0);
        panels_->setStretch(1, 1);
        // When stacked, the families keep a fixed height and scroll within it, and the categories
        // take what remains.
        famillesPanel_->setFixedHeight(320);
    }
    refreshFab();
}

void GestionFamillesCategoriesScreen::refreshFab() {
    const bool famillesTab = tabs_->currentIndex() == 0;
    const bool allowed = famillesTab ? canManageFamilles_ : canManageCategories_;
    fab_->setText(famillesTab ? "Nouvelle famille" : "Nouvelle catégorie");
    // Desktop panels have their own add buttons, so this one is for the mobile layout, and only
    // once the load is over and the user may add to the current tab.
    fab_->setVisible(mobile_ && allowed && !loading_);
    // False as well while the page itself is hidden; showEvent comes back here through
    // refreshLayout, so the button is placed then.
    if (fab_->isVisible()) {
        // The label has just changed with the tab, so the size must be updated before the corner
        // is worked out from it.
        fab_->adjustSize();
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }
}

// Rebuilds everything visible from the stored lists, counts and filter without reading the
// database, so a change of filter alone needs no load.
void GestionFamillesCategoriesScreen::refreshView() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    statFamilles_->setText(QString::number(familles_.size()));
    statCategories_->setText(QString::number(categories_.size()));
    statSansFamille_->setText(QString::number(sansFamille_));
    statArticles_->setText(QString::number(articlesTotal_));

    const auto countOf = [](const std::unordered_map<std::string, int>& m, const std::string& key) {
        const auto it = m.find(key);
        // A category without articles, or a family without categories, has no entry in its map and
        // counts as 0.
        return it == m.end() ? 0 : it->second;
    };
    familleRows_.clear();
    // The first row has an empty id and stands for no filter, so the family at index i in
    // familles_ is in row i + 1.
    familleRows_.push_back({QString(), "Toutes les familles", famCatPlural(static_cast<int>(categories_.size()), " catégorie"),
                            !filter_});
    for (const Famille& f : familles_)
        familleRows_.push_back({QString::fromStdString(f.id), QString::fromStdString(f.nom),
                                famCatPlural(countOf(categoriesParFamille_, f.id), " catégorie"), filter_ && *filter_ == f.id});
    categorieRows_.clear();
    for (const Categorie& c : categories_) {
        if (filter_ && c.familleId != *filter_) continue;
        // The row holds its own copy of the category, together with the label and count, so
        // painting needs no lookup.
        CategorieRow r{.categorie = c, .familleLabel = familleLabel(c.familleId), .articles = countOf(articlesParCategorie_, c.id)};
        r.countText = famCatPlural(r.articles, " article");
        r.colour = hexToColor(c.couleur);
        if (!c.actif) r.badges << "Inactive";
        if (!c.visibleAuPos) r.badges << QString::fromUtf8("POS masqué");
        categorieRows_.push_back(std::move(r));
    }
    // Both vectors are complete by now; the models read them directly, so the views must be told
    // after the rebuild and before any repaint.
    static_cast<FamilleModel*>(familleModel_)->reset();
    static_cast<CategorieModel*>(categorieModel_)->reset();

    famillesSubtitle_->setText(famCatPlural(static_cast<int>(familles_.size()), " enregistrée"));
    categoriesSubtitle_->setText(filter_ ? familleLabel(*filter_) : QString("Toutes les familles"));
    // Tests the families, not the rows, which always include "Toutes les familles". The categories
    // below test their rows, so a filter that matches nothing also shows the message.
    for (QStackedWidget* s : familleStacks_) s->setCurrentIndex(familles_.empty() ? 1 : 0);
    for (QStackedWidget* s : categorieStacks_) s->setCurrentIndex(categorieRows_.empty() ? 1 : 0);
    for (QLabel* m : categorieEmptyMessages_)
        m->setText(filter_ ? "Cette famille ne contient aucune catégorie." : "Créez votre première catégorie.");

    // Family chips of the tabbed layout: "Toutes", then one per family.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        // Taking an item out of the layout leaves its button alive, so both are deleted; the
        // closing stretch has no widget, and deleting null does nothing. The button goes at once,
        // which is why selectFamille must not come here from within a chip's click.
        delete item->widget();
        delete item;
    }
    chipsArea_->setVisible(!familles_.empty());
    const auto chip = [this](const QString& name, const QString& label, bool selected, std::optional<std::string> id) {
        auto* b = new QPushButton(label);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(34);
        const QColor a = QColor::fromRgba(palette::accent);
        b->setStyleSheet(selected ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 17px;"
                                            " padding: 0 16px; font-size: 13px; font-weight: 600; }")
                                        .arg(a.name())
                                  : QString("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                            " border-radius: 17px; padding: 0 16px; font-size: 13px; }")
                                        .arg(famCatRgba(famCatTint(a, 0.07)), a.name(), famCatRgba(famCatTint(a, 0.2))));
        // The id is captured by value, since the family it came from may be replaced by a load
        // while the chip is still there.
        connect(b, &QPushButton::clicked, this, [this, id] { selectFamille(id); });
        chips_->addWidget(b);
    };
    chip("chip_all", "Toutes", !filter_, std::nullopt);
    for (const Famille& f : familles_)
        chip("chip_" + QString::fromStdString(f.id), QString::fromStdString(f.nom), filter_ && *filter_ == f.id, f.id);
    // The free space gathers after the last chip, keeping them together on the left.
    chips_->addStretch(1);
    refreshFab();
}

void GestionFamillesCategoriesScreen::selectFamille(const std::optional<std::string>& id) {
    // Takes effect at once, so a category dialog opened right away already starts in this family,
    // while the rows follow on the next turn of the event loop. An id that matches no family is
    // dropped by the next apply.
    filter_ = id;
    // Deferred: a chip's own click handler is still running.
    QTimer::singleShot(0, this, [this] { refreshView(); });
}

void GestionFamillesCategoriesScreen::tapFamilleRow(int row) {
    const FamilleRow& r = familleRows_[static_cast<std::size_t>(row)];
    // Must come before refreshView, which clears familleRows_ and leaves r pointing at nothing.
    filter_ = r.id.isEmpty() ? std::nullopt : std::optional(r.id.toStdString());
    refreshView();
    // On mobile the categories are on the other tab, so a tap on a family goes straight to them.
    if (mobile_) setCurrentTab(1);
}

void GestionFamillesCategoriesScreen::familleAction(int row, const QString& action) {
    const FamilleRow& r = familleRows_[static_cast<std::size_t>(row)];
    // Searched by id, because row numbers are shifted by the first row; that row's empty id
    // normally finds nothing and the action ends here.
    const auto it = std::find_if(familles_.begin(), familles_.end(), [&](const Famille& f) { return f.id == r.id.toStdString(); });
    if (it == familles_.end()) return;
    // A copy, because the dialog runs its own event loop, in which a load may replace familles_.
    const Famille f = *it;
    if (action == "edit") openFamilleDialog(f);
    else deleteFamille(f);
}

void GestionFamillesCategoriesScreen::categorieAction(int row, const QString& action) {
    // Copied for the same reason: a load during the dialog rebuilds categorieRows_.
    const Categorie c = categorieRows_[static_cast<std::size_t>(row)].categorie;
    if (action == "edit") openCategorieDialog(c);
    else deleteCategorie(c);
}

void GestionFamillesCategoriesScreen::openFamilleDialog(const std::optional<Famille>& famille) {
    // The floating button and outside callers also come here, so the right is checked whatever the
    // buttons show.
    if (!canManageFamilles_) return;
    QPointer<GestionFamillesCategoriesScreen> self(this);
    FamilleFormDialog d(this, famille, {.repository = services_.repository, .users = services_.users, .database = services_.database});
    if (d.exec() != QDialog::Accepted || !self) return;
    // The new record is read back from the database rather than added to the list, so its place
    // and all the counts come out right.
    loadData(true);
    showMessage(this, famille ? "Famille modifiée" : QString::fromUtf8("Famille créée"), MessageKind::success);
}

void GestionFamillesCategoriesScreen::openCategorieDialog(const std::optional<Categorie>& categorie) {
    if (!canManageCategories_) return;
    // A new category, or one without a family, starts in the family shown.
    std::optional<std::string> initial = filter_;
    // A category already in f2 opens on f2 even while f1 is shown; a new one opens on f1, and on
    // no family when nothing is filtered.
    if (categorie && !categorie->familleId.empty()) initial = categorie->familleId;
    QPointer<GestionFamillesCategoriesScreen> self(this);
    CategorieFormDialog d(this, categorie, initial, {.repository = services_.repository, .users = services_.users, .database = services_.database});
    if (d.exec() != QDialog::Accepted || !self) return;
    loadData(true);
    showMessage(this, categorie ? QString::fromUtf8("Catégorie modifiée") : QString::fromUtf8("Catégorie créée"),
                MessageKind::success);
}

void GestionFamillesCategoriesScreen::runDeletion(SuppressionCatalogue quoi, const std::string& id,
                                                  std::function<void()> afterRemove, const QString& done) {
    // The user and the services are taken before the job starts, so the journal names whoever
    // asked, even if the session changes meanwhile.
    const std::optional<users::User> user = userService().currentUser();
    JournalOperationService* j = &journal();
    IsarDatabaseService* database = &db();
    QPointer<GestionFamillesCategoriesScreen> self(this);
    deletion_.start(
        [j, database, quoi, id, user, suppressions = suppressions_, self, afterRemove = std::move(afterRemove),
         done]() -> std::function<void()> {
            // The deletion goes through suppressions under the record's id, with the journal and
            // the user passed along so that it is recorded.
            suppressions->executer(id, {}, [&] { supprimerDuCatalogue(*database, quoi, id, *j, user); });
            return [self, afterRemove, done] {
                if (!self) return;
                // Runs before the reload, so the lists are rebuilt with the filter already
                // corrected.
                if (afterRemove) afterRemove();
                self->loadData(true);
                // The reload is started even for a hidden page, but a message is given only where
                // it can be seen.
                if (self->isVisible()) showMessage(self, done, MessageKind::success);
            };
        },
        [self](const QString& error) {
            // Nothing is reloaded after a failure, and the lists stay as they were.
            if (self && self->isVisible())
                showMessage(self, "Erreur lors de la suppression: " + error, MessageKind::failure);
        });
}

void GestionFamillesCategoriesScreen::deleteCategorie(const Categorie& categorie) {
    if (!canManageCategories_) return;
    const QString text = "La catégorie \"" + QString::fromStdString(categorie.nom) + "\" sera supprimée.";
    // Nothing has started before the answer, so refusing leaves no trace.
    if (!confirmDeletion(this, QString::fromUtf8("Supprimer la catégorie ?"), text)) return;
    // No step is needed after removal, as a category is never used as a filter; runDeletion tests
    // for the empty function.
    runDeletion(SuppressionCatalogue::categorie, categorie.id, {}, QString::fromUtf8("Catégorie supprimée"));
}

void GestionFamillesCategoriesScreen::deleteFamille(const Famille& famille) {
    if (!canManageFamilles_) return;
    const QString text = "La famille \"" + QString::fromStdString(famille.nom) + "\" sera supprimée.";
    if (!confirmDeletion(this, "Supprimer la famille ?", text)) return;
    const std::string id = famille.id;
    QPointer<GestionFamillesCategoriesScreen> self(this);
    runDeletion(SuppressionCatalogue::famille, id,
                [self, id] {
                    // Clears the filter only if it is still the deleted family; another choice
                    // made while the job ran is kept, and an unset filter never equals an id.
                    // Doing it here, without waiting for apply, keeps a dialog opened meanwhile
                    // from starting in a family that no longer exists.
                    if (self && self->filter_ == id) self->filter_.reset();
                },
                "Famille supprimée");
}

}  // namespace tavrin::catalogue
