/*
 * Turns analytics figures into card widgets, with an empty box in place of a chart that has
 * nothing to plot. The builders based on curves and bars collect the values and their maximum,
 * make the two axes, join them to the series in a QChart and pass it through acView into a card.
 * Points and bars stand at their position in the input, 0, 1, 2 and so on, and the bottom axis
 * labels those same positions, so both must follow one order. The hour strip and the resolution
 * bars paint themselves from stored counts and fractions. The deferred variants keep copies of
 * their inputs and run the ordinary builders later.
 */
#include "features/analytiques/screens/parts/analytiques_charts.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplineSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {
namespace {

// Gives a chart the common bare look and wraps it in a view, which takes ownership of the chart.
// Qt's own legend is hidden because the builders that need keys lay out their own.
QChartView* acView(QChart* chart) {
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 4, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("analyticsChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    // Transparent by its brushes rather than by a style sheet of its own: a
    // sheet on the view polishes it again, with its viewport and scroll bars,
    // each time a page is built.
    view->setBackgroundBrush(Qt::NoBrush);
    view->setAutoFillBackground(false);
    // A graphics view draws on its viewport, a separate widget, so the fill has to be off on both
    // for the card to show through.
    view->viewport()->setAutoFillBackground(false);
    // The view must go on receiving the mouse: the bars' hover tooltips depend on it.
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return view;
}

// A legend's colour square, painted: a style sheet apiece made the keys a
// good part of a chart's build.
class AcSwatch : public QWidget {
public:
    // The fixed size matters because a bare painted widget has no size hint to give the layout.
    AcSwatch(QColor color, int side) : color_(color) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor color_;
};

// The cards' heights, shared by a chart and its placeholder.
constexpr int kAcBarsHeight = 220;
constexpr int kAcDonutHeight = 200;

QFont acCaption(int px, int weight = 500) { return TS::inter(px, weight); }

// The value axis: its range and a label at each of a few round steps, written
// by the chart's formatter.
QCategoryAxis* acValueAxis(double top, const ValueFormatter& formatter, int px, bool niceSteps = true) {
    auto* axis = new QCategoryAxis;
    // Puts each label at its own value, on the gridline; the default centres it between two
    // category limits.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, top);
    axis->setLabelsFont(acCaption(px));
    axis->setLabelsColor(colors::greyText);
    axis->setGridLineColor(colors::slate);
    axis->setGridLinePen(QPen(colors::slate, 1));
    axis->setLineVisible(false);
    axis->setTruncateLabels(true);
    // A zero top would send log10 to minus infinity, so that case gets the zero label alone.
    if (top > 0) {
        double step = top / 4;
        if (niceSteps) {
            // Rounds a quarter of the range up to 1, 2, 5 or 10 times a power of ten. For a top of
            // 1100 the raw step is 275, mag is 100 and n is 2.75, so the step becomes 500 and the
            // labels fall at 0, 500 and 1000.
            const double mag = std::pow(10.0, std::floor(std::log10(step)));
            const double n = step / mag;
            step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * mag;
        }
        // A formatter of whole numbers writes 0.5 as 0 or 1: the axis keeps
        // one gridline per label, so a small count would sit on an unlabelled
        // line. Such an axis steps by whole units.
        QStringList vus;
        // A trial run that only collects label texts and stops at the first repeat. With a top of
        // 2 the step is 0.5; a formatter that drops decimals writes 0 twice, so the step becomes 1
        // and the axis shows 0, 1 and 2.
        for (double v = 0; v <= top + 1e-9 && vus.size() < 12; v += step) {
            const QString t = formatter(v);
            if (vus.contains(t)) {
                step = std::max(1.0, std::ceil(step));
                break;
            }
            vus.push_back(t);
        }
        int k = 0;
        // The small tolerance keeps the label at the top when repeated additions overshoot it by a
        // rounding error, and the counter bounds the loop.
        for (double v = 0; v <= top + 1e-9 && k < 12; v += step, ++k) axis->append(formatter(v), v);
    } else {
        axis->append(formatter(0), 0);
    }
    return axis;
}

// Spaces the points evenly by index, so a gap between two dates takes no extra room.
QCategoryAxis* acDateAxis(const std::vector<DateTime>& dates) {
    auto* axis = new QCategoryAxis;
    axis->setObjectName(QStringLiteral("dateAxis"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int n = int(dates.size());
    // A single point would give a range of zero width; -0.5 to 0.5 puts it in the middle instead.
    axis->setRange(n > 1 ? 0 : -0.5, n > 1 ? n - 1 : 0.5);
    axis->setLabelsFont(acCaption(10));
    axis->setLabelsColor(colors::greyText);
    axis->setGridLineVisible(false);
    axis->setLineVisible(false);
    for (int i = 0; i < n; ++i)
        if (dateAxisLabels(i, n)) axis->append(fmtDayMonth(dates[i]), i);
    return axis;
}

// A curve through the values with the area under it filled.
void acCurve(QChart* chart, const std::vector<double>& values, QColor color, const QBrush& fill, QAbstractAxis* x,
             QAbstractAxis* y, const QString& name) {
    // The visible stroke is a spline, while the fill is bounded by straight segments through the
    // same points and by a floor at zero. Both axes must already be in the chart when this helper
    // is called, or the attachments at its end fail.
    auto* line = new QSplineSeries;
    line->setName(name);
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    // Each series takes its points in one go: appended one by one, a year's
    // days cost a signal and a geometry update apiece.
    QList<QPointF> curve, floor;
    curve.reserve(qsizetype(values.size()));
    floor.reserve(qsizetype(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        curve.append(QPointF(double(i), values[i]));
        floor.append(QPointF(double(i), 0));
    }
    line->replace(curve);
    upper->replace(curve);
    lower->replace(floor);
    auto* area = new QAreaSeries(upper, lower);
    // The suffix tells the fill from the stroke when the chart's series are looked up by name.
    area->setName(name + QStringLiteral("Fill"));
    area->setPen(Qt::NoPen);
    area->setBrush(fill);
    QPen pen(color, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    line->setPen(pen);
    line->setPointsVisible(false);
    // Series are drawn in the order they are added, so the fill goes in first and the stroke stays
    // on top of it.
    chart->addSeries(area);
    chart->addSeries(line);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(line)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

QLinearGradient acVertical(QColor top, QColor bottom) {
    QLinearGradient g(0, 0, 0, 1);
    // The coordinates 0 to 1 are relative to the shape being filled, so the fade spans a short bar
    // as fully as a tall one.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The chart takes the spare height, and equal stretches on both sides keep the row of keys centred
// under it.
QWidget* acWithLegend(QWidget* chart, const std::vector<std::pair<QColor, QString>>& entries) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(chart, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    for (const auto& [c, l] : entries) row->addWidget(legend(c, l));
    row->addStretch(1);
    v->addLayout(row);
    return w;
}

// Bars whose first one stands out: the set's selected bar takes the full colour.
QBarSeries* acBars(const std::vector<double>& values, QColor first, const QBrush& others, double barWidth,
                   const ValueFormatter& formatter, QColor tooltipColor, const std::vector<QColor>& tipColors = {}) {
    auto* set = new QBarSet(QString());
    for (double v : values) set->append(v);
    set->setBrush(others);
    set->setPen(Qt::NoPen);
    set->setSelectedColor(first);
    // Selection is what gives the first bar its full colour: the current week in the comparison,
    // the largest value in a ranked chart. With no values there is no bar to select.
    if (!values.empty()) set->selectBar(0);
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(barWidth);
    // The set is also the connection's context, so the handler is disconnected when the set is
    // destroyed and its captured pointer is not used after that.
    QObject::connect(set, &QBarSet::hovered, set, [set, formatter, tooltipColor, tipColors](bool on, int index) {
        if (!on) {
            QToolTip::hideText();
            return;
        }
        // A colour per bar wins where one was given. The week comparison passes two, indigo for
        // index 0 and sky for index 1; the ranked bars pass none and use the common colour.
        const QColor c = index < int(tipColors.size()) ? tipColors[index] : tooltipColor;
        QToolTip::showText(QCursor::pos(),
                           QStringLiteral("<div style='background:#F1F5F9;color:%1;font-weight:700;text-align:center'>%2</div>")
                               .arg(c.name(), formatter(set->at(index))));
    });
    return series;
}

// A full-width track with a coloured part over it. The fraction is used as given, so the caller
// keeps it within 0 to 1, here through resolutionFraction.
class AcResolutionBar : public QWidget {
public:
    AcResolutionBar(double fraction, QColor color) : fraction_(fraction), color_(color) { setFixedHeight(6); }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::slate);
        p.drawRoundedRect(rect(), 3, 3);
        // At zero only the track is painted. A fraction of 0.25 on a bar 200 pixels wide colours
        // the first 50.
        if (fraction_ > 0) {
            p.setBrush(color_);
            p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
        }
    }

private:
    double fraction_;
    QColor color_;
};

}  // namespace

// Up to 10 points each get a label; beyond that, one in every n / 8. For n = 30 the integer
// division gives 3, so positions 0, 3, 6 up to 27 are labelled. The test on n also keeps the
// divisor at 1 or more: for n = 11 it is 1 and each point keeps its label.
bool dateAxisLabels(int i, int n) {
    if (i < 0 || i >= n) return false;
    if (n > 10 && i % (n / 8) != 0) return false;
    return true;
}

QWidget* emptyChart(const QString& message) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("emptyChart"));
    box->setFixedHeight(120);
    // The selector relies on the object name set above, so the two must change together. It also
    // keeps the white box and border off the labels inside.
    box->setStyleSheet(QStringLiteral("#emptyChart { background: white; border: 1px solid %1; border-radius: 14px; }")
                           .arg(colors::css(colors::slate)));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(6);
    v->addStretch(1);
    auto* icon = new QLabel(AppTheme::iconText("bar_chart_rounded"));
    icon->setFont(AppTheme::iconFont(28));
    icon->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors::css(colors::mutedSlate)));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = styledLabel(message, TS::caption());
    text->setObjectName(QStringLiteral("emptyChartMessage"));
    v->addWidget(text, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return box;
}

QWidget* legend(QColor color, const QString& label) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("chartLegend"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    h->addWidget(new AcSwatch(color, 10));
    auto* l = styledLabel(label, TS::caption().withSize(11));
    l->setObjectName(QStringLiteral("legendLabel"));
    h->addWidget(l);
    // The maximum policy stops a key from growing past its natural width, which lets the stretches
    // around a row of keys centre it.
    w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return w;
}

QWidget* caLineChart(const std::vector<CaEvolutionPoint>& points, ValueFormatter formatter, TapAction onTap) {
    if (points.empty()) return emptyChart(QString::fromUtf8("Aucune donnée d'évolution"));
    std::vector<double> values;
    std::vector<DateTime> dates;
    double top = 0;
    for (const auto& p : points) {
        values.push_back(p.ca);
        dates.push_back(p.date);
        top = std::max(top, p.ca);
    }
    auto* chart = new QChart;
    auto* x = acDateAxis(dates);
    // A tenth of headroom keeps the peak off the upper edge: a best day of 1000 gives a top of
    // 1100. Without revenue the axis is asked for 0, which yields the single zero label.
    auto* y = acValueAxis(top > 0 ? top * 1.1 : 0, formatter, 10);
    // Days without revenue: the curve lies on the bottom line and the axis
    // labels that zero alone, with room above so the line stays visible.
    if (top <= 0) y->setRange(0, 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    acCurve(chart, values, colors::indigo, acVertical(colors::alpha(colors::indigo, 0.25), colors::alpha(colors::indigo, 0)),
            x, y, QStringLiteral("ca"));
    return new ChartCard(acView(chart), 220, std::move(onTap));
}

QWidget* weekComparisonChart(const KpiMap<std::string, double>& weeks, ValueFormatter formatter, TapAction onTap) {
    double a = 0, b = 0;
    // Only these two keys are read, and a missing one counts as 0, so one known week is enough to
    // draw the chart.
    for (const auto& [k, v] : weeks) {
        if (k == "actuelle") a = v;
        if (k == "precedente") b = v;
    }
    // With weeks of 500 and 400 the top is 600, and the axis is labelled at 0, 200, 400 and 600. A
    // result of zero covers an empty map as well as two weeks without sales.
    const double top = std::max(a, b) * 1.2;
    if (top == 0) return emptyChart(QString::fromUtf8("Aucune donnée"));
    auto* chart = new QChart;
    auto* series = acBars({a, b}, colors::indigo, colors::alpha(colors::sky, 0.5), 0.3, formatter, colors::indigo,
                          {colors::indigo, colors::sky});
    chart->addSeries(series);
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The bars stand at 0 and 1, so the range leaves half a slot on each side.
    x->setRange(-0.5, 1.5);
    x->append(QStringLiteral("Semaine N"), 0);
    x->append(QStringLiteral("Semaine N-1"), 1);
    x->setLabelsFont(acCaption(9));
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    auto* y = acValueAxis(top, formatter, 9);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QWidget* body = acWithLegend(acView(chart), {{colors::indigo, QStringLiteral("Semaine actuelle")},
                                                 {colors::sky, QString::fromUtf8("Semaine précédente")}});
    return new ChartCard(body, 180, std::move(onTap));
}

HeatmapHours::HeatmapHours(const KpiMap<int, std::int64_t>& salesByHour, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("heatmapHours"));
    setMouseTracking(true);
    for (const auto& [h, c] : salesByHour) {
        // Adding rather than assigning merges repeated hours. The maximum spans the hours
        // received, including those outside 6 to 22, which the strip does not draw, and it sets
        // the scale for the heights and the opacity.
        counts_[h] += c;
        max_ = std::max(max_, counts_[h]);
    }
    setMinimumHeight(130);
}

std::int64_t HeatmapHours::countAt(int hour) const {
    // An hour without an entry reads as 0, so the painting code can ask for each column without
    // checking first.
    const auto it = counts_.find(hour);
    return it == counts_.end() ? 0 : it->second;
}

double HeatmapHours::barHeight(int hour) const {
    // The guard avoids dividing by zero when there are no sales. With a maximum of 20, a count of
    // 5 gives a ratio of 0.25 and a bar of 25 pixels; a count of 0 still leaves a stub of 4.
    const double ratio = max_ > 0 ? double(countAt(hour)) / double(max_) : 0;
    return std::max(4.0, 100 * ratio);
}

QColor HeatmapHours::barColor(int hour) const {
    const double ratio = max_ > 0 ? double(countAt(hour)) / double(max_) : 0;
    QColor c = colors::indigo;
    // Opacity runs from 0.15 for an hour without sales to 1 for the busiest, so quiet hours stay
    // faintly visible.
    c.setAlphaF(static_cast<float>(0.15 + 0.85 * ratio));
    return c;
}

QString HeatmapHours::tooltipFor(int hour) const {
    return QStringLiteral("%1h : %2 ventes").arg(hour).arg(countAt(hour));
}

// Only the horizontal position counts, so the space above a short bar belongs to its hour too. On
// a strip 170 pixels wide the 17 columns take 10 each: x = 85 falls in column 8, which is 14h. A
// position past the last column gives -1.
int HeatmapHours::hourAt(QPoint p) const {
    const double w = double(width()) / (kLastHour - kFirstHour + 1);
    const int i = int(p.x() / w);
    return i >= 0 && i <= kLastHour - kFirstHour ? kFirstHour + i : -1;
}

bool HeatmapHours::event(QEvent* e) {
    // The text depends on the hour under the pointer, so it is worked out when Qt asks for a
    // tooltip. Returning true marks the request as handled, even when there is no hour to show.
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const int h = hourAt(he->pos());
        if (h >= 0) QToolTip::showText(he->globalPos(), tooltipFor(h), this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void HeatmapHours::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = kLastHour - kFirstHour + 1;
    const double colW = double(width()) / n;
    const double base = height() - 20;  // the hour labels below
    for (int i = 0; i < n; ++i) {
        const int h = kFirstHour + i;
        const double bh = barHeight(h);
        const QRectF bar(i * colW + 1, base - bh, colW - 2, bh);
        QPainterPath path;
        // The rounded shape reaches 3 pixels below the bar and the clip cuts that part away,
        // leaving round corners at the top and a flat base.
        path.addRoundedRect(bar.adjusted(0, 0, 0, 3), 3, 3);
        p.save();
        p.setClipRect(bar);
        p.fillPath(path, barColor(h));
        // Lifts the clip before the count is written, since that text lies above the bar and would
        // otherwise be cut off.
        p.restore();
        if (countAt(h) > 0) {
            p.setPen(colors::indigo);
            p.setFont(TS::inter(8, 700));
            p.drawText(QRectF(i * colW, bar.top() - 14, colW, 12), Qt::AlignHCenter | Qt::AlignBottom,
                       QString::number(countAt(h)));
        }
    }
    p.setPen(colors::greyText);
    p.setFont(TS::inter(9, 500));
    const double slot = double(width()) / 6;
    const int marks[] = {6, 10, 14, 18, 22};
    for (int k = 0; k < 5; ++k)
        p.drawText(QRectF((k + 1) * slot, base + 6, slot, 14), Qt::AlignCenter, QString::number(marks[k]) + "h");
}

QWidget* heatmapHoursChart(const KpiMap<int, std::int64_t>& salesByHour, TapAction onTap) {
    std::int64_t max = 0;
    for (const auto& [h, c] : salesByHour) max = std::max(max, c);
    // An empty map and a map holding only zeros both end here, so the strip is built only when at
    // least one hour has sales.
    if (max == 0) return emptyChart(QString::fromUtf8("Aucune vente enregistrée"));
    return new ChartCard(new HeatmapHours(salesByHour), 180, std::move(onTap));
}

std::vector<std::pair<std::string, double>> personnelBarsKept(const KpiMap<std::string, double>& values) {
    std::vector<std::pair<std::string, double>> kept(values.begin(), values.end());
    // The stable sort keeps equal values in their incoming order. Sorting comes before the cut to
    // 8, so the smallest entries are the ones dropped, and callers can take the front as the
    // maximum.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (kept.size() > 8) kept.resize(8);
    return kept;
}

QString personnelBarName(const std::string& name) {
    const QString q = QString::fromStdString(name);
    // "Responsable" has 11 characters and becomes "Responsab.", while a name of exactly 10 is left
    // whole. The length is taken after conversion from UTF-8, so an accented letter does not count
    // as two bytes.
    return q.size() > 10 ? q.left(9) + "." : q;
}

QWidget* personnelBarChart(const KpiMap<std::string, double>& values, QColor color, ValueFormatter formatter,
                           TapAction onTap) {
    if (values.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    const auto kept = personnelBarsKept(values);
    std::vector<double> v;
    for (const auto& [_, x] : kept) v.push_back(x);
    // The first entry kept is the largest, so it sets the scale alone: 250000 gives a top of
    // 300000, with labels every 100000.
    const double top = kept.front().second > 0 ? kept.front().second * 1.2 : 0;
    auto* chart = new QChart;
    auto* series = acBars(v, color, acVertical(colors::alpha(color, 0.5), colors::alpha(color, 0.35)), 0.35, formatter, color);
    chart->addSeries(series);
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Three bars stand at 0, 1 and 2 and get a range of -0.5 to 2.5, so the outer ones are not cut
    // in half.
    x->setRange(-0.5, double(kept.size()) - 0.5);
    for (std::size_t k = 0; k < kept.size(); ++k) x->append(personnelBarName(kept[k].first), double(k));
    x->setLabelsFont(acCaption(9));
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    auto* y = acValueAxis(top, formatter, 9);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return new ChartCard(acView(chart), kAcBarsHeight, std::move(onTap));
}

QWidget* personnelBarChartLater(const KpiMap<std::string, double>& values, QColor color, ValueFormatter formatter,
                                TapAction onTap) {
    if (values.empty()) return personnelBarChart(values, color, std::move(formatter), std::move(onTap));
    // The block may build after the caller's map is gone, so the closure holds its own copy. Empty
    // input was handled above because the empty box is 120 high, not the height reserved here.
    return new DeferredBlock(kAcBarsHeight, [values, color, formatter = std::move(formatter), onTap = std::move(onTap)] {
        return personnelBarChart(values, color, formatter, onTap);
    });
}

QColor donutColor(int k) {
    static const QColor palette[] = {colors::indigo, colors::green, colors::sky,  colors::amber,
                                     colors::violet, colors::red,   colors::teal, colors::orange};
    // The ninth entry starts again at the first colour. The index must not be negative.
    return palette[k % 8];
}

QWidget* donutChart(const KpiMap<std::string, double>& shares, TapAction onTap) {
    if (shares.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    auto* series = new QPieSeries;
    series->setHoleSize(0.62);
    series->setPieSize(0.95);
    int k = 0;
    for (const auto& [key, value] : shares) {
        // The label prints the value itself as a percentage, so 33.4 reads "33%", while the pie
        // sizes each slice by its part of the sum. Shares are therefore expected as percentages
        // already.
        auto* slice = series->append(QString::number(std::lround(value)) + "%", value);
        slice->setColor(donutColor(k++));
        slice->setBorderColor(Qt::white);
        slice->setBorderWidth(3);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideNormal);
        slice->setLabelColor(Qt::white);
        slice->setLabelFont(TS::inter(8, 700));
        // The visible label holds the percentage, so the entry's name is kept on the slice as a
        // property.
        slice->setProperty("key", QString::fromStdString(key));
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(acView(chart), 6);
    auto* keys = new QWidget;
    keys->setObjectName(QStringLiteral("donutLegend"));
    auto* v = new QVBoxLayout(keys);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addStretch(1);
    // Counting restarts and the shares are walked in the same order as for the slices, which is
    // what matches each key's colour to its slice.
    k = 0;
    for (const auto& [key, _] : shares) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new AcSwatch(donutColor(k++), 8));
        auto* l = styledLabel(QString::fromStdString(key), TS::caption().withSize(9));
        l->setObjectName(QStringLiteral("donutKey"));
        line->addWidget(l, 1);
        v->addLayout(line);
    }
    v->addStretch(1);
    h->addWidget(keys, 4);
    return new ChartCard(row, kAcDonutHeight, std::move(onTap));
}

QWidget* donutChartLater(const KpiMap<std::string, double>& shares, TapAction onTap) {
    // The empty box has its own smaller height, so it is returned directly instead of being put in
    // a donut-sized placeholder.
    if (shares.empty()) return donutChart(shares, std::move(onTap));
    return new DeferredBlock(kAcDonutHeight, [shares, onTap = std::move(onTap)] { return donutChart(shares, onTap); });
}

QString stockValueAxisLabel(double v) { return QString::fromStdString(fmtCompact(v)); }

QWidget* stockValueChart(const std::vector<StockValuePoint>& points, TapAction onTap) {
    if (points.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    // Starting from 1 rather than 0 gives the axis a real height even when the stock is worth
    // nothing on each date.
    double top = 1;
    std::vector<double> values;
    std::vector<DateTime> dates;
    for (const auto& p : points) {
        top = std::max(top, p.valeur);
        values.push_back(p.valeur);
        dates.push_back(p.date);
    }
    top *= 1.1;
    auto* chart = new QChart;
    auto* x = acDateAxis(dates);
    auto* y = acValueAxis(top, stockValueAxisLabel, 9);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    acCurve(chart, values, colors::indigo, colors::alpha(colors::indigo, 0.08), x, y, QStringLiteral("valeur"));
    return new ChartCard(acView(chart), 220, std::move(onTap));
}

QWidget* stockMovementChart(const std::vector<StockMovementPoint>& points, TapAction onTap, const QString& mode) {
    if (points.empty()) return emptyChart(QStringLiteral("Aucun mouvement"));
    // Any mode other than the two named ones, the default empty string included, draws both
    // curves.
    const bool entries = mode != "sorties";
    const bool exits = mode != "entrees";
    double top = 1;
    std::vector<double> in, out;
    std::vector<DateTime> dates;
    for (const auto& p : points) {
        // Only the curves that will be drawn set the scale. With 5 in and 40 out, the "entrees"
        // mode gives a top of 6 after the unit added below, and labels at 0, 2, 4 and 6.
        const double h = mode == "entrees" ? p.entrees : mode == "sorties" ? p.sorties : std::max(p.entrees, p.sorties);
        top = std::max(top, h);
        in.push_back(p.entrees);
        out.push_back(p.sorties);
        dates.push_back(p.date);
    }
    top += 1;
    auto* chart = new QChart;
    auto* x = acDateAxis(dates);
    auto* y = acValueAxis(top, [](double v) { return QString::number(static_cast<long long>(v)); }, 10);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Filled along with the curves, so the legend names just those that are drawn.
    std::vector<std::pair<QColor, QString>> keys;
    if (entries) {
        acCurve(chart, in, colors::green, colors::alpha(colors::green, 0.08), x, y, QStringLiteral("entrees"));
        keys.emplace_back(colors::green, QString::fromUtf8("Entrées"));
    }
    if (exits) {
        acCurve(chart, out, colors::red, colors::alpha(colors::red, 0.08), x, y, QStringLiteral("sorties"));
        keys.emplace_back(colors::red, QStringLiteral("Sorties"));
    }
    return new ChartCard(acWithLegend(acView(chart), keys), 220, std::move(onTap));
}

// The colour follows the row's position, not the name of the priority, so the order of the input
// decides which row is red. A fifth row is red again.
QColor resolutionColor(int k) {
    static const QColor c[] = {colors::red, colors::amber, colors::sky, colors::green};
    return c[k % 4];
}

// 12 hours fill a quarter of the bar; 48 hours or more fill it completely.
double resolutionFraction(double hours) { return std::clamp(hours / 48, 0.0, 1.0); }

QWidget* resolutionTimeChart(const KpiMap<std::string, double>& hoursByPriority, TapAction onTap) {
    if (hoursByPriority.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    int k = 0;
    for (const auto& [key, hours] : hoursByPriority) {
        const QColor c = resolutionColor(k++);
        auto* row = new QHBoxLayout;
        row->addWidget(styledLabel(QString::fromStdString(key), TS::body().withSize(12)), 1);
        auto* value = new QLabel(QString::fromStdString(fmtOneDecimal(hours)) + "h");
        value->setObjectName(QStringLiteral("resolutionHours"));
        value->setFont(TS::inter(12, 700));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(c)));
        row->addWidget(value);
        v->addLayout(row);
        v->addSpacing(5);
        auto* bar = new AcResolutionBar(resolutionFraction(hours), c);
        bar->setObjectName(QStringLiteral("resolutionBar"));
        // The bar's class is local to this source file, so the property lets other code read the
        // fraction from a plain widget.
        bar->setProperty("fraction", resolutionFraction(hours));
        v->addWidget(bar);
        v->addSpacing(12);
    }
    // The number of rows varies with the input, so this card is given no fixed height, unlike the
    // charts above.
    return new CardContainer(body, std::move(onTap));
}

}  // namespace tavrin::analytiques
