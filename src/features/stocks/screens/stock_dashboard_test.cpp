/*
 * Exercises the stock dashboard through a screen opened by the test fixture: tests seed articles,
 * find the widgets by type or object name, and check them after clicks and synthetic pointer
 * events. The helpers turn chart or ring coordinates into such events, so hovering runs through
 * the charts' own handlers and not through private calls. A test that adds articles to an open
 * screen calls loadData and then settle before it checks the result.
 */
#include <QBarSet>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTest>
#include <QtMath>

#include <cmath>

#include "core/currency/app_constants.h"
#include "features/stocks/screens/stock_dashboard_charts.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/widgets/stock_palette.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

// A pointer move over a chart, as the window system delivers it to the view.
void sdtMove(QChartView* view, QPointF inChart) {
    // The event needs view coordinates while callers give chart ones, so the point goes from chart
    // to scene to view and ends on a whole pixel.
    const QPoint p = view->mapFromScene(view->chart()->mapToScene(inChart));
    QMouseEvent e(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A graphics view takes its mouse events through the viewport, so that is the receiver.
    // sendEvent returns after the event is handled, and the highlight can be checked at once.
    QApplication::sendEvent(view->viewport(), &e);
}

// Leaving has two receivers: the viewport, through which the graphics view ends the hover of its
// items, and the view itself, whose leaveEvent override clears the highlight.
void sdtLeave(QChartView* view) {
    QEvent viewportLeave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &viewportLeave);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
}

// A point of the donut at a distance from its centre (in parts of the ring's
// outer radius) and an angle in degrees from twelve o'clock, clockwise.
QPointF sdtOnRing(StockDonutChart* donut, double radiusPart, double degrees) {
    const QRectF area = donut->chart()->plotArea();
    // pieSize is a fraction of the shorter side of the plot area: 400 by 300 at 0.88 gives an
    // outer radius of 132.
    const double outer = std::min(area.width(), area.height()) / 2 * donut->series()->pieSize();
    const double a = qDegreesToRadians(degrees);
    // The y axis points down, so the cosine is negated to make 0 degrees point up. With an outer
    // radius of 100 and a part of 0.78, 90 degrees lands 78 to the right of the centre.
    return area.center() + QPointF(outer * radiusPart * std::sin(a), -outer * radiusPart * std::cos(a));
}

// Slice angles are degrees clockwise from twelve o'clock, as sdtOnRing expects. A 20% slice that
// follows one of 60% starts at 216, spans 72 and has its middle at 252.
double sdtMidAngle(QPieSlice* s) { return s->startAngle() + s->angleSpan() / 2; }

class StockDashboardTest : public StockScreensTest {
protected:
    // Adds a family with one category under it, whose id is "K" plus the family id; an article
    // meant for F1 is therefore filed under KF1.
    void addFamily(const std::string& f, const std::string& nom) {
        service->addFamille({.id = f, .code = f, .nom = nom, .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
        service->addCategorie({.id = "K" + f, .familleId = f, .code = "K" + f, .nom = "Cat " + nom,
                               .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    }
    // Boissons 3, Epicerie 1, one without a category ("Autre"); sale prices
    // (twice the purchase price) 800, 2000, 2000, 12000 and 240000.
    void seedCatalogue() {
        addFamily("F1", "Boissons");
        addFamily("F2", "Epicerie");
        good("a", "Jus", 400, "KF1");
        good("b", "Eau", 1000, "KF1");
        good("c", "Soda", 1000, "KF1");
        good("d", "Riz", 6000, "KF2");
        good("e", "Divers", 120000);
    }
    static QString text(QWidget* screen, const char* name) { return screen->findChild<QLabel*>(name)->text(); }
};

TEST_F(StockDashboardTest, ChartsShowTheFamilySharesAndPriceBandsAndTheToggleHidesThem) {
    seedCatalogue();
    auto screen = openScreen();
    auto* donut = screen->findChild<StockDonutChart*>();
    auto* bars = screen->findChild<StockBarChart*>();
    auto* area = screen->findChild<QStackedWidget*>("chartArea");
    auto* toggle = screen->findChild<QPushButton*>("chartsToggle");
    ASSERT_TRUE(donut && bars && area && toggle);

    ASSERT_EQ(donut->series()->count(), 3);
    // The article without a category still counts in the total of five, so three articles make 60%
    // and one makes 20%.
    const char* labels[] = {"Boissons  60%", "Epicerie  20%", "Autre  20%"};
    const double values[] = {3, 1, 1};
    for (int i = 0; i < 3; ++i) {
        QPieSlice* s = donut->series()->slices()[i];
        EXPECT_EQ(s->label(), labels[i]);
        EXPECT_EQ(s->value(), values[i]);
        // rgb() disregards the alpha, so the fading of slices that are not hovered does not upset
        // the comparison.
        EXPECT_EQ(s->color().rgb(), stock_palette::chartColor(i).rgb()) << "palette colour by position";
    }
    EXPECT_EQ(donut->centreText(), "5");

    // One bar per band, each in its own column and colour.
    const auto sets = bars->series()->barSets();
    ASSERT_EQ(sets.size(), 6);
    // The five articles fall into four bands; bands 2 and 4 stay at 0 but still have a set.
    const double counts[] = {1, 2, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sets[i]->at(i), counts[i]) << i;
        EXPECT_EQ(sets[i]->sum(), counts[i]) << "a band's set holds only its own column";
    }
    EXPECT_EQ(screen->findChild<QLabel*>("priceChartTitle")->text(),
              "Distribution par tranche de prix (" + QString::fromStdString(AppConstants::currencySymbol) + ")");

    EXPECT_EQ(text(screen.get(), "dashboardHint"), "Les graphiques sont affiches par defaut pour offrir une vue rapide complete.");
    EXPECT_EQ(toggle->text(), "Masquer les graphiques");
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(donut->isVisible() && bars->isVisible());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(screen->showCharts());
    EXPECT_FALSE(donut->isVisible() || bars->isVisible());
    EXPECT_EQ(area->currentIndex(), 1);
    EXPECT_EQ(text(screen.get(), "chartsClosedText"),
              "Les graphiques restent disponibles a la demande pour garder cette page plus lisible.");
    EXPECT_EQ(text(screen.get(), "dashboardHint"), "Les graphiques sont masques. Vous pouvez les reafficher a tout moment.");
    EXPECT_EQ(toggle->text(), "Afficher les graphiques");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(donut->isVisible() && bars->isVisible());

    // Family management off: no family card, the price card alone.
    familles = false;
    // The flag changes under an open screen, so onParams is called before the cards are checked.
    screen->onParams();
    EXPECT_FALSE(donut->isVisible());
    EXPECT_TRUE(bars->isVisible());
}

TEST_F(StockDashboardTest, HoveringHighlightsASliceOrABarAndLeavingClearsIt) {
    seedCatalogue();
    auto screen = openScreen();
    auto* donut = screen->findChild<StockDonutChart*>();
    auto* bars = screen->findChild<StockBarChart*>();
    ASSERT_TRUE(donut && bars);
    // These pointers hold only as long as setParts does not rebuild the series; the figures stay
    // the same throughout this test.
    const auto slices = donut->series()->slices();

    struct RingCase {
        const char* name;
        double radiusPart;
        double degrees;
        std::optional<int> expected;
    };
    // Hole and pie size are both relative to the plot area, so the ring runs from 0.55 / 0.88 =
    // 0.625 to 1 of the outer radius: 0.78 lies on it and 0.2 in the hole.
    const RingCase ring[] = {
        {"just right of twelve o'clock: the first part", 0.78, 2, 0},
        {"the middle of the second part", 0.78, sdtMidAngle(slices[1]), 1},
        {"in the hole, near the centre: nothing", 0.2, 90, std::nullopt},
        {"the third part", 0.78, sdtMidAngle(slices[2]), 2},
    };
    // The order of the cases matters: the hole comes after a highlighted slice and must clear it,
    // and the last case leaves part 2 highlighted for the checks below.
    for (const auto& c : ring) {
        sdtMove(donut, sdtOnRing(donut, c.radiusPart, c.degrees));
        EXPECT_EQ(donut->highlighted(), c.expected) << c.name;
    }
    EXPECT_EQ(donut->hoverText(), "Autre  20%");
    EXPECT_TRUE(slices[2]->isExploded());
    EXPECT_EQ(slices[2]->color().alpha(), 255);
    EXPECT_LT(slices[0]->color().alpha(), 255) << "the other parts are faded";
    EXPECT_TRUE(donut->chart()->legend()->markers(donut->series())[2]->font().bold());
    sdtLeave(donut);
    EXPECT_EQ(donut->highlighted(), std::nullopt);
    EXPECT_FALSE(slices[2]->isExploded());

    // A band's whole column answers; a band at 0 is highlighted without a count.
    auto* series = bars->series();
    // The caption is a private member of the chart view, so it is picked out of the chart's direct
    // children by its item type.
    auto* caption = [&]() -> QGraphicsSimpleTextItem* {
        for (QGraphicsItem* item : bars->chart()->childItems())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item)) return t;
        return nullptr;
    }();
    ASSERT_TRUE(caption);
    // Column 1 spans 0.5 to 1.5, but its bar, 0.52 wide, ends at 1.26. At 1.4 the pointer is
    // therefore beside the bar and still inside the column.
    sdtMove(bars, bars->chart()->mapToPosition(QPointF(1.4, 0.1), series));
    EXPECT_EQ(bars->highlighted(), 1);
    EXPECT_EQ(bars->hoverText(), "2");
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "2");
    // A smaller y is higher up, so the caption has to start before the bar's top at (1, 2).
    EXPECT_LT(caption->pos().y(), bars->chart()->mapToPosition(QPointF(1, 2), series).y()) << "above its bar";
    sdtMove(bars, bars->chart()->mapToPosition(QPointF(2, 1.5), series));
    EXPECT_EQ(bars->highlighted(), 2);
    EXPECT_EQ(bars->hoverText(), "");
    EXPECT_FALSE(caption->isVisible());
    sdtLeave(bars);
    EXPECT_EQ(bars->highlighted(), std::nullopt);

    // A reload with the same figures keeps the slices (and a hover on them).
    sdtMove(donut, sdtOnRing(donut, 0.78, 2));
    // A rebuild in setParts would reset the highlight, so index 0 surviving the reload shows that
    // equal parts made it return early.
    screen->loadData(true);
    settle();
    EXPECT_EQ(donut->highlighted(), 0);
}

TEST_F(StockDashboardTest, AnEmptyCatalogueAndANarrowWindowKeepOnlyTheIndicators) {
    auto screen = openScreen(1280, 800);
    auto* toggle = screen->findChild<QPushButton*>("chartsToggle");
    auto* area = screen->findChild<QStackedWidget*>("chartArea");
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_EQ(text(screen.get(), "dashboardHint"), "Les indicateurs essentiels restent visibles en permanence.");
    EXPECT_TRUE(area->isVisible());
    // Page 1 is also the page shown when the user hides the charts; with no article it carries
    // another message.
    EXPECT_EQ(area->currentIndex(), 1);
    EXPECT_EQ(text(screen.get(), "chartsClosedText"), "Aucune donnee analytique exploitable pour le moment.");
    EXPECT_EQ(text(screen.get(), "statTotal"), "0");

    // Nine families: nine slices, seven legend rows.
    for (int i = 0; i < 9; ++i) {
        const std::string f = "F" + std::to_string(i);
        addFamily(f, "Famille " + std::to_string(i));
        good("a" + std::to_string(i), "Article", 100, "K" + f);
    }
    screen->loadData();
    settle();
    auto* donut = screen->findChild<StockDonutChart*>();
    EXPECT_EQ(donut->series()->count(), 9);
    int rows = 0;
    // Hidden markers remain in the list, so the visible ones are counted instead of taking its
    // size.
    for (auto* m : donut->chart()->legend()->markers(donut->series())) rows += m->isVisible() ? 1 : 0;
    EXPECT_EQ(rows, 7);

    // Narrow: two rows of indicators, no chart area; the button still flips.
    screen->resize(599, 800);
    settle();
    EXPECT_FALSE(area->isVisible());
    auto* grid = screen->findChild<QWidget*>("dashboard")->findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 2);
    // A row count of 2 could include an empty row, so a card is also looked for in the first cell
    // of the second one.
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget()->objectName(), "statOutCard");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text(), "Afficher les graphiques");
}

TEST_F(StockDashboardTest, TheLowAndOutOfStockCardsSwitchTheirExclusiveFilters) {
    good("a", "Vide", 100);
    good("b", "Bas", 100, "", 5);
    row("a", "E1", 0);
    row("b", "E1", 2);
    auto screen = openScreen();
    auto* low = screen->findChild<QPushButton*>("statLowCard");
    auto* out = screen->findChild<QPushButton*>("statOutCard");
    // The article at 0 counts as out of stock and not as low too, so both cards show 1.
    EXPECT_EQ(text(screen.get(), "statLow"), "1");
    EXPECT_EQ(text(screen.get(), "statOut"), "1");
    QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_TRUE(screen->filters().outOfStock);
    // Pressed while the other filter is still on, to show that switching one on switches the other
    // off; the next press on the same card switches it off again.
    QTest::mouseClick(low, Qt::LeftButton);
    EXPECT_TRUE(screen->filters().lowStock);
    EXPECT_FALSE(screen->filters().outOfStock);
    QTest::mouseClick(low, Qt::LeftButton);
    EXPECT_FALSE(screen->filters().lowStock);
    // Both filters are off by now, so this click shows that the total card turns neither of them
    // on.
    QTest::mouseClick(screen->findChild<QPushButton*>("statTotalCard"), Qt::LeftButton);
    EXPECT_FALSE(screen->filters().lowStock || screen->filters().outOfStock) << "the other cards filter nothing";
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing
