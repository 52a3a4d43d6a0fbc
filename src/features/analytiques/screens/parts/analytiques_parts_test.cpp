/*
 * Builds the charts, lists and cards of the analytics pages as real widgets and checks what a user
 * would see or tap. The tests find child widgets by object name, read labels, axes, series and
 * sizes from them, and send mouse clicks, so those object names are part of what is being checked.
 * The small helpers at the top do the reading for the chart tests. Builders return a raw pointer,
 * which a `unique_ptr` takes over at once or at the start of a loop turn. A running `QApplication`
 * is required throughout.
 */
#include <cmath>

#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplineSeries>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/currency/app_constants.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;

// A widget that is not the empty box gives a null text, so a chart drawn by mistake fails the
// comparison instead of crashing. Inside the box the message label must exist, because its pointer
// is used directly.
QString apEmptyMessage(QWidget* w) {
    if (w->objectName() != "emptyChart") return {};
    return w->findChild<QLabel*>("emptyChartMessage")->text();
}

// Gives null when the widget holds no chart view; the helpers below use the result unchecked and
// so need a widget that really drew a chart.
QChart* apChart(QWidget* w) {
    auto* view = w->findChild<QChartView*>();
    return view ? view->chart() : nullptr;
}

QStringList apDateLabels(QWidget* w) {
    // The axis is found by name and then cast without a check, so only a `QCategoryAxis` may carry
    // the name "dateAxis".
    for (QAbstractAxis* a : apChart(w)->axes(Qt::Horizontal))
        if (a->objectName() == "dateAxis") return static_cast<QCategoryAxis*>(a)->categoriesLabels();
    return {};
}

// Takes the first vertical axis, so the chart must have at least one and it must be a
// `QCategoryAxis`.
QCategoryAxis* apValueAxis(QWidget* w) { return static_cast<QCategoryAxis*>(apChart(w)->axes(Qt::Vertical).front()); }

std::vector<CaEvolutionPoint> apDays(int n) {
    std::vector<CaEvolutionPoint> v;
    // Turnover grows by 100 a day from 0, so a point's value tells its index. Days past 31 roll
    // into the next month: `i` = 31 asks for 32 January and gives 1 February.
    for (int i = 0; i < n; ++i) v.push_back({.ca = 100.0 * i, .date = DateTime::local(2026, 1, 1 + i)});
    return v;
}

TEST(AnalytiquesCharts, EmptyInputsShowTheEmptyBoxThatCannotBeTapped) {
    int taps = 0;
    auto tap = [&] { ++taps; };
    // Two kinds of emptiness are covered: no entries at all, and entries whose values are all
    // zero, as for the weeks and the hours. All the widgets exist before the loop starts.
    const struct {
        QWidget* w;
        const char* message;
    } cases[] = {
        {caLineChart({}, fmtAmount, tap), "Aucune donnée d'évolution"},
        {weekComparisonChart({{"actuelle", 0}}, fmtAmount, tap), "Aucune donnée"},
        {heatmapHoursChart({{9, 0}}, tap), "Aucune vente enregistrée"},
        {personnelBarChart({}, colors::green, fmtAmount, tap), "Aucune donnée"},
        {donutChart({}, tap), "Aucune donnée"},
        {stockValueChart({}, tap), "Aucune donnée"},
        {stockMovementChart({}, tap), "Aucun mouvement"},
        {resolutionTimeChart({}, tap), "Aucune donnée"},
        {rankList({}, colors::indigo, std::nullopt, 10), "Aucun élément"},
        {ecartCaisseList({}, tap), "Aucune donnée"},
    };
    for (const auto& c : cases) {
        // Takes ownership, so each box is deleted at the end of its turn.
        std::unique_ptr<QWidget> w(c.w);
        EXPECT_EQ(apEmptyMessage(w.get()), QString::fromUtf8(c.message));
        // The box may not grow past 120. With a height of 0 the check compares 120 with itself and
        // passes.
        EXPECT_EQ(w->height() > 0 ? w->maximumHeight() : 120, 120);
        w->resize(300, 120);
        // Without a position the click lands in the middle of the widget.
        QTest::mouseClick(w.get(), Qt::LeftButton);
    }
    // One counter serves the whole table, so a single tap from whichever box is enough to fail.
    EXPECT_EQ(taps, 0);
}

// A click on the drawing of a chart, not only on its card's margin, opens
// the chart's detail, once; the tabs build their charts with these.
TEST(AnalytiquesCharts, AClickOnTheChartItselfOpensItsDetailOnce) {
    // Must stand before the dates, which are built as local days inside its scope.
    ScopedTimeZone tz("Africa/Douala");
    int taps = 0;
    auto tap = [&] { ++taps; };
    const DateTime d1 = DateTime::local(2026, 1, 1), d2 = DateTime::local(2026, 1, 2);
    const struct {
        QWidget* w;
        const char* name;
    } cases[] = {
        {caLineChart(apDays(5), fmtAmount, tap), "turnover"},
        {weekComparisonChart({{"actuelle", 500}, {"precedente", 300}}, fmtAmount, tap), "weeks"},
        {heatmapHoursChart({{9, 3}, {14, 5}}, tap), "hours"},
        {personnelBarChart({{"Awa", 1000}, {"Paul", 400}}, colors::green, fmtAmount, tap), "bars"},
        {donutChart({{"Boissons", 60}, {"Épicerie", 40}}, tap), "donut"},
        {stockValueChart({{.date = d1, .valeur = 100}, {.date = d2, .valeur = 300}}, tap), "stock value"},
        {stockMovementChart({{.date = d1, .entrees = 4, .sorties = 1}, {.date = d2, .entrees = 2, .sorties = 3}}, tap),
         "movements"},
        {resolutionTimeChart({{"urgent", 4}, {"normal", 20}}, tap), "resolution"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> w(c.w);
        // A widget without a height of its own gets 260, so that there is an area to click in.
        w->resize(500, w->height() > 0 ? w->height() : 260);
        w->show();
        // Showing the widget and handling the pending events lays out the children; before that,
        // the centre used for the click could be that of a stale geometry.
        QApplication::processEvents();
        // The charts share one counter, so it restarts for each of them.
        taps = 0;
        QWidget* target = w.get();
        // A chart view receives mouse events on its viewport, not on itself. Charts painted
        // without a view are reached through the first child of their card.
        if (auto* view = w->findChild<QChartView*>()) target = view->viewport();
        else if (auto* card = qobject_cast<HoverCard*>(w.get()); card && !card->findChildren<QWidget*>().isEmpty())
            target = card->findChildren<QWidget*>().front();
        // If the target were still the card, the click would only prove that the card reacts,
        // which is not the point here.
        ASSERT_NE(target, w.get()) << c.name << ": nothing drawn inside the card";
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        // Exactly one: 0 means the drawing swallowed the click, 2 that both the drawing and the
        // card answered it.
        EXPECT_EQ(taps, 1) << c.name;
    }
}

TEST(AnalytiquesCharts, DateAxisLabelsOnlyTheChosenPoints) {
    ScopedTimeZone tz("Africa/Douala");
    // Each pair is a number of days and the expected step between labels.
    for (auto [n, every] : {std::pair{31, 3}, std::pair{11, 1}, std::pair{80, 10}, std::pair{10, 1}}) {
        std::unique_ptr<QWidget> w(caLineChart(apDays(n), fmtAmount));
        const QStringList labels = apDateLabels(w.get());
        // The division rounds up, since the first point is always labelled: 31 days at step 3 give
        // (31 + 2) / 3 = 11 labels, and 80 at step 10 give 8.
        EXPECT_EQ(labels.size(), (n + every - 1) / every) << n;
        EXPECT_EQ(labels.front(), "01/01");
        // The rule function must agree with the drawn axis on every index, labelled or not.
        for (int i = 0; i < n; ++i) EXPECT_EQ(dateAxisLabels(i, n), i % every == 0) << n << " " << i;
    }
    std::unique_ptr<QWidget> w(caLineChart(apDays(31), fmtAmount));
    // At step 3 the second label belongs to index 3, which is 4 January.
    EXPECT_EQ(apDateLabels(w.get())[1], "04/01");
    // One curve with the area under it.
    const auto series = apChart(w.get())->series();
    // The order matters: the area comes first and the curve second, which the two casts below rely
    // on.
    EXPECT_EQ(series.size(), 2);
    auto* line = qobject_cast<QSplineSeries*>(series[1]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->count(), 31);
    // The horizontal position is the point's index, not its date, and the value is 100 × 30.
    EXPECT_EQ(line->at(30), QPointF(30, 3000));
    EXPECT_NE(qobject_cast<QAreaSeries*>(series[0]), nullptr);
}

TEST(AnalytiquesCharts, WeekComparisonWithOnlyTheLastWeek) {
    // The current week is missing, yet one value above zero is enough to draw the chart instead of
    // the empty box.
    std::unique_ptr<QWidget> w(weekComparisonChart({{"precedente", 500}}, fmtAmount));
    auto* bars = qobject_cast<QBarSeries*>(apChart(w.get())->series().front());
    ASSERT_NE(bars, nullptr);
    // The missing week keeps its place as a bar of 0, so the two labels still match their bars.
    EXPECT_EQ(bars->barSets().front()->at(0), 0);
    EXPECT_EQ(bars->barSets().front()->at(1), 500);
    // The axis leaves a fifth above the tallest bar: 500 × 1.2 = 600.
    EXPECT_DOUBLE_EQ(apValueAxis(w.get())->max(), 600);
    const auto x = static_cast<QCategoryAxis*>(apChart(w.get())->axes(Qt::Horizontal).front());
    EXPECT_EQ(x->categoriesLabels(), (QStringList{"Semaine N", "Semaine N-1"}));
    QStringList keys;
    for (auto* l : w->findChildren<QLabel*>("legendLabel")) keys << l->text();
    EXPECT_EQ(keys, (QStringList{"Semaine actuelle", QString::fromUtf8("Semaine précédente")}));
}

TEST(AnalytiquesCharts, HoursStrip) {
    {  // Sales only at 23 h: drawn, every bar at its minimum and no count.
        HeatmapHours h({{23, 5}});
        // The strip covers 6 h to 22 h, so a sale at 23 h has no bar. The minimum of 4 keeps an
        // hour without sales visible.
        for (int hour = 6; hour <= 22; ++hour) {
            EXPECT_EQ(h.barHeight(hour), 4);
            EXPECT_EQ(h.countAt(hour), 0);
        }
        std::unique_ptr<QWidget> w(heatmapHoursChart({{23, 5}}));
        // The sale still counts as data: the strip is built, not the empty box, although none of
        // its bars shows a count.
        EXPECT_NE(w->findChild<HeatmapHours*>(), nullptr);
    }
    HeatmapHours h({{14, 12}, {10, 6}});
    // Heights are relative to the busiest hour: 12 sales take the full 100, and 6 sales take half
    // of it.
    EXPECT_EQ(h.barHeight(14), 100);
    EXPECT_EQ(h.barHeight(10), 50);
    EXPECT_EQ(h.barColor(14), colors::indigo);
    EXPECT_EQ(h.tooltipFor(14), "14h : 12 ventes");
}

TEST(AnalytiquesCharts, PersonnelBarsKeepTheEightLargest) {
    KpiMap<std::string, double> values;
    // Twelve agents from 10 to 120 are added in rising order, so keeping the first eight as given
    // would produce the wrong bars.
    for (int i = 0; i < 12; ++i) values.emplace_back("Agent numéro " + std::to_string(i), 10.0 * (i + 1));
    std::unique_ptr<QWidget> w(personnelBarChart(values, colors::green, fmtAmount));
    auto* bars = qobject_cast<QBarSeries*>(apChart(w.get())->series().front());
    ASSERT_NE(bars, nullptr);
    QBarSet* set = bars->barSets().front();
    ASSERT_EQ(set->count(), 8);
    EXPECT_EQ(set->at(0), 120);
    // The eight largest run from 120 down to 50; the agents at 40, 30, 20 and 10 are dropped.
    EXPECT_EQ(set->at(7), 50);
    EXPECT_EQ(set->selectedBars(), QList<int>{0}) << "the largest stands out in the full colour";
    EXPECT_EQ(set->selectedColor(), colors::green);
    // Again a fifth of headroom: 120 × 1.2 = 144.
    EXPECT_DOUBLE_EQ(apValueAxis(w.get())->max(), 144);
    const auto x = static_cast<QCategoryAxis*>(apChart(w.get())->axes(Qt::Horizontal).front());
    // The largest value belongs to "Agent numéro 11". The name is cut to nine characters, the
    // space included, and a full stop is added.
    EXPECT_EQ(x->categoriesLabels().front(), QString::fromUtf8("Agent num."));
    EXPECT_EQ(personnelBarName("Court"), "Court");
    EXPECT_EQ(personnelBarName(std::string(18, 'x')), QString(9, 'x') + ".");
}

TEST(AnalytiquesCharts, SmallCountsStepByWholeUnits) {
    // Rounds to whole numbers, as a count is shown. An axis stepping by 0.5 would then print the
    // same number on two lines, which the expected graduations rule out.
    const ValueFormatter entier = [](double v) { return QString::number(std::llround(v)); };
    struct Cas {
        double compte;
        QStringList graduations;
    };
    for (const Cas& c : {Cas{1, {"0", "1"}}, Cas{2, {"0", "1", "2"}}, Cas{3, {"0", "1", "2", "3"}}}) {
        std::unique_ptr<QWidget> w(personnelBarChart({{"Awa", c.compte}}, colors::green, entier));
        QCategoryAxis* y = apValueAxis(w.get());
        EXPECT_EQ(y->categoriesLabels(), c.graduations) << c.compte;
        // The bar's top sits on the labelled line of its count.
        const QStringList labels = y->categoriesLabels();
        // Looks up the line that carries the count's own text, so that its position can be
        // compared with the height of the bar.
        const auto pos = labels.indexOf(QString::number(std::llround(c.compte)));
        // Stops the test here if the label is missing, because the index is used on the next line.
        ASSERT_GE(pos, 0);
        // The end value of a category is where its line is drawn, so it must be the count itself.
        EXPECT_DOUBLE_EQ(y->endValue(labels[pos]), c.compte);
    }
}

TEST(AnalytiquesCharts, RevenueWithoutSalesLabelsOnlyZero) {
    const ValueFormatter fcfa = [](double v) { return QString::number(std::llround(v)) + " FCFA"; };
    // Two days at zero are data, unlike an empty list, so a chart is drawn.
    std::unique_ptr<QWidget> w(caLineChart({{.ca = 0, .date = DateTime::local(2026, 3, 1)}, {.ca = 0, .date = DateTime::local(2026, 3, 2)}}, fcfa));
    QCategoryAxis* y = apValueAxis(w.get());
    EXPECT_EQ(y->categoriesLabels(), QStringList{"0 FCFA"});
    // The top must stay above zero, otherwise the axis would have no height to draw on.
    EXPECT_GT(y->max(), 0);
}

TEST(AnalytiquesCharts, DonutPaletteWrapsAfterEight) {
    KpiMap<std::string, double> shares;
    // Nine shares for a palette of eight colours: the one at index 8 starts the palette again.
    for (int i = 0; i < 9; ++i) shares.emplace_back("K" + std::to_string(i), i == 0 ? 42.6 : 5);
    std::unique_ptr<QWidget> w(donutChart(shares));
    auto* pie = qobject_cast<QPieSeries*>(apChart(w.get())->series().front());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 9);
    EXPECT_EQ(pie->slices()[8]->color(), pie->slices()[0]->color());
    EXPECT_EQ(pie->slices()[0]->color(), colors::indigo);
    // The share is rounded for its label: 42.6 becomes 43.
    EXPECT_EQ(pie->slices()[0]->label(), "43%");
    // A hole larger than zero is what makes the pie a ring.
    EXPECT_GT(pie->holeSize(), 0);
    EXPECT_EQ(w->findChildren<QLabel*>("donutKey").size(), 9);
}

TEST(AnalytiquesCharts, StockValueAndMovementCurves) {
    std::unique_ptr<QWidget> flat(stockValueChart({{DateTime::local(2026, 3, 1), 0}, {DateTime::local(2026, 3, 2), 0}}));
    EXPECT_DOUBLE_EQ(apValueAxis(flat.get())->min(), 0);
    // Values that are all zero would leave minimum and maximum equal; a top of 1.1 keeps a usable
    // range.
    EXPECT_DOUBLE_EQ(apValueAxis(flat.get())->max(), 1.1);
    EXPECT_EQ(stockValueAxisLabel(1499), "1k");
    // The unit is chosen from the value before rounding. 999 999 is under a million, so it stays
    // in thousands and rounds to "1000k".
    EXPECT_EQ(stockValueAxisLabel(999'999), "1000k");
    EXPECT_EQ(stockValueAxisLabel(1'000'000), "1,0M");
    EXPECT_EQ(stockValueAxisLabel(800), "800");

    // After the date come the entries and then the exits: entries peak at 5, exits at 9.
    const std::vector<StockMovementPoint> pts{{DateTime::local(2026, 3, 1), 3, 9}, {DateTime::local(2026, 3, 2), 5, 1}};
    const struct {
        const char* mode;
        QStringList lines;
        double top;
        QStringList legend;
    } cases[] = {
        {"entrees", {"entrees"}, 6, {QString::fromUtf8("Entrées")}},
        {"sorties", {"sorties"}, 10, {"Sorties"}},
        {"", {"entrees", "sorties"}, 10, {QString::fromUtf8("Entrées"), "Sorties"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> w(stockMovementChart(pts, {}, QString::fromUtf8(c.mode)));
        QStringList lines;
        // Only the spline curves are collected, so series of another kind in the chart do not
        // disturb the comparison.
        for (QAbstractSeries* s : apChart(w.get())->series())
            if (qobject_cast<QSplineSeries*>(s)) lines << s->name();
        EXPECT_EQ(lines, c.lines) << c.mode;
        EXPECT_DOUBLE_EQ(apValueAxis(w.get())->max(), c.top) << c.mode;
        QStringList keys;
        for (auto* l : w->findChildren<QLabel*>("legendLabel")) keys << l->text();
        EXPECT_EQ(keys, c.legend) << c.mode;
    }
    std::unique_ptr<QWidget> small(stockMovementChart({{DateTime::local(2026, 3, 1), 0.5, 0}}, {}, "entrees"));
    EXPECT_DOUBLE_EQ(apValueAxis(small.get())->max(), 2) << "at least 1, plus 1";
}

TEST(AnalytiquesCharts, ResolutionBarsOverFortyEightHours) {
    std::unique_ptr<QWidget> w(resolutionTimeChart({{"urgente", 60}, {"haute", 12}, {"normale", 1}, {"basse", 2}, {"autre", 3}}));
    QList<double> fractions;
    for (auto* b : w->findChildren<QWidget*>("resolutionBar")) fractions << b->property("fraction").toDouble();
    // Bars are measured against 48 hours and capped at full width: 60 hours give 1.0 and 12 hours
    // give 0.25. The rows keep the order in which they were given.
    EXPECT_EQ(fractions, (QList<double>{1.0, 0.25, 1.0 / 48, 2.0 / 48, 3.0 / 48}));
    // The cap applies to the bar alone; the text still gives the full 60 hours.
    EXPECT_EQ(w->findChildren<QLabel*>("resolutionHours").front()->text(), "60,0h");
    EXPECT_EQ(resolutionColor(4), colors::red);
    EXPECT_EQ(resolutionColor(2), colors::sky);
}

// Under an application sheet that gives every widget one text colour, a
// styled label still shows its own colour, on one line or wrapped, and a
// label later given a sheet of its own takes that sheet's colour.
TEST(AnalytiquesCards, StyledLabelsKeepTheirColourUnderTheApplicationSheet) {
    // The sheet belongs to the whole application, so it is put back at the end or later tests
    // would inherit it. Only EXPECT checks stand in between, and they do not leave the test.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget { color: #1a1a1a; }"));
    struct Case {
        bool wrap;
        QString ownSheet;
        QColor expected;
    };
    for (const Case& c : {Case{false, {}, QColor(Qt::red)}, Case{true, {}, QColor(Qt::red)},
                          Case{false, QStringLiteral("color: #0000ff;"), QColor(Qt::blue)}}) {
        // Solid blocks give large areas of the pure text colour, where thin letters would leave
        // mostly blended edges.
        std::unique_ptr<QLabel> label(styledLabel(QStringLiteral("██ ██ ██"), TS::h1().withColor(Qt::red)));
        label->setWordWrap(c.wrap);
        if (!c.ownSheet.isEmpty()) label->setStyleSheet(c.ownSheet);
        // A width of 40 forces the wrapping case onto several lines.
        label->resize(c.wrap ? 40 : 200, 80);
        const QImage shot = label->grab().toImage();
        int matching = 0, dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                // Translucent pixels are skipped, since their colour is not reliable enough to
                // count.
                if (px.alpha() < 250) continue;
                matching += px.rgb() == c.expected.rgb();
                // The application's colour has 26 in each channel and so counts as dark. Pure red
                // or blue has one channel at 255 and does not.
                dark += px.red() < 60 && px.green() < 60 && px.blue() < 60;
            }
        EXPECT_GT(matching, 20) << "wrap " << c.wrap << " sheet " << c.ownSheet.toStdString();
        EXPECT_EQ(dark, 0) << "wrap " << c.wrap << " sheet " << c.ownSheet.toStdString();
    }
    qApp->setStyleSheet(before);
}

TEST(AnalytiquesCards, KpiGridColumnsAndTiles) {
    // Tiles share what is left after gaps of 12: (1000 - 3 × 12) / 4 = 241 and (600 - 12) / 2 =
    // 294. The widths 600 and 601 sit on either side of a change of column count.
    for (auto [w, n, tile] : {std::tuple{1000.0, 4, 241.0}, std::tuple{900.0, 3, 292.0}, std::tuple{601.0, 3, 192.33},
                              std::tuple{600.0, 2, 294.0}}) {
        EXPECT_EQ(KpiGrid::columnsFor(w), n) << w;
        EXPECT_NEAR(KpiGrid::tileWidthFor(w), tile, 0.01) << w;
    }
    std::vector<KpiData> kpis;
    // Five tiles in four columns put the last one at the start of a second row. Only the first has
    // a trend, and it reads as a rise although the tile is marked as not positive.
    for (int i = 0; i < 5; ++i)
        kpis.push_back({.label = "Tuile", .value = "1", .icon = "dashboard_rounded", .color = colors::indigo,
                        .trend = i == 0 ? "+5,0 %" : "", .positive = false});
    std::vector<QString> tapped;
    KpiGrid grid(kpis, [&](const KpiData& k) { tapped.push_back(k.label); });
    grid.resize(1000, grid.heightForWidth(1000));
    grid.show();
    const auto cards = grid.cards();
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[4]->x(), 0);
    EXPECT_GT(cards[4]->y(), cards[0]->y());
    EXPECT_NEAR(cards[4]->width(), 241, 1);
    EXPECT_EQ(cards[3]->y(), cards[0]->y());
    // A red badge whatever its sign; no badge without a trend.
    ASSERT_NE(cards[0]->badge(), nullptr);
    // The colour follows the `positive` flag and not the text "+5,0 %".
    EXPECT_EQ(cards[0]->badge()->color, colors::red);
    EXPECT_EQ(cards[1]->badge(), nullptr);
    EXPECT_NEAR(cards[0]->fillRect().width(), 0.65 * cards[0]->trackRect().width(), 1);
    QTest::mouseClick(cards[2], Qt::LeftButton);
    EXPECT_EQ(tapped.size(), 1u);
    // A chart card without a tap action neither badges nor reacts.
    ChartCard still(new QWidget, 180);
    EXPECT_FALSE(still.tappable());
    EXPECT_EQ(still.cursor().shape(), Qt::ArrowCursor);
}

TEST(AnalytiquesLists, RankListLimitsBadgesAndTaps) {
    std::vector<RankItem> items;
    // Three rows carry the special cases: row 0 has no subtitle, row 1 no value, and row 2 no id.
    for (int i = 0; i < 15; ++i)
        items.push_back({.label = QString("Client %1").arg(i), .value = i == 1 ? "" : "10 FCFA",
                         .subtitle = i == 0 ? "" : "2 achats", .id = i == 2 ? std::nullopt : std::optional<std::string>("c" + std::to_string(i))});
    std::vector<std::string> tapped;
    // The callback reads the id without testing it, which holds only because a row without an id
    // never taps.
    std::unique_ptr<QWidget> limited(rankList(items, colors::violet, QString("Tous les clients"), 6,
                                              [&](const QString&, const std::optional<std::string>& id) { tapped.push_back(*id); }));
    auto* rows = limited->findChild<RankList*>();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 6u);
    // The limit of 6 applies only when the text for the whole list is given; without it all 15
    // rows are shown.
    std::unique_ptr<QWidget> all(rankList(items, colors::violet, std::nullopt, 6));
    EXPECT_EQ(all->findChild<RankList*>()->rowCount(), 15u);
    EXPECT_TRUE(rows->tinted(2));
    // Only the first three rows are tinted.
    EXPECT_FALSE(rows->tinted(3));
    EXPECT_EQ(rows->item(0).label, "Client 0");
    EXPECT_EQ(rows->item(5).label, "Client 5");
    EXPECT_FALSE(rows->tappable(2));
    EXPECT_TRUE(rows->tappable(3));
    limited->resize(400, limited->sizeHint().height());
    // The widget is never shown, so the layout has to be run by hand before the row positions are
    // read.
    limited->layout()->activate();
    // The card takes the rows' whole height; the rows follow each other 10
    // apart, the one without a subtitle no taller than the badge.
    EXPECT_EQ(rows->height(), rows->sizeHint().height());
    EXPECT_EQ(rows->rowRect(0).height(), RankList::kBadge);
    EXPECT_GE(rows->rowRect(1).height(), rows->rowRect(0).height());
    // `bottom()` is the last pixel inside a rectangle, so the next free one is one further, and
    // the gap starts there.
    for (std::size_t i = 1; i < rows->rowCount(); ++i)
        EXPECT_EQ(rows->rowRect(i).top(), rows->rowRect(i - 1).bottom() + 1 + RankList::kGap) << i;
    EXPECT_EQ(rows->rowRect(5).bottom() + 1, rows->height());
    // Only a row with an id taps, and only on the row: the gap between two rows is no row.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(2).center());
    // Aims at the middle of the gap under row 3, where nothing may answer.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(40, rows->rowRect(3).bottom() + RankList::kGap / 2));
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(3).center());
    // The top left corner still belongs to the row. Of the four clicks only this one and the one
    // on row 3 count, which gives "c3" and "c5".
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(5).topLeft());
    EXPECT_EQ(tapped, (std::vector<std::string>{"c3", "c5"}));

    // A row is as tall as a row of labels of the same texts and fonts was:
    // the badge, the label over its subtitle 1 apart, the value on the right,
    // 10 apart. Texts with accents and descenders are measured as they are.
    auto labelRowHeight = [](const RankItem& it) {
        // A local widget that owns the layout and labels added to it, so all are deleted when the
        // function returns.
        QWidget row;
        auto* h = new QHBoxLayout(&row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* badge = new QLabel("1");
        badge->setFont(TS::inter(11, 800));
        badge->setFixedSize(26, 26);
        h->addWidget(badge);
        auto* texts = new QWidget;
        auto* v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(1);
        v->addWidget(styledLabel(it.label, TS::body().withSize(11)));
        if (!it.subtitle.isEmpty()) v->addWidget(styledLabel(it.subtitle, TS::caption().withSize(10)));
        h->addWidget(texts, 1);
        if (!it.value.isEmpty()) {
            auto* value = styledLabel(it.value, {TS::inter(12, 800), colors::violet});
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMaximumWidth(100);
            h->addWidget(value);
        }
        return row.sizeHint().height();
    };
    // Covers a full row, accents, descenders without a value, no subtitle, and an empty label over
    // a subtitle.
    const std::vector<RankItem> texts{
        {.label = "Client 1", .value = "10 FCFA", .subtitle = "2 achats"},
        {.label = QString::fromUtf8("Élodie Gbaguidi"), .value = "1 250 000 FCFA", .subtitle = QString::fromUtf8("12 achats · payé")},
        {.label = "Jy", .value = "", .subtitle = "gq"},
        {.label = QString::fromUtf8("Épargne"), .value = "3", .subtitle = ""},
        {.label = "", .value = "", .subtitle = "x"},
    };
    RankList measured(texts, colors::violet, {}, {});
    measured.resize(400, measured.sizeHint().height());
    int total = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(measured.rowRect(i).height(), labelRowHeight(texts[i])) << i;
        // A gap is added before every row but the first, so five rows have four gaps.
        total += labelRowHeight(texts[i]) + (i ? RankList::kGap : 0);
    }
    EXPECT_EQ(measured.sizeHint().height(), total);
}

TEST(AnalytiquesLists, FunnelGaugesVariancesAndCashCard) {
    auto fractions = [](QWidget* w, const char* name) {
        QList<double> f;
        for (auto* b : w->findChildren<FillBar*>(name)) f << b->fraction();
        return f;
    };
    std::unique_ptr<QWidget> funnel(funnelWidget({{"Prospects", 20, colors::indigo}, {"Qualifiés", 16, colors::sky}, {"Gagnés", 5, colors::green}}));
    // Each stage is measured against the 20 of the first one: 16 / 20 = 0.8 and 5 / 20 = 0.25.
    EXPECT_EQ(fractions(funnel.get(), "funnelBar"), (QList<double>{1.0, 0.8, 0.25}));
    std::unique_ptr<QWidget> zero(funnelWidget({{"A", 0, colors::indigo}, {"B", 0, colors::sky}}));
    // With every stage at zero there is nothing to divide by, and the bars stay empty.
    EXPECT_EQ(fractions(zero.get(), "funnelBar"), (QList<double>{0.0, 0.0}));
    std::unique_ptr<QWidget> gauges(conversionGauges({{"Devis", 130, colors::green}, {"Tickets", -5, colors::red}}));
    // Bars are held between 0 and 1, while the texts checked below keep the real 130 and -5.
    EXPECT_EQ(fractions(gauges.get(), "gaugeBar"), (QList<double>{1.0, 0.0}));
    QStringList gaugeTexts;
    for (auto* l : gauges->findChildren<QLabel*>("gaugeValue")) gaugeTexts << l->text();
    EXPECT_EQ(gaugeTexts, (QStringList{"130,0 %", "-5,0 %"}));

    std::unique_ptr<QWidget> ecarts(ecartCaisseList({{"A", 2.0}, {"B", -7.5}, {"C", 0}}));
    QStringList shown;
    for (auto* row : ecarts->findChildren<QWidget*>("ecartRow"))
        shown << row->findChild<QLabel*>("ecartName")->text() + " " + row->findChild<QLabel*>("ecartPill")->text() + " " +
                     row->findChild<QLabel*>("ecartPill")->property("colour").toString();
    // Rows are sorted by size regardless of sign, so -7.5 comes before 2. A negative variance is
    // red; zero counts as positive, with a plus sign and in green.
    EXPECT_EQ(shown, (QStringList{"B -7,5 % " + colors::red.name(), "A +2,0 % " + colors::green.name(),
                                  "C +0,0 % " + colors::green.name()}));
    KpiMap<std::string, double> ten;
    // Odd entries are negative, so X9 is -9 and X8 is 8; the sign must not influence which ones
    // are kept.
    for (int i = 0; i < 10; ++i) ten.emplace_back("X" + std::to_string(i), i % 2 ? -i : i);
    const auto kept = ecartRowsKept(ten);
    ASSERT_EQ(kept.size(), 8u);
    EXPECT_EQ(kept.front().first, "X9");
    // The eight largest in size run from 9 down to 2, leaving out X1 and X0.
    EXPECT_EQ(kept.back().first, "X2");

    auto firstValue = [](QWidget* w) { return w->findChildren<QLabel*>("alertValue").front(); };
    std::unique_ptr<QWidget> negative(caisseAnalysisCard(-2500, 4, "08:30", "18:10", fmtAmount));
    // A shortfall is shown without its sign; the red tone and the notice say that money is
    // missing.
    EXPECT_EQ(firstValue(negative.get())->text(), fmtAmount(2500));
    // A cast to a reference throws if the label is of another type, so this also checks that it is
    // a `ToneLabel`.
    EXPECT_EQ(dynamic_cast<ToneLabel&>(*firstValue(negative.get())).tone(), colors::red);
    EXPECT_NE(negative->findChild<QLabel*>("caisseNoticeText"), nullptr);
    std::unique_ptr<QWidget> even(caisseAnalysisCard(0, 0, "—", "—", fmtAmount));
    // No variance shows a plus sign before the zero amount and brings up no notice.
    EXPECT_EQ(firstValue(even.get())->text(), "+" + fmtAmount(0));
    EXPECT_EQ(even->findChild<QLabel*>("caisseNoticeText"), nullptr);
    std::unique_ptr<QWidget> stock(stockAlertCard(1, 0, 1500, fmtAmount));
    EXPECT_EQ(firstValue(stock.get())->text(), "1 articles");
}

TEST(AnalytiquesLists, BannerShowsOneWarningSign) {
    // A message that brings its own sign shows no second one; a bare message gets the banner's.
    for (const auto& [message, icons] : std::vector<std::pair<QString, int>>{
             {QString::fromUtf8("⚠  2 article(s) en rupture de stock — action requise"), 0},
             {QString::fromUtf8("2 articles en rupture · 1 en stock bas"), 1}}) {
        std::unique_ptr<QWidget> banner(alertBanner(message, colors::amber));
        EXPECT_EQ(banner->findChildren<QLabel*>("bannerIcon").size(), icons) << message.toStdString();
        EXPECT_EQ(banner->findChild<QLabel*>("bannerText")->text(), message);
    }
}

TEST(AnalytiquesLists, SupplierTileAndArticlePage) {
    // No last supply date is given, which reads "Jamais". The zero amount and the hidden status
    // must leave no label at all, not an empty one.
    FournisseurListTile never({.name = "Sodeco", .amount = 0, .supplyCount = 0, .active = true, .showStatus = false,
                               .color = colors::sky});
    EXPECT_EQ(never.findChild<QLabel*>("fournisseurLine")->text(), QString::fromUtf8("Dernier appro: Jamais · 0 appros"));
    EXPECT_EQ(never.findChild<QLabel*>("fournisseurAmount"), nullptr);
    EXPECT_EQ(never.findChild<QLabel*>("fournisseurStatus"), nullptr);
    int taps = 0;
    // The supply time of 10:00 is dropped: the line shows the date only.
    FournisseurListTile dated({.name = "Sodeco", .lastSupply = DateTime::local(2026, 3, 4, 10), .amount = 1500,
                               .supplyCount = 3, .active = false, .showStatus = true, .color = colors::sky,
                               .onTap = [&] { ++taps; }});
    EXPECT_EQ(dated.findChild<QLabel*>("fournisseurLine")->text(), QString::fromUtf8("Dernier appro: 04/03/2026 · 3 appros"));
    EXPECT_EQ(dated.findChild<QLabel*>("fournisseurStatus")->text(), "Inactif");
    dated.resize(300, 60);
    QTest::mouseClick(&dated, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // A purchase price of 0 cannot serve as divisor, so the rate reads 0 while the unit margin is
    // still 500 - 0 = 500.
    ArticleDetailPage page({.id = "a1", .nom = "Stylo", .prixAchat = 0, .prixVente = 500, .stockActuel = 3, .valeurStock = 0},
                           colors::indigo);
    EXPECT_EQ(page.valueOf("Taux de Marge"), "0,0 %");
    EXPECT_EQ(page.valueOf("Marge Unitaire"), QString::fromStdString(AppConstants::formatCurrency(500)));
    EXPECT_EQ(page.valueOf("Stock Actuel"), QString::fromUtf8("3,00 unités"));
    // (500 - 400) / 400 = 25 %; over the sale price it would be 20 %.
    EXPECT_DOUBLE_EQ(articleMarginRate(400, 500), 25) << "over the purchase price";
}

}  // namespace
}  // namespace tavrin::analytiques
