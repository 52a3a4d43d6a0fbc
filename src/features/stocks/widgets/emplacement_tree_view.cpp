/*
 * Shows the location tree as a flat list of lines, where depth is only an indentation, and turns
 * mouse and drag events into callbacks. The holder fills the model with setLines(), the delegate
 * paints each line by its kind, and the view maps a point back to a control for onTap. Painting
 * and hit testing share controlsOf() and controlRect(), so an icon is clickable where it is drawn.
 * A dragged stock row travels as JSON mime data and comes back through onDragOver and onDrop. The
 * model's drag fields carry the feedback that the delegate paints.
 */
#include "features/stocks/widgets/emplacement_tree_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/stocks/widgets/entrepot_palette.h"
#include "core/widgets/number_field.h"
#include "platform/number_format.h"

namespace tavrin::stocks {

namespace {

constexpr int kIndent = 24;
constexpr int kLineHeight = 36;
constexpr int kIcon = 26;

const QColor kHoverBleu{0xE3, 0xF2, 0xFD};
const QColor kAccepteFond{0xE8, 0xF5, 0xE9};
const QColor kAccepteBord{0x66, 0xBB, 0x6A};
const QColor kAccepteTexte{0x38, 0x8E, 0x3C};
const QColor kAlerteBarre{0xE5, 0x73, 0x73};
const QColor kAlerteIcone{0xEF, 0x53, 0x50};
const QColor kAlerteTexte{0xD3, 0x2F, 0x2F};
const QColor kAlerteTagFond{0xFF, 0xEB, 0xEE};
const QColor kAlerteTagBord{0xEF, 0x9A, 0x9A};
const QColor kTagFond{0xE3, 0xF2, 0xFD};
const QColor kTagBord{0x90, 0xCA, 0xF9};
const QColor kTagTexte{0x19, 0x76, 0xD2};

using Hit = EmplacementTreeView::Hit;

// The right-end controls of a line, from the right edge leftwards.
std::vector<Hit> controlsOf(const EmplacementTreeLine& l) {
    // The position in the list is the index given to controlRect(), with 0 at the far right. Both
    // the painter and hitRect() read it, so a control added here also needs its icon in paint(). A
    // row offers a transfer only when it has somewhere to go.
    switch (l.kind) {
        case EmplacementTreeLine::Kind::emplacement:
            return {Hit::remove_emplacement, Hit::edit, Hit::addChild, Hit::quickCreate};
        case EmplacementTreeLine::Kind::row:
            if (l.hasDestinations) return {Hit::remove, Hit::transfer};
            return {Hit::remove};
        case EmplacementTreeLine::Kind::addButton: return {};
    }
    return {};
}

// For a line whose right edge is 391, index 0 covers 360 to 385 and index 1 covers 332 to 357,
// which leaves two pixels between icons. Those pixels belong to the line itself in hitAt().
QRect controlRect(const QRect& line, int index) {
    const int right = line.right() - 6 - index * (kIcon + 2);
    return {right - kIcon + 1, line.center().y() - kIcon / 2, kIcon, kIcon};
}

// The text uses the painter's current font, so the caller must set the font it measured the width
// with. Pen and brush are left changed.
void drawTag(QPainter* p, const QRectF& r, const QString& text, const QColor& fill, const QColor& border,
             const QColor& colour) {
    p->setPen(QPen(border, 1));
    p->setBrush(fill);
    p->drawRoundedRect(r, 4, 4);
    p->setPen(colour);
    p->drawText(r, Qt::AlignCenter, text);
}

class EmplacementTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Each line has the same size whatever its content, which is what setUniformItemSizes() in the
    // view relies on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {400, kLineHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked: the delegate works only on a view attached directly to an
        // EmplacementTreeModel, not through a proxy model.
        const auto* model = static_cast<const EmplacementTreeModel*>(index.model());
        const EmplacementTreeLine& l = model->at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // hitRect() applies the same inset. The two must change together, or the clickable areas
        // drift away from the icons.
        const QRect line = option.rect.adjusted(2, 1, -2, -1);
        const int x0 = line.left() + 8 + l.depth * kIndent;
        if (l.kind == EmplacementTreeLine::Kind::emplacement) {
            // A hovered location has two looks: green with a border when it accepts the dragged
            // row, plain blue when it does not.
            const bool hovered = model->dragHoverId == l.emplacement.id;
            if (hovered && model->dragHoverAccepts) {
                p->setPen(QPen(kAccepteBord, 1.5));
                p->setBrush(kAccepteFond);
                p->drawRoundedRect(QRectF(line), 8, 8);
            } else if (hovered) {
                p->setPen(Qt::NoPen);
                p->setBrush(kHoverBleu);
                p->drawRoundedRect(QRectF(line), 8, 8);
            }
            p->setFont(AppTheme::iconFont(18));
            p->setPen(palette::kGrisTexte);
            // A shown leaf gets no arrow, but the space stays reserved, so the folders at one
            // depth line up.
            if (!l.shownLeaf)
                p->drawText(QRect(x0, line.top(), 18, line.height()), Qt::AlignCenter,
                            AppTheme::iconText(l.open ? "expand_more" : "chevron_right"));
            p->setPen(palette::kAmbre);
            p->setFont(AppTheme::iconFont(20));
            p->drawText(QRect(x0 + 20, line.top(), 22, line.height()), Qt::AlignCenter,
                        AppTheme::iconText(l.open ? "folder_open" : "folder"));
            p->setFont(AppTheme::textFont(13, QFont::DemiBold));
            p->setPen(hovered && model->dragHoverAccepts ? kAccepteTexte : palette::kTexte);
            int x = x0 + 48;
            const QString nom = QString::fromStdString(l.emplacement.nom);
            p->drawText(QRect(x, line.top(), 400, line.height()), Qt::AlignLeft | Qt::AlignVCenter, nom);
            // The name is measured before the font changes below, because the metrics follow the
            // painter's current font. From here x moves right past each tag drawn, and an absent
            // tag takes no space.
            x += p->fontMetrics().horizontalAdvance(nom) + 8;
            p->setFont(AppTheme::textFont(11));
            if (l.emplacement.type && !l.emplacement.type->empty()) {
                const QString t = QString::fromStdString(*l.emplacement.type);
                const int w = p->fontMetrics().horizontalAdvance(t) + 10;
                drawTag(p, QRectF(x, line.center().y() - 9, w, 18), t, palette::kGrisFond, palette::kBordure,
                        palette::kGrisTexte);
                x += w + 6;
            }
            if (!l.total.isEmpty()) {
                const QString& t = l.total;
                const int w = p->fontMetrics().horizontalAdvance(t) + 10;
                drawTag(p, QRectF(x, line.center().y() - 9, w, 18), t, kTagFond, kTagBord, kTagTexte);
            }
        } else if (l.kind == EmplacementTreeLine::Kind::row) {
            // The row being dragged stays in place but faded, so its origin remains visible.
            if (model->draggedRowId == l.row.id) p->setOpacity(0.35);
            p->setPen(Qt::NoPen);
            p->setBrush(l.alert ? kAlerteBarre : palette::kBordure);
            p->drawRoundedRect(QRectF(x0, line.top() + 6, 3, line.height() - 12), 1.5, 1.5);
            p->setFont(AppTheme::iconFont(18));
            p->setPen(l.alert ? kAlerteIcone : palette::kGrisTexte);
            p->drawText(QRect(x0 + 8, line.top(), 20, line.height()), Qt::AlignCenter, AppTheme::iconText("description"));
            p->setFont(AppTheme::textFont(11, QFont::DemiBold));
            const QString tag = quantiteTag(l.row.quantite);
            const int tagW = p->fontMetrics().horizontalAdvance(tag) + 12;
            // The right side is laid out from the edge inwards. With a right edge of 391 and two
            // controls, the handle starts at 307; a tag 40 wide then starts at 261. For x0 = 34
            // the label runs from 66 over 187 pixels and ends 8 before the tag. It never gets less
            // than 20 pixels and is elided when too long.
            const int controls = int(controlsOf(l).size());
            const int handle = line.right() - 6 - controls * (kIcon + 2) - 22;
            const int tagX = handle - 6 - tagW;
            p->setFont(AppTheme::textFont(13));
            p->setPen(l.alert ? kAlerteTexte : palette::kTexte);
            const QRect labelRect(x0 + 32, line.top(), std::max(20, tagX - x0 - 40), line.height());
            p->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(l.label, Qt::ElideRight, labelRect.width()));
            // Back to the font that tagW was measured with, since the label used a larger one.
            p->setFont(AppTheme::textFont(11, QFont::DemiBold));
            drawTag(p, QRectF(tagX, line.center().y() - 9, tagW, 18), tag, l.alert ? kAlerteTagFond : kTagFond,
                    l.alert ? kAlerteTagBord : kTagBord, l.alert ? kAlerteTexte : kTagTexte);
            p->setFont(AppTheme::iconFont(18));
            p->setPen(palette::kGrisTexte);
            p->drawText(QRect(handle, line.top(), 22, line.height()), Qt::AlignCenter, AppTheme::iconText("drag_indicator"));
        } else {
            p->setFont(AppTheme::textFont(12, QFont::DemiBold));
            p->setPen(palette::kBleu);
            p->drawText(QRect(x0 + 8, line.top(), 300, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromUtf8("+  Ajouter un article"));
        }
        // The right-end icons.
        const auto controls = controlsOf(l);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QRect r = controlRect(line, int(i));
            const char* name = "";
            QColor c = palette::kGrisTexte;
            switch (controls[i]) {
                case Hit::transfer: name = "move_up"; c = palette::kBleu; break;
                case Hit::remove: name = "remove_circle_outline"; c = palette::kRouge; break;
                case Hit::addChild: name = "create_new_folder"; c = palette::kBleu; break;
                case Hit::quickCreate: name = "grid_view"; c = palette::kVertFonce; break;
                case Hit::edit: name = "edit"; c = palette::kAmbre; break;
                case Hit::remove_emplacement: name = "delete_outline"; c = palette::kRouge; break;
                default: break;
            }
            // The kind must be tested too: draggedRowId is empty when nothing is dragged, and a
            // location line whose row has an empty id would otherwise match and fade its icons.
            p->setOpacity(model->draggedRowId == l.row.id && l.kind == EmplacementTreeLine::Kind::row ? 0.35 : 1.0);
            p->setFont(AppTheme::iconFont(17));
            p->setPen(c);
            p->drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
        }
        p->restore();
    }
};

}  // namespace

QString quantiteTag(double quantite) {
    return "x " + QString::fromStdString(formatInput(quantite, NumberField::quantity().decimals));
}

// The variant key is written only when there is a variant, so its absence survives the round trip.
// The result has no parent, so the caller must pass on its ownership; startRowDrag() gives it to
// the QDrag.
QMimeData* StockDragData::toMime() const {
    QJsonObject o{{"articleId", QString::fromStdString(articleId)},
                  {"sourceEmplacementId", QString::fromStdString(sourceEmplacementId)},
                  {"quantite", quantite}};
    if (varianteId) o["varianteId"] = QString::fromStdString(*varianteId);
    auto* mime = new QMimeData;
    mime->setData(kMimeType, QJsonDocument(o).toJson(QJsonDocument::Compact));
    return mime;
}

// Returns nothing for null data, another format or a missing article or source key. Malformed JSON
// ends the same way, since it parses to an empty object. A missing quantity does not fail and
// reads as 0. The keys must match those of toMime().
std::optional<StockDragData> StockDragData::fromMime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kMimeType)) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(mime->data(kMimeType)).object();
    if (!o.contains("articleId") || !o.contains("sourceEmplacementId")) return std::nullopt;
    StockDragData d{.articleId = o["articleId"].toString().toStdString(),
                    .sourceEmplacementId = o["sourceEmplacementId"].toString().toStdString(),
                    // not typed: a number in a stored JSON document
                    .quantite = o["quantite"].toDouble()};
    if (o.contains("varianteId")) d.varianteId = o["varianteId"].toString().toStdString();
    return d;
}

// The whole model is reset, so indexes and row numbers taken earlier no longer refer to the same
// lines.
void EmplacementTreeModel::setLines(std::vector<EmplacementTreeLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int EmplacementTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

// The delegate does not use this text, as it paints from the line itself. It serves those who read
// the model through the standard display role.
QVariant EmplacementTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const auto& l = lines_[std::size_t(index.row())];
    if (l.kind == EmplacementTreeLine::Kind::row) return l.label;
    if (l.kind == EmplacementTreeLine::Kind::addButton) return QString::fromUtf8("Ajouter un article");
    return QString::fromStdString(l.emplacement.nom);
}

// The kind is checked because row and button lines also carry their location, and an id alone
// could match one of them.
int EmplacementTreeModel::rowOf(const std::string& emplacementId) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == EmplacementTreeLine::Kind::emplacement && lines_[i].emplacement.id == emplacementId)
            return int(i);
    return -1;
}

// The typed pointer is kept beside Qt's own so that lines can be read without a cast. The view
// does not take ownership of the model, which must outlive it.
EmplacementTreeView::EmplacementTreeView(EmplacementTreeModel* model, QWidget* parent)
    : QListView(parent), model_(model) {
    setModel(model);
    setItemDelegate(new EmplacementTreeDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// The row must exist, as at() does not check it. A control that the line does not have gives an
// empty rectangle, which contains no point. The line and addButton hits give the full line
// whatever its kind.
QRect EmplacementTreeView::hitRect(int row, Hit hit) const {
    const QRect line = visualRect(model_->index(row)).adjusted(2, 1, -2, -1);
    if (hit == Hit::line || hit == Hit::addButton) return line;
    const auto controls = controlsOf(model_->at(row));
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == hit) return controlRect(line, int(i));
    return {};
}

// Controls are tried first, so they win over the line beneath them. The row is written on a miss
// too, as -1.
EmplacementTreeView::Hit EmplacementTreeView::hitAt(const QPoint& pos, int* rowOut) const {
    const QModelIndex index = indexAt(pos);
    if (rowOut) *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid()) return Hit::none;
    const auto& l = model_->at(index.row());
    for (Hit h : controlsOf(l))
        if (hitRect(index.row(), h).contains(pos)) return h;
    return l.kind == EmplacementTreeLine::Kind::addButton ? Hit::addButton : Hit::line;
}

QString EmplacementTreeView::tooltipOf(Hit hit) {
    switch (hit) {
        case Hit::transfer: return QString::fromUtf8("Transférer vers un autre emplacement");
        case Hit::remove: return QString::fromUtf8("Retirer l'article de cet emplacement");
        case Hit::quickCreate: return QString::fromUtf8("Créer sous-emplacements en masse");
        case Hit::addChild: return QString::fromUtf8("Ajouter un sous-emplacement");
        case Hit::edit: return QString::fromUtf8("Éditer");
        case Hit::remove_emplacement: return "Supprimer";
        default: return {};
    }
}

bool EmplacementTreeView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    int row = -1;
    const Hit hit = hitAt(help->pos(), &row);
    QString tip = tooltipOf(hit);
    // The body of a stock row has no control tooltip, so it gets the hint about dragging instead.
    if (tip.isEmpty() && row >= 0 && model_->at(row).kind == EmplacementTreeLine::Kind::row)
        tip = QString::fromUtf8("Glisser pour transférer vers un autre emplacement");
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
}

// The base class is not called, so the list's own press handling does not start and the gesture is
// tracked by these three fields. Pressing below the last line stores -1, which rules out both a
// tap and a drag.
void EmplacementTreeView::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    pressRow_ = indexAt(pressPos_).row();
    dragging_ = false;
    event->accept();
}

void EmplacementTreeView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressRow_ < 0 || dragging_) {
        QListView::mouseMoveEvent(event);
        return;
    }
    // Small movements still count as a tap. With a start distance of 10, moving 6 across and 5
    // down gives 11 and starts the drag. Only stock rows can be dragged.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    if (model_->at(pressRow_).kind != EmplacementTreeLine::Kind::row) return;
    // Set before the drag starts because startRowDrag() does not return until the drag is over.
    // Further moves are then left to the base class, and a release that ends a drag is not taken
    // for a tap.
    dragging_ = true;
    startRowDrag(pressRow_, pressPos_);
}

void EmplacementTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ || event->button() != Qt::LeftButton) {
        dragging_ = false;
        return;
    }
    int row = -1;
    const Hit hit = hitAt(event->position().toPoint(), &row);
    // A tap needs press and release on the same line, while the control is the one under the
    // release point.
    if (row >= 0 && row == pressRow_ && onTap) onTap(row, hit);
    pressRow_ = -1;
}

void EmplacementTreeView::startRowDrag(int row, const QPoint& grab) {
    const auto l = model_->at(row);
    StockDragData payload{.articleId = l.row.articleId,
                          .varianteId = l.row.varianteId,
                          .sourceEmplacementId = l.row.emplacementId,
                          .quantite = l.row.quantite};
    // The floating card that follows the pointer.
    const QString text = l.label + QString::fromUtf8("  ×  ") + QString::fromStdString(formatInput(l.row.quantite, 3));
    QFont f = AppTheme::textFont(13, QFont::DemiBold);
    // The extra 48 pixels hold the icon and the margins. A text of 100 gives a card of 148, with
    // the text box from 34 to 144.
    const int w = QFontMetrics(f).horizontalAdvance(text) + 48;
    // The pixmap is sized in device pixels but painted in logical ones. At a ratio of 2, a card of
    // 148 by 34 takes 296 by 68, which keeps the text sharp.
    QPixmap card(w * devicePixelRatio(), 34 * devicePixelRatio());
    card.setDevicePixelRatio(devicePixelRatio());
    card.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter p(&card);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kBleu);
        p.drawRoundedRect(QRectF(0, 0, w, 34), 8, 8);
        p.setPen(Qt::white);
        p.setFont(AppTheme::iconFont(18));
        p.drawText(QRect(6, 0, 24, 34), Qt::AlignCenter, AppTheme::iconText("drag_indicator"));
        p.setFont(f);
        p.drawText(QRect(34, 0, w - 38, 34), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.toMime());
    drag->setPixmap(card);
    const QRect line = visualRect(model_->index(row));
    // The card is held at the point where the line was grabbed, limited to the card's own area.
    // Grabbing 300 pixels into the line with a card 148 wide gives 147.
    drag->setHotSpot(QPoint(std::clamp(grab.x() - line.left(), 0, w - 1), std::clamp(grab.y() - line.top(), 0, 33)));
    model_->draggedRowId = l.row.id;
    viewport()->update();
    // This blocks until the drag ends, and a drop on this view runs onDrop inside the call, while
    // draggedRowId is still set. The result is ignored because the stock move is left to onDrop.
    drag->exec(Qt::MoveAction);
    model_->draggedRowId.clear();
    viewport()->update();
}

// Only the format is checked here; whether the place under the pointer suits is decided on each
// move.
void EmplacementTreeView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(StockDragData::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EmplacementTreeView::dragMoveEvent(QDragMoveEvent* event) {
    const auto payload = StockDragData::fromMime(event->mimeData());
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only location lines take a drop. Anywhere else the hover feedback is withdrawn through
    // onDragLeave.
    if (!payload || !index.isValid() || model_->at(index.row()).kind != EmplacementTreeLine::Kind::emplacement) {
        if (onDragLeave) onDragLeave();
        event->ignore();
        return;
    }
    // Without a handler the answer is no. A refusal does not call onDragLeave, so the refused
    // location can still be shown as hovered.
    const bool accepts = onDragOver && onDragOver(model_->at(index.row()).emplacement.id, *payload);
    if (accepts)
        event->acceptProposedAction();
    else
        event->ignore();
}

void EmplacementTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (onDragLeave) onDragLeave();
    event->accept();
}

// The payload and target are read again at the release point. A drop does not call onDragLeave, so
// clearing the hover feedback is left to the onDrop handler. The id it receives refers into the
// model's lines and is valid only until setLines() replaces them.
void EmplacementTreeView::dropEvent(QDropEvent* event) {
    const auto payload = StockDragData::fromMime(event->mimeData());
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!payload || !index.isValid() || model_->at(index.row()).kind != EmplacementTreeLine::Kind::emplacement) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onDrop) onDrop(model_->at(index.row()).emplacement.id, *payload);
}

}  // namespace tavrin::stocks
