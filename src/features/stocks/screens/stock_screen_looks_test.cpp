/*
 * Checks what the stock screen looks like and how it moves, by opening it on seeded articles,
 * sending mouse events and reading pixels, rectangles and animation states. The tests share
 * StockLooksTest, whose helpers find the article view, photograph it and look for a running fade.
 * Data must be seeded before openScreen, and a picture taken after the animations have ended,
 * since a half-faded card has mixed colours. Positions come from the delegate's own rectangles
 * where possible, and rows are found by article id, so the tests do not depend on the list's
 * order. Two tables also check the pure functions behind the entrance and the grid's shape.
 */
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtMath>

#include <map>

#include "features/catalogue/screens/catalogue_views.h"
#include "core/currency/app_constants.h"
#include "features/stocks/screens/stock_article_texts.h"
#include "features/stocks/screens/stock_dashboard_charts.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/widgets/stock_palette.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

class StockLooksTest : public StockScreensTest {
protected:
    // Makes both charts have data: two families with one category each, two articles in the first
    // and one in the second, at prices of 400, 1000 and 6000, with 5 units each.
    void seedTwoFamilies() {
        for (const char* f : {"F1", "F2"}) {
            service->addFamille({.id = f, .code = f, .nom = std::string("Famille ") + f, .createdAt = DateTime::now(),
                                 .updatedAt = DateTime::now()});
            service->addCategorie({.id = std::string("K") + f, .familleId = f, .code = std::string("K") + f, .nom = "Cat",
                                   .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
        }
        good("a", "Jus", 400, "KF1");
        good("b", "Eau", 1000, "KF1");
        good("c", "Riz", 6000, "KF2");
        for (const char* id : {"a", "b", "c"}) row(id, "E1", 5);
    }
    static QLabel* fadeOverlay(QWidget* stack) {
        // Direct children only, because the chart area contains another stack, whose overlay must
        // not be taken for this one. Null means that no fade is running.
        return stack->findChild<QLabel*>("crossFadeOverlay", Qt::FindDirectChildrenOnly);
    }
    QListView* articleView(StockScreen* s) { return s->findChild<QListView*>("articleView"); }
    // Grabs the viewport, so the picture's origin matches the coordinates that visualRect returns.
    QImage viewPicture(StockScreen* s) { return articleView(s)->viewport()->grab().toImage(); }
};

TEST_F(StockLooksTest, TheChartAreaAndTheArticleViewsCrossFadeWithoutHoldingThePointer) {
    seedTwoFamilies();
    auto screen = openScreen();
    auto* area = screen->findChild<QStackedWidget*>("chartArea");
    auto* toggle = screen->findChild<QPushButton*>("chartsToggle");
    ASSERT_TRUE(area && toggle);
    EXPECT_FALSE(fadeOverlay(area)) << "the first load shows the charts without a fade";

    // The charts start open on page 0, so the first click must lead to the closed page 1 and the
    // second back to 0. Each round covers one direction.
    for (int expectedPage : {1, 0}) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(area->currentIndex(), expectedPage) << "the new form is in place at once";
        QLabel* overlay = fadeOverlay(area);
        ASSERT_TRUE(overlay) << "the form it leaves fades out over it";
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
        ASSERT_TRUE(effect);
        // Read right after the click, before the fade has had time to run: the old form must still
        // be mostly opaque.
        EXPECT_GT(effect->opacity(), 0.5);
        // A tap while it fades reaches the stock cards below the chart area.
        QTest::mouseClick(screen->findChild<QPushButton*>("statLowCard"), Qt::LeftButton);
        EXPECT_TRUE(screen->filters().lowStock);
        // Takes the filter off again; otherwise the next round's first click would clear it and
        // the check for lowStock would fail.
        QTest::mouseClick(screen->findChild<QPushButton*>("statLowCard"), Qt::LeftButton);
        const int height = expectedPage == 0 ? 200 : 44;
        // setFixedHeight changes the maximum height at once, while height() waits for the layout,
        // so the maximum tells where the animation stands.
        EXPECT_NE(area->maximumHeight(), height) << "the band grows or shrinks along the fade";
        // The fade and the height are two separate animations, so both ends are awaited. The 3000
        // ms are a ceiling for slow machines, far above the 220 ms they take.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fadeOverlay(area) && area->maximumHeight() == height; }, 3000));
        EXPECT_EQ(area->currentIndex(), expectedPage);
        EXPECT_EQ(area->currentWidget()->graphicsEffect(), nullptr) << "nothing is left on the page";
    }

    // The article views cross-fade too; choosing the view shown changes nothing.
    auto* views = screen->findChild<QStackedWidget*>("articleArea");
    ASSERT_TRUE(views);
    // The grid is the view already shown, so this click must not start a fade.
    QTest::mouseClick(screen->findChild<QToolButton*>("viewGrid"), Qt::LeftButton);
    EXPECT_FALSE(fadeOverlay(views));
    QTest::mouseClick(screen->findChild<QToolButton*>("viewList"), Qt::LeftButton);
    EXPECT_EQ(screen->viewMode(), StockViewMode::list);
    ASSERT_TRUE(fadeOverlay(views));
    EXPECT_TRUE(fadeOverlay(views)->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fadeOverlay(views); }, 3000));

    // A switch out of sight (exit mode hides the dashboard) does not fade.
    screen->startMode();
    // Called directly, since the button is hidden with the dashboard. The band is then not
    // visible, and refreshDashboard switches the page without an overlay.
    screen->toggleCharts();
    EXPECT_FALSE(fadeOverlay(area));
}

TEST_F(StockLooksTest, TheHoveredFamilySliceGlowsInItsOwnColour) {
    seedTwoFamilies();
    auto screen = openScreen();
    auto* donut = screen->findChild<StockDonutChart*>();
    ASSERT_TRUE(donut);
    const auto slices = donut->series()->slices();
    ASSERT_EQ(slices.size(), 2);
    // The middle of the second part's ring.
    const QRectF plot = donut->chart()->plotArea();
    // pieSize is a fraction of the plot area, so this is the ring's outer radius in chart units.
    // The factor 0.78 used below puts the pointer inside the ring, between the hole and the edge.
    const double outer = std::min(plot.width(), plot.height()) / 2 * donut->series()->pieSize();
    // Qt Charts counts pie angles clockwise from the top, hence x from the sine and y from minus
    // the cosine. An angle of 90 degrees gives (0.78 * outer, 0), to the right of the centre.
    const double angle = qDegreesToRadians(slices[1]->startAngle() + slices[1]->angleSpan() / 2);
    const QPointF inChart = plot.center() + QPointF(0.78 * outer * std::sin(angle), -0.78 * outer * std::cos(angle));
    // The point goes from chart to scene to view coordinates, because the mouse event is given in
    // those of the viewport.
    const QPoint at = donut->mapFromScene(donut->chart()->mapToScene(inChart));
    QMouseEvent move(QEvent::MouseMove, at, donut->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the highlight can be read on the next line without
    // waiting.
    QApplication::sendEvent(donut->viewport(), &move);
    ASSERT_EQ(donut->highlighted(), 1);

    QPieSlice* on = slices[1];
    QPieSlice* off = slices[0];
    const QColor own = stock_palette::chartColor(1);
    EXPECT_TRUE(on->isExploded());
    // The halo is compared with the other slice and with the slice's own colour instead of fixed
    // values: wider, lighter, partly transparent, but of the same hue. Its exact width and shade
    // can change without breaking the test.
    EXPECT_GT(on->borderWidth(), off->borderWidth()) << "a wide halo";
    EXPECT_GT(on->borderColor().lightness(), own.lightness()) << "lighter than the slice";
    EXPECT_LT(on->borderColor().alpha(), 255) << "soft";
    EXPECT_EQ(on->borderColor().hue(), own.hue()) << "in the slice's own colour";
    EXPECT_EQ(off->borderColor(), QColor(Qt::white)) << "the others keep their white gap";

    QEvent leave(QEvent::Leave);
    // Leaving goes to the chart widget itself, not to its viewport as the move did. It must undo
    // the border colour and the width.
    QApplication::sendEvent(donut, &leave);
    EXPECT_EQ(on->borderColor(), QColor(Qt::white));
    EXPECT_EQ(on->borderWidth(), off->borderWidth());
}

TEST_F(StockLooksTest, CardsShowTheArticlePictureOnceReadAndTheStockIconOtherwise) {
    QTemporaryDir dir;
    const QString file = dir.filePath("jus.png");
    // A plain colour in a PNG, which is lossless, so the card's pixel can be compared exactly with
    // (220, 0, 0).
    QImage red(80, 80, QImage::Format_RGB32);
    red.fill(QColor(220, 0, 0));
    ASSERT_TRUE(red.save(file));
    catalogue::Article withPicture = good("a", "Jus");
    withPicture.image = file.toStdString();
    service->updateArticle(withPicture);
    // The path is set but no such file exists: the card must fall back to the icon just like
    // article c, which has no path.
    catalogue::Article missing = good("b", "Eau");
    missing.image = dir.filePath("absente.png").toStdString();
    service->updateArticle(missing);
    good("c", "Riz");  // no picture at all
    for (const char* id : {"a", "b", "c"}) row(id, "E1", 5);
    auto screen = openScreen();

    for (StockViewMode mode : {StockViewMode::grid, StockViewMode::list}) {
        screen->setViewMode(mode);
        settle();  // the view lays its items out
        QListView* view = articleView(screen.get());
        auto* model = view->model();
        // Asks the delegate where it draws the picture, so the test follows a change of the card's
        // layout. The rectangle differs between grid and list.
        const auto pictureOf = [&](int row) {
            return StockArticleDelegate::pictureRect(view->visualRect(model->index(row, 0)), mode == StockViewMode::grid);
        };
        catalogue::CatalogueImageCache::State state{};
        // Read off the main thread: the cards repaint when it is there.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Asks the screen's own cache until it reports the picture as ready; a grab made
                // earlier could still show the placeholder.
                screen->imageCache()->image(file.toStdString(), &state);
                return state == catalogue::CatalogueImageCache::State::ready;
            },
            5000));
        // During the entrance the cards are shifted and partly transparent, so exact colours can
        // be read only after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->entranceRunning(); }, 3000));
        const QImage shot = viewPicture(screen.get());

        std::map<std::string, int> rowOf;
        // Maps article id to row, as the order in which the model lists the articles is not
        // assumed.
        for (int r = 0; r < model->rowCount(); ++r) rowOf[model->data(model->index(r, 0), Qt::UserRole).toString().toStdString()] = r;
        // On a scaled display the grab has more pixels than the view has points: at a ratio of 2
        // the point (10, 10) is read at pixel (20, 20).
        const double dpr = shot.devicePixelRatio();
        const auto pixel = [&](QPointF p) { return shot.pixelColor((p * dpr).toPoint()); };

        const QRectF a = pictureOf(rowOf["a"]);
        EXPECT_EQ(pixel(a.center()), QColor(220, 0, 0)) << "the article's picture";
        for (const char* id : {"b", "c"}) {
            const QRectF box = pictureOf(rowOf[id]);
            // Taken 4 px from the left edge at half height, beside the icon, where the plain box
            // colour shows.
            EXPECT_EQ(pixel(box.topLeft() + QPointF(4, box.height() / 2)), QColor::fromRgb(stock_palette::tintedBackground))
                << id << ": the placeholder box";
            // Looks for one pixel darker than 180 on the 0 to 255 lightness scale anywhere in the
            // box, which shows that an icon is drawn without fixing its shape or exact grey.
            bool icon = false;
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                for (int x = int(box.left()); x < int(box.right()); ++x) icon = icon || pixel(QPointF(x, y)).lightness() < 180;
            EXPECT_TRUE(icon) << id << ": its grey stock icon";
        }
    }
}

TEST_F(StockLooksTest, GridCardsEnterAfterEachVisibleLoadWithoutBlockingTaps) {
    struct Case {
        double v;
        int index;
        double opacity;
        double shift;
    };
    // v is the progress of the whole run from 0 to 1 and index the card's place. Each card starts
    // 0.015 after the one before, so card 67 would start at 67 * 0.015 = 1.005, past the end; this
    // is why it is expected in place from the beginning.
    const Case cases[] = {
        {0, 0, 0, 12},       // first card, at the start: hidden, 12 px low
        {1, 0, 1, 0},        // at the end: in place
        {0.5, 0, 0.5, 1.5},  // half way: 12 * (1 - 0.5)^3
        {0.015, 1, 0, 12},   // the second card starts 0.015 later
        {0, 67, 1, 0},       // from 67 on a card shows at once
        {0.5, 200, 1, 0},
    };
    for (const auto& c : cases) {
        const GridEntrance e = gridEntrance(c.v, c.index);
        // The opacity follows the progress evenly while the shift slows down towards the end,
        // hence the separate checks: half way they are 0.5 and 12 * 0.125 = 1.5.
        EXPECT_NEAR(e.opacity, c.opacity, 1e-3) << c.v << " " << c.index;
        EXPECT_NEAR(e.shift, c.shift, 1e-2) << c.v << " " << c.index;
    }

    good("a", "Jus");
    row("a", "E1", 5);
    auto screen = openScreen();
    EXPECT_TRUE(screen->entranceRunning()) << "the first visible load plays it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->entranceRunning(); }, 3000));
    EXPECT_EQ(screen->entranceValue(), 1.0);
    // The argument asks for a silent reload, unlike the plain loadData call further down, which
    // replays the entrance.
    screen->loadData(true);
    settle();
    EXPECT_FALSE(screen->entranceRunning()) << "a silent reload does not replay it";

    // A visible reload in exit mode replays it; a tap on a card while it runs picks it.
    screen->startMode();
    screen->loadData();
    settle();
    // Asserted before the click, because a tap after the run has ended would prove nothing about
    // taps during it.
    ASSERT_TRUE(screen->entranceRunning());
    QListView* view = articleView(screen.get());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(screen->selection().size(), 1u);
}

// While a mode is active the list rows lead with a square check box, filled
// with the accent for a selected article; browsing, a row has none.
TEST_F(StockLooksTest, ListRowsShowSquareCheckBoxesWhileAModeIsActive) {
    good("a", "Jus");
    good("b", "Eau");
    for (const char* id : {"a", "b"}) row(id, "E1", 5);
    auto screen = openScreen();
    screen->setViewMode(StockViewMode::list);
    settle();
    QListView* view = articleView(screen.get());
    auto* model = view->model();
    std::map<std::string, int> rowOf;
    for (int r = 0; r < model->rowCount(); ++r) rowOf[model->data(model->index(r, 0), Qt::UserRole).toString().toStdString()] = r;
    // Where the box would be in the row's rectangle; the same place is probed while browsing, when
    // it must be empty.
    const auto boxOf = [&](const char* id) { return StockArticleDelegate::checkBoxRect(view->visualRect(model->index(rowOf[id], 0))); };
    const auto colourAt = [&](const QImage& shot, QPointF p) { return shot.pixelColor((p * shot.devicePixelRatio()).toPoint()); };
    const QColor accent = QColor::fromRgba(stock_palette::accent);

    QImage shot = viewPicture(screen.get());
    EXPECT_NE(colourAt(shot, boxOf("a").topLeft() + QPointF(3, 3)), accent) << "browsing: no check box";

    screen->startMode();
    settle();
    // A click in the middle of the row, away from the box, is enough to select the article while a
    // mode is active.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(rowOf["a"], 0)).center());
    ASSERT_EQ(screen->selection().size(), 1u);
    settle();
    shot = viewPicture(screen.get());
    // 3 px inside the corner lies on the fill, clear of the tick, so the accent must match
    // exactly. The next check reads a point on the tick's stroke and depends on how the delegate
    // draws it.
    EXPECT_EQ(colourAt(shot, boxOf("a").topLeft() + QPointF(3, 3)), accent) << "selected: the box filled";
    EXPECT_GT(colourAt(shot, boxOf("a").topLeft() + QPointF(8.5, 14.2)).lightness(), 200) << "with its white tick";
    EXPECT_EQ(colourAt(shot, boxOf("b").center()), QColor(Qt::white)) << "not selected: an empty box";
    bool frame = false;
    // Scans four columns around the left edge, since the border's position can round to either
    // side and smoothing lightens it.
    for (int x = int(boxOf("b").left()) - 1; x <= int(boxOf("b").left()) + 2; ++x)
        frame = frame || colourAt(shot, QPointF(x, boxOf("b").center().y())).lightness() < 215;
    EXPECT_TRUE(frame) << "the empty box has its border";
    const QRect whole = view->visualRect(model->index(rowOf["a"], 0));
    // Probes a point 20 px in from the row's top right corner, which must not carry the accent
    // although the article is selected.
    EXPECT_NE(colourAt(shot, QPointF(whole.right() - 20, whole.top() + 20)), accent) << "no round tick on a list row";
}

TEST(StockGridShapeTest, ColumnsAndCardShapeFollowTheWidth) {
    struct Case {
        int width;
        int columns;
        double aspect;
    };
    // The widths sit on both sides of the limits: 1200 gives five columns and 1199 four, 950 four
    // and 949 three. Between 400 and 380 the columns stay at two and only the shape changes. The
    // aspect is width over height, so a smaller one means a taller card.
    for (const Case& c : {Case{1300, 5, 1.15}, Case{1200, 5, 1.15}, Case{1199, 4, 1.15}, Case{1000, 4, 1.15},
                          Case{950, 4, 1.15}, Case{949, 3, 1.15}, Case{650, 3, 1.15}, Case{640, 2, 0.92},
                          Case{400, 2, 0.92}, Case{380, 2, 0.8}}) {
        const StockGridShape shape = stockGridShape(c.width);
        EXPECT_EQ(shape.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(shape.aspect, c.aspect) << c.width;
    }
}

// The grid's cells take the shape of the view's width, and narrow cards show
// their compact form; cards and rows say what the stock holds and is worth.
TEST_F(StockLooksTest, GridCellsFollowTheViewAndCardsAndRowsShowTheirTexts) {
    service->addCategorie({.id = "K1", .code = "K1", .nom = "Boissons", .createdAt = DateTime::now(),
                           .updatedAt = DateTime::now()});
    const catalogue::Article jus = good("a", "Jus de bissap", 1250.5, "K1");
    // This category id is not stored, to test the texts shown for an article whose category cannot
    // be found.
    const catalogue::Article sans = good("b", "Riz", 400, "inconnue");
    row("a", "E1", 12.7);
    // Enough cards for a scroll bar, whose coming narrows the view.
    for (int i = 0; i < 30; ++i) good("m" + std::to_string(i), "Article " + std::to_string(i), 100, "K1");
    auto screen = openScreen(1280, 800);
    QTest::mouseClick(screen->findChild<QToolButton*>("viewGrid"), Qt::LeftButton);
    QListView* view = articleView(screen.get());
    for (int width : {1280, 820, 420}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        settle();
        // The viewport's width, not the screen's: it leaves out the scroll bar, and the cells must
        // fit in what remains.
        const int w = view->viewport()->width();
        const StockGridShape shape = stockGridShape(w);
        // Keeps one pixel spare so that the last column does not wrap: for a width of 1000 and
        // four columns, 999 / 4 = 249, and 4 * 249 = 996 fits.
        const int cell = (w - 1) / shape.columns;
        EXPECT_EQ(view->gridSize().width(), cell);
        EXPECT_NEAR(view->gridSize().height(), cell / shape.aspect, 1);
        // A card is 2 px narrower than its cell. Both sides must fall on the same side of the
        // compact limit, or the card's hint and its cell would disagree on the form to draw.
        EXPECT_EQ(view->sizeHintForIndex(view->model()->index(0, 0)).width() < kStockCompactCardWidth,
                  cell - 2 < kStockCompactCardWidth);
    }

    const StockCardTexts regular = stockCardTexts(screen->data(), jus, 12.7, 0, false);
    // 12.7 units show as 12: the quantity is cut, not rounded. The value still uses the full
    // figure, 12.7 * 1250.5 = 15881.35, shown as 15881; with 12 units it would be 15006.
    EXPECT_EQ(regular.quantity, "12");
    EXPECT_EQ(regular.status, "En stock");
    EXPECT_EQ(regular.category, "BOISSONS");
    EXPECT_EQ(regular.value, "15881 " + QString::fromStdString(AppConstants::currencySymbol));
    EXPECT_TRUE(regular.price.isEmpty());
    const StockCardTexts compact = stockCardTexts(screen->data(), jus, 12.7, 0, true);
    // 2501 is twice the 1250.5 passed to good, so the compact card does not show the purchase
    // price that the list row prints below.
    EXPECT_EQ(compact.price, "2501 " + QString::fromStdString(AppConstants::currencySymbol));
    EXPECT_TRUE(compact.category.isEmpty() && compact.value.isEmpty() && compact.code.isEmpty());
    const StockCardTexts none = stockCardTexts(screen->data(), sans, 0, 0, false);
    EXPECT_EQ(none.category, "SANS CATEGORIE");
    EXPECT_EQ(none.status, "Rupture");
    EXPECT_TRUE(none.value.isEmpty()) << "no stock, no value line";

    const StockRowTexts listed = stockRowTexts(screen->data(), jus, 12.7);
    EXPECT_EQ(listed.category, "Boissons");
    EXPECT_EQ(listed.purchase, "Achat: " + fmtNum(1250.5) + " " + QString::fromStdString(AppConstants::currencySymbol));
    EXPECT_EQ(listed.badge, "12 en stock");
    const StockRowTexts empty = stockRowTexts(screen->data(), sans, 0);
    // The same unknown category reads as a dash in a row and as "SANS CATEGORIE" on a card.
    EXPECT_EQ(empty.category, QString::fromUtf8("—"));
    EXPECT_EQ(empty.badge, "0 en stock");
    // This copy hides the fixture's member of the same name for the rest of the test. Its type
    // must win over the stock: with 0 units the badge reads "Service" and not "0 en stock".
    catalogue::Article service = sans;
    service.typeArticle = catalogue::TypeArticle::service;
    EXPECT_EQ(stockRowTexts(screen->data(), service, 0).badge, "Service");
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing
