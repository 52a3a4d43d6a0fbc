/*
 * Shows tables as painted cards and edits one of them in a dialog. TablesCanvas has no widget per
 * card: it paints them and tests the mouse against the same rectangles, all derived from
 * cardRect(), so drawing and clicking agree. ClientTablesView puts a header above it and switches
 * between a busy, an empty and a card page. Clicks leave through the onAdd, onEdit and onDelete
 * callbacks, and the dialog leaves its outcome in `result_`; nothing here stores a table, so a
 * change shows only after setTables() is called again.
 */
#include "features/clients/screens/client_tables_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <set>

#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "features/clients/widgets/client_palette.h"
#include "platform/text.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

const QColor kCtvAccent(0x00, 0x66, 0x99);
const QColor kCtvRed(0xEF, 0x44, 0x44);

QColor ctvAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// The size is passed along because a string_view need not end in a null character.
QString ctvText(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// One shape choice of the form; its look follows the choice over 150 ms.
class CtvShapeTile : public QWidget {
public:
    // A tap does not select the tile by itself. It calls `onTap`, and the dialog then sets the
    // state of all its tiles, which keeps a single one lit.
    CtvShapeTile(FormeTable forme, std::function<void()> onTap) : forme_(forme), onTap_(std::move(onTap)) {
        setObjectName("forme_" + ctvText(enumName(forme)));
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(72, 68);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(150);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // not typed: an animation's value
            level_ = v.toDouble();
            update();
        });
    }
    // Moves the look towards selected (1) or unselected (0). A running animation is stopped first,
    // or its next step would overwrite the level. The new one starts from the current level, so a
    // tile turned back at 0.4 fades from 0.4 without a jump.
    void setSelected(bool on, bool animate) {
        const double target = on ? 1.0 : 0.0;
        anim_->stop();
        if (!animate) {
            level_ = target;
            update();
            return;
        }
        anim_->setStartValue(level_);
        anim_->setEndValue(target);
        anim_->start();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the tile cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline grows from 1 to 2 px with the level. Insetting the rectangle by half the
        // line keeps the stroke inside the widget: at level 1 the line is 2 px and the inset 1 px.
        const double line = 1.0 + level_;
        const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        const QColor grey(0xE0, 0xE0, 0xE0);
        // Each channel moves in a straight line from grey to the accent. Red goes from 224 to 0,
        // so it is 112 at level 0.5.
        const QColor border = QColor::fromRgbF(grey.redF() + (kCtvAccent.redF() - grey.redF()) * level_,
                                               grey.greenF() + (kCtvAccent.greenF() - grey.greenF()) * level_,
                                               grey.blueF() + (kCtvAccent.blueF() - grey.blueF()) * level_);
        p.setPen(QPen(border, line));
        // The fill, the bold face and the text colour do not blend; they switch once the level
        // passes one half.
        p.setBrush(level_ > 0.5 ? ctvAlpha(kCtvAccent, 0.08) : QColor(0xFA, 0xFA, 0xFA));
        p.drawRoundedRect(r, 10, 10);
        p.save();
        // Centres the 32 px drawing: a tile 72 px wide starts it at x = 20. It ends at y = 40,
        // just above the label's band at 44.
        p.translate((width() - 32) / 2.0, 8);
        TableShapePainter{forme_}.paint(p, QSizeF(32, 32));
        p.restore();
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(level_ > 0.5);
        p.setFont(f);
        p.setPen(level_ > 0.5 ? kCtvAccent : QColor(0x61, 0x61, 0x61));
        p.drawText(QRectF(0, 44, width(), 18), Qt::AlignCenter, ctvText(formeTableLabel(forme_)));
    }

private:
    FormeTable forme_;
    std::function<void()> onTap_;
    QVariantAnimation* anim_ = nullptr;
    double level_ = 0.0;
};

// The label has no parent yet; the layout it is added to gives it one, and with it an owner.
QLabel* ctvLabel(const QString& text, int px, bool bold, QColor colour = QColor(0x21, 0x21, 0x21)) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QString("font-size: %1px; font-weight: %2; color: %3;").arg(px).arg(bold ? 700 : 400).arg(colour.name()));
    return l;
}

}  // namespace

// --- shapes ---------------------------------------------------------------------------------

QPainterPath TableShapePainter::path(FormeTable forme, QSizeF size) {
    // Points are fractions of the given size, so the same outline serves the 32 px tile and the 70
    // px card.
    const double w = size.width(), h = size.height();
    QPainterPath out;
    switch (forme) {
    case FormeTable::carre: out.addRect(QRectF(QPointF(0.1 * w, 0.1 * h), QPointF(0.9 * w, 0.9 * h))); break;
    // Both radii come from the width, which keeps the shape round in a size that is not square. A
    // width of 70 gives a radius of 28.
    case FormeTable::cercle: out.addEllipse(QPointF(0.5 * w, 0.5 * h), 0.4 * w, 0.4 * w); break;
    case FormeTable::rectangle:
        // The corner radius is 6 px at any size, so corners look rounder on the small tile than on
        // the card.
        out.addRoundedRect(QRectF(QPointF(0.05 * w, 0.2 * h), QPointF(0.95 * w, 0.8 * h)), 6, 6);
        break;
    case FormeTable::triangle:
        out.moveTo(0.5 * w, 0.05 * h);
        out.lineTo(0.95 * w, 0.9 * h);
        out.lineTo(0.05 * w, 0.9 * h);
        out.closeSubpath();
        break;
    }
    return out;
}

void TableShapePainter::paint(QPainter& p, QSizeF size) const {
    const QPainterPath shape = path(forme, size);
    // Saved and restored so that the caller's painter settings survive.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, ctvAlpha(kCtvAccent, 0.18));
    p.strokePath(shape, QPen(ctvAlpha(kCtvAccent, 0.5), 2));
    p.restore();
}

// Zero takes the singular, as in French: "0 table", "1 table", "2 tables".
std::string tablesCountText(std::size_t n) { return std::to_string(n) + (n >= 2 ? " tables" : " table"); }

// The set both sorts and removes duplicates: tables in "Terrasse", "Bar" and "Bar" give "Bar",
// "Terrasse". Tables without a room add nothing. By byte order an accented capital follows the
// plain letters, so "Étage" comes after "Zone".
std::vector<std::string> tableRoomNames(const std::vector<TableSalle>& tables) {
    std::set<std::string> rooms;  // byte order of UTF-8 is the order of character codes
    for (const auto& t : tables)
        if (t.salleNom) rooms.insert(*t.salleNom);
    return {rooms.begin(), rooms.end()};
}

// Keeps the rooms that contain the typed text anywhere, whatever the case, in their given order:
// "RAS" finds "Terrasse". Nothing typed gives the whole list.
std::vector<std::string> tableRoomSuggestions(const std::vector<std::string>& salles, const std::string& typed) {
    if (typed.empty()) return salles;
    const std::string q = text::toLower(typed);
    std::vector<std::string> out;
    for (const auto& s : salles)
        if (text::toLower(s).find(q) != std::string::npos) out.push_back(s);
    return out;
}

// --- action button --------------------------------------------------------------------------

TableActionButton::TableActionButton(const char* icon, QColor colour, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), colour_(colour) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    // The lambda holds its own copy of `onTap`, so the caller's function need not outlive the
    // constructor.
    if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

// Shared by the button widget and by TablesCanvas, which paints buttons without having widgets for
// them. That is why the hover state is passed in and not asked of a widget.
void TableActionButton::paint(QPainter& p, const QRectF& r, const char* icon, QColor colour, bool hovered) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ctvAlpha(colour, hovered ? 0.18 : 0.10));
    p.drawRoundedRect(r, 6, 6);
    const QPixmap pm = AppTheme::icon(icon, colour, 16).pixmap(16, 16);
    p.drawPixmap(QPointF(r.center().x() - 8, r.center().y() - 8), pm);
    p.restore();
}

void TableActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), icon_, colour_, underMouse());
}

// --- cards ----------------------------------------------------------------------------------

TablesCanvas::TablesCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("tablesCanvas");
    // Without tracking, move events come only while a button is held, and the hover look would not
    // follow the pointer.
    setMouseTracking(true);
}

void TablesCanvas::setTables(std::vector<TableSalle> tables) {
    tables_ = std::move(tables);
    // The number of rows may have changed, and the scroll area takes its range from the height set
    // here.
    fitHeight();
    update();
}

// n cards need n times a card plus its gap, and one more gap at the edge; that last gap is taken
// off before dividing. At least one column is kept even in a very narrow widget, because
// cardRect() and fitHeight() divide by this value.
int TablesCanvas::columns() const { return std::max(1, (width() - kGap) / (kCardWidth + kGap)); }

// Cards fill row by row: with 3 columns, index 4 lands in column 1 of row 1, both counted from
// zero.
QRect TablesCanvas::cardRect(std::size_t i) const {
    const int cols = columns();
    const int col = int(i) % cols, row = int(i) / cols;
    return {kGap + col * (kCardWidth + kGap), kGap + row * (kCardHeight + kGap), kCardWidth, kCardHeight};
}

QRect TablesCanvas::editRect(std::size_t i) const {
    const QRect c = cardRect(i);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The + 1
    // makes up for it and leaves exactly 10 px under the button.
    return {c.left() + 12, c.bottom() - 10 - TableActionButton::kSize + 1, TableActionButton::kSize, TableActionButton::kSize};
}

// Follows the edit button with an 8 px gap, so moving that one moves both.
QRect TablesCanvas::deleteRect(std::size_t i) const { return editRect(i).translated(TableActionButton::kSize + 8, 0); }

QRectF TablesCanvas::shapeRect(std::size_t i) const {
    const QRect c = cardRect(i);
    return {c.left() + (kCardWidth - 70) / 2.0, c.top() + (kBand - 70) / 2.0, 70, 70};
}

void TablesCanvas::fitHeight() {
    // Rounds the division up: 7 tables in 3 columns give (7 + 2) / 3 = 3 rows. An empty list has
    // no rows and keeps only the top gap.
    const int rows = tables_.empty() ? 0 : (int(tables_.size()) + columns() - 1) / columns();
    setMinimumHeight(kGap + rows * (kCardHeight + kGap));
}

void TablesCanvas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new width can change the number of columns, and with it the rows and the height needed.
    fitHeight();
}

void TablesCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setBold(true);
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const QRect c = cardRect(i);
        // Cards away from the area to repaint are skipped. The 4 px margin takes in the shadow,
        // which reaches 2 px below the card.
        if (!c.adjusted(-4, -4, 4, 4).intersects(e->rect())) continue;
        const TableSalle& t = tables_[i];
        // A light shadow, the white card, its light grey border.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(QRectF(c).translated(0, 2), 12, 12);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
        p.drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // The tinted band with the shape in its middle.
        QPainterPath band;
        // A rounded rectangle cut by a straight strip gives rounded top corners and a flat lower
        // edge. It lies 1 px inside the card to spare the border, hence the radius of 11 against
        // the card's 12.
        band.addRoundedRect(QRectF(c).adjusted(1, 1, -1, 0), 11, 11);
        QPainterPath cut;
        cut.addRect(QRectF(c.left(), c.top(), c.width(), kBand));
        p.fillPath(band.intersected(cut), ctvAlpha(kCtvAccent, 0.06));
        const QRectF shape = shapeRect(i);
        p.save();
        // The shape draws from its own origin, so the painter is moved to the shape's corner for
        // the call.
        p.translate(shape.topLeft());
        TableShapePainter{t.forme}.paint(p, shape.size());
        p.restore();
        // The name on one line, the shape's label, the two actions.
        p.setFont(nameFont);
        p.setPen(QColor(0x21, 0x21, 0x21));
        const QRect nameRect(c.left() + 12, c.top() + kBand + 10, c.width() - 24, 18);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(QString::fromStdString(t.nom), Qt::ElideRight, nameRect.width()));
        p.setFont(labelFont);
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.drawText(QRect(nameRect.left(), nameRect.bottom() + 3, nameRect.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                   ctvText(formeTableLabel(t.forme)));
        // The hovered button is remembered by its rectangle, and comparing rectangles tells which
        // one to darken.
        TableActionButton::paint(p, editRect(i), "edit", kCtvAccent, hovered_ == editRect(i));
        TableActionButton::paint(p, deleteRect(i), "delete", kCtvRed, hovered_ == deleteRect(i));
    }
}

void TablesCanvas::mouseMoveEvent(QMouseEvent* e) {
    // A null rectangle means that the pointer is over no button. The loop ends at the first hit.
    QRect over;
    for (std::size_t i = 0; i < tables_.size() && over.isNull(); ++i) {
        if (editRect(i).contains(e->pos())) over = editRect(i);
        else if (deleteRect(i).contains(e->pos())) over = deleteRect(i);
    }
    setCursor(over.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (over != hovered_) {
        // Only the button left and the button entered are repainted, not the whole canvas.
        update(hovered_);
        hovered_ = over;
        update(hovered_);
    }
}

void TablesCanvas::leaveEvent(QEvent*) {
    // No move event follows once the pointer is outside, so the last hover is removed here.
    update(hovered_);
    hovered_ = {};
}

void TablesCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        // A copy: the action may replace the list.
        const TableSalle t = tables_[i];
        if (editRect(i).contains(e->pos())) {
            if (onEdit) onEdit(t);
            // Leaves at once: after the action `tables_` may be another list, and the loop must
            // not go on over it.
            return;
        }
        if (deleteRect(i).contains(e->pos())) {
            if (onDelete) onDelete(t);
            return;
        }
    }
}

// --- the view -------------------------------------------------------------------------------

ClientTablesView::ClientTablesView(QWidget* parent) : QWidget(parent) {
    setObjectName("tablesView");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("tablesHeader");
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 4);
    h->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("table_restaurant", kCtvAccent, 22).pixmap(22, 22));
    h->addWidget(icon);
    h->addWidget(ctvLabel("Plan de salle", 17, true));
    count_ = ctvLabel("0 table", 13, false, QColor(0x75, 0x75, 0x75));
    count_->setObjectName("tablesCount");
    h->addWidget(count_);
    h->addStretch(1);
    auto* add = new QPushButton(AppTheme::icon("add", Qt::white, 18), "Ajouter");
    add->setObjectName("tablesAjouter");
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                               " padding: 7px 14px; font-weight: 700; }")
                           .arg(kCtvAccent.name()));
    // The callback is looked up at the click, so it may be set after construction, and clicks
    // before that do nothing.
    connect(add, &QPushButton::clicked, this, [this] {
        if (onAdd) onAdd();
    });
    h->addWidget(add);
    v->addWidget(header);

    body_ = new QStackedWidget;
    loading_ = new QWidget;
    auto* lv = new QVBoxLayout(loading_);
    auto* busy = new QProgressBar;
    busy->setObjectName("tablesLoading");
    // A range of 0 to 0 makes the bar show endless activity instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    lv->addStretch(1);
    lv->addWidget(busy, 0, Qt::AlignCenter);
    lv->addStretch(1);
    body_->addWidget(loading_);

    empty_ = new QWidget;
    empty_->setObjectName("tablesEmpty");
    auto* ev = new QVBoxLayout(empty_);
    ev->addStretch(1);
    auto* big = new QLabel;
    big->setPixmap(AppTheme::icon("table_restaurant", QColor(0xBD, 0xBD, 0xBD), 72).pixmap(72, 72));
    ev->addWidget(big, 0, Qt::AlignCenter);
    auto* none = ctvLabel(QString::fromUtf8("Aucune table créée"), 17, true, QColor(0x61, 0x61, 0x61));
    none->setObjectName("tablesEmptyTitle");
    ev->addWidget(none, 0, Qt::AlignCenter);
    ev->addWidget(ctvLabel(QString::fromUtf8("Cliquez sur \"Ajouter\" pour créer votre première table"), 13, false,
                           QColor(0x9E, 0x9E, 0x9E)),
                  0, Qt::AlignCenter);
    ev->addStretch(1);
    body_->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The canvas takes the viewport's width, from which it counts its columns. Only its minimum
    // height can then exceed the view, so vertical scrolling is enough.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas_ = new TablesCanvas;
    // The canvas stays internal: its actions are passed on to the view's own callbacks, read at
    // the time of the click.
    canvas_->onEdit = [this](const TableSalle& t) {
        if (onEdit) onEdit(t);
    };
    canvas_->onDelete = [this](const TableSalle& t) {
        if (onDelete) onDelete(t);
    };
    scroll_->setWidget(canvas_);
    // The cards lie on the directory's own background.
    scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this property on for the widget it receives.
    canvas_->setAutoFillBackground(false);
    body_->addWidget(scroll_);
    v->addWidget(body_, 1);
}

void ClientTablesView::setTables(const std::vector<TableSalle>& tables, bool loading) {
    count_->setText(QString::fromStdString(tablesCountText(tables.size())));
    canvas_->setTables(tables);
    // Loading wins over the rest, so an empty list still on its way shows the busy bar and not the
    // "no table" page. The count and the canvas are updated even while another page is shown.
    body_->setCurrentWidget(loading ? loading_ : tables.empty() ? empty_ : static_cast<QWidget*>(scroll_));
}

// --- the form -------------------------------------------------------------------------------

TableFormDialog::TableFormDialog(std::optional<TableSalle> table, std::vector<std::string> salles, QWidget* parent)
    : QDialog(parent), table_(std::move(table)), salles_(std::move(salles)) {
    setObjectName("tableFormDialog");
    setModal(true);
    // A given table means editing. It decides the titles, the starting values, the save button's
    // text and, in save(), how the result is built.
    const bool editing = table_.has_value();
    setWindowTitle(editing ? "Modifier la table" : "Nouvelle table");
    setMaximumWidth(420);
    setStyleSheet("QDialog#tableFormDialog { background: white; }");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setObjectName("tableFormPage");
    page->setStyleSheet("#tableFormPage { background: white; }");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(8);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("table_restaurant", kCtvAccent, 22).pixmap(22, 22));
    head->addWidget(icon);
    auto* title = ctvLabel(editing ? "Modifier la table" : "Nouvelle table", 17, true);
    title->setObjectName("tableFormTitle");
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName("tableFormClose");
    close->setIcon(AppTheme::icon("close", QColor(0x75, 0x75, 0x75), 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    v->addLayout(head);

    v->addWidget(ctvLabel("Nom de la table", 13, true));
    nom_ = new QLineEdit(editing ? QString::fromStdString(table_->nom) : QString());
    nom_->setObjectName("tableNom");
    nom_->setPlaceholderText("Ex: Table 1, Bar, VIP...");
    v->addWidget(nom_);

    v->addWidget(ctvLabel("Salle (optionnel)", 13, true));
    salle_ = new QLineEdit(editing && table_->salleNom ? QString::fromStdString(*table_->salleNom) : QString());
    salle_->setObjectName("tableSalle");
    salle_->setPlaceholderText(QString::fromUtf8("Ex: Intérieur, Terrasse, Bar..."));
    salle_->addAction(AppTheme::icon("meeting_room", QColor(0x75, 0x75, 0x75), 18), QLineEdit::LeadingPosition);
    // With no known room there is nothing to drop down, so the arrow is left out.
    if (!salles_.empty()) {
        QAction* arrow = salle_->addAction(AppTheme::icon("arrow_drop_down", QColor(0x75, 0x75, 0x75), 20),
                                           QLineEdit::TrailingPosition);
        arrow->setObjectName("tableSalleArrow");
        connect(arrow, &QAction::triggered, this, [this] {
            if (suggestions_->isVisible()) {
                suggestions_->hide();
            } else {
                // Gaining focus already fills the list through eventFilter(). The direct call
                // below serves the case where the field had focus and no focus event comes.
                salle_->setFocus();
                refreshSuggestions();
            }
        });
    }
    salle_->installEventFilter(this);
    v->addWidget(salle_);
    suggestions_ = new QListWidget;
    suggestions_->setObjectName("tableSalleSuggestions");
    suggestions_->setMaximumHeight(200);
    suggestions_->setStyleSheet("QListWidget { border: 1px solid #E0E0E0; border-radius: 8px; background: white; }");
    suggestions_->hide();
    connect(suggestions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // setText() does not fire textEdited, so picking a line does not open the list again.
        salle_->setText(item->text());
        suggestions_->hide();
    });
    connect(salle_, &QLineEdit::textEdited, this, [this] { refreshSuggestions(); });
    v->addWidget(suggestions_);

    v->addWidget(ctvLabel("Forme", 13, true));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    forme_ = editing ? table_->forme : FormeTable::carre;
    // The order must match the array in chooseForme(), which pairs shapes with tiles by index.
    for (FormeTable f : {FormeTable::carre, FormeTable::cercle, FormeTable::rectangle, FormeTable::triangle}) {
        auto* tile = new CtvShapeTile(f, [this, f] { chooseForme(f); });
        // The first look is set without animation, so the form opens with its choice already
        // drawn.
        tile->setSelected(f == forme_, false);
        tiles_.push_back(tile);
        tiles->addWidget(tile, 1);
    }
    v->addLayout(tiles);
    v->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("tableFormAnnuler");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(editing ? "Enregistrer" : QString::fromUtf8("Créer"));
    ok->setObjectName("tableFormSave");
    // Lets Enter in a text field save the form.
    ok->setDefault(true);
    ok->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                              " padding: 8px 16px; font-weight: 700; }")
                          .arg(kCtvAccent.name()));
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(ok, 1);
    v->addLayout(buttons);
    v->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    resize(420, 470);
}

void TableFormDialog::chooseForme(FormeTable f) {
    forme_ = f;
    const FormeTable all[] = {FormeTable::carre, FormeTable::cercle, FormeTable::rectangle, FormeTable::triangle};
    // Each tile is told its state, which also fades out the former choice. The cast holds because
    // the constructor puts nothing but CtvShapeTile into `tiles_`.
    for (std::size_t i = 0; i < tiles_.size(); ++i) static_cast<CtvShapeTile*>(tiles_[i])->setSelected(all[i] == f, true);
}

std::vector<std::string> TableFormDialog::shownSuggestions() const {
    std::vector<std::string> out;
    // Hiding the list keeps its items, so visibility has to be asked before they count as shown.
    if (!suggestions_->isVisible()) return out;
    for (int i = 0; i < suggestions_->count(); ++i) out.push_back(suggestions_->item(i)->text().toStdString());
    return out;
}

// Rebuilds the list from the text now in the field, and hides it when no room matches.
void TableFormDialog::refreshSuggestions() {
    suggestions_->clear();
    for (const auto& s : tableRoomSuggestions(salles_, salle_->text().toStdString()))
        suggestions_->addItem(new QListWidgetItem(AppTheme::icon("meeting_room", QColor(0x75, 0x75, 0x75), 18),
                                                  QString::fromStdString(s)));
    // As high as its lines, up to 200.
    const int line = suggestions_->count() ? suggestions_->sizeHintForRow(0) : 0;
    // With lines of 20 px and a 1 px frame, 3 rooms give 60 + 2 + 4 = 66 px. Twelve would need
    // 246, are held at 200, and the list scrolls.
    suggestions_->setFixedHeight(std::min(200, line * suggestions_->count() + 2 * suggestions_->frameWidth() + 4));
    suggestions_->setVisible(suggestions_->count() > 0);
}

bool TableFormDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == salle_ && event->type() == QEvent::FocusIn) refreshSuggestions();
    // Pressing a line can take the focus from the field before the click is complete. Hiding the
    // list then would lose the choice, so it stays while the pointer is over it.
    if (watched == salle_ && event->type() == QEvent::FocusOut && !suggestions_->underMouse()) suggestions_->hide();
    return QDialog::eventFilter(watched, event);
}

void TableFormDialog::save() {
    const std::string nom = text::trim(nom_->text().toStdString());
    // A name made of spaces alone counts as empty: the dialog stays open and no result is set. "
    // Bar " is saved as "Bar".
    if (nom.empty()) return;
    const std::string salle = text::trim(salle_->text().toStdString());
    // A blank room becomes no room at all, so it does not turn up as an empty name among the
    // suggestions.
    const std::optional<std::string> salleNom = salle.empty() ? std::nullopt : std::optional<std::string>(salle);
    if (!table_) {
        result_ = TableSalle::nouveau(forme_, nom, salleNom);
    } else {
        // An edit starts from the table the form was opened with and carries a new time stamp. The
        // room is a nested optional: std::in_place makes the outer one present in any case, so an
        // empty inner one says "no room" and emptying the field removes it.
        result_ = table_->copyWith(MongoSyncService::now(),
                                   TableSalle::Changes{.nom = nom, .forme = forme_,
                                                       .salleNom = std::optional<std::optional<std::string>>(std::in_place, salleNom)});
    }
    // Called last, because handlers of the dialog's acceptance run inside accept() and need
    // `result_` already set.
    accept();
}

}  // namespace tavrin::clients
