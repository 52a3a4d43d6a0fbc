// The dashboard's two charts as drawn: the donut's radii, gaps, share labels
// and centre lines; the seven-day curves, their day axis, grid and tooltip.
#include "features/tresorerie/screens/tresorerie_charts.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QHelpEvent>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>

#include "features/tresorerie/screens/tresorerie_screens_common.h"

namespace tavrin::tresorerie {
namespace {

const QColor kTctVert(0x4CAF50);
const QColor kTctRouge(0xF44336);
const QColor kTctBleu(0x006699);

void tctShow(QWidget& w, QSize taille) {
    w.resize(taille);
    w.show();
    QApplication::processEvents();
}

// The radius of the ring's outer edge and of its hole, from the series' sizes
// and the circle the plot area holds.
std::pair<double, double> tctRayons(const DonutChart& d) {
    const QRectF zone = d.chart()->plotArea();
    const double rMax = std::min(zone.width(), zone.height()) / 2;
    return {d.series()->pieSize() * rMax, d.series()->holeSize() * rMax};
}

TEST(TresorerieChartsTest, DonutKeepsItsRadiiWithGapsBetweenSections) {
    DonutChart d(50, 35);
    d.setData({{300, kTctVert, "75%"}, {100, kTctRouge, "25%"}}, "400", "FCFA");
    for (QSize taille : {QSize(400, 250), QSize(240, 400)}) {
        tctShow(d, taille);
        const auto [exterieur, trou] = tctRayons(d);
        // The white gap border covers half its width over each edge.
        EXPECT_NEAR(exterieur, 85 + DonutChart::kEcart / 2.0, 0.5) << taille.width();
        EXPECT_NEAR(trou, 50 - DonutChart::kEcart / 2.0, 0.5) << taille.width();
    }
    const auto slices = d.series()->slices();
    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices[0]->value(), 300);
    EXPECT_EQ(slices[0]->color(), kTctVert);
    EXPECT_EQ(slices[1]->color(), kTctRouge);
    for (QPieSlice* s : slices) {
        EXPECT_EQ(s->borderColor(), QColor(Qt::white));
        EXPECT_EQ(s->borderWidth(), DonutChart::kEcart);
        EXPECT_TRUE(s->isLabelVisible());
        EXPECT_EQ(s->labelColor(), QColor(Qt::white));
        EXPECT_EQ(s->labelPosition(), QPieSlice::LabelInsideHorizontal);
    }
    EXPECT_EQ(slices[0]->label(), "75%");
    EXPECT_EQ(d.centre(), "400");
    EXPECT_EQ(d.sousCentre(), "FCFA");
    EXPECT_EQ(d.minimumSize(), QSize(178, 178)) << "the ring never has to shrink";
}

TEST(TresorerieChartsTest, DonutSectionsWithoutValueOrAlone) {
    DonutChart d(40, 30);
    tctShow(d, QSize(300, 250));
    // A lone share: a whole ring with no gap; the empty section draws nothing.
    d.setData({{500, kTctVert, "100%"}, {0, kTctRouge, "0%"}}, "500", "FCFA");
    auto slices = d.series()->slices();
    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices[0]->pen().style(), Qt::NoPen);
    EXPECT_EQ(slices[1]->pen().style(), Qt::NoPen);
    EXPECT_FALSE(slices[1]->isLabelVisible());
    EXPECT_NEAR(tctRayons(d).first, 70, 0.5) << "no gap border to make room for";

    // A share too narrow for its label keeps the slice and hides the text.
    d.setData({{97, kTctBleu, "97%"}, {3, kTctVert, "3%"}}, "2", "categories");
    slices = d.series()->slices();
    EXPECT_TRUE(slices[0]->isLabelVisible());
    EXPECT_FALSE(slices[1]->isLabelVisible());
    EXPECT_EQ(d.centre(), "2");

    // Categories that net to nothing: equal grey sections, each "0%".
    d.setData({{0, kTctBleu, "0%"}, {0, kTctVert, "0%"}}, "2", "categories");
    slices = d.series()->slices();
    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices[0]->value(), slices[1]->value());
    EXPECT_EQ(slices[0]->color(), QColor(0xE0E0E0));
    EXPECT_EQ(slices[0]->borderWidth(), DonutChart::kEcart);
    EXPECT_EQ(d.sections().size(), 2u);
    EXPECT_EQ(d.sections()[1].couleur, kTctVert) << "the sections stay as given";
}

TEST(TresorerieChartsTest, EvolutionCurvesAxesAndGrid) {
    EvolutionChart c;
    tctShow(c, QSize(400, 300));
    const QStringList jours{"25/03", "26/03", "27/03", "28/03", "29/03", "30/03", "31/03"};
    const std::vector<double> entrees{0, 200, 0, 0, 400, 50, 0};
    const std::vector<double> sorties{150, 0, 0, 0, 0, 0, 100};
    c.setData(entrees, sorties, jours);
    EXPECT_EQ(c.maximum(), 400);
    EXPECT_EQ(c.axeJours()->categories(), jours);
    EXPECT_FALSE(c.axeJours()->isGridLineVisible()) << "no vertical grid lines";
    EXPECT_FALSE(c.axeJours()->isLineVisible());
    EXPECT_EQ(c.axeValeurs()->min(), 0);
    EXPECT_DOUBLE_EQ(c.axeValeurs()->max(), 480);
    EXPECT_EQ(c.axeValeurs()->tickType(), QValueAxis::TicksDynamic);
    EXPECT_DOUBLE_EQ(c.axeValeurs()->tickInterval(), 100) << "a grid line every quarter of the maximum";
    EXPECT_FALSE(c.axeValeurs()->labelsVisible());

    const auto valeurs = [](QScatterSeries* s) {
        std::vector<double> v;
        for (const QPointF& p : s->points()) v.push_back(p.y());
        return v;
    };
    EXPECT_EQ(valeurs(c.pointsEntrees()), entrees);
    EXPECT_EQ(valeurs(c.pointsSorties()), sorties);
    EXPECT_EQ(c.pointsEntrees()->color(), kTctVert);
    EXPECT_EQ(c.courbeSorties()->pen().color(), kTctRouge);
    EXPECT_EQ(c.courbeEntrees()->pen().widthF(), 2.5);
    EXPECT_EQ(c.pointsEntrees()->markerSize(), 6);
    EXPECT_EQ(c.pointsEntrees()->pen().color(), QColor(Qt::white));
    EXPECT_NEAR(c.aireEntrees()->brush().color().alphaF(), 0.08, 0.001);
    EXPECT_EQ(c.aireEntrees()->brush().color().rgb(), kTctVert.rgb());

    // The curve goes through every day's value and, between two days, stays
    // between them: never under zero, never over the maximum. The area's
    // top is the curve and its bottom zero.
    for (QLineSeries* ligne : {c.courbeEntrees(), c.courbeSorties()}) {
        const auto pts = ligne->points();
        const auto& vals = ligne == c.courbeEntrees() ? entrees : sorties;
        EXPECT_EQ(pts.front().x(), 0);
        EXPECT_EQ(pts.back().x(), 6);
        for (const QPointF& p : pts) {
            const auto k = static_cast<std::size_t>(p.x());
            if (p.x() == static_cast<double>(k)) {
                EXPECT_DOUBLE_EQ(p.y(), vals[k]) << p.x();
            }
            const double bas = std::min(vals[k], vals[std::min<std::size_t>(k + 1, 6)]);
            const double haut = std::max(vals[k], vals[std::min<std::size_t>(k + 1, 6)]);
            EXPECT_GE(p.y(), bas - 1e-9) << p.x();
            EXPECT_LE(p.y(), haut + 1e-9) << p.x();
        }
        QAreaSeries* aire = ligne == c.courbeEntrees() ? c.aireEntrees() : c.aireSorties();
        EXPECT_EQ(aire->upperSeries()->points(), pts);
        for (const QPointF& p : aire->lowerSeries()->points()) EXPECT_EQ(p.y(), 0);
    }

    // Each day's label whole and centred under its day, inside the chart and
    // clear of its neighbours, down to the width of a card in a row of three
    // at 800.
    for (int largeur : {400, 230}) {
        tctShow(c, QSize(largeur, 300));
        EXPECT_EQ(c.etiquettesJours(), jours) << largeur;
        for (int x = 0; x < 7; ++x) {
            const QRectF r = c.etiquette(x);
            const double sous = c.chart()->mapToPosition(QPointF(x, 0), c.courbeEntrees()).x();
            EXPECT_NEAR(r.center().x(), sous, 1) << largeur << " " << x;
            EXPECT_GE(r.top(), c.chart()->plotArea().bottom()) << largeur;
            EXPECT_GE(r.left(), 0) << largeur;
            EXPECT_LE(r.right(), largeur) << largeur;
            if (x > 0) {
                EXPECT_LT(c.etiquette(x - 1).right(), r.left()) << largeur << " " << x;
            }
        }
    }

    // A smaller week after a far larger one: the grid follows.
    c.setData({0, 0, 0, 8, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, jours);
    EXPECT_DOUBLE_EQ(c.axeValeurs()->max(), 9.6);
    EXPECT_DOUBLE_EQ(c.axeValeurs()->tickInterval(), 2);
}

TEST(TresorerieChartsTest, EvolutionTooltipOfTheDayUnderThePointer) {
    EvolutionChart c;
    tctShow(c, QSize(420, 260));
    c.setData({0, 0, 1500, 0, 0, 0, 0}, {0, 0, 250, 0, 0, 0, 0},
              {"25/03", "26/03", "27/03", "28/03", "29/03", "30/03", "31/03"});
    QApplication::processEvents();
    const QString entree = "Entree: " + tsMontantDevise(1500);
    const QString sortie = "Sortie: " + tsMontantDevise(250);
    EXPECT_EQ(c.tooltip(2), (QStringList{entree, sortie}));
    EXPECT_TRUE(c.tooltip(7).isEmpty());
    EXPECT_TRUE(c.tooltip(-1).isEmpty());

    // Near day 2's dots, slightly off: day 2 answers.
    const QPointF jour2 = c.chart()->mapToPosition(QPointF(2.3, 1500), c.pointsEntrees());
    const QPoint pos = c.mapFromScene(c.chart()->mapToScene(jour2));
    EXPECT_EQ(c.jourSous(pos), 2);
    QHelpEvent aide(QEvent::ToolTip, pos, c.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(c.viewport(), &aide);
    EXPECT_EQ(QToolTip::text(), entree + "\n" + sortie);
    QToolTip::hideText();

    // Off the plot: no day.
    EXPECT_EQ(c.jourSous(QPoint(2, 2)), -1);
}

}  // namespace
}  // namespace tavrin::tresorerie
