/*
 * Builds the list-like blocks of the analytics screen: ranked lists, funnels, gauges, alert rows
 * and banners, till variances, supplier tiles and the article detail page. Most builders fill a
 * plain column with rows and wrap it in a card that takes the tap callback; the layouts own the
 * widgets added to them. RankList is the exception: it paints its rows itself, and painting, hit
 * testing and size hints all rely on the heights measured in its constructor. Many widgets get an
 * object name or a property, through which style rules and lookups such as the detail page's
 * valueOf find them.
 */
#include "features/analytiques/screens/parts/analytiques_lists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {
namespace {

QString alMoney(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

// Makes a label with one font and colour. It has no parent until a layout adopts it, so a caller
// must add it somewhere. A null name leaves the object name empty.
QLabel* alText(const QString& text, QFont font, QColor color, const char* name = nullptr) {
    auto* l = new ToneLabel(text);
    TextStyle{font, color}.applyTo(l);
    if (name) l->setObjectName(QString::fromUtf8(name));
    return l;
}

// Draws an icon in a rounded square whose background is the icon's own colour at the opacity tint,
// from 0 to 1. box is the side of the square and px the size of the glyph.
QLabel* alIconBox(const std::string& icon, QColor color, int box, int px, double tint, int radius) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(px));
    l->setFixedSize(box, box);
    l->setAlignment(Qt::AlignCenter);
    // The two colours go in through a single arg call, so text inserted for %1 is not searched
    // again for %2. The radius is a number and needs its own call.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                         .arg(colors::css(color), colors::css(colors::alpha(color, tint)))
                         .arg(radius));
    return l;
}

// Callers cast the layout back to QVBoxLayout with static_cast, which is valid only as long as
// this function installs exactly that type.
QWidget* alColumn(int spacing) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

}  // namespace

// The fraction is clamped here, so callers may pass a rate above 100% or below zero: 1.3 fills the
// bar and -0.2 leaves it empty. Without a track colour, nothing is drawn behind the fill.
FillBar::FillBar(double fraction, int height, QColor from, QColor to, std::optional<QColor> track, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), from_(from), to_(to), track_(track) {
    setFixedHeight(height);
    setObjectName(QStringLiteral("fillBar"));
}

void FillBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height as corner radius gives fully round ends.
    const double r = height() / 2.0;
    if (track_) {
        p.setBrush(*track_);
        p.drawRoundedRect(rect(), r, r);
    }
    // An empty bar stops after its track, if it has one.
    if (fraction_ <= 0) return;
    // The gradient spans the filled part, not the widget, so the end colour is reached at the tip
    // of the fill: at 0.25 on a bar 200 wide, that is at pixel 50.
    const QRectF fill(0, 0, width() * fraction_, height());
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    p.setBrush(g);
    p.drawRoundedRect(fill, r, r);
}

// Takes the items, one tappable flag per item and the tap callback. The fonts are chosen in the
// initialiser list because measureRows() in the body needs them together with the items.
RankList::RankList(std::vector<RankItem> items, QColor color, std::function<void(std::size_t)> onTap,
                   std::vector<bool> tappable, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      color_(color),
      onTap_(std::move(onTap)),
      tappable_(std::move(tappable)),
      badgeFont_(TS::inter(11, 800)),
      labelFont_(TS::body().withSize(11).font),
      subtitleFont_(TS::caption().withSize(10).font),
      valueFont_(TS::inter(12, 800)),
      labelColor_(TS::body().color),
      subtitleColor_(TS::caption().color) {
    setObjectName(QStringLiteral("rankList"));
    // Without mouse tracking Qt sends move events only while a button is held, so the hand cursor
    // would not appear on hover. A list with no tappable row does without those events.
    setMouseTracking(std::find(tappable_.begin(), tappable_.end(), true) != tappable_.end());
    // The height is fixed at what sizeHint() returns, so a layout neither stretches nor squeezes
    // the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    measureRows();
}

namespace {
// A line's height as a label of that text takes it: a label measures its
// text from the top of a tall box, centring left out (centring in that box
// rounds the height up by a pixel on some fonts).
int alLineHeight(const QFontMetrics& fm, const QString& text) {
    // The tall box keeps the text from being limited by its height. Only the height of the result
    // is used; it covers several lines if the text contains line breaks.
    return fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).height();
}
}  // namespace

// Fills lines_ with one entry per item, in the same order, which the other methods index without
// checking. A change to the items or the fonts would require measuring again.
void RankList::measureRows() {
    // Measured once: the rows are asked for their heights on every paint,
    // hover and click, and a list keeps the height its rows had as labels.
    const QFontMetrics label(labelFont_), sub(subtitleFont_), value(valueFont_);
    lines_.clear();
    lines_.reserve(items_.size());
    for (const RankItem& it : items_) {
        RowLines r;
        r.label = alLineHeight(label, it.label);
        r.subtitle = it.subtitle.isEmpty() ? 0 : alLineHeight(sub, it.subtitle);
        // One pixel separates the label from its subtitle: 14 and 12 give 27. Without a subtitle
        // the pixel goes too, leaving 14.
        const int texts = r.label + (r.subtitle ? 1 + r.subtitle : 0);
        const int valueHeight = it.value.isEmpty() ? 0 : alLineHeight(value, it.value);
        // The tallest of badge, texts and value sets the row, so a short text never makes the
        // badge overflow.
        r.row = std::max({kBadge, texts, valueHeight});
        lines_.push_back(r);
    }
}

// No range check: row must be below the number of items.
int RankList::rowHeight(std::size_t row) const { return lines_[row].row; }

// Adds up the rows above, each with its gap. For an index past the end it returns a rectangle of
// height 0 placed after the last row, rather than reading out of bounds.
QRect RankList::rowRect(std::size_t row) const {
    int y = 0;
    for (std::size_t i = 0; i < row && i < items_.size(); ++i) y += rowHeight(i) + kGap;
    return {0, y, width(), row < items_.size() ? rowHeight(row) : 0};
}

// Counts gaps between rows only, so n rows have n - 1 gaps. The width is that of the widest row,
// with the label at its full length but the value capped at kValueMax, as it is when painted.
QSize RankList::sizeHint() const {
    int h = 0, w = 0;
    const QFontMetrics label(labelFont_), sub(subtitleFont_), value(valueFont_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        h += rowHeight(i) + (i ? kGap : 0);
        int texts = label.horizontalAdvance(items_[i].label);
        if (!items_[i].subtitle.isEmpty()) texts = std::max(texts, sub.horizontalAdvance(items_[i].subtitle));
        int row = kBadge + kGap + texts;
        if (!items_[i].value.isEmpty()) row += kGap + std::min(kValueMax, value.horizontalAdvance(items_[i].value));
        w = std::max(w, row);
    }
    return {w, h};
}

// The same as the preferred size, so a layout that respects minimum sizes does not cut off rows or
// labels.
QSize RankList::minimumSizeHint() const { return sizeHint(); }

// Looks only at the vertical position, as a row spans the full width. A point in the gap between
// two rows belongs to neither and gives -1, as does one below the last row.
int RankList::rowAt(QPoint p) const {
    int y = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int h = rowHeight(i);
        if (p.y() >= y && p.y() < y + h) return int(i);
        y += h + kGap;
    }
    return -1;
}

// Walks down the rows with the same heights and gaps as rowAt(), so what is drawn is what a click
// finds. Both have to change together.
void RankList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics value(valueFont_);
    int y = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const RankItem& it = items_[i];
        const int h = rowHeight(i);
        // An untinted row greys only its badge and number; its value keeps the list's colour.
        const QColor tone = tinted(i) ? color_ : colors::mutedSlate;
        const QRect badge(0, y + (h - kBadge) / 2, kBadge, kBadge);
        p.setPen(Qt::NoPen);
        p.setBrush(tinted(i) ? colors::alpha(color_, 0.2) : colors::alpha(colors::slate, 0.5));
        p.drawRoundedRect(QRectF(badge), 7, 7);
        p.setFont(badgeFont_);
        p.setPen(tone);
        p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));

        // The right edge left for the texts. It moves left only if the row has a value, so a row
        // without one gives its label the full width.
        int right = width();
        if (!it.value.isEmpty()) {
            // Must match the cap used in sizeHint(), otherwise the preferred width would not fit
            // what is drawn.
            const int vw = std::min(kValueMax, value.horizontalAdvance(it.value));
            const QRect box(right - vw, y, vw, h);
            p.setFont(valueFont_);
            p.setPen(color_);
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, it.value);
            right -= vw + kGap;
        }
        // The label over its subtitle, the row's spare height shared
        // between the two lines as a column of labels shares it.
        const int left = kBadge + kGap;
        const int lh = lines_[i].label;
        const int sh = lines_[i].subtitle;
        // With a row of 30, a label of 14 and a subtitle of 12, the spare is 30 - 14 - 13 = 3. The
        // label's box gets 1 of it (15 high) and the subtitle's box the other 2 (14 high); with
        // the pixel between them that makes 30 again.
        const int spare = h - lh - (sh ? 1 + sh : 0);
        const int lineSpare = sh ? spare / 2 : spare;
        // The width is held at 0 when the value and the badge leave no room, since a negative
        // width would make an invalid rectangle.
        const QRect labelBox(left, y, std::max(0, right - left), lh + lineSpare);
        p.setFont(labelFont_);
        p.setPen(labelColor_);
        p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, it.label);
        if (sh) {
            // QRect::bottom() is the last row of pixels inside the box, so + 2 leaves exactly one
            // free pixel before the subtitle.
            const QRect subBox(left, labelBox.bottom() + 2, labelBox.width(), sh + spare - lineSpare);
            p.setFont(subtitleFont_);
            p.setPen(subtitleColor_);
            p.drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter, it.subtitle);
        }
        y += h + kGap;
    }
}

// The cursor is set again on each move because one widget holds tappable rows, plain rows and
// gaps.
void RankList::mouseMoveEvent(QMouseEvent* e) {
    const int row = rowAt(e->pos());
    if (row >= 0 && tappable(std::size_t(row)))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(e);
}

// Clears the hand when the pointer leaves straight from a tappable row, where no further move
// event would do it.
void RankList::leaveEvent(QEvent* e) {
    unsetCursor();
    QWidget::leaveEvent(e);
}

// A tap on a tappable row ends here; any other release goes to the base class, which lets it
// travel on to the parent widget.
void RankList::mouseReleaseEvent(QMouseEvent* e) {
    const int row = rowAt(e->pos());
    if (e->button() == Qt::LeftButton && row >= 0 && tappable(std::size_t(row)) && onTap_) {
        // Nothing of this object is used after the callback, which may open another page.
        onTap_(std::size_t(row));
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// Prepares the rows and their taps for a RankList and puts it in a card. Only the presence of
// fullListTitle matters here, not its text: it allows the list to be cut to maxItems.
QWidget* rankList(const std::vector<RankItem>& items, QColor color, std::optional<QString> fullListTitle, int maxItems,
                  std::function<void(const QString&, const std::optional<std::string>&)> onItemTap) {
    if (items.empty()) return emptyChart(QString::fromUtf8("Aucun élément"));
    // With 12 items and a maximum of 5, a titled list shows 5 and an untitled one 12. A negative
    // maximum counts as 0.
    const std::size_t shown =
        fullListTitle && int(items.size()) > maxItems ? std::size_t(std::max(0, maxItems)) : items.size();
    std::vector<RankItem> rows(items.begin(), items.begin() + std::ptrdiff_t(shown));
    std::vector<bool> tappable;
    tappable.reserve(rows.size());
    // A row reacts only if it has an id and there is a callback to receive it. Other rows stay
    // plain within the same list.
    for (const RankItem& it : rows) tappable.push_back(it.id && onItemTap);
    std::function<void(std::size_t)> tap;
    // The lambda keeps its own copy of the rows, and must be made before they are moved into the
    // list on the next line. An index from the list therefore means the same row in both.
    if (onItemTap) tap = [onItemTap, rows](std::size_t i) { onItemTap(rows[i].label, rows[i].id); };
    return new CardContainer(new RankList(std::move(rows), color, std::move(tap), std::move(tappable)));
}

// Bars are relative to the largest count, not to the first stage: 40 and 10 give a full bar and a
// quarter.
QWidget* funnelWidget(const std::vector<FunnelStage>& stages, TapAction onTap) {
    std::int64_t max = 0;
    for (const auto& s : stages) max = std::max(max, s.count);
    QWidget* col = alColumn(0);
    auto* v = static_cast<QVBoxLayout*>(col->layout());
    for (const auto& s : stages) {
        auto* row = new QHBoxLayout;
        row->addWidget(styledLabel(s.label, TS::body().withSize(12)), 1);
        row->addWidget(alText(QString::number(s.count), TS::inter(13, 800), s.color, "funnelCount"));
        v->addLayout(row);
        v->addSpacing(6);
        // When all counts are zero there is nothing to divide by, and the bars stay empty.
        const double fraction = max < 1 ? 0 : double(s.count) / double(max);
        auto* bar = new FillBar(fraction, 8, colors::alpha(s.color, 0.7), s.color);
        // Replaces the general name the bar's constructor gave it.
        bar->setObjectName(QStringLiteral("funnelBar"));
        v->addWidget(bar);
        v->addSpacing(12);
    }
    return new CardContainer(col, std::move(onTap));
}

// Unlike the funnel, a gauge is measured against 100% and shows a track for the part not reached.
QWidget* conversionGauges(const std::vector<Gauge>& gauges, TapAction onTap) {
    QWidget* col = alColumn(0);
    auto* v = static_cast<QVBoxLayout*>(col->layout());
    for (const auto& g : gauges) {
        auto* row = new QHBoxLayout;
        row->addWidget(styledLabel(g.label, TS::body().withSize(12)), 1);
        row->addWidget(alText(fmtPercent(g.percentage), TS::inter(12, 700), g.color, "gaugeValue"));
        v->addLayout(row);
        v->addSpacing(6);
        // The bar is clamped but the text above is not: 130 fills the bar and still reads as 130.
        auto* bar = new FillBar(g.percentage / 100, 6, colors::alpha(g.color, 0.8), g.color, colors::slate);
        bar->setObjectName(QStringLiteral("gaugeBar"));
        v->addWidget(bar);
        v->addSpacing(14);
    }
    return new CardContainer(col, std::move(onTap));
}

// One line with an icon, a label that takes the free width and a value at the right, the icon and
// value sharing one colour. The cards below are built from it.
QWidget* alertRow(const std::string& icon, const QString& label, const QString& value, QColor color) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("alertRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(alIconBox(icon, color, 30, 14, 0.15, 8));
    auto* l = styledLabel(label, TS::caption().withSize(11));
    l->setObjectName(QStringLiteral("alertLabel"));
    h->addWidget(l, 1);
    h->addWidget(alText(value, TS::inter(12, 700), color, "alertValue"));
    // Keeps the tone as plain text, so it can be read from the widget without taking a style sheet
    // apart. name() gives #rrggbb, without the opacity.
    w->setProperty("colour", color.name());
    return w;
}

// The formatter is called without a check, so it must be set. Units are part of the two count
// texts, while the stock value gets its own from the formatter.
QWidget* stockAlertCard(std::int64_t outOfStock, std::int64_t lowStock, double stockValue, ValueFormatter formatter,
                        TapAction onTap) {
    QWidget* col = alColumn(12);
    col->layout()->addWidget(alertRow("error_rounded", QStringLiteral("Articles en rupture"),
                                      QString::number(outOfStock) + " articles", colors::red));
    col->layout()->addWidget(alertRow("warning_rounded", QStringLiteral("Stock bas (<min)"),
                                      QString::number(lowStock) + " articles", colors::amber));
    col->layout()->addWidget(alertRow("inventory_2_rounded", QStringLiteral("Valeur totale stock"), formatter(stockValue),
                                      colors::green));
    return new CardContainer(col, std::move(onTap));
}

QWidget* alertBanner(const QString& message, QColor color) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("alertBanner"));
    // The rule names the banner by its id so that the border stays on the frame. A bare
    // declaration would also apply to the labels inside it.
    box->setStyleSheet(QStringLiteral("#alertBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(colors::css(colors::alpha(color, 0.10)), colors::css(colors::alpha(color, 0.30))));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(10);
    // A message that already opens with its own warning sign keeps it alone:
    // a second sign beside it reads as two alerts.
    if (!message.startsWith(QChar(0x26A0))) {
        auto* icon = alText(AppTheme::iconText("warning_amber_rounded"), AppTheme::iconFont(16), color, "bannerIcon");
        // Aligned to the top so that the icon stays beside the first line when a long message
        // wraps.
        h->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* text = alText(message, TS::inter(12, 600), color, "bannerText");
    text->setWordWrap(true);
    h->addWidget(text, 1);
    return box;
}

// Keeps the eight largest gaps whichever way they go, so a big shortage ranks with a big surplus.
// Equal sizes keep the map's order: -5, 3, 5 becomes -5, 5, 3.
std::vector<std::pair<std::string, double>> ecartRowsKept(const KpiMap<std::string, double>& variances) {
    std::vector<std::pair<std::string, double>> rows(variances.begin(), variances.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.second) > std::abs(b.second); });
    if (rows.size() > 8) rows.resize(8);
    return rows;
}

// Adds a plus for zero and above; a minus comes with the formatted number itself.
QString ecartText(double p) { return (p >= 0 ? QStringLiteral("+") : QString()) + fmtPercent(p); }

QWidget* ecartCaisseList(const KpiMap<std::string, double>& variancesByAgent, TapAction onTap) {
    if (variancesByAgent.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    QWidget* col = alColumn(10);
    for (const auto& [name, p] : ecartRowsKept(variancesByAgent)) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("ecartRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* n = styledLabel(QString::fromStdString(name), TS::body().withSize(12));
        n->setObjectName(QStringLiteral("ecartName"));
        h->addWidget(n, 1);
        // Zero counts as positive here, as it does in ecartText(), so the colour and the sign
        // agree.
        const QColor c = p >= 0 ? colors::green : colors::red;
        auto* pill = alText(ecartText(p), TS::inter(11, 700), c, "ecartPill");
        pill->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(c)) + QStringLiteral("background: %1; border-radius: 10px; padding: 3px 8px;")
                                                     .arg(colors::css(colors::alpha(c, 0.15))));
        pill->setProperty("colour", c.name());
        h->addWidget(pill);
        col->layout()->addWidget(row);
    }
    return new CardContainer(col, std::move(onTap));
}

// Shows the average gap, the session count and the two mean hours, and adds a notice when the
// average is negative. The hours arrive as ready text and are shown as given.
QWidget* caisseAnalysisCard(double averageVariance, std::int64_t sessionCount, const QString& averageOpeningTime,
                            const QString& averageClosingTime, ValueFormatter formatter, TapAction onTap) {
    const bool positive = averageVariance >= 0;
    QWidget* col = alColumn(10);
    // The amount is formatted without its sign and only a surplus gets one back: 1500 shows with a
    // plus in green, -1500 as the bare amount in red. For a shortage the colour and the notice
    // below carry the direction.
    col->layout()->addWidget(alertRow("compare_arrows_rounded", QString::fromUtf8("Écart moyen caisse"),
                                      (positive ? QStringLiteral("+") : QString()) + formatter(std::abs(averageVariance)),
                                      positive ? colors::green : colors::red));
    col->layout()->addWidget(alertRow("open_in_new", QStringLiteral("Nombre de sessions"),
                                      QString::number(sessionCount) + " sessions", colors::sky));
    col->layout()->addWidget(alertRow("schedule_rounded", QStringLiteral("Heure ouverture moyenne"), averageOpeningTime,
                                      colors::amber));
    col->layout()->addWidget(alertRow("access_time_filled", QStringLiteral("Heure fermeture moyenne"), averageClosingTime,
                                      colors::violet));
    // Depends on the average alone: a single short session hidden by surpluses elsewhere does not
    // bring the notice up.
    if (!positive) {
        auto* v = static_cast<QVBoxLayout*>(col->layout());
        // Comes on top of the column's own spacing of 10, to set the notice apart from the rows.
        v->addSpacing(4);
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("caisseNotice"));
        notice->setStyleSheet(QStringLiteral("#caisseNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(colors::css(colors::alpha(colors::red, 0.08)), colors::css(colors::alpha(colors::red, 0.2))));
        auto* h = new QHBoxLayout(notice);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(8);
        h->addWidget(alText(AppTheme::iconText("warning_amber_rounded"), AppTheme::iconFont(14), colors::red));
        auto* t = alText(QString::fromUtf8("Des écarts négatifs ont été détectés. Vérifier les sessions concernées."),
                         TS::inter(11, 500), colors::red, "caisseNoticeText");
        t->setWordWrap(true);
        h->addWidget(t, 1);
        v->addWidget(notice);
    }
    return new CardContainer(col, std::move(onTap));
}

// Both parts are present even without a supply: no date and a count of 0 give "Dernier appro:
// Jamais · 0 appros".
QString fournisseurSupplyLine(const std::optional<DateTime>& lastSupply, std::int64_t supplyCount) {
    return QStringLiteral("Dernier appro: ") + (lastSupply ? fmtDay(*lastSupply) : QStringLiteral("Jamais")) +
           QString::fromUtf8(" · ") + QString::number(supplyCount) + " appros";
}

// The callback is moved out of f before the body runs, so the body may read the other fields but
// must use onTap_ for the tap.
FournisseurListTile::FournisseurListTile(Fields f, QWidget* parent) : QFrame(parent), onTap_(std::move(f.onTap)) {
    setObjectName(QStringLiteral("fournisseurTile"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#fournisseurTile { background: white; border: 1px solid %1; border-radius: 10px; }")
                      .arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    h->addWidget(alIconBox("local_shipping_rounded", f.color, 36, 18, 0.12, 10));
    QWidget* texts = alColumn(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = styledLabel(f.name, TS::body());
    name->setObjectName(QStringLiteral("fournisseurName"));
    first->addWidget(name);
    // The chip is optional; without it the name stands alone and no status is implied.
    if (f.showStatus) {
        const QColor c = f.active ? colors::green : colors::red;
        auto* chip = alText(f.active ? QStringLiteral("Actif") : QStringLiteral("Inactif"), TS::inter(10, 600), c,
                            "fournisseurStatus");
        chip->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(c)) + QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;")
                                                     .arg(colors::css(colors::alpha(c, 0.12))));
        first->addWidget(chip);
    }
    // Takes up the free width, so the chip stays next to the name instead of drifting to the
    // right.
    first->addStretch(1);
    static_cast<QVBoxLayout*>(texts->layout())->addLayout(first);
    auto* line = styledLabel(fournisseurSupplyLine(f.lastSupply, f.supplyCount), TS::caption());
    line->setObjectName(QStringLiteral("fournisseurLine"));
    texts->layout()->addWidget(line);
    h->addWidget(texts, 1);
    h->addSpacing(8);
    // An amount of zero or less is left out altogether, rather than shown as 0.
    if (f.amount > 0) h->addWidget(alText(alMoney(f.amount), TS::value().withSize(12).font, f.color, "fournisseurAmount"));
    h->addSpacing(4);
    h->addWidget(alText(AppTheme::iconText("chevron_right_rounded"), AppTheme::iconFont(16), colors::mutedSlate));
}

// The base class handles the event first and the callback comes last, so nothing here touches the
// tile after a tap that may replace the page it is on.
void FournisseurListTile::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (onTap_ && e->button() == Qt::LeftButton) onTap_();
}

QWidget* detailRow(const QString& label, const QString& value) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("detailRow"));
    // The key by which ArticleDetailPage::valueOf() finds the row. It holds the label as
    // displayed, so rewording a label also changes the key.
    w->setProperty("label", label);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 8);
    h->addWidget(alText(label, TS::inter(14, 500), colors::greyText, "detailLabel"), 1);
    h->addWidget(alText(value, TS::inter(14, 600), colors::ink, "detailValue"));
    return w;
}

// The rate is taken on the purchase price: bought at 800 and sold at 1000 gives 25, where a rate
// on the sale price would give 20. Selling at a loss gives a negative rate. A purchase price of 0
// or less returns 0 and avoids the division.
double articleMarginRate(double prixAchat, double prixVente) {
    return prixAchat > 0 ? (prixVente - prixAchat) / prixAchat * 100 : 0;
}

// Builds a coloured bar with a back button above a scrolling card. The figures are copied into
// labels here, so a later change to the article does not reach an open page.
ArticleDetailPage::ArticleDetailPage(const ArticleStockItem& a, QColor color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("articleDetailPage"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("articleDetailBar"));
    bar->setStyleSheet(QStringLiteral("#articleDetailBar { background: %1; }").arg(colors::css(color)));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("articleDetailBack"));
    back->setFont(AppTheme::iconFont(20));
    back->setText(AppTheme::iconText("arrow_back"));
    back->setAutoRaise(true);
    back->setStyleSheet(QStringLiteral("color: white;"));
    // Looks up through the parents for the page stack at the time of the click, since the page may
    // have been placed in one after it was built. Outside any stack, it simply closes itself.
    connect(back, &QToolButton::clicked, this, [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(w)) {
                stack->pop();
                // Leaves at once: popping may take this page away, and the loop and close() must
                // not go on with it.
                return;
            }
        close();
    });
    bh->addWidget(back);
    bh->addWidget(alText(QString::fromUtf8("Détails Article"), TS::inter(18, 600), Qt::white));
    bh->addStretch(1);
    v->addWidget(bar);
    auto* scroll = new QScrollArea;
    // Lets the content follow the width of the view, so the card fills it and only the height
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 16, 16, 16);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("articleDetailCard"));
    card->setStyleSheet(QStringLiteral("#articleDetailCard { background: white; border-radius: 12px; }"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 16, 16, 16);
    cv->setSpacing(0);
    cv->addWidget(alText(QString::fromStdString(a.nom), TS::inter(20, 700), colors::ink, "articleDetailName"));
    cv->addSpacing(16);
    // A line one pixel high with 11 above and 12 below, 24 in all. The card's layout has no
    // spacing of its own, so these gaps and the margins of the rows are all there is.
    auto divider = [cv] {
        cv->addSpacing(11);
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(colors::css(colors::slate)));
        cv->addWidget(line);
        cv->addSpacing(12);
    };
    // An article without a category keeps its row, with an empty value.
    cv->addWidget(detailRow(QString::fromUtf8("Catégorie"), QString::fromStdString(a.categorie.value_or(""))));
    divider();
    cv->addWidget(detailRow(QStringLiteral("Stock Actuel"), QString::fromStdString(MontantFormat{.decimals = 2}.format(a.stockActuel)) + QString::fromUtf8(" unités")));
    cv->addWidget(detailRow(QStringLiteral("Valeur du Stock"), alMoney(a.valeurStock)));
    divider();
    cv->addWidget(detailRow(QStringLiteral("Prix d'Achat (Unitaire)"), alMoney(a.prixAchat)));
    cv->addWidget(detailRow(QStringLiteral("Prix de Vente (Unitaire)"), alMoney(a.prixVente)));
    // Goes negative when the article sells below its purchase price, in step with the rate on the
    // next line.
    cv->addWidget(detailRow(QStringLiteral("Marge Unitaire"), alMoney(a.prixVente - a.prixAchat)));
    cv->addWidget(detailRow(QStringLiteral("Taux de Marge"), fmtPercent(articleMarginRate(a.prixAchat, a.prixVente))));
    hv->addWidget(card);
    // Pushes the card to the top when the view is taller than the content.
    hv->addStretch(1);
    scroll->setWidget(holder);
    v->addWidget(scroll, 1);
}

// Reads a figure back from the page by its displayed label, which must match exactly, accents
// included. The search goes down through the scroll area to the rows. An unknown label gives an
// empty string, the same as a row whose value is empty.
QString ArticleDetailPage::valueOf(const QString& label) const {
    for (auto* row : findChildren<QWidget*>(QStringLiteral("detailRow")))
        if (row->property("label").toString() == label)
            if (auto* v = row->findChild<QLabel*>(QStringLiteral("detailValue"))) return v->text();
    return {};
}

}  // namespace tavrin::analytiques
