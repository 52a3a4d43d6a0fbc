/*
 * Lays out and paints rows of text runs as rounded cards in a list view. CardList passes its cards
 * to CardListModel, and for each row the view asks CardDelegate for a height and then for the
 * painting. The delegate reads the Card straight from the model rather than through data(), which
 * serves plain text and tooltips. Heights and widths are computed apart from the drawing, so the
 * two sides must change together. A click comes back as cardClicked with the row number.
 */
#include "features/ventes/screens/card_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/theme/app_theme.h"

namespace tavrin::ventes {

namespace {

constexpr int kCardLineHeight = 24;
constexpr int kCardPadding = 12;
constexpr int kCardGap = 8;

constexpr int kCardIconSize = 14;

QFont cardFont(const QFont& base, const CardSegment& s) {
    QFont f = base;
    f.setPixelSize(s.pixelSize);
    f.setBold(s.bold);
    f.setStrikeOut(s.strike);
    f.setItalic(s.italic);
    return f;
}

// Width of a run before any cut: the text plus 2 pixels of slack, 16 for a badge's side padding
// and 18 for an icon with its gap. A 40 pixel text with both takes 40 + 2 + 16 + 18 = 76.
// cardDrawSegment takes the same padding off again, so a change here without one there cuts the
// text or leaves a hole.
int cardSegmentWidth(const QFont& base, const CardSegment& s) {
    return QFontMetrics(cardFont(base, s)).horizontalAdvance(s.text) + 2 + (s.badge ? 16 : 0) +
           (s.icon.empty() ? 0 : kCardIconSize + 4);
}

void cardDrawSegment(QPainter& p, const QFont& base, const CardSegment& s, int x, int y, int maxWidth) {
    const QFont font = cardFont(base, s);
    p.setFont(font);
    const int w = std::min(cardSegmentWidth(base, s), maxWidth);
    QRect r(x, y, w, kCardLineHeight);
    if (s.badge) {
        QColor tint = s.color;
        tint.setAlpha(34);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        // Taking 3 pixels off the top and bottom of the 24 pixel line leaves 18, so a radius of 9
        // gives fully round ends.
        p.drawRoundedRect(r.adjusted(0, 3, 0, -3), 9, 9);
        r.adjust(8, 0, -8, 0);
    }
    if (!s.icon.empty()) {
        p.drawPixmap(r.left(), r.top() + (kCardLineHeight - kCardIconSize) / 2,
                     AppTheme::icon(s.icon, s.color, kCardIconSize).pixmap(kCardIconSize, kCardIconSize));
        r.adjust(kCardIconSize + 4, 0, 0, 0);
    }
    // The pen is set again here because drawing a badge leaves it at NoPen, which would make the
    // text invisible.
    p.setPen(s.color);
    const QString shown = QFontMetrics(font).elidedText(s.text, Qt::ElideRight, r.width() + 1);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// Both overrides cast the index's model to CardListModel unchecked, so this delegate cannot sit
// behind a proxy model.
class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height must cover what paint uses: three lines with a progress bar need 3 x 24 + 2 x 12
    // + 8 + 10 = 114. The zero width leaves the width to the view.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto* model = static_cast<const CardListModel*>(index.model());
        const int lines = int(model->card(index.row()).lines.size());
        const int bar = model->card(index.row()).progress >= 0 ? 10 : 0;
        return {0, lines * kCardLineHeight + 2 * kCardPadding + kCardGap + bar};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const CardListModel*>(index.model());
        const Card& card = model->card(index.row());
        // The view's painter is shared between rows; without the save and the matching restore,
        // one card's pen, brush and font would leak into the next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Half the gap is left above and half below, so two neighbouring cards stand 4 + 4 = 8
        // pixels apart.
        const QRect outer = option.rect.adjusted(2, kCardGap / 2, -2, -kCardGap / 2);
        QPainterPath path;
        path.addRoundedRect(QRectF(outer), 10, 10);
        p->fillPath(path, (option.state & QStyle::State_MouseOver) ? QColor(0xFA, 0xFB, 0xFD) : QColor(Qt::white));
        p->setPen(QPen(card.border, card.borderWidth));
        p->drawPath(path);
        if (card.bar.alpha() > 0) {
            // Clipping to the card's outline makes the square bar follow the rounded corners. It
            // is switched off again before the text is drawn.
            p->setClipPath(path);
            p->fillRect(QRect(outer.left(), outer.top(), 5, outer.height()), card.bar);
            p->setClipping(false);
        }
        const int right = outer.right() - kCardPadding - (card.chevron ? 18 : 0);
        int y = outer.top() + kCardPadding;
        for (const auto& line : card.lines) {
            int rx = right;
            // Right runs go first, from last to first, and keep their full width. With the edge at
            // 300 and widths 40 and 30, they start at 220 and 270, and rx ends at 210, the limit
            // for the left runs.
            for (auto it = line.right.rbegin(); it != line.right.rend(); ++it) {
                const int w = cardSegmentWidth(option.font, *it);
                rx -= w;
                cardDrawSegment(*p, option.font, *it, rx, y, w);
                rx -= 10;
            }
            int x = outer.left() + kCardPadding + 6;
            for (const auto& s : line.left) {
                // Left runs share what the right runs left over: the one that no longer fits is
                // cut with an ellipsis, and those after it are dropped.
                const int room = rx - x;
                if (room <= 0) break;
                cardDrawSegment(*p, option.font, s, x, y, room);
                x += std::min(cardSegmentWidth(option.font, s), room) + 10;
            }
            y += kCardLineHeight;
        }
        if (card.progress >= 0) {
            // The track sits in the extra 10 pixels that sizeHint adds. Progress is clamped, so
            // 1.4 fills the track and goes no further.
            const QRectF track(outer.left() + kCardPadding + 6, y + 4, right - outer.left() - kCardPadding - 6, 4);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xEE, 0xEE, 0xEE));
            p->drawRoundedRect(track, 2, 2);
            p->setBrush(card.progressColor);
            p->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * std::clamp(card.progress, 0.0, 1.0),
                                      track.height()),
                               2, 2);
        }
        if (card.chevron) {
            p->setPen(QColor(0xB0, 0xB0, 0xB0));
            QFont f;
            f.setPixelSize(18);
            p->setFont(f);
            p->drawText(QRect(outer.right() - 24, outer.top(), 16, outer.height()), Qt::AlignCenter, QStringLiteral("›"));
        }
        p->restore();
    }
};

}  // namespace

// The reset makes views drop their old indexes. References obtained from card() and row numbers
// kept by a caller do not survive this call.
void CardListModel::setCards(std::vector<Card> cards) {
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    QStringList lines;
    for (const auto& line : card(index.row()).lines) {
        QStringList runs;
        for (const auto& s : line.left) runs << s.text;
        for (const auto& s : line.right) runs << s.text;
        lines << runs.join(" ");
    }
    // A narrow list cuts a long run ("CMD-260000…"): the tooltip holds every
    // run whole, one line per card line.
    return lines.join(role == Qt::ToolTipRole ? "\n" : " | ");
}

// The model and the delegate are children of the list, which deletes them; setItemDelegate does
// not take ownership by itself.
CardList::CardList(QWidget* parent) : QListView(parent), model_(new CardListModel(this)) {
    setModel(model_);
    setItemDelegate(new CardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Turning selection off does not stop clicks: the clicked signal still arrives and is passed
    // on below.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setStyleSheet("QListView { background: transparent; }");
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { emit cardClicked(i.row()); });
}

void CardList::setCards(std::vector<Card> cards) { model_->setCards(std::move(cards)); }

// A row out of range gives an invalid index, for which data() returns an empty value, so the
// result is an empty string. card(row) has no such check.
QString CardList::cardText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

}  // namespace tavrin::ventes
