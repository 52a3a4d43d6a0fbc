/*
 * Feeds the stock screen's articles to its item views and paints each one as a grid card or as a
 * row. The model holds only borrowed article pointers, in display order; quantity, threshold, view
 * mode and selection stay with the screen, which the delegate asks again on each paint. A change
 * in any of those therefore needs a repaint, not new rows. For each item the view takes a size
 * from sizeHint, then calls paint, which fetches the article through the model and places
 * everything from the item's rectangle inset by 4 pixels. The picture and check box helpers use
 * that same inset, so the three must change together.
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// There is no default branch, so a compiler that checks enum switches can point here when a status
// is added. The final return, an invalid colour, is reached only by a value outside the enum.
QColor stockStatusColour(StockStatus s) {
    switch (s) {
    case StockStatus::rupture: return QColor::fromRgba(pal::rupture);
    case StockStatus::bas: return QColor::fromRgba(pal::statutBas);
    case StockStatus::enStock: return QColor::fromRgba(pal::enStock);
    }
    return {};
}

}  // namespace

// --- model and delegate ----------------------------------------------------------

StockArticleModel::StockArticleModel(StockScreen* screen) : QAbstractListModel(screen), screen_(screen) {}

// Rows are compared by address and order, not by content: an article edited in place counts as the
// same row and is simply repainted. The model does not own the articles, so they must outlive
// their stay in rows_, that is until the next reset with other rows.
void StockArticleModel::reset(std::vector<const catalogue::Article*> rows) {
    // The same rows repaint in place: the view keeps its scroll position.
    if (rows == rows_) {
        refreshAll();
        return;
    }
    // rows_ may change only between these two calls: views drop their indexes, current item and
    // scroll state on a reset, and would otherwise keep indexes into the old vector.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void StockArticleModel::refreshAll() {
    // With no rows the last index would be index(-1), which is invalid, so nothing is emitted. No
    // role list is given, which tells views that every role may have changed.
    if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// A flat list: a valid parent is an article, and an article has no children.
int StockArticleModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

// Besides the name, UserRole gives the article's id and UserRole + 1 its status text. The status
// is worked out from the screen's current figures at each call, so it is never older than the
// screen's data.
QVariant StockArticleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const catalogue::Article& a = *rows_[index.row()];
    if (role == Qt::DisplayRole) return QString::fromStdString(a.nom);
    if (role == Qt::UserRole) return QString::fromStdString(a.id);
    if (role == Qt::UserRole + 1) return stockStatusText(stockStatus(screen_->q(a.id), screen_->s(a.id)));
    return {};
}

// The warehouse chips in a row from start, those that fit before maxRight.
static void ssPaintChips(QPainter* p, QPointF start, qreal maxRight, const std::vector<WarehouseChip>& chips, const QFont& font) {
    // The chip's width below comes from these metrics, so the painter must draw with the same
    // font.
    const QFontMetrics fm(font);
    p->setFont(font);
    qreal x = start.x();
    for (const auto& c : chips) {
        const qreal w = fm.horizontalAdvance(c.text) + 12;
        // The first chip that does not fit ends the row, even if a later one would. With start 0,
        // maxRight 100 and texts 40, 50 and 10 wide, the chips are 52, 62 and 22: the second would
        // run from 56 to 118, so only the first is drawn.
        if (x + w > maxRight) break;
        const QColor colour = QColor::fromRgba(c.pointVente ? pal::accent : pal::enStock);
        QColor tint = colour;
        tint.setAlpha(30);
        const QRectF chip(x, start.y(), w, 16);
        QPainterPath path;
        path.addRoundedRect(chip, 8, 8);
        p->fillPath(path, tint);
        p->setPen(colour);
        p->drawText(chip, Qt::AlignCenter, c.text);
        x += w + 4;
    }
}

// For a row at (0, 0) the picture starts at x 20, or 48 with the check box, and spans y 14 to 58.
// In a grid card it is 36 pixels square at (18, 14). paint indents the row's texts by the same 16
// or 44, so change both together.
QRectF StockArticleDelegate::pictureRect(const QRectF& itemRect, bool grid, bool checkBox) {
    const QRectF r = itemRect.adjusted(4, 4, -4, -4);
    if (grid) return QRectF(r.left() + 14, r.top() + 10, 36, 36);
    return QRectF(r.left() + (checkBox ? 44 : 16), r.top() + 10, 44, 44);
}

// In a row at (0, 0) the box spans x 18 to 38 and y 26 to 46: its centre, y 36, is also the
// picture's, and 10 pixels separate the two.
QRectF StockArticleDelegate::checkBoxRect(const QRectF& itemRect) {
    const QRectF r = itemRect.adjusted(4, 4, -4, -4);
    return QRectF(r.left() + 14, r.top() + 22, 20, 20);
}

// The article's picture over r, cropped to cover it; the grey stock icon on
// a light box while there is none, while it is read and when it cannot be read.
static void ssPaintPicture(QPainter* p, catalogue::CatalogueImageCache* cache, const catalogue::Article& a, const QRectF& r) {
    // Stays null without a cache, without a picture name, or when the cache has no image to give;
    // all three end in the icon below. The pointer is used at once and not kept.
    const QImage* img = nullptr;
    if (cache && a.image && !a.image->empty()) {
        catalogue::CatalogueImageCache::State state;
        img = cache->image(*a.image, &state);
    }
    QPainterPath clip;
    clip.addRoundedRect(r, 8, 8);
    p->save();
    // Intersecting keeps the clip already set on the painter; replacing it would let a picture at
    // the edge of the exposed area paint outside it.
    p->setClipPath(clip, Qt::IntersectClip);
    if (img) {
        // Scaled until both sides cover r, then centred so the clip cuts the excess evenly. A 100
        // x 50 image over 44 x 44 becomes 88 x 44 and loses 22 pixels on the left and on the
        // right.
        const QSizeF scaled = QSizeF(img->size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(QRectF(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height()),
                     *img);
    } else {
        p->fillRect(r, QColor::fromRgba(pal::tintedBackground));
        // The icon takes half the shorter side: 22 pixels in a row's 44 pixel box, 18 in a card's
        // 36.
        const int side = static_cast<int>(std::min(r.width(), r.height()) / 2);
        const QRect icon(static_cast<int>(r.center().x()) - side / 2, static_cast<int>(r.center().y()) - side / 2, side, side);
        AppTheme::icon("inventory_2", QColor::fromRgba(pal::greyText), side).paint(p, icon);
    }
    p->restore();
}

QSize StockArticleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Null when the option carries no list view; the fixed sizes below then stand in.
    const auto* view = qobject_cast<const QListView*>(option.widget);
    // A grid card fills its cell, whose shape follows the view's width.
    if (screen_->viewMode() == StockViewMode::grid) {
        // gridSize is invalid until a grid shape has been set on the view, hence the fallback
        // cell, which gives a 206 x 179 card.
        const QSize cell = view && view->gridSize().isValid() ? view->gridSize() : QSize(208, 181);
        return cell - QSize(2, 2);
    }
    const bool listRow = screen_->viewMode() == StockViewMode::list;
    // Rows span the viewport. The heights follow the right-hand column in paint: after 24 pixels
    // of margins, 84 leaves 60 for three lines of 20 in the list, and 72 leaves 48 for two lines
    // of 24 on the board.
    return {view ? view->viewport()->width() - 2 : 600, listRow ? 84 : 72};
}

namespace {

// Text wrapped into rect over at most maxLines lines, the last one cut with an
// ellipsis when the text goes on; returns the height used.
qreal ssDrawLines(QPainter* p, const QRectF& rect, const QString& text, const QFont& font, int maxLines) {
    // Only maxLines limits the height; the rectangle gives the top left corner and the width, and
    // its own height is not read.
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    while (static_cast<int>(lines.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Setting the width is what breaks the line, so its start and length can be read only
        // afterwards.
        line.setLineWidth(rect.width());
        lines << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Text is left over, so the last line is joined with all of the rest and elided to the width.
    // The ellipsis then falls at the right edge rather than at the last word break.
    if (!lines.isEmpty() && consumed < text.size())
        lines.back() = fm.elidedText(lines.back().trimmed() + text.mid(consumed), Qt::ElideRight, rect.width());
    p->setFont(font);
    qreal y = rect.top();
    for (const QString& l : lines) {
        p->drawText(QRectF(rect.left(), y, rect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l.trimmed());
        y += fm.height();
    }
    return y - rect.top();
}

}  // namespace

// The cast is unchecked: the view must use a StockArticleModel directly, since a proxy model in
// between would make it invalid.
void StockArticleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const StockArticleModel*>(index.model());
    const catalogue::Article& a = *model->articleAt(index.row());
    const double q = screen_->q(a.id);
    const StockStatus status = stockStatus(q, screen_->s(a.id));
    const QColor colour = stockStatusColour(status);
    const bool selected = screen_->isSelected(a.id);
    const bool dimmed = screen_->inExitMode() && q <= 0;
    const bool grid = screen_->viewMode() == StockViewMode::grid;
    const bool listRow = screen_->viewMode() == StockViewMode::list;
    const QRectF r = QRectF(option.rect).adjusted(4, 4, -4, -4);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    double opacity = dimmed ? 0.38 : 1.0;
    // The entrance multiplies with the dimming, so a dimmed card halfway faded in is painted at
    // 0.38 x 0.5 = 0.19. The shift moves the painter, not the item's rectangle, so all coordinates
    // below stay as they are.
    if (grid && screen_->entranceRunning()) {
        const GridEntrance e = gridEntrance(screen_->entranceValue(), index.row());
        opacity *= e.opacity;
        p->translate(0, e.shift);
    }
    if (opacity < 1) p->setOpacity(opacity);
    QPainterPath card;
    card.addRoundedRect(r, 10, 10);
    p->fillPath(card, Qt::white);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection wins over hover, and also thickens the border.
    p->setPen(QPen(selected ? QColor::fromRgba(pal::accent) : QColor::fromRgba(hovered ? pal::lightGrey : AppTheme::cardBorder),
                   selected ? 2 : 1));
    p->drawPath(card);
    // The strip stops 8 pixels short at both ends, to keep clear of the card's rounded corners.
    p->fillRect(QRectF(r.left(), r.top() + 8, 4, r.height() - 16), colour);
    QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    bold.setPixelSize(14);
    QFont small = base;
    small.setPixelSize(11);
    QFont mono = small;
    mono.setFamily("monospace");
    mono.setStyleHint(QFont::Monospace);
    const QColor grey = QColor::fromRgba(pal::greyText);
    if (grid) {
        // A compact card gives up the code and category lines for the price and allows the name
        // two lines instead of four.
        const bool compact = option.rect.width() < kStockCompactCardWidth;
        const StockCardTexts t = stockCardTexts(screen_->data(), a, q, screen_->s(a.id), compact);
        const QRectF inner = r.adjusted(14, 10, -10, -10);
        const QRectF picture = pictureRect(option.rect, true);
        ssPaintPicture(p, screen_->imageCache(), a, picture);
        const qreal nameLeft = picture.right() + 8;
        // The last 20 pixels are left to the tick badge. In a card 206 wide the name runs from x
        // 62 to 172 and the badge starts at 176.
        const qreal nameWidth = inner.right() - 20 - nameLeft;
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        QFont nameFont = bold;
        if (compact) nameFont.setPixelSize(13);
        const qreal nameHeight =
            ssDrawLines(p, QRectF(nameLeft, inner.top(), nameWidth, 80), t.name, nameFont, compact ? 2 : 4);
        // The next line starts below whichever is taller, picture or name, so a wrapped name
        // pushes the rest of the card down.
        qreal y = inner.top() + std::max<qreal>(picture.height(), nameHeight) + 4;
        if (compact) {
            p->setFont(bold);
            p->setPen(QColor::fromRgba(pal::accent));
            p->drawText(QRectF(inner.left(), y, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, t.price);
            y += 22;
        } else {
            p->setFont(mono);
            p->setPen(grey);
            p->drawText(QRectF(inner.left(), y, inner.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(mono).elidedText(t.code, Qt::ElideRight, int(inner.width())));
            y += 16;
            QFont caps = small;
            caps.setBold(true);
            caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            p->setFont(caps);
            p->drawText(QRectF(inner.left(), y, inner.width(), 15), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(caps).elidedText(t.category, Qt::ElideRight, int(inner.width())));
            y += 20;
        }
        const QRectF block(inner.left(), y, inner.width(), 48);
        QPainterPath bp;
        bp.addRoundedRect(block, 8, 8);
        QColor tint = colour;
        tint.setAlpha(28);
        p->fillPath(bp, tint);
        QFont big = base;
        big.setPixelSize(20);
        big.setBold(true);
        p->setFont(big);
        p->setPen(colour);
        // Quantity and status share the 48 pixel block, at 2 to 30 and 28 to 46 from its top. The
        // 34 pixels kept on the right hold the status icon.
        p->drawText(block.adjusted(10, 2, -34, -18), Qt::AlignLeft | Qt::AlignVCenter, t.quantity);
        p->setFont(small);
        p->drawText(block.adjusted(10, 28, -34, -2), Qt::AlignLeft | Qt::AlignVCenter, t.status);
        const char* icon = status == StockStatus::rupture ? "remove_shopping_cart"
                           : status == StockStatus::bas  ? "warning_amber"
                                                         : "check_circle_outline";
        AppTheme::icon(icon, colour, 20).paint(p, QRect(int(block.right()) - 30, int(block.center().y()) - 10, 20, 20));
        y = block.bottom() + 6;
        const auto chips = warehouseChips(screen_->data(), a, false);
        // Without chips the value line moves up into their place.
        if (!chips.empty()) {
            ssPaintChips(p, QPointF(inner.left(), y), inner.right(), chips, small);
            y += 20;
        }
        if (!t.value.isEmpty()) {
            AppTheme::icon("account_balance_wallet", grey, 14).paint(p, QRect(int(inner.left()), int(y) + 1, 14, 14));
            p->setFont(small);
            p->setPen(grey);
            p->drawText(QRectF(inner.left() + 18, y, inner.width() - 18, 16), Qt::AlignLeft | Qt::AlignVCenter, t.value);
        }
    } else {
        // From here on the list and the board share the code: a board card is a row with no
        // purchase price or category chip.
        const StockRowTexts t = stockRowTexts(screen_->data(), a, q);
        // A list row in a mode leads with its square check box.
        const bool checkBox = listRow && screen_->inExitMode();
        if (checkBox) {
            const QRectF box = checkBoxRect(option.rect);
            p->setPen(QPen(selected ? QColor::fromRgba(pal::accent) : QColor(0x94, 0xA3, 0xB8), 1.5));
            p->setBrush(selected ? QColor::fromRgba(pal::accent) : QColor(Qt::white));
            p->drawRoundedRect(box, 4, 4);
            if (selected) {
                p->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p->setBrush(Qt::NoBrush);
                const QPointF tick[] = {box.topLeft() + QPointF(4.5, 10.5), box.topLeft() + QPointF(8.5, 14.5),
                                        box.topLeft() + QPointF(15.5, 6)};
                p->drawPolyline(tick, 3);
            }
        }
        const QRectF picture = pictureRect(option.rect, false, checkBox);
        ssPaintPicture(p, screen_->imageCache(), a, picture);
        const QRectF whole = r.adjusted(checkBox ? 44 : 16, 8, -12, -8);
        // Name, code and prices after the picture.
        const QRectF inner = whole.adjusted(picture.width() + 10, 0, 0, 0);
        // The board shows the whole stock alone in its badge.
        const QString badge = listRow || t.service ? t.badge : fmtN(q);
        // A service takes the in-stock colour here whatever its quantity.
        const QColor badgeColour = t.service ? QColor::fromRgba(pal::enStock) : colour;
        // The price and stock column takes what its texts need (clear of the
        // tick badge at the top right); name, code and chips the rest.
        qreal needed = std::max(QFontMetrics(bold).horizontalAdvance(t.price), QFontMetrics(small).horizontalAdvance(badge));
        if (listRow) needed = std::max<qreal>(needed, QFontMetrics(small).horizontalAdvance(t.purchase));
        // The column is capped at half the row so that a long price cannot squeeze out the name.
        // With 400 pixels inside and 90 needed it is 94 wide and starts at 282, leaving 274 for
        // the left side; with 300 needed it stops at 200.
        const qreal rightWidth = std::min<qreal>(inner.width() * 0.5, needed + 4);
        const QRectF right(inner.right() - 24 - rightWidth, inner.top(), rightWidth, inner.height());
        const qreal leftWidth = right.left() - 8 - inner.left();
        p->setFont(bold);
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        p->drawText(QRectF(inner.left(), inner.top(), leftWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(t.name, Qt::ElideRight, int(leftWidth)));
        p->setFont(small);
        p->setPen(grey);
        const qreal codeWidth = std::min<qreal>(QFontMetrics(small).horizontalAdvance(t.code), leftWidth);
        p->drawText(QRectF(inner.left(), inner.top() + 26, codeWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(t.code, Qt::ElideRight, int(leftWidth)));
        // Where the next item on the code's line may start. With a code 60 wide it is 68 pixels
        // in: if the left side has 200, a category 50 wide gets a 62 pixel chip, but if it has 80
        // only 12 remain and the chip is dropped.
        qreal after = inner.left() + codeWidth + 8;
        if (listRow) {
            // The category chip after the code.
            const qreal chipWidth = std::min<qreal>(QFontMetrics(small).horizontalAdvance(t.category) + 12,
                                                    std::max<qreal>(0, inner.left() + leftWidth - after));
            // Padding takes 12 of these pixels, so a narrower chip would have next to no room for
            // text.
            if (chipWidth > 16) {
                const QRectF chip(after, inner.top() + 27, chipWidth, 16);
                QPainterPath cp;
                cp.addRoundedRect(chip, 8, 8);
                p->fillPath(cp, QColor::fromRgba(pal::tintedBackground));
                p->drawText(chip, Qt::AlignCenter,
                            QFontMetrics(small).elidedText(t.category, Qt::ElideRight, int(chipWidth - 8)));
                after = chip.right() + 8;
            }
        }
        // The list has a third line for the warehouse chips; the shorter board card puts them
        // after the code.
        ssPaintChips(p, QPointF(listRow ? inner.left() : after, listRow ? inner.top() + 48 : inner.top() + 27),
                     inner.left() + leftWidth, warehouseChips(screen_->data(), a, true), small);
        // The height of one line: a third of the column in the list, half of it on the board,
        // where the purchase price is skipped.
        const qreal third = right.height() / (listRow ? 3 : 2);
        QRectF line(right.left(), right.top(), right.width(), third);
        p->setPen(QColor::fromRgba(pal::accent));
        p->setFont(bold);
        p->drawText(line, Qt::AlignRight | Qt::AlignVCenter, t.price);
        p->setFont(small);
        if (listRow) {
            line.translate(0, third);
            p->setPen(grey);
            p->drawText(line, Qt::AlignRight | Qt::AlignVCenter, t.purchase);
        }
        line.translate(0, third);
        p->setPen(badgeColour);
        p->drawText(line, Qt::AlignRight | Qt::AlignVCenter, badge);
    }
    // A list row tells its selection by its check box and border alone.
    if (selected && !listRow) {
        // The badge starts 10 pixels to the right of the price column, thanks to the 24 pixels
        // reserved there.
        const QRectF badge(r.right() - 26, r.top() + 6, 20, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(pal::accent));
        p->drawEllipse(badge);
        p->setPen(Qt::white);
        p->setFont(small);
        p->drawText(badge, Qt::AlignCenter, QString::fromUtf8("✓"));
    }
    // The view paints its items with one painter, so the opacity, shift, pen and brush set here
    // must not reach the next item.
    p->restore();
}

// --- the screen ----------------------------------------------------------------------

}  // namespace tavrin::stocks
