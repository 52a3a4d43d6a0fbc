/*
 * Provides the building blocks of the analytics pages: scrolling pages whose heavy blocks are made
 * when they come into view, hover cards that report taps, painted indicator tiles with their grid,
 * and the header, filter panel and tab strip around them. Input leaves through the callbacks given
 * at construction, which may be empty and are tested before they are called. The header and the
 * filter controls keep no data of their own beyond what they need to draw; the owner passes the
 * state in. Layout depends on heights computed from widths, so the painting and measuring code of
 * a tile must agree.
 */
#include "features/analytiques/screens/parts/analytiques_widgets.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"

namespace tavrin::analytiques {
namespace {

// The icon lets mouse events through, so a click on it reaches the widget beneath.
QLabel* awIcon(std::string_view name, QColor color, int px) {
    auto* l = new ToneLabel(AppTheme::iconText(name));
    TextStyle{AppTheme::iconFont(px), color}.applyTo(l);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Blends each channel in a straight line, opacity included, with t from 0 for a to 1 for b.
// Halfway between a red of 255 and one of 241 gives 248, and between opacities 1 and 0.6 gives
// 0.8.
QColor awMix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The menu indicator is hidden because the buttons using this sheet write their own arrow in the
// text.
QString awPill(QColor fg, QColor bg, QColor border) {
    return QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                          " padding: 4px 10px; } QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(colors::css(fg), colors::css(bg), colors::css(border));
}

}  // namespace

// --- page blocks ---------------------------------------------------------------------

TabScaffold::TabScaffold(const std::vector<QWidget*>& children, QWidget* parent) : QScrollArea(parent) {
    // The body follows the width of the viewport, which is why the page needs no horizontal scroll
    // bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("tabScaffoldBody"));
    // The selector names the body alone, so the background does not spread to the cards inside it.
    body_->setStyleSheet(QStringLiteral("#tabScaffoldBody { background: %1; }").arg(colors::css(colors::page)));
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(16);
    // The stretch must be in place before the children are added: add() inserts before the last
    // item, which keeps the blocks at the top and this at the end.
    column_->addStretch(1);
    setWidget(body_);
    for (QWidget* c : children) add(c);
}

// Registers the block for later building, whether the child is a deferred block itself or holds
// some deeper down; findChildren leaves out the widget it is called on, hence the separate test.
// The entries are guarded pointers, so a block deleted elsewhere turns null and does not dangle.
void TabScaffold::add(QWidget* child) {
    column_->insertWidget(column_->count() - 1, child);
    if (auto* d = qobject_cast<DeferredBlock*>(child)) pending_.emplace_back(d);
    for (DeferredBlock* d : child->findChildren<DeferredBlock*>()) pending_.emplace_back(d);
}

// Leaves out blocks that were deleted or already built by another route. The raw pointers are good
// for immediate use only.
std::vector<DeferredBlock*> TabScaffold::pendingBlocks() const {
    std::vector<DeferredBlock*> out;
    for (const auto& d : pending_)
        if (d && !d->built()) out.push_back(d);
    return out;
}

// Builds the blocks that meet the visible part of the page and drops them from the pending list.
// It runs on show, scroll and viewport resize, and returns at once when nothing is pending or the
// page is hidden.
void TabScaffold::buildShownBlocks() {
    if (pending_.empty() || !isVisible()) return;
    // Positions are read from the laid-out column: a page just shown may
    // not have had its layout run yet.
    if (QLayout* l = body_->layout()) l->activate();
    // The body moves up as the page scrolls, so its y is negative: scrolled by 300 it is -300, and
    // the visible part starts at 300 in the body's own coordinates.
    const QRect seen(QPoint(0, -body_->y()), viewport()->size());
    // The blocks due are collected before the first is built, so they are all judged by the same
    // layout.
    std::vector<DeferredBlock*> due;
    for (DeferredBlock* d : pendingBlocks())
        if (d->isVisibleTo(body_) && QRect(d->mapTo(body_, QPoint(0, 0)), d->size()).intersects(seen)) due.push_back(d);
    for (DeferredBlock* d : due) d->build();
    // Deleted blocks go too, so the list empties in time and scrolling no longer costs a search.
    std::erase_if(pending_, [](const QPointer<DeferredBlock>& d) { return !d || d->built(); });
}

// Builds everything whether visible or not, for callers that need the whole page at once.
void TabScaffold::buildAllBlocks() {
    for (DeferredBlock* d : pendingBlocks()) d->build();
    pending_.clear();
}

// A hidden page builds nothing, so this is where the first blocks of a page get made.
void TabScaffold::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    buildShownBlocks();
}

void TabScaffold::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    buildShownBlocks();
}

// A taller viewport can reveal further blocks without any scrolling. The base handles the event
// first, so the size read is the new one.
bool TabScaffold::viewportEvent(QEvent* e) {
    const bool done = QScrollArea::viewportEvent(e);
    if (e->type() == QEvent::Resize) buildShownBlocks();
    return done;
}

DeferredBlock::DeferredBlock(int height, std::function<QWidget*()> make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)) {
    // The height is reserved up front and kept after building, so making a block does not move
    // those below it or change the scroll range.
    setObjectName(QStringLiteral("deferredBlock"));
    setFixedHeight(height);
}

// Makes the real content the first time and does nothing on later calls, or when there was no
// function to make it.
void DeferredBlock::build() {
    if (block_ || !make_) return;
    // The function is moved out and the member cleared before the call, so a nested call to
    // build() while it runs returns at once. Whatever the function captured is released when this
    // method ends.
    const auto make = std::move(make_);
    make_ = {};
    block_ = make();
    // A function that returns null gets an empty widget instead, so the block counts as made and
    // the layout has something to hold.
    if (!block_) block_ = new QWidget;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(block_);
    // A widget added to a parent that is already visible starts hidden, so it is shown here
    // without waiting for the event loop.
    if (isVisible()) block_->show();
}

QWidget* sectionTitle(const QString& title, const QString& subtitle) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* t = styledLabel(title, TS::h2());
    t->setObjectName(QStringLiteral("sectionTitle"));
    auto* s = styledLabel(subtitle, TS::caption());
    s->setObjectName(QStringLiteral("sectionSubtitle"));
    // Title and subtitle differ in font size; aligning by baseline puts their text on one line.
    h->addWidget(t, 0, Qt::AlignBaseline);
    h->addWidget(s, 0, Qt::AlignBaseline);
    h->addStretch(1);
    return w;
}

QWidget* titledSection(const QString& title, const QString& subtitle, QWidget* block) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(sectionTitle(title, subtitle));
    v->addWidget(block);
    // Spare height goes below the block, so the title and the block stay together at the top.
    v->addStretch(1);
    return w;
}

// The parts are stretch factors: 2 and 1 aim at two thirds and one third of the width. Aligned to
// the top, the shorter side keeps its own height and is not stretched to match the other.
QWidget* sideBySide(QWidget* left, int leftPart, QWidget* right, int rightPart) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(left, leftPart, Qt::AlignTop);
    h->addWidget(right, rightPart, Qt::AlignTop);
    return w;
}

// A card without a tap function gets no badge, whatever was asked for. The test reads the member
// because the parameter has been moved from, so onTap_ must be declared before badge_ in the
// class.
HoverCard::HoverCard(std::function<void()> onTap, Badge badge, QColor accent, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)), badge_(onTap_ ? badge : Badge::none), accent_(accent) {
    setAttribute(Qt::WA_Hover, bool(onTap_));
    if (onTap_) setCursor(Qt::PointingHandCursor);
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(150);
    // blend_ runs from 0 at rest to 1 under the pointer, and the painting derives its hover
    // colours from it.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // not typed: an animation's value
        blend_ = v.toDouble();
        update();
    });
}

// The animation starts from the current blend, so a pointer that leaves halfway through, say at
// 0.4, fades back from 0.4 without a jump.
void HoverCard::animateTo(double target) {
    anim_->stop();
    anim_->setStartValue(blend_);
    anim_->setEndValue(target);
    anim_->start();
}

// Cards that cannot be tapped do not react to the pointer, so the hover effect tells the user
// which ones open something.
void HoverCard::enterEvent(QEnterEvent* e) {
    QFrame::enterEvent(e);
    if (!onTap_) return;
    hovered_ = true;
    animateTo(1);
}

void HoverCard::leaveEvent(QEvent* e) {
    QFrame::leaveEvent(e);
    if (!onTap_) return;
    hovered_ = false;
    animateTo(0);
}

// The tap fires on release and only inside the card, so dragging out before letting go cancels it.
// It is the last step, as the callback may open other windows.
void HoverCard::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
}

// A chart's viewport receives the mouse events itself and the card would not see the release, so
// the card listens there through an event filter. The content may be a view itself, which
// findChildren does not return. Views added after this call are not covered.
void HoverCard::tapThroughCharts(QWidget* content) {
    if (!onTap_ || !content) return;
    QList<QGraphicsView*> views = content->findChildren<QGraphicsView*>();
    if (auto* own = qobject_cast<QGraphicsView*>(content)) views.prepend(own);
    for (QGraphicsView* view : views) view->viewport()->installEventFilter(this);
}

// A left release inside a watched viewport counts as a tap on the card. The position is relative
// to that viewport, so it is compared with the viewport's rectangle. Returning true stops the
// event there, so one click does not go on to fire a second tap.
bool HoverCard::eventFilter(QObject* watched, QEvent* e) {
    if (onTap_ && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
            onTap_();
            return true;
        }
    }
    return QFrame::eventFilter(watched, e);
}

void HoverCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the border and part of the glow, which would otherwise be cut at
    // the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (blend_ > 0) {  // a soft shadow in the accent
        // Three strokes 6, 4 and 2 pixels wide lie over one another at a low opacity, so the glow
        // is densest at the outline and fades outwards.
        for (int i = 3; i >= 1; --i) {
            p.setPen(QPen(colors::alpha(accent_, 0.05 * blend_), i * 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, 14, 14);
        }
    }
    p.setPen(QPen(awMix(colors::slate, colors::alpha(accent_, 0.6), blend_), 1));
    p.setBrush(awMix(Qt::white, colors::tooltipSlate, blend_));
    p.drawRoundedRect(r, 14, 14);
    // The arrow badge is not drawn here; the indicator tile draws that one in its own top row.
    if (badge_ == Badge::expand || badge_ == Badge::chevron) {
        // The box is 22 pixels wide and ends 12 pixels from the right edge. Tappable cards keep a
        // right margin of 40, so their content ends before the box begins at 34.
        const QRectF b(width() - 34, 10, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(awMix(colors::alpha(colors::indigo, 0.10), colors::indigo, blend_));
        p.drawRoundedRect(b, 6, 6);
        p.setFont(AppTheme::iconFont(14));
        // The icon goes from indigo to white while its box goes from pale to full indigo, which
        // keeps the two apart during the fade.
        p.setPen(awMix(colors::indigo, Qt::white, blend_));
        p.drawText(b, Qt::AlignCenter,
                   AppTheme::iconText(badge_ == Badge::expand ? "open_in_full_rounded" : "chevron_right_rounded"));
    }
}

// A card of fixed height whose child fills what the margins leave.
ChartCard::ChartCard(QWidget* child, int height, std::function<void()> onTap, QWidget* parent)
    : HoverCard(std::move(onTap), Badge::expand, colors::indigo, parent), child_(child) {
    setObjectName(QStringLiteral("chartCard"));
    setFixedHeight(height);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, tappable() ? 40 : 14, 10);
    v->addWidget(child);
    // This comes after the child is complete, as it looks for the charts present at that moment.
    tapThroughCharts(child);
}

// Unlike the chart card it sets no height, so it follows its content.
CardContainer::CardContainer(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : HoverCard(std::move(onTap), Badge::chevron, colors::indigo, parent), child_(child) {
    setObjectName(QStringLiteral("cardContainer"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(kMargin, kMargin, tappable() ? 40 : kMargin, kMargin);
    v->addWidget(child);
    tapThroughCharts(child);
}

// A tile is painted rather than made of labels and frames: a page holds up
// to a dozen of them and each child widget costs a style-sheet polish, which
// made the tiles most of a page's build time.
namespace {
// Measuring and painting both add up these values in the same order, so a change to the tile's
// rows must be made in heightForWidth and in paintEvent together.
constexpr int kKpiPad = 14;
constexpr int kKpiTop = 34;  // the icon box, and the row it sits in
constexpr int kKpiGap = 6;
constexpr int kKpiTrack = 4;
}  // namespace

// The colour is read for the base class before the data is moved into the member, since bases are
// initialised first.
KpiCard::KpiCard(KpiData data, std::function<void()> onTap, QWidget* parent)
    : HoverCard(std::move(onTap), Badge::arrow, data.color, parent), data_(std::move(data)) {
    setObjectName(QStringLiteral("kpiCard"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // An empty trend means no badge at all. Otherwise the positive flag picks green or red, not
    // the text of the trend.
    if (!data_.trend.isEmpty()) badge_ = TrendBadge{data_.trend, data_.positive ? colors::green : colors::red};
    // The texts are painted and there are no child labels, so this name is what assistive tools
    // can read from the tile.
    setAccessibleName(data_.label + QStringLiteral(" : ") + data_.value);
}

// Measures the wrapped label and remembers the result for the last width, because layout and
// painting ask for it repeatedly. The cache looks at the width alone, so it relies on the label
// staying the same after construction. A width of 240 leaves 212 pixels for the text, and very
// narrow tiles are measured with at least 1.
int KpiCard::labelHeight(int width) const {
    if (width != cachedWidth_) {
        const QFontMetrics fm(TS::caption().font);
        const int inner = std::max(1, width - 2 * kKpiPad);
        cachedLabelH_ = fm.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, data_.label).height();
        cachedWidth_ = width;
    }
    return cachedLabelH_;
}

// The fixed parts add up to 84 pixels; the value's line and the wrapped label come on top, so a
// narrower tile with a longer wrap grows taller.
int KpiCard::heightForWidth(int w) const {
    const int valueH = QFontMetrics(TS::kpiValue().font).height();
    return kKpiPad + kKpiTop + kKpiGap + valueH + kKpiGap + labelHeight(w) + kKpiGap + kKpiTrack + kKpiPad;
}

// Before the first layout the width is zero, so 240 stands in for it.
QSize KpiCard::sizeHint() const {
    const int w = width() > 0 ? width() : 240;
    return {w, heightForWidth(w)};
}

QSize KpiCard::minimumSizeHint() const { return {120, heightForWidth(width() > 0 ? width() : 240)}; }

// The track is placed from the bottom edge, not below the label, so it stays at the foot of the
// tile. Below 28 pixels of width it shrinks to nothing and does not turn negative.
QRectF KpiCard::trackRect() const {
    return {double(kKpiPad), double(height() - kKpiPad - kKpiTrack), double(std::max(0, width() - 2 * kKpiPad)),
            double(kKpiTrack)};
}

QRectF KpiCard::fillRect() const {
    QRectF r = trackRect();
    // The bar is a fixed 65 % whatever the value: it marks the tile, it measures nothing.
    r.setWidth(std::round(r.width() * kBarFill));
    return r;
}

// The base paints the card and its hover glow first; everything here goes on top of it.
void KpiCard::paintEvent(QPaintEvent* e) {
    HoverCard::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF iconBox(kKpiPad, kKpiPad, kKpiTop, kKpiTop);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::alpha(data_.color, 0.12));
    p.drawRoundedRect(iconBox, 9, 9);
    p.setFont(AppTheme::iconFont(18));
    p.setPen(data_.color);
    p.drawText(iconBox, Qt::AlignCenter, AppTheme::iconText(data_.icon));

    // The top row's right end: the arrow of a tappable tile, the trend badge before it.
    double right = width() - kKpiPad;
    // Whatever is drawn at the right end moves the `right` mark leftwards, so the badge sits next
    // to the arrow, or at the edge when there is none.
    if (showsArrow()) {
        const QFont arrowFont = AppTheme::iconFont(11);
        const QString glyph = AppTheme::iconText("arrow_forward_ios_rounded");
        const double aw = QFontMetricsF(arrowFont).horizontalAdvance(glyph);
        p.setFont(arrowFont);
        // The arrow goes from half to full opacity as the pointer comes over the tile.
        p.setPen(colors::alpha(data_.color, 0.5 + 0.5 * hoverBlend()));
        p.drawText(QRectF(right - aw, kKpiPad, aw, kKpiTop), Qt::AlignCenter, glyph);
        right -= aw + kKpiGap;
    }
    if (badge_) {
        const QFont f = TS::inter(10, 700);
        const QFontMetricsF fm(f);
        // The box is the text plus 6 pixels on either side and 2 above and below, centred on the
        // height of the icon.
        const double bw = fm.horizontalAdvance(badge_->text) + 12, bh = fm.height() + 4;
        const QRectF box(right - bw, kKpiPad + (kKpiTop - bh) / 2, bw, bh);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::alpha(badge_->color, 0.12));
        p.drawRoundedRect(box, 8, 8);
        p.setFont(f);
        p.setPen(badge_->color);
        p.drawText(box, Qt::AlignCenter, badge_->text);
    }

    const int inner = std::max(1, width() - 2 * kKpiPad);
    const TextStyle& valueStyle = TS::kpiValue();
    const QFontMetrics vfm(valueStyle.font);
    // From here y follows the same sum as heightForWidth, so the label ends where the measured
    // height expects it.
    int y = kKpiPad + kKpiTop + kKpiGap;
    // The value stays on one line and is cut with an ellipsis when too long; the label wraps
    // instead, so it alone makes tile heights differ.
    p.setFont(valueStyle.font);
    p.setPen(valueStyle.color);
    p.drawText(QRect(kKpiPad, y, inner, vfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               vfm.elidedText(data_.value, Qt::ElideRight, inner));
    y += vfm.height() + kKpiGap;
    const TextStyle& labelStyle = TS::caption();
    p.setFont(labelStyle.font);
    p.setPen(labelStyle.color);
    p.drawText(QRect(kKpiPad, y, inner, labelHeight(width())), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               data_.label);

    p.setPen(Qt::NoPen);
    p.setBrush(colors::slate);
    p.drawRoundedRect(trackRect(), 2, 2);
    p.setBrush(data_.color);
    p.drawRoundedRect(fillRect(), 2, 2);
}

// Each tile's closure holds its own copy of the indicator, so a tap reports that tile's data.
// Without a tap function the tiles get an empty one and stay untappable. The grid is their parent
// and deletes them.
KpiGrid::KpiGrid(std::vector<KpiData> kpis, std::function<void(const KpiData&)> onTap, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kpiGrid"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    for (auto& k : kpis) {
        std::function<void()> tap;
        if (onTap) tap = [onTap, k] { onTap(k); };
        cards_.push_back(new KpiCard(k, tap, this));
    }
}

// The limits belong to the smaller count: 900 gives three columns and 901 four, 600 gives two and
// 601 three.
int KpiGrid::columnsFor(double w) { return w > 900 ? 4 : (w > 600 ? 3 : 2); }
// Takes the 12 pixel gaps out before sharing the width: 1000 has four columns and three gaps, so
// (1000 - 36) / 4 = 241.
double KpiGrid::tileWidthFor(double w) {
    const int n = columnsFor(w);
    return (w - (n - 1) * 12.0) / n;
}

// One routine both measures and places, so the height promised to the layout comes from the same
// rows as the positions. With apply false nothing is moved and the total height is returned.
int KpiGrid::place(int width, bool apply) const {
    const int n = columnsFor(width);
    const double tw = tileWidthFor(width);
    const int tileW = int(std::lround(tw));
    int y = 0;
    for (std::size_t row = 0; row * n < cards_.size(); ++row) {
        int rowH = 0;
        // A row is as high as its tallest tile. The second condition ends a last row that is not
        // full.
        for (std::size_t c = 0; c < std::size_t(n) && row * n + c < cards_.size(); ++c)
            rowH = std::max(rowH, cards_[row * n + c]->heightForWidth(tileW));
        for (std::size_t c = 0; c < std::size_t(n) && row * n + c < cards_.size(); ++c) {
            if (!apply) continue;
            const double x = c * (tw + 12);
            const int left = int(std::lround(x));
            KpiCard* card = cards_[row * n + c];
            // Both edges are rounded and the width is their difference, so rounding does not add
            // up across a row. At 800 wide a tile is 258.67: the three are 259, 258 and 259
            // pixels, and the last one ends exactly at 800.
            const int w = int(std::lround(x + tw)) - left;
            card->setGeometry(left, y, w, card->heightForWidth(w));
        }
        y += rowH + 12;
    }
    // The gap after the last row is taken off again; without any tile this would be -12, so it is
    // held at 0.
    return std::max(0, y - 12);
}

int KpiGrid::heightForWidth(int w) const { return place(w, false); }
// Before the first layout the height is worked out for a width of 600.
QSize KpiGrid::sizeHint() const { return {600, place(width() > 0 ? width() : 600, false)}; }
QSize KpiGrid::minimumSizeHint() const { return {200, place(width() > 0 ? width() : 600, false)}; }

// Places the tiles for the new width, then fixes the minimum height to what they need, so a
// surrounding layout cannot squeeze the rows. The minimum is set only when it changes, which
// spares a needless new layout pass.
void KpiGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place(width(), true);
    const int h = place(width(), false);
    if (minimumHeight() != h) setMinimumHeight(h);
}

// --- frame -----------------------------------------------------------------------------

AnalyticsHeader::AnalyticsHeader(Callbacks callbacks, QWidget* parent) : QFrame(parent), cb_(std::move(callbacks)) {
    // The name is needed by the style sheet below, which addresses the header alone and not the
    // widgets inside it.
    setObjectName(QStringLiteral("analyticsHeader"));
    setStyleSheet(QStringLiteral("#analyticsHeader { background: white; border-bottom: 1px solid %1; }")
                      .arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 16, 10);
    h->setSpacing(10);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("analyticsBack"));
    back->setFont(AppTheme::iconFont(18));
    back->setText(AppTheme::iconText("arrow_back_ios_new_rounded"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        if (cb_.onBack) cb_.onBack();
    });
    h->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(styledLabel(QStringLiteral("Analytiques & KPIs"), TS::h1()));
    titles->addWidget(styledLabel(QStringLiteral("Tableau de bord ERP"), TS::caption()));
    h->addLayout(titles);
    h->addStretch(1);

    period_ = new QToolButton;
    period_->setObjectName(QStringLiteral("periodButton"));
    period_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    period_->setIcon(AppTheme::icon("calendar_month_rounded", Qt::white, 16));
    period_->setFont(TS::inter(12, 600));
    period_->setCursor(Qt::PointingHandCursor);
    period_->setStyleSheet(awPill(Qt::white, colors::indigo, colors::indigo));
    // The menu is built for each click, so it marks the period in force at that moment. exec()
    // waits until the menu closes, and deleteLater lets the chosen action finish before the menu
    // goes.
    connect(period_, &QToolButton::clicked, this, [this] {
        QMenu* m = buildPeriodMenu();
        m->exec(period_->mapToGlobal(QPoint(0, period_->height())));
        m->deleteLater();
    });
    h->addWidget(period_);

    filter_ = new QToolButton;
    filter_->setObjectName(QStringLiteral("filterToggle"));
    filter_->setCursor(Qt::PointingHandCursor);
    // The button holds a layout of its own, so the count can sit at its right end beside the icon.
    auto* fl = new QHBoxLayout(filter_);
    fl->setContentsMargins(8, 0, 4, 0);
    fl->addStretch(1);
    badge_ = new QLabel;
    badge_->setObjectName(QStringLiteral("filterBadge"));
    badge_->setFont(TS::inter(9, 700));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(16, 16);
    badge_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px;").arg(colors::css(colors::indigo)));
    // Clicks on the count must reach the button under it.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fl->addWidget(badge_);
    connect(filter_, &QToolButton::clicked, this, [this] {
        if (cb_.onToggleFilters) cb_.onToggleFilters();
    });
    h->addWidget(filter_);

    export_ = new QToolButton;
    export_->setObjectName(QStringLiteral("exportButton"));
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    export_->setIcon(AppTheme::icon("download_rounded", colors::greyText, 16));
    export_->setText(QString::fromUtf8("Exporter  ▾"));
    export_->setFont(TS::label().font);
    export_->setCursor(Qt::PointingHandCursor);
    export_->setStyleSheet(awPill(colors::greyText, Qt::white, colors::slate));
    connect(export_, &QToolButton::clicked, this, [this] {
        QMenu* m = buildExportMenu();
        m->exec(export_->mapToGlobal(QPoint(0, export_->height())));
        m->deleteLater();
    });
    h->addWidget(export_);

    refresh_ = new QToolButton;
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setFixedSize(34, 34);
    refresh_->setCursor(Qt::PointingHandCursor);
    refresh_->setFont(AppTheme::iconFont(18));
    refresh_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: white; border: 1px solid %2; border-radius: 9px; }")
                                .arg(colors::css(colors::greyText), colors::css(colors::slate)));
    auto* rl = new QHBoxLayout(refresh_);
    rl->setContentsMargins(0, 0, 0, 0);
    // The spinner lies inside the refresh button and gives way to the arrow text; setState shows
    // one or the other.
    spinner_ = new ProgressRing(colors::indigo, 16);
    spinner_->setObjectName(QStringLiteral("refreshSpinner"));
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rl->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (cb_.onRefresh) cb_.onRefresh();
    });
    h->addWidget(refresh_);
    // This comes last because setState touches the buttons, badge and spinner made above. It shows
    // the current month, no loading and no filter until the owner passes the real state.
    setState(periodLabel(PeriodType::mois, DateTime::now(), DateTime::now()), PeriodType::mois, false, 0);
}

// Brings the header in line with the owner's state. The period is kept as well, because the menu
// built later marks it as current.
void AnalyticsHeader::setState(const QString& label, PeriodType period, bool isLoading, int activeFilters) {
    period_type_ = period;
    period_->setText(label + QString::fromUtf8("  ▾"));
    // The arrow text is cleared while loading, as the spinner takes its place in the same button.
    refresh_->setText(isLoading ? QString() : AppTheme::iconText("refresh_rounded"));
    spinner_->setVisible(isLoading);
    badge_->setVisible(activeFilters > 0);
    badge_->setText(QString::number(activeFilters));
    const bool tinted = activeFilters > 0;
    filter_->setIcon(AppTheme::icon("filter_list_rounded", tinted ? colors::indigo : colors::greyText, 18));
    // The extra 20 pixels make room for the count, which is 16 wide and hidden when no filter is
    // active.
    filter_->setMinimumWidth(tinted ? 56 : 36);
    filter_->setFixedHeight(34);
    // The state is also kept as a property, so it can be read without parsing the style sheet.
    filter_->setProperty("tinted", tinted);
    filter_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 9px; }")
                               .arg(colors::css(tinted ? colors::alpha(colors::indigo, 0.12) : QColor(Qt::white)),
                                    colors::css(tinted ? colors::indigo : colors::slate)));
}

// Makes one entry per period by casting 0 up to the count, so the enum must run without gaps from
// 0. The current one is bold and carries the "current" property; the number is kept as the
// action's data. The caller deletes the menu.
QMenu* AnalyticsHeader::buildPeriodMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("periodMenu"));
    for (int i = 0; i < kPeriodTypeCount; ++i) {
        const auto type = static_cast<PeriodType>(i);
        QAction* a = menu->addAction(periodMenuText(type));
        QFont f = TS::body().font;
        f.setBold(type == period_type_);
        a->setFont(f);
        a->setData(i);
        a->setProperty("current", type == period_type_);
        connect(a, &QAction::triggered, this, [this, type] {
            if (cb_.onPeriodChanged) cb_.onPeriodChanged(type);
        });
    }
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; color: %1; } QMenu::item:selected { background: %2; }")
                            .arg(colors::css(colors::ink), colors::css(colors::tooltipSlate)));
    return menu;
}

QMenu* AnalyticsHeader::buildExportMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("exportMenu"));
    // The last field is what the export callback receives; the first is display text and can
    // change without affecting it.
    const struct {
        const char* text;
        const char* icon;
        QColor color;
        const char* value;
    } entries[] = {{"Exporter Excel", "table_chart_rounded", colors::green, "excel"},
                   {"Exporter CSV", "description_rounded", colors::sky, "csv"}};
    for (const auto& e : entries) {
        QAction* a = menu->addAction(AppTheme::icon(e.icon, e.color, 16), QString::fromUtf8(e.text));
        // Each action captures its own copy of the value, since the table ends with this method.
        const QString value = QString::fromUtf8(e.value);
        connect(a, &QAction::triggered, this, [this, value] {
            if (cb_.onExport) cb_.onExport(value);
        });
    }
    return menu;
}

// Shows one filter as a pill: indigo when a value is set, grey with the plain label when not.
// Choosing an entry only calls the callback; the button's own value and text stay as they were
// built.
FilterDropdown::FilterDropdown(QString label, std::string icon, std::optional<std::string> value,
                               std::vector<std::string> options, std::function<void(std::optional<std::string>)> onChanged,
                               QWidget* parent)
    : QToolButton(parent), label_(std::move(label)), value_(std::move(value)), options_(std::move(options)),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("filterDropdown"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QColor fg = value_ ? colors::indigo : colors::greyText;
    setIcon(AppTheme::icon(icon, fg, 14));
    setText(shownText(label_, value_) + QString::fromUtf8("  ▾"));
    setFont(TS::inter(11, 600));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(awPill(fg, value_ ? colors::alpha(colors::indigo, 0.10) : QColor(Qt::white),
                         value_ ? colors::indigo : colors::slate));
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu* m = buildMenu();
        m->exec(mapToGlobal(QPoint(0, height())));
        m->deleteLater();
    });
}

// Up to 12 characters are shown whole. A longer value keeps its first 11 and an ellipsis, so it
// also takes 12 places: "Alimentation" stays, "Alimentation bio" becomes "Alimentatio…".
QString FilterDropdown::shownText(const QString& label, const std::optional<std::string>& value) {
    if (!value) return label;
    const QString v = QString::fromStdString(*value);
    return v.size() > 12 ? v.left(11) + QString::fromUtf8("…") : v;
}

QMenu* FilterDropdown::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("filterMenu"));
    QAction* all = menu->addAction(QStringLiteral("Tous les ") + label_);
    all->setProperty("muted", true);
    // The first entry reports nullopt, which stands for no filter, as opposed to any option's
    // text.
    connect(all, &QAction::triggered, this, [this] {
        if (onChanged_) onChanged_(std::nullopt);
    });
    for (const auto& o : options_) {
        QAction* a = menu->addAction(QString::fromStdString(o));
        QFont f = TS::body().font;
        f.setBold(value_ && *value_ == o);
        a->setFont(f);
        // Without a value no option is marked, and the test also keeps the empty optional from
        // being read.
        a->setProperty("current", value_ && *value_ == o);
        connect(a, &QAction::triggered, this, [this, o] {
            if (onChanged_) onChanged_(o);
        });
    }
    return menu;
}

// The panel is drawn from the filters as they are at construction, and the setters below start
// from that same copy. After a change it has to be rebuilt with the new state, or a second choice
// would start from the old one.
FilterPanel::FilterPanel(const FilterState& filters, const FilterChoices& choices,
                         std::function<void(FilterState)> onChanged, std::function<void()> onReset, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("filterPanel"));
    setStyleSheet(QStringLiteral("#filterPanel { background: #F0F4FF; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 10, 16, 10);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(awIcon("filter_list_rounded", colors::indigo, 14));
    top->addWidget(styledLabel(QStringLiteral("Filtres actifs"), TS::label().withColor(colors::indigo)));
    top->addStretch(1);
    // The reset button is made only when there is something to clear.
    if (filters.activeCount() > 0) {
        reset_ = new QToolButton;
        reset_->setObjectName(QStringLiteral("filterReset"));
        reset_->setText(QStringLiteral("Effacer tout"));
        reset_->setFont(TS::inter(11, 600));
        reset_->setCursor(Qt::PointingHandCursor);
        reset_->setStyleSheet(awPill(colors::red, colors::alpha(colors::red, 0.10), colors::alpha(colors::red, 0.3)));
        connect(reset_, &QToolButton::clicked, this, [onReset] {
            if (onReset) onReset();
        });
        top->addWidget(reset_);
    }
    v->addLayout(top);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    using Set = std::function<FilterState(std::optional<std::string>)>;
    // Each setter turns a choice into a complete new filter state. A missing choice sets the
    // matching clear flag, so "Tous les …" empties that one field while the other three keep their
    // values.
    const struct {
        const char* label;
        const char* icon;
        std::optional<std::string> value;
        const std::vector<std::string>* options;
        Set set;
    } menus[] = {
        {"Agent", "badge_rounded", filters.agent, &choices.agents,
         [filters](auto c) { return filters.copyWith({.agent = c, .clearAgent = !c}); }},
        {"Article", "inventory_2_rounded", filters.article, &choices.articles,
         [filters](auto c) { return filters.copyWith({.article = c, .clearArticle = !c}); }},
        {"Client", "people_alt_rounded", filters.client, &choices.clients,
         [filters](auto c) { return filters.copyWith({.client = c, .clearClient = !c}); }},
        {"Fournisseur", "local_shipping_rounded", filters.fournisseur, &choices.fournisseurs,
         [filters](auto c) { return filters.copyWith({.fournisseur = c, .clearFournisseur = !c}); }},
    };
    for (const auto& m : menus) {
        // The setter is copied for the closure because the table is gone once the constructor
        // returns, while the dropdown calls it later.
        auto set = m.set;
        auto* d = new FilterDropdown(QString::fromUtf8(m.label), m.icon, m.value, *m.options,
                                     [set, onChanged](std::optional<std::string> c) {
                                         if (onChanged) onChanged(set(c));
                                     });
        dropdowns_.push_back(d);
        h->addWidget(d);
    }
    h->addStretch(1);
    scroll->setWidget(row);
    // The height is taken from the finished row, so this must follow the adding of the dropdowns.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    v->addWidget(scroll);
}

// The position in this list is the tab's index, shared by the strip's labels and icons, so
// reordering entries changes which index stands for which page. The colour is the one the icon
// takes while its tab is selected.
const std::vector<AnalyticsTab>& analyticsTabs() {
    static const std::vector<AnalyticsTab> tabs = {
        {QString::fromUtf8("Résumé"), "dashboard_rounded", colors::indigo},
        {QStringLiteral("Ventes"), "point_of_sale_rounded", colors::green},
        {QStringLiteral("Caisse"), "account_balance_wallet", colors::sky},
        {QStringLiteral("Articles"), "inventory_2_rounded", colors::indigo},
        {QStringLiteral("Stock"), "warehouse_rounded", colors::teal},
        {QStringLiteral("Clients"), "people_alt_rounded", colors::violet},
        {QStringLiteral("Devis"), "request_quote_rounded", colors::amber},
        {QStringLiteral("CRM"), "leaderboard_rounded", colors::red},
        {QStringLiteral("Support"), "support_agent_rounded", colors::teal},
        {QStringLiteral("RH"), "badge_rounded", colors::orange},
        {QStringLiteral("Fournisseurs"), "local_shipping_rounded", colors::sky},
        {QStringLiteral("Conversions"), "swap_horiz_rounded", colors::violet},
    };
    return tabs;
}

TabStrip::TabStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tabStrip"));
    setStyleSheet(QStringLiteral("#tabStrip { background: white; border-bottom: 1px solid %1; }").arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 6, 12, 0);
    bar_ = new QTabBar;
    bar_->setObjectName(QStringLiteral("analyticsTabs"));
    bar_->setUsesScrollButtons(true);
    bar_->setExpanding(false);
    bar_->setDrawBase(false);
    bar_->setElideMode(Qt::ElideNone);
    bar_->setFont(TS::inter(12, 600));
    bar_->setCursor(Qt::PointingHandCursor);
    bar_->setStyleSheet(QStringLiteral(
        "QTabBar::tab { color: #94A3B8; background: transparent; padding: 8px 14px; margin-right: 4px;"
        " border: none; border-bottom: 3px solid transparent; }"
        " QTabBar::tab:selected { color: #0F172A; font-weight: 700; background: rgba(99,102,241,0.08);"
        " border-bottom: 3px solid #6366F1; border-top-left-radius: 10px; border-top-right-radius: 10px; }"));
    // The tabs are added before the signal is connected, so the change of current tab caused by
    // the first one does not set icons on a half-filled bar. The icons are set once by hand below.
    for (const auto& t : analyticsTabs()) bar_->addTab(t.label);
    connect(bar_, &QTabBar::currentChanged, this, [this] { refreshIcons(); });
    refreshIcons();
    h->addWidget(bar_);
    h->addStretch(1);
}

// An icon is drawn in a fixed colour and the style sheet cannot recolour it, so all of them are
// set again when the selection moves: the selected one in its own colour, the others in muted
// slate.
void TabStrip::refreshIcons() {
    const auto& tabs = analyticsTabs();
    for (int i = 0; i < bar_->count(); ++i)
        bar_->setTabIcon(i, AppTheme::icon(tabs[i].icon, i == bar_->currentIndex() ? tabs[i].color : colors::mutedSlate, 16));
}

// The stretches above and below keep the ring and its text in the middle at any height. The widget
// has no parent, so the caller takes ownership.
QWidget* loadingOverlay() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("loadingOverlay"));
    auto* v = new QVBoxLayout(w);
    v->addStretch(1);
    v->addWidget(new ProgressRing(colors::indigo, 32), 0, Qt::AlignHCenter);
    auto* t = styledLabel(QString::fromUtf8("Chargement des données…"), TS::caption());
    t->setObjectName(QStringLiteral("loadingText"));
    v->addWidget(t, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}


}  // namespace tavrin::analytiques
