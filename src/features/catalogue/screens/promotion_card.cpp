/*
 * Turns promotions into painted cards in a scrolling list, and supplies the delete dialog, the
 * figure tiles and the empty panel that go with them. promotionCardLook() reduces a promotion and
 * a moment to texts, colours and a progress fraction, which both the delegate's painting and the
 * model's text role use. Card height, painting and mouse hits share the same geometry helpers, so
 * a size changed in one place must still agree with the others. The list holds the hovered row and
 * zone; the delegate reads them back while painting. Mouse and keyboard actions both end in
 * press(), which emits a signal and leaves the data untouched.
 */
#include "features/catalogue/screens/promotion_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_button.h"

namespace tavrin::catalogue {
namespace {

// The card's own colours, as the promotion desk names them.
const QColor kPromoGrey(0x8A, 0x8A, 0x8A);
const QColor kPromoGreen(0x0F, 0x7B, 0x0F);
const QColor kPromoBlue(0x00, 0x78, 0xD4);
const QColor kPromoOrange(0xD8, 0x3B, 0x01);
const QColor kPromoRed(0xC4, 0x2B, 0x1C);
// The two ends of the discount badge's gradient, top left to bottom right.
const QColor kPromoBadgeFrom(0xFF, 0x8C, 0x00);
const QColor kPromoBadgeTo(0xE8, 0x11, 0x23);
const QColor kPromoText(0x1A, 0x1A, 0x1A);
const QColor kPromoTrack(0xEB, 0xEB, 0xEB);

// Pixel sizes shared by the height sum, the painting and the footer hit zones. The vertical margin
// counts twice per row, so neighbouring cards stand 12 px apart.
constexpr int kPromoCardMarginX = 16;
constexpr int kPromoCardMarginY = 6;
constexpr int kPromoCardPadding = 16;
constexpr int kPromoBadgeSide = 64;
constexpr int kPromoFooterButtonH = 30;

QString promoQs(const std::string& s) { return QString::fromStdString(s); }

// The plural is a bare "s" added above one, so 0 and 1 stay singular: "0 article", "1 jour", "2
// jours". A word with another plural form would not fit here.
QString promoPlural(std::int64_t n, const char* word) {
    return QString::number(n) + " " + QString::fromUtf8(word) + (n > 1 ? "s" : "");
}

// Whole 24-hour days from a to b, fractions dropped.
std::int64_t promoWholeDays(const DateTime& from, const DateTime& to) {
    // The difference is counted in microseconds, hence the 64-bit divisor. These are elapsed days,
    // not calendar days: 36 hours give 1, and 23:00 to 01:00 the next morning gives 0.
    return (to - from).count() / (std::int64_t(86400) * 1'000'000);
}

// The icon is a glyph of the icon font, centred in a px by px square at topLeft. The painter keeps
// the icon font and colour afterwards, so callers set their own font and pen before drawing text.
void promoIcon(QPainter& p, const std::string& name, QColor color, int px, const QPointF& topLeft) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(color);
    p.drawText(QRectF(topLeft, QSizeF(px, px)), Qt::AlignCenter, AppTheme::iconText(name));
}

// A small tinted tag with an icon and a text; answers its width.
qreal promoTag(QPainter& p, const QPointF& at, const QString& text, QColor color, const std::string& icon,
               bool alignRight = false) {
    const QFont f = AppTheme::textFont(11, QFont::DemiBold);
    // Measured first because the box is built from it: 8 px of padding on each side, plus 16 px
    // for a 13 px icon and its gap. A 100 px text with an icon gives a width of 132. With
    // alignRight, at.x() is the right edge and the box grows leftwards.
    const qreal textW = QFontMetricsF(f).horizontalAdvance(text);
    const qreal w = textW + 16 + (icon.empty() ? 0 : 16);
    const QRectF box(alignRight ? at.x() - w : at.x(), at.y(), w, 22);
    p.setPen(Qt::NoPen);
    QColor tint = color;
    tint.setAlphaF(0.12);
    p.setBrush(tint);
    p.drawRoundedRect(box, 6, 6);
    qreal x = box.left() + 8;
    if (!icon.empty()) {
        promoIcon(p, icon, color, 13, QPointF(x, box.top() + 4.5));
        x += 16;
    }
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(x, box.top(), textW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    return w;
}

// One footer button. The zone is the key that ties painting, hit testing and press() together; the
// label is only for display.
struct PromoActionLook {
    const char* zone;
    std::string icon;
    QString label;
    QColor color;
};

std::vector<PromoActionLook> promoActions(const Promotion& p) {
    // The order here is the order on screen and the index order of promoFooterZones(). The first
    // button keeps the zone "toggle" in both states, but its label differs, and with it the width
    // and the position of its left edge.
    return {p.actif ? PromoActionLook{"toggle", "pause", QString::fromUtf8("Désactiver"), kPromoOrange}
                    : PromoActionLook{"toggle", "play_arrow", "Activer", kPromoGreen},
            {"edit", "edit", "Modifier", kPromoBlue},
            {"delete", "delete", "Supprimer", kPromoRed}};
}

// A description that is absent and one that is empty count the same, so neither reserves room on
// the card.
bool promoHasDescription(const Promotion& p) { return p.description && !p.description->empty(); }

int promoCardHeight(const Promotion& p, bool manage) {
    // The top block is as tall as the badge or the text column, whichever is more: name 24,
    // description 38, gap 8, tags 22. Without a description that is max(64, 54) = 64, with one it
    // is 92. paint() repeats this sum to place the period row, so the two must change together.
    const int top = std::max(kPromoBadgeSide, 24 + (promoHasDescription(p) ? 38 : 0) + 8 + 22);
    // Adds the period row (22), the progress bar (6), their gaps and the padding. Without a
    // description the row is 148 + 12 of margins = 160 px high; the management footer adds 53,
    // giving 213.
    int h = kPromoCardPadding + top + 14 + 22 + 10 + 6 + kPromoCardPadding;
    if (manage) h += 12 + 1 + 10 + kPromoFooterButtonH;
    return h + 2 * kPromoCardMarginY;
}

QRectF promoCardRect(const QRect& row) {
    return QRectF(row).adjusted(kPromoCardMarginX, kPromoCardMarginY, -kPromoCardMarginX, -kPromoCardMarginY);
}

// The footer buttons from the right edge leftwards, in their order.
std::vector<std::pair<QString, QRectF>> promoFooterZones(const Promotion& p, const QRect& row) {
    // The zones are recomputed from the row rectangle on every call rather than stored, so they
    // follow scrolling and resizing. The row must be in viewport coordinates for the mouse
    // position to match.
    const QRectF card = promoCardRect(row);
    const auto actions = promoActions(p);
    const QFont f = AppTheme::textFont(12, QFont::DemiBold);
    std::vector<qreal> widths;
    // Room for the label plus 40 px, which holds the icon, its gap and the side padding that
    // paint() uses.
    for (const auto& a : actions) widths.push_back(QFontMetricsF(f).horizontalAdvance(a.label) + 18 + 22);
    qreal x = card.right() - kPromoCardPadding;
    const qreal y = card.bottom() - kPromoCardPadding - kPromoFooterButtonH;
    std::vector<std::pair<QString, QRectF>> out(actions.size());
    // Walks backwards so that the last action sits against the right padding, while out[i] still
    // belongs to actions[i]. With the inner edge at 384 and a last button 100 px wide, that button
    // spans 284 to 384 and the one before it ends at 276.
    for (std::size_t i = actions.size(); i-- > 0;) {
        x -= widths[i];
        out[i] = {actions[i].zone, QRectF(x, y, widths[i], kPromoFooterButtonH)};
        x -= 8;
    }
    return out;
}

// Paints a card straight from the model's promotion instead of going through data(). It also takes
// the hover state and the manage flag from the list, which is its parent.
class PromotionCardDelegate : public QStyledItemDelegate {
public:
    explicit PromotionCardDelegate(PromotionCardList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& p = list_->cards()->promotion(index.row());
        // The height depends on the description and on manage(), so the view has to lay out again
        // when either changes.
        return {option.rect.width(), promoCardHeight(p, list_->manage())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QPainter& p = *painter;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const Promotion& promo = list_->cards()->promotion(index.row());
        // The state is worked out from the clock at each paint, so a promotion that starts or ends
        // shows its new status at the next repaint.
        const PromotionCardLook look = promotionCardLook(promo, DateTime::now());
        const bool hovered = list_->hoveredRow() == index.row();
        const QRectF card = promoCardRect(option.rect);

        // The card: a shade darker while the pointer is over it.
        p.setPen(QPen(hovered ? QColor(0xD6, 0xD6, 0xD6) : QColor(AppTheme::cardBorder), 1));
        p.setBrush(hovered ? QColor(0xFA, 0xFA, 0xFA) : QColor(AppTheme::surface));
        p.drawRoundedRect(card, 12, 12);

        const qreal left = card.left() + kPromoCardPadding;
        const qreal right = card.right() - kPromoCardPadding;
        qreal y = card.top() + kPromoCardPadding;

        // Discount badge.
        const QRectF badge(left, y, kPromoBadgeSide, kPromoBadgeSide);
        QLinearGradient g(badge.topLeft(), badge.bottomRight());
        g.setColorAt(0, kPromoBadgeFrom);
        g.setColorAt(1, kPromoBadgeTo);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        // More than five characters switch to the smaller font: "-100%" still fits at 18, "-10000"
        // is drawn at 14.
        p.setFont(AppTheme::textFont(look.badge.size() > 5 ? 14 : 18, QFont::Bold));
        if (look.badgeUnit.isEmpty()) {
            p.drawText(badge, Qt::AlignCenter, look.badge);
        } else {
            p.drawText(QRectF(badge.left() + 2, badge.top() + 12, badge.width() - 4, 24), Qt::AlignCenter, look.badge);
            p.setFont(AppTheme::textFont(10, QFont::DemiBold));
            p.drawText(QRectF(badge.left(), badge.top() + 38, badge.width(), 14), Qt::AlignCenter, look.badgeUnit);
        }

        // Name and status.
        const qreal textLeft = left + kPromoBadgeSide + 14;
            // Drawn before the name because its width decides how much room the name gets; a long
            // name is then cut with an ellipsis 12 px short of the tag.
            const qreal statusW = promoTag(p, QPointF(right, y), look.statusText, look.statusColor, look.statusIcon, true);
        p.setPen(kPromoText);
        p.setFont(AppTheme::textFont(16, QFont::Bold));
        const QRectF nameBox(textLeft, y, right - statusW - 12 - textLeft, 24);
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(promoQs(promo.nom), Qt::ElideRight, int(nameBox.width())));
        y += 24;
        if (promoHasDescription(promo)) {
            p.setFont(AppTheme::textFont(13));
            p.setPen(QColor(AppTheme::mutedText));
            const QRectF box(textLeft, y + 2, right - textLeft, 36);
            // Two lines at most, the second cut with an ellipsis.
            const QFontMetrics fm(p.font());
            // Line breaks and runs of spaces become single spaces, so the wrapping below only has
            // to look for ' '.
            QString text = promoQs(*promo.description).simplified();
            const int w = int(box.width());
            QString first = text, second;
            if (fm.horizontalAdvance(text) > w) {
                int cut = text.size();
                while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > w) --cut;
                // cut is the longest prefix that fits. The search starts at the character just
                // after it, so a word that ends exactly there stays whole: "Remise sur tout" cut
                // at 10 finds the space at 10 and keeps "Remise sur". Without a usable space the
                // word is split at cut.
                const int space = text.lastIndexOf(' ', cut);
                if (space > 0) cut = space;
                first = text.left(cut);
                second = fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, w);
            }
            p.drawText(QRectF(box.left(), box.top(), box.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, first);
            if (!second.isEmpty())
                p.drawText(QRectF(box.left(), box.top() + 18, box.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, second);
            y += 38;
        }
        y += 8;
        // The returned width places the clients tag 8 px after this one, whatever the article
        // count.
        const qreal w1 = promoTag(p, QPointF(textLeft, y), look.articles, kPromoBlue, "inventory_2");
        promoTag(p, QPointF(textLeft + w1 + 8, y), look.clients, look.toutClient ? kPromoGrey : kPromoBlue,
                 look.toutClient ? "people" : "group");

        // Period row.
        y = card.top() + kPromoCardPadding +
            std::max<qreal>(kPromoBadgeSide, 24 + (promoHasDescription(promo) ? 38 : 0) + 8 + 22) + 14;
        // From here on y is measured from the card's top again, so the row sits below both the
        // badge and the text column, whichever is taller.
        promoIcon(p, "calendar_today", kPromoGrey, 15, QPointF(left, y + 3.5));
        p.setFont(AppTheme::textFont(12));
        p.setPen(kPromoText);
        p.drawText(QRectF(left + 20, y, 120, 22), Qt::AlignVCenter | Qt::AlignLeft, look.debut);
        promoIcon(p, "flag", kPromoGrey, 15, QPointF(right - 15, y + 3.5));
        p.setFont(AppTheme::textFont(12));
        p.setPen(kPromoText);
        p.drawText(QRectF(right - 20 - 120, y, 120, 22), Qt::AlignVCenter | Qt::AlignRight, look.fin);
        {
            const QFont f = AppTheme::textFont(11, QFont::DemiBold);
            // promoTag() gives its width only after drawing, so the width is worked out beforehand
            // to centre the tag. The font and the 16 px must match those of promoTag() for a tag
            // without an icon.
            const qreal tw = QFontMetricsF(f).horizontalAdvance(look.remaining) + 16;
            promoTag(p, QPointF((left + right - tw) / 2, y), look.remaining, look.statusColor, {});
        }
        y += 22 + 10;

        // Time progress.
        const QRectF track(left, y, right - left, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kPromoTrack);
        p.drawRoundedRect(track, 3, 3);
        // Nothing is filled at zero, before the start for instance. Otherwise the fill is a share
        // of the track: 0.25 of 400 px gives 100 px.
        if (look.progress > 0) {
            p.setBrush(look.statusColor);
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * look.progress, track.height()), 3, 3);
        }
        y += 6;

        if (list_->manage()) {
            y += 12;
            p.setPen(QPen(QColor(AppTheme::divider), 1));
            p.drawLine(QPointF(left, y), QPointF(right, y));
            // Measured from the bottom of the card, as in promoFooterZones(), so the author's name
            // lines up with the buttons.
            const qreal fy = card.bottom() - kPromoCardPadding - kPromoFooterButtonH;
            promoIcon(p, "person", kPromoGrey, 15, QPointF(left, fy + 7.5));
            p.setFont(AppTheme::textFont(12));
            p.setPen(kPromoGrey);
            p.drawText(QRectF(left + 20, fy, 260, kPromoFooterButtonH), Qt::AlignVCenter | Qt::AlignLeft, look.auteur);
            const auto actions = promoActions(promo);
            // The same rectangles that the hit test uses, so what is drawn is what can be clicked.
            // They are matched to the actions by index.
            const auto zones = promoFooterZones(promo, option.rect);
            for (std::size_t i = 0; i < actions.size(); ++i) {
                const auto& a = actions[i];
                const QRectF box = zones[i].second;
                // The row is compared as well as the zone, since every card has the same zone
                // names.
                const bool on = hovered && list_->hoveredZone() == a.zone;
                QColor fill = a.color, border = a.color;
                fill.setAlphaF(on ? 0.10 : 0.0);
                border.setAlphaF(0.30);
                p.setPen(QPen(on ? border : QColor(AppTheme::fieldBorder), 1));
                p.setBrush(fill);
                p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
                promoIcon(p, a.icon, a.color, 14, QPointF(box.left() + 9, box.top() + 8));
                p.setFont(AppTheme::textFont(12, QFont::DemiBold));
                p.setPen(a.color);
                p.drawText(box.adjusted(27, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, a.label);
            }
        }
        p.restore();
    }

private:
    PromotionCardList* list_;
};

}  // namespace

QString promotionDayText(const DateTime& t) {
    // The day is taken in local time, so a moment near midnight UTC can show the neighbouring
    // date. Day and month are padded to two digits: 5 March 2024 gives "05/03/2024".
    const DateTime l = t.toLocal();
    return QString("%1/%2/%3").arg(l.day(), 2, 10, QChar('0')).arg(l.month(), 2, 10, QChar('0')).arg(l.year());
}

QString promotionRemainingText(const Promotion& p, const DateTime& now) {
    // Both limits belong to the period: exactly at dateFin the promotion still runs. During the
    // period, 2 days and 5 hours left give "2 jours restants", and 5 hours left give "Dernier
    // jour".
    if (now > p.dateFin) return QString::fromUtf8("Terminée");
    if (now < p.dateDebut) return "Dans " + promoPlural(promoWholeDays(now, p.dateDebut), "jour");
    const std::int64_t d = promoWholeDays(now, p.dateFin);
    if (d == 0) return "Dernier jour";
    return promoPlural(d, "jour") + (d > 1 ? " restants" : " restant");
}

double promotionTimeProgress(const Promotion& p, const DateTime& now) {
    constexpr std::int64_t kUs = 1'000'000;
    const std::int64_t total = (p.dateFin - p.dateDebut).count() / kUs;
    // A period shorter than one second, or one that ends before it starts, counts as complete.
    // This also keeps the division below away from zero.
    if (total < 1) return 1;
    // Both counts are in whole seconds. In a ten-day period, 2.5 days after the start gives 216000
    // / 864000 = 0.25; the clamp holds moments outside the period at 0 or 1.
    const double done = double((now - p.dateDebut).count() / kUs) / double(total);
    return std::clamp(done, 0.0, 1.0);
}

PromotionCardLook promotionCardLook(const Promotion& p, const DateTime& now) {
    PromotionCardLook look;
    if (p.typeRemise == TypeRemise::pourcentage) {
        // A percentage is rounded to the nearest whole number, halves away from zero: 12.5 shows
        // "-13%". An amount drops its fraction instead, 1999.9 showing "-1999", and its unit goes
        // on a separate line of the badge.
        look.badge = "-" + QString::number(static_cast<long long>(std::round(p.valeurRemise))) + "%";
    } else {
        look.badge = "-" + QString::number(static_cast<long long>(std::trunc(p.valeurRemise)));
        look.badgeUnit = "CFA";
    }
    const bool avenir = now < p.dateDebut;
    const bool terminee = now > p.dateFin;
    // Being switched off wins over the dates, so an inactive promotion shows "Inactive" whether it
    // is planned, running or over. The remaining time and the progress still follow the dates.
    if (!p.actif) {
        look.statusText = "Inactive", look.statusColor = kPromoGrey, look.statusIcon = "pause_circle";
    } else if (!avenir && !terminee) {
        look.statusText = "Active", look.statusColor = kPromoGreen, look.statusIcon = "check_circle";
    } else if (avenir) {
        look.statusText = QString::fromUtf8("À venir"), look.statusColor = kPromoBlue, look.statusIcon = "schedule";
    } else {
        look.statusText = QString::fromUtf8("Terminée"), look.statusColor = kPromoGrey, look.statusIcon = "history";
    }
    look.remaining = promotionRemainingText(p, now);
    look.progress = promotionTimeProgress(p, now);
    look.articles = promoPlural(std::int64_t(p.articleIds.size()), "article");
    // No group list and an empty one mean the same: the promotion applies to all clients.
    const std::size_t groupes = p.groupePrixIds ? p.groupePrixIds->size() : 0;
    look.toutClient = groupes == 0;
    look.clients = look.toutClient ? QString("Tous les clients") : promoPlural(std::int64_t(groupes), "groupe");
    look.debut = promotionDayText(p.dateDebut);
    look.fin = promotionDayText(p.dateFin);
    look.auteur = "Par " + promoQs(p.createdByName);
    return look;
}

// --- model and list -------------------------------------------------------------------------

void PromotionCardModel::setPromotions(std::vector<Promotion> list) {
    // The reset makes the view drop its indexes and measure every row again, which is needed
    // because the new cards can have other heights.
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

QVariant PromotionCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Promotion& p = list_[std::size_t(index.row())];
    if (role == IdRole) return promoQs(p.id);
    // The card's text is served for display and for accessibility alike; other roles answer an
    // empty value.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const auto l = promotionCardLook(p, DateTime::now());
    // Follows the reading order of the card, joined with " | ". The unit and the description are
    // left out when absent, so the position of a part is not fixed.
    QStringList parts{l.badge};
    if (!l.badgeUnit.isEmpty()) parts << l.badgeUnit;
    parts << promoQs(p.nom) << l.statusText;
    if (promoHasDescription(p)) parts << promoQs(*p.description);
    parts << l.articles << l.clients << l.debut << l.remaining << l.fin;
    return parts.join(" | ");
}

PromotionCardList::PromotionCardList(QWidget* parent) : QListView(parent), model_(new PromotionCardModel(this)) {
    setModel(model_);
    setItemDelegate(new PromotionCardDelegate(this));
    // Without tracking, mouse moves would arrive only while a button is held, and the hover look
    // depends on them.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards with a description are taller, so the view may not reuse the first row's height for
    // all.
    setUniformItemSizes(false);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet("QListView { background: transparent; }");
    viewport()->setAutoFillBackground(false);
}

void PromotionCardList::setPromotions(std::vector<Promotion> list) {
    // The hovered row is a plain number that could point at a different card in the new list. The
    // next mouse move sets it again.
    hoveredRow_ = -1;
    hoveredZone_.clear();
    model_->setPromotions(std::move(list));
}

void PromotionCardList::setManage(bool manage) {
    if (manage_ == manage) return;
    manage_ = manage;
    model_->relayout();  // the footer changes every card's height
}

QString PromotionCardList::cardText(int row) const { return model_->data(model_->index(row), Qt::DisplayRole).toString(); }

QRect PromotionCardList::zoneRect(int row, const QString& zone) const {
    // Without the footer there are no zones. An unknown row or zone name also gives an empty
    // rectangle.
    if (!manage_ || row < 0 || row >= count()) return {};
    const QRect r = visualRect(model_->index(row));
    for (const auto& [name, box] : promoFooterZones(model_->promotion(row), r))
        if (name == zone) return box.toRect();
    return {};
}

QString PromotionCardList::zoneAt(const QPoint& pos, int* rowOut) const {
    const QModelIndex index = indexAt(pos);
    // The row is reported even when the footer is off, because hovering shades the card in both
    // modes. It is -1 when no card lies under the point.
    if (rowOut) *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid() || !manage_) return {};
    for (const auto& [name, box] : promoFooterZones(model_->promotion(index.row()), visualRect(index)))
        if (box.contains(pos)) return name;
    return {};
}

void PromotionCardList::press(int row, const QString& zone) {
    if (!manage_ || row < 0 || row >= count()) return;
    // A copy, because a slot may replace the list while the signal is being handled, and a
    // reference into the model would then dangle.
    const Promotion p = model_->promotion(row);
    if (zone == "toggle") emit toggleRequested(p);
    if (zone == "edit") emit editRequested(p);
    if (zone == "delete") emit deleteRequested(p);
}

bool PromotionCardList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        // A hover event is handled through the global cursor position, mapped back to the
        // viewport, so both kinds of event end in the same coordinates.
        const QPoint pos = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                                              : viewport()->mapFromGlobal(QCursor::pos());
        int row = -1;
        const QString zone = zoneAt(pos, &row);
        // Repaints only when the row or the zone changes, not for each pixel the mouse moves.
        if (row != hoveredRow_ || zone != hoveredZone_) {
            hoveredRow_ = row;
            hoveredZone_ = zone;
            viewport()->setCursor(zone.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
            viewport()->update();
        }
    } else if (event->type() == QEvent::Leave) {
        hoveredRow_ = -1;
        hoveredZone_.clear();
        viewport()->update();
    }
    return QListView::viewportEvent(event);
}

void PromotionCardList::mouseReleaseEvent(QMouseEvent* event) {
    int row = -1;
    // Found before the base class runs, since its signals may change the list. press() checks the
    // row against the current count again.
    const QString zone = zoneAt(event->position().toPoint(), &row);
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !zone.isEmpty()) press(row, zone);
}

void PromotionCardList::keyPressEvent(QKeyEvent* event) {
    // The current row exists independently of the selection, which is switched off, so the arrow
    // keys can still choose the card these shortcuts act on.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (manage_ && row >= 0) {
        switch (event->key()) {
            // Handled keys return at once and do not reach the view's own key handling. Everything
            // else, the arrows included, goes on to the base class.
            case Qt::Key_Space: press(row, "toggle"); return;
            case Qt::Key_Return:
            case Qt::Key_Enter: press(row, "edit"); return;
            case Qt::Key_Delete: press(row, "delete"); return;
            default: break;
        }
    }
    QListView::keyPressEvent(event);
}

// --- confirmation -------------------------------------------------------------------------------

PromotionDeleteButton::PromotionDeleteButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("deleteButton");
    setText("Supprimer");
    setCursor(Qt::PointingHandCursor);
    // qOverload<>() picks the update() without arguments among its overloads, so the pressed
    // colour appears and goes with the button.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

QSize PromotionDeleteButton::sizeHint() const { return {140, 40}; }

QColor PromotionDeleteButton::background() const {
    // Pressed comes before hovered, since the pointer is normally over the button while it is held
    // down.
    if (isDown()) return kPromoRed.darker(115);
    if (hovered_) return kPromoRed.lighter(112);
    return kPromoRed;
}

void PromotionDeleteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QFont f = AppTheme::textFont(14, QFont::DemiBold);
    const qreal tw = QFontMetricsF(f).horizontalAdvance(text());
    // Centres the icon and the text as one group; 22 is the 16 px icon plus a 6 px gap. At a width
    // of 140 with a 70 px text, the group starts at 24.
    const qreal x = (width() - tw - 22) / 2;
    promoIcon(p, "delete", Qt::white, 16, QPointF(x, (height() - 16) / 2.0));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(x + 22, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void PromotionDeleteButton::enterEvent(QEnterEvent*) {
    // hovered_ is a plain member that only background() reads, so a change shows only once
    // update() asks for a repaint.
    hovered_ = true;
    update();
}

void PromotionDeleteButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Only asks the question: the red button accepts and "Annuler" rejects, and the caller performs
// the deletion according to the result. The widgets made without a parent get the dialog as theirs
// once the layouts take them in.
PromotionDeleteConfirmDialog::PromotionDeleteConfirmDialog(const QString& nom, QWidget* parent) : QDialog(parent) {
    setObjectName("deleteConfirmDialog");
    setWindowTitle("Supprimer la promotion ?");
    setFixedWidth(400);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto* icon = new QLabel(AppTheme::iconText("delete"));
    icon->setFont(AppTheme::iconFont(30));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(64, 64);
    // The radius is half of the fixed 64 px side, which turns the square into a disc.
    icon->setStyleSheet("color: #C42B1C; background: #FDECEA; border-radius: 32px;");
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel("Supprimer la promotion ?");
    title->setObjectName("deleteTitle");
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* text = new QLabel("\"" + nom + "\"" +
                            QString::fromUtf8(" sera définitivement supprimée. Cette action est irréversible."));
    text->setObjectName("deleteText");
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet("color: #6B6B6B;");
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* annuler = new LumoButton("Annuler", {.onPressed = [this] { reject(); }, .fullWidth = true});
    annuler->setObjectName("annulerButton");
    auto* supprimer = new PromotionDeleteButton;
    connect(supprimer, &QAbstractButton::clicked, this, &QDialog::accept);
    row->addWidget(annuler, 1);
    row->addWidget(supprimer, 1);
    col->addSpacing(8);
    col->addLayout(row);
}

// --- figures and empty panels -------------------------------------------------------------------------

PromotionMiniStat::PromotionMiniStat(const char* objectName, const QString& label, QColor color, const char* icon,
                                     QWidget* parent)
    : QWidget(parent), color_(color) {
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* glyph = new QLabel(AppTheme::iconText(icon));
    glyph->setFont(AppTheme::iconFont(22));
    glyph->setStyleSheet(QString("color: %1;").arg(color.name()));
    row->addWidget(glyph);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    value_ = new QLabel("0");
    // The value's object name is derived from the tile's own, so each tile's figure can be found
    // separately.
    value_->setObjectName(QString(objectName) + "Value");
    value_->setFont(AppTheme::textFont(20, QFont::Bold));
    value_->setStyleSheet(QString("color: %1;").arg(color.name()));
    auto* caption = new QLabel(label);
    caption->setFont(AppTheme::textFont(12));
    caption->setStyleSheet("color: #8A8A8A;");
    col->addWidget(value_);
    col->addWidget(caption);
    row->addLayout(col, 1);
    // Tiles share the width of their row while each keeps the height of its content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PromotionMiniStat::setValue(int n) { value_->setText(QString::number(n)); }
QString PromotionMiniStat::valueText() const { return value_->text(); }

void PromotionMiniStat::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One colour serves for the whole tile: 6 % opacity for the ground and 15 % for the border,
    // against full strength for the icon and the figure.
    QColor fill = color_, border = color_;
    fill.setAlphaF(0.06);
    border.setAlphaF(0.15);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

PromotionEmptyState::PromotionEmptyState(const QString& key, QWidget* parent) : QWidget(parent) {
    setObjectName("emptyState");
    // The defaults cover the full list and any key not matched below; the comparison is
    // case-sensitive, as in "aVenir".
    const char* icon = "sell";
    QString title = QString::fromUtf8("Aucune promotion créée"), line = QString::fromUtf8("Créez votre première promotion");
    if (key == "active") {
        icon = "local_offer", title = "Aucune promotion active", line = "Les promotions en cours s'affichent ici";
    } else if (key == "aVenir") {
        icon = "schedule", title = QString::fromUtf8("Aucune promotion planifiée"),
        line = "Programmez vos prochaines promotions";
    } else if (key == "terminee") {
        icon = "history", title = QString::fromUtf8("Aucune promotion terminée"), line = QString::fromUtf8("L'historique s'affichera ici");
    }
    auto* col = new QVBoxLayout(this);
    // Together with the stretch at the end, this keeps the content in the vertical middle at any
    // height.
    col->addStretch();
    auto* glyph = new QLabel(AppTheme::iconText(icon));
    glyph->setFont(AppTheme::iconFont(40));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setFixedSize(88, 88);
    glyph->setStyleSheet("color: #8A8A8A; background: #EFEFEF; border-radius: 44px;");
    col->addWidget(glyph, 0, Qt::AlignHCenter);
    title_ = new QLabel(title);
    title_->setObjectName("emptyTitle");
    title_->setFont(AppTheme::textFont(17, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    line_ = new QLabel(line);
    line_->setObjectName("emptyLine");
    line_->setAlignment(Qt::AlignCenter);
    line_->setStyleSheet("color: #8A8A8A;");
    col->addSpacing(8);
    col->addWidget(title_);
    col->addWidget(line_);
    col->addStretch();
}

QString PromotionEmptyState::title() const { return title_->text(); }
QString PromotionEmptyState::line() const { return line_->text(); }

}  // namespace tavrin::catalogue
