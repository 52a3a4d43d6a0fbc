/*
 * Paints the two chart widgets with QPainter and finds the point under the mouse. The setters
 * store new data and call update(), and the later paint event reads it back. In the line chart the
 * curve, dots, labels and hit test all take their coordinates from pointPosition, so what is drawn
 * and what reacts to the mouse stay aligned.
 */
#include "features/home/widgets/home_charts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"

namespace tavrin::home {

// Starting from 0 means negative values have no effect: {40, 80} with factor 1.25 gives 100, an
// empty list gives 1. The result is never 0, so pointPosition can divide by it.
double chartAxisMax(const std::vector<double>& values, double factor) {
    double max = 0;
    for (double v : values) max = std::max(max, v);
    return std::max(1.0, max * factor);
}

LineChart::LineChart(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setMinimumHeight(120);
}

void LineChart::setData(std::vector<double> values, std::vector<QString> labels,
                        std::function<QString(double)> formatter) {
    values_ = std::move(values);
    labels_ = std::move(labels);
    formatter_ = std::move(formatter);
    // The old index could lie past the end of the new series or mark another value.
    hovered_ = -1;
    update();
}

QString LineChart::tooltipText(int index) const {
    if (index < 0 || index >= static_cast<int>(values_.size())) return {};
    return formatter_ ? formatter_(values_[static_cast<std::size_t>(index)]) : QString::number(values_[index]);
}

QRectF LineChart::plotRect() const {
    // A band of 22 px under the plot holds the labels.
    return QRectF(12, 10, std::max(1, width() - 24), std::max(1, height() - 10 - 22));
}

// The index must be within values_. A lone point is centred, which also avoids dividing by n - 1 =
// 0. Widget y grows downwards, so a value of 80 on an axis of 100 sits 80% of the height above the
// bottom.
QPointF LineChart::pointPosition(int i) const {
    const QRectF r = plotRect();
    const int n = static_cast<int>(values_.size());
    const double x = n <= 1 ? r.center().x() : r.left() + r.width() * i / (n - 1);
    const double y = r.bottom() - r.height() * values_[static_cast<std::size_t>(i)] / axisMax();
    return {x, y};
}

// The target is a box 24 px wide and 36 px high around each point; where boxes overlap, the lowest
// index wins.
int LineChart::pointAt(QPointF pos) const {
    for (int i = 0; i < static_cast<int>(values_.size()); ++i) {
        const QPointF p = pointPosition(i);
        if (std::abs(p.x() - pos.x()) <= 12 && std::abs(p.y() - pos.y()) <= 18) return i;
    }
    return -1;
}

void LineChart::mouseMoveEvent(QMouseEvent* e) {
    const int i = pointAt(e->position());
    // Repaints only when the hovered point changes, while the tooltip call below runs on every
    // move.
    if (i != hovered_) {
        hovered_ = i;
        update();
    }
    if (i >= 0)
        QToolTip::showText(e->globalPosition().toPoint(), tooltipText(i), this);
    else
        QToolTip::hideText();
}

void LineChart::leaveEvent(QEvent*) {
    hovered_ = -1;
    QToolTip::hideText();
    update();
}

void LineChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = plotRect();
    QPen grid(QColor(0xE5, 0xE7, 0xEB), 1, Qt::CustomDashLine);
    grid.setDashPattern({4, 4});
    p.setPen(grid);
    for (int q = 0; q <= 4; ++q) {
        const double y = r.bottom() - r.height() * q / 4.0;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    p.setFont(AppTheme::textFont(11));
    p.setPen(QColor(AppTheme::mutedText));
    const int n = static_cast<int>(values_.size());
    for (int i = 0; i < n && i < static_cast<int>(labels_.size()); ++i) {
        const QPointF pt = pointPosition(i);
        p.drawText(QRectF(pt.x() - 30, r.bottom() + 4, 60, 18), Qt::AlignHCenter | Qt::AlignTop,
                   labels_[static_cast<std::size_t>(i)]);
    }
    // An empty series still gets its grid, but the path below needs a first point.
    if (n == 0) return;
    QPainterPath line;
    line.moveTo(pointPosition(0));
    for (int i = 1; i < n; ++i) {
        const QPointF a = pointPosition(i - 1), b = pointPosition(i);
        // Each control point keeps the height of its own end, so the curve is level at every dot
        // and never rises or dips beyond the two values it joins.
        const double dx = (b.x() - a.x()) * style_.smoothness;
        line.cubicTo(QPointF(a.x() + dx, a.y()), QPointF(b.x() - dx, b.y()), b);
    }
    // Closing a copy leaves the line open, so its stroke has no sides or base.
    QPainterPath area = line;
    area.lineTo(pointPosition(n - 1).x(), r.bottom());
    area.lineTo(pointPosition(0).x(), r.bottom());
    area.closeSubpath();
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    QColor top = style_.line, bottom = style_.line;
    top.setAlphaF(0.18);
    bottom.setAlphaF(0.01);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(area, fill);
    p.setPen(QPen(style_.line, 2.5));
    p.drawPath(line);
    for (int i = 0; i < n; ++i) {
        p.setPen(QPen(style_.line, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(pointPosition(i), i == hovered_ ? 5.0 : 3.5, i == hovered_ ? 5.0 : 3.5);
    }
}

PieChart::PieChart(double holeRatio, bool shareTexts, QWidget* parent)
    : QWidget(parent), hole_(holeRatio), shareTexts_(shareTexts) {}

void PieChart::setEntries(std::vector<Entry> entries, QString centreTop, QString centreBottom) {
    entries_ = std::move(entries);
    centreTop_ = std::move(centreTop);
    centreBottom_ = std::move(centreBottom);
    update();
}

void PieChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double total = 0;
    for (const auto& e : entries_) total += e.value;
    // Also protects the divisions by total; the centre texts are then not drawn either.
    if (total <= 0) return;
    const double side = std::min(width(), height()) - 4;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock. 1440 is
    // therefore twelve o'clock, and the negative spans run clockwise: a 25% entry spans -1440 and
    // ends at 0.
    double angle = 90 * 16;
    for (const auto& e : entries_) {
        const double span = -360.0 * 16 * e.value / total;
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(e.color);
        // A full-circle pie would show a white radius line where it starts and ends.
        if (entries_.size() == 1)
            p.drawEllipse(box);
        else
            p.drawPie(box, static_cast<int>(angle), static_cast<int>(span));
        if (shareTexts_ && hole_ == 0 && e.value / total >= 0.10) {
            // Middle of the slice in radians. For a first slice of 25%, (1440 - 720) / 16 is 45
            // degrees, up and to the right; the sine is negated because y points down.
            const double mid = (angle + span / 2) / 16.0 * M_PI / 180.0;
            const QPointF c = box.center() + QPointF(std::cos(mid), -std::sin(mid)) * side * 0.30;
            p.setPen(Qt::white);
            p.setFont(AppTheme::textFont(11, QFont::DemiBold));
            p.drawText(QRectF(c.x() - 24, c.y() - 9, 48, 18), Qt::AlignCenter,
                       QString::number(std::lround(e.value / total * 100)) + "%");
        }
        // The sum stays a double, so the truncation in drawPie does not build up.
        angle += span;
    }
    // The hole is a white disc over the slices, so it must be painted after them.
    if (hole_ > 0) {
        const double h = side * hole_;
        const QRectF inner(box.center().x() - h / 2, box.center().y() - h / 2, h, h);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(inner);
        p.setPen(QColor(AppTheme::onSurface));
        p.setFont(AppTheme::textFont(15, QFont::Bold));
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), inner.height() * 0.58),
                   Qt::AlignHCenter | Qt::AlignBottom, centreTop_);
        p.setPen(QColor(AppTheme::mutedText));
        p.setFont(AppTheme::textFont(9));
        p.drawText(QRectF(inner.left(), inner.top() + inner.height() * 0.6, inner.width(), inner.height() * 0.3),
                   Qt::AlignHCenter | Qt::AlignTop, centreBottom_);
    }
}

}  // namespace tavrin::home
