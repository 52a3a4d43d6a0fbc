#pragma once

#include <QChartView>
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QAreaSeries;
class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QPieSeries;
class QScatterSeries;
class QValueAxis;

namespace tavrin::tresorerie {

// A donut of fixed radii: sections in their colours with a gap between them,
// each labelled in white with its share, and two lines of text in the hole.
class DonutChart : public QChartView {
    Q_OBJECT
public:
    struct Section {
        double valeur = 0;
        QColor couleur;
        QString libelle;  // "62%"
    };
    // The hole's radius and the ring's thickness, in pixels, whatever the
    // widget's size (smaller only when the widget cannot hold the ring).
    DonutChart(int trou, int anneau, QWidget* parent = nullptr);
    void setData(std::vector<Section> sections, QString centre, QString sousCentre);
    const std::vector<Section>& sections() const { return sections_; }
    QString centre() const;
    QString sousCentre() const;
    // One slice per section, in order.
    QPieSeries* series() const { return series_; }
    QSize sizeHint() const override { return QSize(2 * (trou_ + anneau_) + 8, 2 * (trou_ + anneau_) + 8); }
    // The gap drawn between two neighbouring sections.
    static constexpr int kEcart = 3;

private:
    void placer();

    int trou_;
    int anneau_;
    QPieSeries* series_ = nullptr;
    QGraphicsSimpleTextItem* centre_ = nullptr;
    QGraphicsSimpleTextItem* sousCentre_ = nullptr;
    std::vector<Section> sections_;
    // Whether sections stand side by side, so the gaps are drawn.
    bool ecarts_ = false;
};

// The two curves of the last seven days (entries green, exits red) over a
// light grid, the days as "dd/MM" under the axis; hovering a day shows
// both values.
class EvolutionChart : public QChartView {
    Q_OBJECT
public:
    explicit EvolutionChart(QWidget* parent = nullptr);
    void setData(std::vector<double> entrees, std::vector<double> sorties, QStringList jours);
    double maximum() const;
    const QStringList& jours() const { return jours_; }
    // "Entree: 1 500 FCFA" and "Sortie: ..." of day x.
    QStringList tooltip(int x) const;
    // The day under a point of the viewport, -1 when none.
    int jourSous(QPoint viewportPos) const;

    // Each line: the drawn curve, the area under it and the dots of its
    // seven values.
    QLineSeries* courbeEntrees() const { return entreesLigne_; }
    QLineSeries* courbeSorties() const { return sortiesLigne_; }
    QAreaSeries* aireEntrees() const { return entreesAire_; }
    QAreaSeries* aireSorties() const { return sortiesAire_; }
    QScatterSeries* pointsEntrees() const { return entreesPoints_; }
    QScatterSeries* pointsSorties() const { return sortiesPoints_; }
    QBarCategoryAxis* axeJours() const { return axeJours_; }
    QValueAxis* axeValeurs() const { return axeValeurs_; }
    // The day labels as shown under the axis, and where day x's stands in
    // the chart's scene.
    QStringList etiquettesJours() const;
    QRectF etiquette(int x) const;

protected:
    bool viewportEvent(QEvent* e) override;

private:
    void placerEtiquettes();

    std::vector<double> entrees_;
    std::vector<double> sorties_;
    QStringList jours_;
    QLineSeries* entreesLigne_ = nullptr;
    QLineSeries* sortiesLigne_ = nullptr;
    QAreaSeries* entreesAire_ = nullptr;
    QAreaSeries* sortiesAire_ = nullptr;
    QScatterSeries* entreesPoints_ = nullptr;
    QScatterSeries* sortiesPoints_ = nullptr;
    QBarCategoryAxis* axeJours_ = nullptr;
    QValueAxis* axeValeurs_ = nullptr;
    std::array<QGraphicsSimpleTextItem*, 7> etiquettes_{};
};

}  // namespace tavrin::tresorerie
