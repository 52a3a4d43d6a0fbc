#pragma once

#include <QChartView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QGraphicsSimpleTextItem;
class QPieSeries;
class QPieSlice;
class QStackedBarSeries;
class QBarCategoryAxis;
class QValueAxis;

namespace tavrin::stocks {

// A chart's input: one label and one count per part, in display order.
using StockChartParts = std::vector<std::pair<QString, int>>;

// The share of articles per family as a ring. Each part takes the palette
// colour of its position; the hovered slice stands out at full colour, the
// others are slightly faded. The legend at the right names the first seven
// parts with their share, and the ring's middle holds the number of articles.
class StockDonutChart : public QChartView {
    Q_OBJECT
public:
    explicit StockDonutChart(QWidget* parent = nullptr);

    // The slices are rebuilt only when the parts change, so that a redraw of
    // the screen keeps the hover.
    void setParts(const StockChartParts& parts, int centreCount);
    const StockChartParts& parts() const { return parts_; }
    QPieSeries* series() const { return series_; }
    QString centreText() const;
    // The hovered part, none when the pointer is off the ring.
    std::optional<int> highlighted() const { return highlighted_; }
    // The hovered part's legend text ("Boissons  30%"), empty when none.
    QString hoverText() const;
    // A part's share of the total in whole percents, 0 when the total is 0.
    static int sharePercent(int value, int total);

signals:
    void highlightChanged();

protected:
    void leaveEvent(QEvent* event) override;

private:
    void setHighlighted(std::optional<int> index);
    void styleSlices();
    void placeCentre();

    QPieSeries* series_ = nullptr;
    QGraphicsSimpleTextItem* centreCount_ = nullptr;
    QGraphicsSimpleTextItem* centreWord_ = nullptr;
    StockChartParts parts_;
    std::optional<int> highlighted_;
};

// The number of articles per sale-price band as bars, each in the palette
// colour of its position. The whole column of a band reacts to the pointer:
// the hovered bar takes a stronger colour and shows its count above it.
class StockBarChart : public QChartView {
    Q_OBJECT
public:
    explicit StockBarChart(QWidget* parent = nullptr);

    // Rebuilt only when the parts change.
    void setParts(const StockChartParts& parts);
    const StockChartParts& parts() const { return parts_; }
    QStackedBarSeries* series() const { return series_; }
    std::optional<int> highlighted() const { return highlighted_; }
    // The count shown above the hovered bar; empty when none or at 0.
    QString hoverText() const;

signals:
    void highlightChanged();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHighlighted(std::optional<int> index);
    void styleBars();
    void placeCaption();

    QStackedBarSeries* series_ = nullptr;
    QBarCategoryAxis* categories_ = nullptr;
    QValueAxis* values_ = nullptr;
    QGraphicsSimpleTextItem* caption_ = nullptr;
    StockChartParts parts_;
    std::optional<int> highlighted_;
};

}  // namespace tavrin::stocks
