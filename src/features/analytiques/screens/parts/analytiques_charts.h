#pragma once
// The analytics pages' charts. Each takes its inputs and returns the widget
// to place: the chart in its card, or the empty box (which nothing can tap)
// when there is nothing to draw. Curves, bars and the donut are Qt Charts;
// the hours strip and the resolution bars are painted.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_models.h"

namespace tavrin::analytiques {

using ValueFormatter = std::function<QString(double)>;
using TapAction = std::function<void()>;

QWidget* emptyChart(const QString& message);
QWidget* legend(QColor color, const QString& label);

QWidget* caLineChart(const std::vector<CaEvolutionPoint>& points, ValueFormatter formatter, TapAction onTap = {});
QWidget* weekComparisonChart(const KpiMap<std::string, double>& weeks, ValueFormatter formatter, TapAction onTap = {});
QWidget* heatmapHoursChart(const KpiMap<int, std::int64_t>& salesByHour, TapAction onTap = {});
QWidget* personnelBarChart(const KpiMap<std::string, double>& values, QColor color, ValueFormatter formatter,
                           TapAction onTap = {});
QWidget* donutChart(const KpiMap<std::string, double>& shares, TapAction onTap = {});
QWidget* stockValueChart(const std::vector<StockValuePoint>& points, TapAction onTap = {});
// mode: "" (both), "entrees" or "sorties".
QWidget* stockMovementChart(const std::vector<StockMovementPoint>& points, TapAction onTap = {},
                            const QString& mode = {});
// The bar chart and the donut made the first time the page shows them, in
// a placeholder of their height (see DeferredBlock); with nothing to draw,
// the empty box at once.
QWidget* personnelBarChartLater(const KpiMap<std::string, double>& values, QColor color, ValueFormatter formatter,
                                TapAction onTap = {});
QWidget* donutChartLater(const KpiMap<std::string, double>& shares, TapAction onTap = {});
QWidget* resolutionTimeChart(const KpiMap<std::string, double>& hoursByPriority, TapAction onTap = {});

// The rules the charts draw by.
// Whether the date axis labels the point at position i of n.
bool dateAxisLabels(int i, int n);
// The entries a ranked bar chart keeps: largest first, at most 8.
std::vector<std::pair<std::string, double>> personnelBarsKept(const KpiMap<std::string, double>& values);
// A bar chart's bottom label: past 10 characters, the first 9 and ".".
QString personnelBarName(const std::string& name);
QString stockValueAxisLabel(double v);  // "2.5M", "45k", "800"
QColor donutColor(int k);
QColor resolutionColor(int k);
double resolutionFraction(double hours);  // hours / 48, kept within 0..1

// The painted hour strip, for reading back what it draws.
class HeatmapHours : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapHours(const KpiMap<int, std::int64_t>& salesByHour, QWidget* parent = nullptr);
    std::int64_t countAt(int hour) const;
    double barHeight(int hour) const;   // max(4, 100 × ratio)
    QColor barColor(int hour) const;
    QString tooltipFor(int hour) const;  // "14h : 12 ventes"
    static constexpr int kFirstHour = 6;
    static constexpr int kLastHour = 22;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    int hourAt(QPoint p) const;
    std::map<int, std::int64_t> counts_;
    std::int64_t max_ = 0;
};

}  // namespace tavrin::analytiques
