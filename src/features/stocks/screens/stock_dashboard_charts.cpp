/*
 * Draws the two dashboard charts, a donut of shares and a bar chart of counts, from label and
 * count pairs. In both, setParts rebuilds the chart items when the input has changed, while
 * pointer events end in setHighlighted, which restyles the existing items and signals only a real
 * change. The highlighted index is a position in parts_, and the same position picks the slice or
 * bar set and its palette colour. A rebuild therefore drops the highlight first, since an old
 * index may not exist in the new parts.
 */
#include "features/stocks/screens/stock_dashboard_charts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "features/stocks/widgets/stock_palette.h"

namespace tavrin::stocks {

namespace pal = stock_palette;

namespace {

constexpr QRgb kSdcDarkText = 0xFF1F2937;
// The legend names this many parts; further slices are drawn without a row.
constexpr int kSdcLegendRows = 7;
// The hovered slice's glow: a soft border this wide.
constexpr int kSdcGlowWidth = 6;

QColor sdcFaded(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QColor sdcGlow(const QColor& c) { return sdcFaded(c.lighter(135), 0.45); }

// A chart on a white card: no frame, no margins, no animation (a redraw of
// the screen must not replay one), the view painting nothing of its own.
QChart* sdcPlainChart(QChartView* view) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking makes Qt deliver pointer moves with no button pressed, which the bar chart's
    // mouseMoveEvent relies on.
    view->setMouseTracking(true);
    return chart;
}

}  // namespace

// --- donut ------------------------------------------------------------------------

StockDonutChart::StockDonutChart(QWidget* parent) : QChartView(parent) {
    setObjectName("donutChart");
    QChart* c = sdcPlainChart(this);
    c->setMargins(QMargins(0, 0, 4, 0));
    QLegend* legend = c->legend();
    legend->setAlignment(Qt::AlignRight);
    legend->setMarkerShape(QLegend::MarkerShapeCircle);
    QFont lf = legend->font();
    lf.setPixelSize(12);
    legend->setFont(lf);
    legend->setLabelColor(QColor::fromRgba(pal::greyText));

    series_ = new QPieSeries;
    series_->setHoleSize(0.55);
    // Room for the hovered slice to stand out.
    series_->setPieSize(0.88);
    c->addSeries(series_);
    // A slice's position in the series equals its index in parts_, because setParts appends in
    // order. On leaving, the highlight is cleared only if it still belongs to that slice, so a
    // late leave of slice 0 cannot wipe out slice 1 that has just been entered.
    connect(series_, &QPieSeries::hovered, this, [this](QPieSlice* slice, bool state) {
        const int i = static_cast<int>(series_->slices().indexOf(slice));
        if (state) setHighlighted(i);
        else if (highlighted_ == i) setHighlighted(std::nullopt);
    });

    centreCount_ = new QGraphicsSimpleTextItem(c);
    QFont big = font();
    big.setPixelSize(22);
    big.setBold(true);
    centreCount_->setFont(big);
    centreCount_->setBrush(QColor::fromRgba(kSdcDarkText));
    centreWord_ = new QGraphicsSimpleTextItem("articles", c);
    QFont small = font();
    small.setPixelSize(11);
    centreWord_->setFont(small);
    centreWord_->setBrush(QColor::fromRgba(pal::greyText));
    // The plot area shifts when the view is resized or the legend needs a different width, and the
    // two texts do not follow by themselves.
    connect(c, &QChart::plotAreaChanged, this, [this] { placeCentre(); });
}

int StockDonutChart::sharePercent(int value, int total) {
    // The factor 100.0 forces floating-point division: 1 of 3 gives 33 and 2 of 3 gives 67. Each
    // share is rounded by itself, so three equal parts add up to 99.
    return total > 0 ? static_cast<int>(std::lround(100.0 * value / total)) : 0;
}

void StockDonutChart::setParts(const StockChartParts& parts, int centreCount) {
    // Updated ahead of the equality check because the count is a separate argument and can change
    // while the parts stay the same. A longer number is also wider, so it must be centred again.
    centreCount_->setText(QString::number(centreCount));
    placeCentre();
    if (parts == parts_) return;
    parts_ = parts;
    highlighted_.reset();
    series_->clear();
    int total = 0;
    for (const auto& p : parts_) total += std::max(p.second, 0);
    // Nothing is drawn for an empty total: no slice, no legend row.
    if (total > 0)
        for (const auto& [label, value] : parts_)
            series_->append(label + "  " + QString::number(sharePercent(value, total)) + "%", std::max(value, 0));
    // Markers come with their slices, in the same order, so this has to follow the appends and be
    // repeated on every rebuild.
    const auto markers = chart()->legend()->markers(series_);
    for (int i = 0; i < markers.size(); ++i) markers[i]->setVisible(i < kSdcLegendRows);
    // highlighted_ was reset directly and not through setHighlighted, so the styling and the
    // signal are both done here.
    styleSlices();
    emit highlightChanged();
}

QString StockDonutChart::centreText() const { return centreCount_->text(); }

QString StockDonutChart::hoverText() const {
    if (!highlighted_ || *highlighted_ >= series_->count()) return {};
    return series_->slices().at(*highlighted_)->label();
}

void StockDonutChart::setHighlighted(std::optional<int> index) {
    if (index == highlighted_) return;
    highlighted_ = index;
    styleSlices();
    emit highlightChanged();
}

void StockDonutChart::styleSlices() {
    const auto slices = series_->slices();
    const auto markers = chart()->legend()->markers(series_);
    QFont normal = chart()->legend()->font();
    QFont strong = normal;
    strong.setBold(true);
    for (int i = 0; i < slices.size(); ++i) {
        QPieSlice* s = slices[i];
        // An empty optional compares unequal to i, so without a highlight all slices take the
        // normal style. Restyling all of them also resets the slice highlighted before, which
        // nobody has to remember.
        const bool on = highlighted_ == i;
        const QColor colour = pal::chartColor(i);
        s->setColor(on ? colour : sdcFaded(colour, 0.82));
        // A white border draws the gap between neighbouring slices; the
        // hovered slice glows instead: a wide, soft border of its lighter
        // colour around it.
        s->setBorderColor(on ? sdcGlow(colour) : QColor(Qt::white));
        s->setBorderWidth(on ? kSdcGlowWidth : 2);
        s->setExploded(on);
        s->setExplodeDistanceFactor(0.07);
        if (i < markers.size()) {
            markers[i]->setFont(on ? strong : normal);
            markers[i]->setLabelBrush(on ? QColor::fromRgba(kSdcDarkText) : QColor::fromRgba(pal::greyText));
        }
    }
}

// Stacks the two texts as one block around the middle of the plot area: with heights 26 and 14 and
// a middle at y 100, the count starts at 80 and the word at 106.
void StockDonutChart::placeCentre() {
    const QPointF mid = chart()->plotArea().center();
    const QRectF count = centreCount_->boundingRect();
    const QRectF word = centreWord_->boundingRect();
    const qreal top = mid.y() - (count.height() + word.height()) / 2;
    centreCount_->setPos(mid.x() - count.width() / 2, top);
    centreWord_->setPos(mid.x() - word.width() / 2, top + count.height());
}

void StockDonutChart::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    // Clears the highlight even if no slice has reported the end of its hover.
    setHighlighted(std::nullopt);
}

// --- bars -------------------------------------------------------------------------

StockBarChart::StockBarChart(QWidget* parent) : QChartView(parent) {
    setObjectName("barChart");
    QChart* c = sdcPlainChart(this);
    // Room above the tallest bar for its count.
    c->setMargins(QMargins(4, 20, 4, 0));
    c->legend()->hide();
    // A stacked series puts the sets of a category in one column. As only one of them is above
    // zero there, the bar stands centred at full width, where a grouped series would reserve a
    // slot for each set.
    series_ = new QStackedBarSeries;
    series_->setBarWidth(0.52);
    c->addSeries(series_);

    categories_ = new QBarCategoryAxis;
    categories_->setLineVisible(false);
    categories_->setGridLineVisible(false);
    QFont lf = font();
    lf.setPixelSize(11);
    categories_->setLabelsFont(lf);
    categories_->setLabelsColor(QColor::fromRgba(pal::greyText));
    c->addAxis(categories_, Qt::AlignBottom);
    // The axis must already belong to the chart when the series is attached to it.
    series_->attachAxis(categories_);

    // Three thin guide lines at a third, two thirds and the top of the tallest bar.
    values_ = new QValueAxis;
    values_->setTickCount(4);
    values_->setLabelsVisible(false);
    values_->setLineVisible(false);
    values_->setGridLinePen(QPen(QColor::fromRgba(pal::lightGrey), 1));
    c->addAxis(values_, Qt::AlignLeft);
    series_->attachAxis(values_);

    caption_ = new QGraphicsSimpleTextItem(c);
    QFont cf = font();
    cf.setPixelSize(12);
    cf.setBold(true);
    caption_->setFont(cf);
    caption_->setZValue(10);
    caption_->hide();
    connect(c, &QChart::plotAreaChanged, this, [this] { placeCaption(); });
}

void StockBarChart::setParts(const StockChartParts& parts) {
    if (parts == parts_) return;
    parts_ = parts;
    highlighted_.reset();
    series_->clear();
    categories_->clear();
    const int n = static_cast<int>(parts_.size());
    int max = 0;
    QStringList labels;
    for (int i = 0; i < n; ++i) {
        // The axis reads its labels as rich text: "< 1 K" must be escaped.
        labels << parts_[i].first.toHtmlEscaped();
        max = std::max(max, parts_[i].second);
        // One set per band, holding its count in its own column only: each
        // bar then takes its own colour.
        auto* set = new QBarSet(parts_[i].first);
        // Counts 1, 2, 0 become the sets {1, 0, 0}, {0, 2, 0} and {0, 0, 0}. An empty band keeps
        // its set so that set i remains part i for styleBars.
        for (int j = 0; j < n; ++j) *set << (j == i ? std::max(parts_[i].second, 0) : 0);
        series_->append(set);
    }
    categories_->append(labels);
    // The upper end is at least 1, as a range from 0 to 0 has no height to map values onto.
    values_->setRange(0, std::max(max, 1));
    // No bar at all: nothing drawn.
    series_->setVisible(max > 0);
    values_->setGridLineVisible(max > 0);
    styleBars();
    // With the highlight just reset, this hides a caption left over from the old parts.
    placeCaption();
    emit highlightChanged();
}

QString StockBarChart::hoverText() const {
    // parts_ is indexed directly on the rule that highlighted_ is empty or a valid position;
    // setParts resets it and mouseMoveEvent clamps it to keep that true.
    if (!highlighted_ || parts_[*highlighted_].second <= 0) return {};
    return QString::number(parts_[*highlighted_].second);
}

void StockBarChart::setHighlighted(std::optional<int> index) {
    if (index == highlighted_) return;
    highlighted_ = index;
    styleBars();
    placeCaption();
    emit highlightChanged();
}

void StockBarChart::styleBars() {
    const auto sets = series_->barSets();
    for (int i = 0; i < sets.size(); ++i) {
        const bool on = highlighted_ == i;
        const QColor colour = pal::chartColor(i);
        // In ObjectBoundingMode the coordinates run from 0 to 1 over the bar's own box, so the
        // gradient spans it from top to bottom whatever its height.
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, colour);
        g.setColorAt(1, sdcFaded(colour, on ? 0.9 : 0.65));
        sets[i]->setBrush(g);
        sets[i]->setPen(Qt::NoPen);
    }
}

void StockBarChart::placeCaption() {
    const QString text = hoverText();
    if (text.isEmpty()) {
        caption_->hide();
        return;
    }
    const int i = *highlighted_;
    caption_->setText(text);
    caption_->setBrush(pal::chartColor(i));
    // Category i lies at x = i, so index 1 with a count of 2 maps the point (1, 2), the middle of
    // the bar's top edge. The caption is centred there and ends 2 pixels higher.
    const QPointF top = chart()->mapToPosition(QPointF(i, parts_[i].second), series_);
    const QRectF r = caption_->boundingRect();
    caption_->setPos(top.x() - r.width() / 2, top.y() - r.height() - 2);
    caption_->show();
}

void StockBarChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    const int n = static_cast<int>(parts_.size());
    const bool anyBar = std::any_of(parts_.begin(), parts_.end(), [](const auto& p) { return p.second > 0; });
    if (n == 0 || !anyBar) return;
    // The whole column of a band answers, not only its bar: category i is
    // centred on i, its column spans i - 0.5 to i + 0.5.
    const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    const double x = chart()->mapToValue(inChart, series_).x();
    // Adding 0.5 before the floor picks the nearest column: 1.4 gives 1 and 1.6 gives 2. Positions
    // beside the outer columns are clamped, so -0.8 floors to -1 and becomes 0.
    setHighlighted(std::clamp(static_cast<int>(std::floor(x + 0.5)), 0, n - 1));
}

void StockBarChart::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    setHighlighted(std::nullopt);
}

void StockBarChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // The caption is a plain item outside the chart's layout, so it has to be moved when the bars
    // change size.
    placeCaption();
}

}  // namespace tavrin::stocks
