/*
 * Fills a test database with a small catalogue, then drives one stock screen through its grid,
 * charts, list, kanban, exit mode and narrow forms, saving a PNG at each stop. It ends on a
 * validation page built directly from two hand-written lines. Nothing compares the pictures: the
 * assertions only check that the grid's entrance ends in time. The steps share one screen and one
 * database, so each picture depends on the state left by the steps before it.
 */
#include <QDir>
#include <QMouseEvent>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QTest>

#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/screens/validation_mouvement_screen.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

// Pictures of the stock screens at 1280 x 800 (and a narrow window), for a
// look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(StockScreensTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test body, so without a folder nothing is seeded or drawn and
    // the run counts as skipped, not failed.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    service->addFamille({.id = "F1", .code = "F1", .nom = "Boissons", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    service->addCategorie({.id = "K1", .familleId = "F1", .code = "K1", .nom = "Jus", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    const char* noms[] = {"Jus d'orange 1L", "Eau minérale 1,5L", "Café moulu 250g", "Sucre en poudre 1kg", "Riz parfumé 5kg",
                          "Huile d'arachide 1L", "Lait concentré", "Thé vert", "Farine de blé 1kg", "Savon de Marseille"};
    int i = 0;
    for (const char* n : noms) {
        const std::string id = "a" + std::to_string(i);
        good(id, n, 500 + 250 * i, i < 3 ? "K1" : "", 5);
        // With a minimum of 5, the quantities give varied stock levels: a0 gets 3 and a2 gets 4,
        // both under it, a1 gets 15, while a3 and a7 get no row at all.
        if (i % 4 != 3) row(id, "E1", i == 2 ? 4 : 12 * i + 3);
        ++i;
    }
    // A second active warehouse, a point of sale, so that the cards show their chips.
    service->addEntrepot(Entrepot{.id = "W2", .nom = "Boutique", .code = "B", .type = TypeEmplacement::pointVente,
                                  .actif = true, .createdAt = DateTime::now()});
    service->addEmplacement(Emplacement{.id = "EB", .entrepotId = "W2", .code = "EB", .nom = "Comptoir", .createdAt = DateTime::now()});
    for (const char* id : {"a0", "a1", "a4"}) row(id, "EB", 6);
    // QImage and QPixmap do not create missing folders when saving, so this comes before the first
    // save.
    QDir().mkpath(dir);
    // One card with a picture.
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(QColor(0xE8, 0x8E, 0x2B));
    const QString pictureFile = dir + "/stock_picture.png";
    picture.save(pictureFile);
    // Read back whole because updateArticle takes a full article. This happens before the screen
    // opens, so its first load already finds the picture.
    catalogue::Article withPicture = *service->getArticleById("a0");
    withPicture.image = pictureFile.toStdString();
    service->updateArticle(withPicture);
    auto screen = openScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->entranceRunning(); }, 3000));
    screen->grab().save(dir + "/stock_screen_grid.png");
    // The dashboard with a bar hovered.
    if (auto* bars = screen->findChild<StockBarChart*>()) {
        // Category 1 is the second bar, and 0.5 sits just above its base. The point goes from
        // series values to chart, scene and then viewport coordinates, which the mouse event
        // needs.
        const QPoint p = bars->mapFromScene(bars->chart()->mapToScene(bars->chart()->mapToPosition(QPointF(1, 0.5), bars->series())));
        QMouseEvent move(QEvent::MouseMove, p, bars->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bars->viewport(), &move);
        screen->findChild<QWidget*>("dashboard")->grab().save(dir + "/stock_dashboard.png");
    }
    // The family donut with its slice hovered.
    if (auto* donut = screen->findChild<StockDonutChart*>()) {
        const QRectF plot = donut->chart()->plotArea();
        const double outer = std::min(plot.width(), plot.height()) / 2 * donut->series()->pieSize();
        // Y grows downwards, so this is just right of twelve o'clock, about 0.78 of the radius
        // out, to land on the ring and not in the hole. With a 200 x 160 plot and a pie size of
        // 0.7, outer is 56 and the offset about (2.8, -43.7).
        const QPoint p = donut->mapFromScene(donut->chart()->mapToScene(plot.center() + QPointF(0.05 * outer, -0.78 * outer)));
        QMouseEvent move(QEvent::MouseMove, p, donut->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(donut->viewport(), &move);
        screen->findChild<QWidget*>("dashboard")->grab().save(dir + "/stock_dashboard_donut.png");
    }
    // Mid-way through the chart area's fade to its closed form, then back.
    screen->toggleCharts();
    // qWait keeps the event loop running, so the fade advances; a plain sleep would freeze it.
    QTest::qWait(100);
    screen->findChild<QWidget*>("dashboard")->grab().save(dir + "/stock_dashboard_fading.png");
    screen->toggleCharts();
    QTest::qWait(300);
    // Mid-way through the grid's entrance.
    screen->loadData();
    settle();
    QTest::qWait(150);
    screen->grab().save(dir + "/stock_screen_entrance.png");
    // The list must not be pictured while the entrance is still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->entranceRunning(); }, 3000));
    screen->setViewMode(StockViewMode::list);
    settle();
    screen->grab().save(dir + "/stock_screen_list.png");
    screen->setViewMode(StockViewMode::kanban);
    settle();
    screen->grab().save(dir + "/stock_screen_kanban.png");
    screen->setViewMode(StockViewMode::list);
    screen->startMode();
    for (const char* id : {"a1", "a2", "a2"}) screen->tap(*service->getArticleById(id));
    settle();
    screen->grab().save(dir + "/stock_screen_exit.png");
    screen->cancelMode();
    screen->resize(420, 800);
    settle();
    screen->grab().save(dir + "/stock_screen_narrow.png");
    // The figures repeat the seed for E1: a1 costs 500 + 250 * 1 = 750 and has 12 * 1 + 3 = 15 in
    // stock, its 6 in EB left out.
    ValidationMouvementScreen page(TypeMouvement::sortie,
                                   {std::make_shared<ArticleSelectionne>(ArticleSelectionne{
                                        .articleId = "a1", .nom = "Eau minérale 1,5L", .code = "Ca1", .prixAchat = 750,
                                        .stockDisponible = 15, .quantite = 2}),
                                    std::make_shared<ArticleSelectionne>(ArticleSelectionne{
                                        .articleId = "a2", .nom = "Café moulu 250g", .code = "Ca2", .prixAchat = 1000,
                                        .stockDisponible = 4, .quantite = 1})},
                                   {.database = service.get(), .stock = stockService.get(), .refreshCounter = &refresh});
    page.resize(1280, 800);
    page.show();
    settle();
    page.grab().save(dir + "/validation_mouvement.png");
    // The narrow window's information sheet.
    page.resize(420, 800);
    // Lets the page take its narrow layout before the sheet opens.
    settle();
    page.openInformationsSheet();
    settle();
    page.grab().save(dir + "/validation_mouvement_sheet.png");
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing
