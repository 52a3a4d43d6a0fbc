/*
 * Sorts clients into one column per groupe and paints the columns and cards by hand in the
 * viewport, with no child widget per card. kanbanColumns builds the data, setColumns installs it,
 * and the rect helpers derive geometry from the scroll state on every call, so painting and hit
 * testing share the same numbers. A left press on a card is only recorded; the timer, a move or
 * the release then turns it into a long press, a drag or a tap. Drops and menu choices are handed
 * to the screen, and avatar pictures load on a worker thread while initials stand in.
 */
#include "features/clients/screens/client_kanban_view.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleHints>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "core/services/app_terminology_service.h"
#include "core/services/image_sync_service.h"
#include "platform/dispatcher.h"
#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

// Takes the length from the string instead of looking for a terminator, and decodes the bytes as
// UTF-8, so accented names survive.
QString ckvText(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QColor ckvAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// Sizes are in pixels because the card and header geometry is in fixed pixels; the family still
// comes from the application font.
QFont ckvFont(int px, bool bold = false, bool italic = false) {
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Lowercases through QString because a byte-wise tolower would leave accented letters alone: "É"
// must become "é" for the search to match.
std::string ckvLower(const std::string& s) { return ckvText(s).toLower().toStdString(); }

// cardHeight and paintCard both build on these three values, so the reserved height and the drawn
// content change together.
constexpr int kCkvCardPad = 12;
constexpr int kCkvTopRow = 52;
constexpr int kCkvFieldLine = 20;

}  // namespace

// The columns hold pointers into clients, not copies, so that vector must outlive the result and
// must not reallocate while the columns are in use. Columns with no match are kept, empty.
std::vector<KanbanColumn> kanbanColumns(const std::vector<Client>& clients, const std::vector<Groupe>& groupes,
                                        const std::string& searchQuery) {
    std::vector<KanbanColumn> out;
    // The column without a groupe must stay at index 0: mousePressEvent treats index 0 as having
    // no groupe behind its header. Its nullopt groupeId equals that of clients without one, so
    // they match it in the loop below.
    out.push_back({kSansGroupe, "Sans grille tarifaire", "person_off", QColor(0x94, 0xA3, 0xB8), std::nullopt, {}});
    for (const auto& g : groupes)
        out.push_back({g.id, g.nom, std::string(g.iconeData()), QColor::fromRgba(g.couleurColor()), g.id, {}});
    const std::string q = ckvLower(searchQuery);
    for (const auto& c : clients) {
        // An empty query keeps everyone; otherwise a client stays if the lowercased query occurs
        // anywhere in its name or its code.
        if (!q.empty() && ckvLower(c.nom).find(q) == std::string::npos && ckvLower(c.code).find(q) == std::string::npos)
            continue;
        // The first matching column takes the client. One whose groupeId matches no column is left
        // out of the board.
        for (auto& col : out)
            if (col.groupeId == c.groupeId) {
                col.clients.push_back(&c);
                break;
            }
    }
    return out;
}

ClientKanbanView::ClientKanbanView(ClientScreen* screen, QWidget* parent)
    : QAbstractScrollArea(parent), screen_(screen), pressTimer_(new QTimer(this)) {
    setObjectName("kanbanView");
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pressTimer_->setSingleShot(true);
    pressTimer_->setInterval(QApplication::styleHints()->mousePressAndHoldInterval());
    // Fires when the button has been held without a drag starting. The client is copied before
    // pressed_ is reset, as the reset destroys it, and pressed_ is empty before the screen is
    // called, so a later move or release finds nothing to act on.
    connect(pressTimer_, &QTimer::timeout, this, [this] {
        if (!pressed_ || screen_->selectionMode()) return;
        longPressed_ = true;
        const Client c = *pressed_;
        pressed_.reset();
        screen_->longPressClient(c);
    });
}

// Scroll offsets are kept by column index, so a refresh leaves each position where it was and
// added columns start at 0. The resize must come before updateScrollRange, which indexes offsets_
// by column. The hover is dropped because its index may now mean another column.
void ClientKanbanView::setColumns(std::vector<KanbanColumn> columns) {
    columns_ = std::move(columns);
    offsets_.resize(columns_.size(), 0);
    hover_ = -1;
    updateScrollRange();
    viewport()->update();
}

// All cards share one height, which lets cardRect compute a row's position by multiplication.
// Without fields it is 24 + 52 = 76; with three fields it is 76 + 9 + 60 = 145, where 9 covers the
// separator line and the space around it.
int ClientKanbanView::cardHeight() const {
    const auto n = int(screen_->displayFields().size());
    return 2 * kCkvCardPad + kCkvTopRow + (n ? 9 + n * kCkvFieldLine : 0);
}

// In viewport coordinates, already shifted by the horizontal scroll, so the result can lie partly
// or wholly outside the viewport. The height stops at 0 when the viewport is shorter than both
// margins.
QRect ClientKanbanView::columnRect(int i) const {
    const int x = kMargin + i * (kColumnWidth + kColumnGap) - horizontalScrollBar()->value();
    return QRect(x, kMargin, kColumnWidth, std::max(0, viewport()->height() - 2 * kMargin));
}

QRect ClientKanbanView::headerRect(int i) const {
    const QRect r = columnRect(i);
    return QRect(r.left(), r.top(), r.width(), kHeaderHeight);
}

// The column's own offset is subtracted here, so a scrolled card can have a rectangle that lies
// under the header or above it. Callers must clip or test the header first. Requires a valid i, as
// offsets_ is indexed unchecked.
QRect ClientKanbanView::cardRect(int i, int row) const {
    const QRect r = columnRect(i);
    const int y = r.top() + kHeaderHeight + kCardGap + row * (cardHeight() + kCardGap) - offsets_[std::size_t(i)];
    return QRect(r.left() + kCardGap, y, r.width() - 2 * kCardGap, cardHeight());
}

// Matches, to within a pixel, the square in which paintCard draws the dots; move both together or
// the clicks miss the icon.
QRect ClientKanbanView::menuButtonRect(int i, int row) const {
    const QRect c = cardRect(i, row);
    return QRect(c.right() - 32, c.top() + 8, 28, 28);
}

// Returns -1 in the margins and in the gaps between columns.
int ClientKanbanView::columnAt(const QPoint& pos) const {
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columnRect(i).contains(pos)) return i;
    return -1;
}

// Gives {-1, -1} outside the columns and {i, -1} on a header, a gap or the empty part of column i.
// The header is tested first because cards scrolled beneath it still have rectangles there.
std::pair<int, int> ClientKanbanView::cardAt(const QPoint& pos) const {
    const int i = columnAt(pos);
    if (i < 0 || headerRect(i).contains(pos)) return {i, -1};
    for (int row = 0; row < int(columns_[std::size_t(i)].clients.size()); ++row)
        if (cardRect(i, row).contains(pos)) return {i, row};
    return {i, -1};
}

// Takes the -1 of columnAt without trouble, and refuses the column the client is already in, so a
// drop there never reaches the screen.
bool ClientKanbanView::accepts(int i, const Client& c) const {
    return i >= 0 && i < int(columns_.size()) && columns_[std::size_t(i)].groupeId != c.groupeId;
}

// Asked when a drag starts, when it enters and again at the drop, since the screen's state can
// change in between.
bool ClientKanbanView::canDrag() const { return screen_->canEdit() && !screen_->selectionMode(); }

// One gap above the first card and one below each card, the same spacing that cardRect uses.
int ClientKanbanView::columnContentHeight(int i) const {
    const int n = int(columns_[std::size_t(i)].clients.size());
    return kCardGap + n * (cardHeight() + kCardGap);
}

// Must run after anything that changes the columns or the viewport size; it also pulls in offsets
// that wheelEvent has pushed out of range.
void ClientKanbanView::updateScrollRange() {
    // Each column counts with a gap after it, so the gap after the last one is taken off again.
    const int total = 2 * kMargin + int(columns_.size()) * (kColumnWidth + kColumnGap) - kColumnGap;
    horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    for (int i = 0; i < int(columns_.size()); ++i) {
        const int room = columnRect(i).height() - kHeaderHeight;
        // The inner max keeps the upper bound from going below 0 when the cards fit; std::clamp is
        // undefined if its bounds are reversed.
        offsets_[std::size_t(i)] = std::clamp(offsets_[std::size_t(i)], 0, std::max(0, columnContentHeight(i) - room));
    }
}

void ClientKanbanView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollRange();
}

// Nothing is moved by the scroll area itself: columnRect reads the scroll bar, so a repaint is
// what makes the scroll visible.
void ClientKanbanView::scrollContentsBy(int, int) { viewport()->update(); }

// Over a column the wheel scrolls that column's cards; in the gaps, or with no vertical movement,
// the base class handles it.
void ClientKanbanView::wheelEvent(QWheelEvent* e) {
    const int i = columnAt(e->position().toPoint());
    if (i < 0 || e->angleDelta().y() == 0) return QAbstractScrollArea::wheelEvent(e);
    // A usual wheel notch reports 120, which moves the cards 60 px. The result may be out of range
    // until updateScrollRange clamps it.
    offsets_[std::size_t(i)] -= e->angleDelta().y() / 2;
    updateScrollRange();
    viewport()->update();
}

// --- painting ---------------------------------------------------------------------------------

void ClientKanbanView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columnRect(i).intersects(viewport()->rect())) paintColumn(p, i);
}

void ClientKanbanView::paintColumn(QPainter& p, int i) const {
    const KanbanColumn& col = columns_[std::size_t(i)];
    const QRectF r = columnRect(i);
    const bool hovered = hover_ == i;
    p.setPen(hovered ? QPen(col.colour, 2) : QPen(QColor::fromRgba(pal::border), 1));
    p.setBrush(hovered ? ckvAlpha(col.colour, 0.06) : QColor::fromRgba(pal::background));
    // The half-pixel inset puts a 1 px pen on pixel centres, so the border stays sharp and inside
    // the rectangle.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    // Header.
    const QRectF h = headerRect(i);
    // The header is a plain rectangle, so it is clipped to the rounded column shape to keep its
    // upper corners from sticking out. The restore drops the clip before the icon and texts are
    // drawn.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, 12, 12);
    p.setClipPath(clip);
    p.fillRect(h, ckvAlpha(col.colour, hovered ? 0.15 : 0.10));
    p.fillRect(QRectF(h.left(), h.bottom() - 1, h.width(), 1), ckvAlpha(col.colour, 0.30));
    p.restore();
    const QRectF iconBox(h.left() + 12, h.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(ckvAlpha(col.colour, 0.20));
    p.drawRoundedRect(iconBox, 8, 8);
    AppTheme::icon(col.icon, col.colour, 18).paint(&p, iconBox.adjusted(7, 7, -7, -7).toRect());
    const QString count = QString::number(col.clients.size());
    p.setFont(ckvFont(12, true));
    // The badge grows with the number but never gets narrower than 28 px, so single digits keep a
    // pill shape.
    const qreal bw = std::max<qreal>(28, QFontMetricsF(p.font()).horizontalAdvance(count) + 16);
    const QRectF badge(h.right() - 12 - bw, h.center().y() - 11, bw, 22);
    p.setBrush(col.colour);
    p.drawRoundedRect(badge, 11, 11);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, count);
    p.setFont(ckvFont(15, true));
    p.setPen(col.colour);
    // The 18 taken off is the 10 px gap after the icon plus 8 px before the badge; longer names
    // are cut with an ellipsis.
    const QRectF nameBox(iconBox.right() + 10, h.top(), badge.left() - iconBox.right() - 18, h.height());
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(ckvText(col.nom), Qt::ElideRight, nameBox.width()));

    // Body.
    const QRectF body(r.left(), h.bottom(), r.width(), r.bottom() - h.bottom());
    if (col.clients.empty()) {
        // hover_ is set only for a column that accepts the dragged card, so the drop prompt never
        // shows where a drop would be refused.
        if (hovered) {
            AppTheme::icon("add_circle", col.colour, 28).paint(&p, QRect(int(body.center().x()) - 14, int(body.top()) + 40, 28, 28));
            p.setPen(col.colour);
            p.setFont(ckvFont(13, true));
            p.drawText(QRectF(body.left(), body.top() + 72, body.width(), 20), Qt::AlignCenter, QString::fromUtf8("Déposer ici"));
        } else {
            p.setPen(QColor::fromRgba(pal::greyText));
            p.setFont(ckvFont(13));
            p.drawText(QRectF(body.left(), body.top() + 40, body.width(), 20), Qt::AlignCenter,
                       "Aucun " + ckvText(AppTerminologyService::instance().singularLower("crm_clients", "client")));
        }
        return;
    }
    p.save();
    // Keeps half-scrolled cards from painting over the header and the column's lower edge.
    p.setClipRect(body.adjusted(0, 1, 0, -1));
    for (int row = 0; row < int(col.clients.size()); ++row) {
        const QRect cr = cardRect(i, row);
        if (cr.bottom() < body.top() || cr.top() > body.bottom()) continue;
        const Client& c = *col.clients[std::size_t(row)];
        // Set for every card, as the painter keeps its opacity and the faded card would otherwise
        // dim those after it.
        p.setOpacity(c.id == draggingId_ ? 0.3 : 1.0);
        paintCard(p, cr, c, col.colour);
    }
    p.restore();
}

// Draws only relative to r, because dragPixmap reuses it at the origin of a separate pixmap.
void ClientKanbanView::paintCard(QPainter& p, const QRectF& r, const Client& c, const QColor& colour) const {
    const bool selected = screen_->isSelected(c.id);
    const QColor accent = QColor::fromRgba(pal::accent);
    // A light shadow under the frame.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 12));
    p.drawRoundedRect(r.translated(0, 2), 10, 10);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 10, 10);
    // The tint is nearly transparent and relies on the white fill just painted; without it the
    // shadow would show through.
    if (selected) p.setBrush(ckvAlpha(accent, 0.06));
    p.setPen(selected ? QPen(accent, 2) : QPen(QColor::fromRgba(pal::border), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const qreal x0 = r.left() + kCkvCardPad;
    const qreal top = r.top() + kCkvCardPad;
    const QRectF avatar(x0, top, 36, 36);
    // May start a background load as a side effect. Until a picture is there, or if loading
    // failed, the initials are drawn.
    if (const QPixmap* photo = photoFor(c)) {
        QPainterPath round;
        round.addEllipse(avatar);
        p.save();
        p.setClipPath(round);
        p.drawPixmap(avatar, *photo, QRectF(photo->rect()));
        p.restore();
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(ckvAlpha(colour, 0.10));
        p.drawEllipse(avatar);
        p.setPen(colour);
        p.setFont(ckvFont(13, true));
        p.drawText(avatar, Qt::AlignCenter, ckvText(c.initiales()));
    }

    const bool selection = screen_->selectionMode();
    // Keeps the name clear of the corner control: the tick box takes 20 + 8 = 28 px from the edge,
    // the dots 32.
    const qreal textRight = r.right() - kCkvCardPad - (selection ? 28 : 32);
    const QRectF nameBox(avatar.right() + 10, top - 2, textRight - avatar.right() - 10, 36);
    p.setPen(QColor::fromRgba(pal::darkText));
    p.setFont(ckvFont(14, true));
    const QFontMetricsF fm(p.font());
    // At most two lines, the second cut with an ellipsis.
    QString rest = ckvText(c.nom);
    QString line1 = rest;
    QString line2;
    if (fm.horizontalAdvance(rest) > nameBox.width()) {
        // Shortens the text until it fits, then goes back to the last space. If "Boulangerie Ma"
        // is what fits of "Boulangerie Martin", the space at 11 gives "Boulangerie" and "Martin".
        // A single long word is split where it stops fitting, and stopping at 1 keeps at least one
        // character on the first line.
        int cut = int(rest.size());
        while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > nameBox.width()) --cut;
        const int space = int(rest.left(cut).lastIndexOf(' '));
        if (space > 0) cut = space;
        line1 = rest.left(cut);
        line2 = fm.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, nameBox.width());
    }
    p.drawText(QRectF(nameBox.left(), nameBox.top(), nameBox.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, line1);
    qreal y = nameBox.top() + 18;
    // With two name lines the code ends 50 px below the padding (-2 + 18 + 18 + 16), within the 52
    // of kCkvTopRow.
    if (!line2.isEmpty()) {
        p.drawText(QRectF(nameBox.left(), y, nameBox.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, line2);
        y += 18;
    }
    p.setPen(QColor::fromRgba(pal::greyText));
    p.setFont(ckvFont(12));
    p.drawText(QRectF(nameBox.left(), y, nameBox.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, ckvText(c.code));

    if (selection) {
        const QRectF box(r.right() - 8 - 20, r.top() + 8, 20, 20);
        p.setPen(selected ? QPen(accent, 1) : QPen(QColor::fromRgba(pal::greyText), 1.5));
        p.setBrush(selected ? accent : QColor(Qt::white));
        p.drawRoundedRect(box, 4, 4);
        if (selected) AppTheme::icon("check", Qt::white, 16).paint(&p, box.adjusted(2, 2, -2, -2).toRect());
    } else {
        const QRectF dots(r.right() - 32, r.top() + 8, 28, 28);
        AppTheme::icon("more_vert", QColor::fromRgba(pal::greyText), 20).paint(&p, dots.adjusted(4, 4, -4, -4).toRect());
    }

    const auto& keys = screen_->displayFields();
    if (keys.empty()) return;
    // The 4 px here and the 5 px after the line make up the 9 that cardHeight adds when there are
    // fields.
    qreal fy = r.top() + kCkvCardPad + kCkvTopRow + 4;
    p.fillRect(QRectF(x0, fy, r.width() - 2 * kCkvCardPad, 1), QColor::fromRgba(pal::border));
    fy += 5;
    const auto fields = screen_->allSelectableFields();
    for (const auto& key : keys) {
        const QRectF line(x0, fy, r.width() - 2 * kCkvCardPad, kCkvFieldLine);
        const std::string value = screen_->getFieldValue(c, key);
        if (value.empty()) {
            p.setFont(ckvFont(12, false, true));
            p.setPen(QColor::fromRgba(pal::dash));
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, "Pas de " + ckvText(fieldTitle(fields, key)).toLower());
        } else {
            p.setFont(ckvFont(12));
            p.setPen(QColor::fromRgba(pal::greyText));
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(p.font()).elidedText(ckvText(value), Qt::ElideRight, line.width()));
        }
        fy += kCkvFieldLine;
    }
}

// The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2 it is 592
// px wide and still measures 296. The card is drawn 2 px shorter than the pixmap to leave room for
// its shadow.
QPixmap ClientKanbanView::dragPixmap(const Client& c, const QColor& colour) const {
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(296, cardHeight()) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.9);
    paintCard(p, QRectF(0, 0, 296, cardHeight() - 2), c, colour);
    return pm;
}

// --- pointer ----------------------------------------------------------------------------------

void ClientKanbanView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const auto [i, row] = cardAt(pos);
    pressed_.reset();
    longPressed_ = false;
    if (e->button() == Qt::RightButton) {
        // Index 0 is excluded as it stands for no groupe, and the callback is tested because it
        // may be unset.
        if (i > 0 && headerRect(i).contains(pos) && screen_->canManageGroupes() && onGroupeHeader) {
            const auto& gs = screen_->groupes();
            // The column carries only some of the groupe's data, so the full object is looked up
            // by id. The structured binding i is copied into col because C++17 lambdas cannot
            // capture one directly.
            const auto it = std::find_if(gs.begin(), gs.end(),
                                         [&, col = i](const Groupe& g) { return g.id == columns_[std::size_t(col)].id; });
            if (it != gs.end()) onGroupeHeader(*it);
        }
        return;
    }
    if (e->button() != Qt::LeftButton || row < 0) return;
    const Client& c = *columns_[std::size_t(i)].clients[std::size_t(row)];
    // Tested before the press is recorded, so opening the menu never counts as a tap too. In
    // selection mode no dots are drawn and this corner acts as part of the card.
    if (!screen_->selectionMode() && menuButtonRect(i, row).contains(pos)) {
        openMenu(c, viewport()->mapToGlobal(menuButtonRect(i, row).bottomLeft()));
        return;
    }
    // A copy, not a pointer: setColumns may replace the columns while the button is still down.
    pressed_ = c;
    pressedColour_ = columns_[std::size_t(i)].colour;
    pressPos_ = pos;
    // Becomes the drag's hot spot, so the card stays under the pointer at the point where it was
    // grabbed.
    grabOffset_ = pos - cardRect(i, row).topLeft();
    pressTimer_->start();
}

void ClientKanbanView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
    // Small jitters stay a tap. With a start distance of 10, a move of (6, 3) sums to 9 and is
    // ignored, while (6, 4) starts the drag.
    if ((e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    pressTimer_->stop();
    // Dropping the press here means that a pull on a card that cannot be dragged does not end as a
    // tap on release.
    if (!canDrag()) {
        pressed_.reset();
        return;
    }
    startDrag();
}

// Needs pressed_ to be set; mouseMoveEvent has checked it.
void ClientKanbanView::startDrag() {
    const Client c = *pressed_;
    pressed_.reset();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // Only the id travels; draggedClient looks the client up again at the other end.
    mime->setData(kKanbanMime, QByteArray::fromStdString(c.id));
    drag->setMimeData(mime);
    drag->setPixmap(dragPixmap(c, pressedColour_));
    drag->setHotSpot(grabOffset_);
    draggingId_ = c.id;
    viewport()->update();
    // Blocks until the drag ends while events keep being handled, so dropEvent can run and the
    // columns can change inside this call. After it, the fade and hover are cleared for cancelled
    // drags as well.
    drag->exec(Qt::MoveAction);
    draggingId_.clear();
    hover_ = -1;
    viewport()->update();
}

void ClientKanbanView::mouseReleaseEvent(QMouseEvent* e) {
    pressTimer_->stop();
    if (e->button() != Qt::LeftButton || !pressed_ || longPressed_) {
        pressed_.reset();
        return;
    }
    // Copied and reset before the call, so no press is left over if the screen opens something or
    // rebuilds the board.
    const Client c = *pressed_;
    pressed_.reset();
    screen_->tapClient(c);
}

void ClientKanbanView::openMenu(const Client& c, const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setObjectName("kanbanCardMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu stays open after this function returns, so the actions hold a guarded screen
    // pointer and their own copy of the client rather than references into the columns.
    QPointer<ClientScreen> screen(screen_);
    if (screen_->canEdit())
        menu->addAction(AppTheme::icon("edit", QColor::fromRgba(pal::darkText), 18), "Modifier", this,
                        [screen, c] { if (screen) screen->navigateToClientForm(c); });
    if (screen_->canSendMessage())
        menu->addAction(AppTheme::icon("message", QColor::fromRgba(pal::darkText), 18), "Messages", this,
                        [screen, c] { if (screen) screen->showMessageHistory(c); });
    if (screen_->canDelete())
        menu->addAction(AppTheme::icon("delete", QColor::fromRgba(pal::danger), 18), "Supprimer", this,
                        [screen, c] { if (screen) screen->deleteClient(c); });
    lastMenu_ = menu;
    // A menu that is never shown is never closed, so WA_DeleteOnClose would not free it; this
    // happens when the user has none of the three rights.
    if (menu->actions().isEmpty()) return menu->deleteLater();
    menu->popup(at);
}

// --- drops ------------------------------------------------------------------------------------

const Client* ClientKanbanView::draggedClient(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(kKanbanMime)) return nullptr;
    const std::string id = mime->data(kKanbanMime).toStdString();
    for (const auto& c : screen_->clients())
        if (c.id == id) return &c;
    return nullptr;
}

void ClientKanbanView::dragEnterEvent(QDragEnterEvent* e) {
    if (!draggedClient(e->mimeData()) || !canDrag()) return e->ignore();
    e->acceptProposedAction();
    // The first position goes through the same test as later moves, which sets the hover and may
    // turn the acceptance back into an ignore.
    dragMoveEvent(e);
}

void ClientKanbanView::dragMoveEvent(QDragMoveEvent* e) {
    const Client* c = draggedClient(e->mimeData());
    const int i = columnAt(e->position().toPoint());
    const int hover = c && accepts(i, *c) ? i : -1;
    // Moves arrive in quick succession, so the repaint is limited to a change of target column.
    if (hover != hover_) {
        hover_ = hover;
        viewport()->update();
    }
    if (hover >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void ClientKanbanView::dragLeaveEvent(QDragLeaveEvent*) {
    hover_ = -1;
    viewport()->update();
}

void ClientKanbanView::dropEvent(QDropEvent* e) {
    const Client* c = draggedClient(e->mimeData());
    const int i = columnAt(e->position().toPoint());
    hover_ = -1;
    viewport()->update();
    if (!c || !accepts(i, *c) || !canDrag()) return e->ignore();
    e->acceptProposedAction();
    // Dropping on the first column passes nullopt, which asks the screen for no groupe.
    screen_->moveClientToCategorie(*c, columns_[std::size_t(i)].groupeId);
}

// Called while painting, so it never waits: it returns a cached picture or null. The cache key is
// the photo text, so clients with the same text share one entry and a changed text loads anew.
const QPixmap* ClientKanbanView::photoFor(const Client& c) const {
    if (!c.photo || c.photo->empty()) return nullptr;
    const std::string text = *c.photo;
    // A null pixmap in the cache records a failed load, which is therefore not tried again at
    // every repaint.
    if (const auto it = photos_.find(text); it != photos_.end()) return it->second.isNull() ? nullptr : &it->second;
    // The insert fails while a load for this text is under way, so repeated repaints start just
    // one task.
    if (!pendingPhotos_.insert(text).second) return nullptr;
    ImageSyncService* images = images_ ? images_ : &ImageSyncService::instance();
    QPointer<ClientKanbanView> self(const_cast<ClientKanbanView*>(this));
    QThreadPool::globalInstance()->start([images, self, text] {
        std::optional<std::filesystem::path> file;
        try {
            // A web address is tried first, then a managed file name, and only then a plain path
            // that exists. If nothing fits, file stays empty and the picture null.
            if (ImageSyncService::isWebUrl(text)) file = images->resolveUrl("clients", text);
            else if (ImageSyncService::isManagedFilename(text)) file = images->resolveImage("clients", text);
            else if (std::filesystem::exists(text)) file = std::filesystem::path(text);
        } catch (const std::exception&) {
            // Unreachable server or cloud: the initials stay.
        }
        QImage picture;
        // Scaled to cover 72 px, twice the 36 px avatar, so it stays sharp on dense screens
        // without caching the full picture.
        if (file && picture.load(QString::fromStdString(file->string())))
            picture = picture.scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The worker handles only QImage; the QPixmap, the caches and the view are touched in this
        // posted step, as Qt wants them on the GUI thread. The view may be gone by then, hence the
        // test of self.
        Dispatcher::main().post([self, text, picture] {
            if (!self) return;
            self->photos_[text] = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
            self->pendingPhotos_.erase(text);
            self->viewport()->update();
        });
    });
    return nullptr;
}

}  // namespace tavrin::clients
