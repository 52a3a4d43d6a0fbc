#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tavrin::home {

// The top of a chart's value axis: the largest value times `factor`, and at
// least 1 (so that an all-zero series lies flat on the bottom axis).
double chartAxisMax(const std::vector<double>& values, double factor);

// A painted line chart: one point per value at x = its index, the value axis
// from 0 to chartAxisMax, dashed grid lines every quarter of it, the labels
// under each whole x, a curved line with dots and a fading area. Hovering a
// point shows its value through the formatter as a tooltip.
class LineChart : public QWidget {
    Q_OBJECT

public:
    struct Style {
        QColor line;
        double axisFactor = 1.25;
        double smoothness = 0.35;
    };
    explicit LineChart(Style style, QWidget* parent = nullptr);

    void setData(std::vector<double> values, std::vector<QString> labels, std::function<QString(double)> formatter);

    double axisMax() const { return chartAxisMax(values_, style_.axisFactor); }
    const std::vector<QString>& labels() const { return labels_; }
    QString tooltipText(int index) const;
    // The index of the point under a widget position, -1 when none.
    int pointAt(QPointF pos) const;
    QPointF pointPosition(int index) const;

    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;

    Style style_;
    std::vector<double> values_;
    std::vector<QString> labels_;
    std::function<QString(double)> formatter_;
    int hovered_ = -1;
};

// A painted pie (hole 0) or ring (hole above 0): one section per entry, in
// order, with thin white separations; optional share texts on large pieces
// and two centre lines.
class PieChart : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        QString label;
        double value = 0;
        QColor color;
    };
    PieChart(double holeRatio, bool shareTexts, QWidget* parent = nullptr);
    void setEntries(std::vector<Entry> entries, QString centreTop = {}, QString centreBottom = {});
    const std::vector<Entry>& entries() const { return entries_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double hole_;
    bool shareTexts_;
    std::vector<Entry> entries_;
    QString centreTop_, centreBottom_;
};

}  // namespace tavrin::home
