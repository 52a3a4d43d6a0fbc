/*
 * Checks the two tabs at two levels. Plain tests call the tile, route and row functions directly,
 * on empty data and on one fixed month. A fixture then opens the real screen over given data, with
 * hooks that record each request and table instead of opening anything, so clicks can be compared
 * with the requests they cause. Builders and hooks are global, so the fixture saves them before
 * each test and puts them back after it. A last test writes pictures when asked.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

// One expected tile. The texts are borrowed pointers, so whatever they point to has to live until
// the comparison is done.
struct StkTile {
    const char* label;
    const char* value;
    const char* trend;
    QColor color;
    bool positive;
};

// A month of a small shop, as the indicator service gives it.
AnalyticsData stkFixtureMonth() {
    AnalyticsData d;
    d.valeurTotalStock = 1250000;
    d.articlesEnRupture = 3;
    d.articlesBasStock = 5;
    // The balance is a given figure, not one computed by the tabs. It agrees with the rest: 40 -
    // 52 = -12, and the two days below add up to the same 40 in and 52 out.
    d.stockMovementStats = StockMovementStats{.totalEntrees = 40, .totalSorties = 52, .balance = -12};
    d.entrepotStats = EntrepotStats{.total = 3, .actifs = 2};
    d.stockMovementEvolution = {{DateTime::local(2026, 3, 2), 30, 12}, {DateTime::local(2026, 3, 3), 10, 40}};
    // Turnover falls from record to record, so the list is already in ranking order. The quantity
    // of 2.5 is there to show that decimals survive formatting.
    d.topArticles = std::vector<TopArticle>{{.ca = 9000, .id = "a1", .nom = "Stylo", .quantite = 9},
                                            {.ca = 5000, .id = "a2", .nom = "Cahier", .quantite = 2.5},
                                            {.ca = 300, .id = "a3", .nom = "Gomme", .quantite = 3}};
    // The amounts add up to 1000000 and the counts below to 4, which gives the round shares the
    // tests compare.
    d.caByCategory = KpiMap<std::string, double>{{"Papeterie", 750000}, {"Autres", 250000}};
    d.articlesCountParCategorie = KpiMap<std::string, std::int64_t>{{"A", 2}, {"B", 1}, {"C", 1}};
    d.nombreTotalArticles = 42;
    d.nombreFamilles = 4;
    d.nombreCategories = 7;
    d.nbApprovisionnemements = 6;
    d.nbDestockages = 2;
    return d;
}

void stkExpectTiles(const std::vector<KpiData>& got, const std::vector<StkTile>& want) {
    // A wrong count stops this helper before it could index past the shorter list. It only leaves
    // the helper, though: the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Adds the tile's label to any failure message, since the checks inside the loop would
        // otherwise all look alike. Icons are not compared.
        SCOPED_TRACE(want[i].label);
        EXPECT_EQ(got[i].label, QString::fromUtf8(want[i].label));
        EXPECT_EQ(got[i].value, QString::fromUtf8(want[i].value));
        EXPECT_EQ(got[i].trend, QString::fromUtf8(want[i].trend));
        EXPECT_EQ(got[i].color, want[i].color);
        EXPECT_EQ(got[i].positive, want[i].positive);
    }
}

// Empty data must still give the full set of tiles, with zero shortages and a zero balance shown
// as good. The month then turns the same tiles red or amber.
TEST(AnalyticsStockTab, TilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    stkExpectTiles(stockTabKpis({}), {{"Valeur Stock", "0 FCFA", "", green, true},
                                      {"Ruptures", "0", "", green, true},
                                      {"Stock Bas", "0", "", green, true},
                                      {"Entrées Période", "0 u.", "", green, true},
                                      {"Sorties Période", "0 u.", "", red, true},
                                      {"Balance Nette", "+0 u.", "", green, true},
                                      {"Entrepôts", "0", "0 actifs", sky, true}});
    const auto month = stkFixtureMonth();
    // The pointer comes from a temporary byte array, which lives until the end of this whole
    // statement. That covers the call; keeping the expected list in a variable first would leave
    // the pointer dangling.
    stkExpectTiles(stockTabKpis(month), {{"Valeur Stock", fmtAmount(1250000).toUtf8().constData(), "", green, true},
                                         {"Ruptures", "3", "", red, false},
                                         {"Stock Bas", "5", "", amber, false},
                                         {"Entrées Période", "40 u.", "", green, true},
                                         {"Sorties Période", "52 u.", "", red, true},
                                         {"Balance Nette", "-12 u.", "", red, false},
                                         {"Entrepôts", "3", "2 actifs", sky, true}});
    // Row 2 is the balance and row 3 the active warehouses over the total, 2 out of 3.
    const auto synth = stockSynthesisRows(month);
    ASSERT_EQ(synth.size(), 4u);
    EXPECT_EQ(synth[2].second, "-12 u.");
    EXPECT_EQ(synth[3].second, "2 / 3");
    EXPECT_EQ(stockSynthesisRows({})[2].second, "+0 u.");
    // The differences are 30 - 12 = +18 and 10 - 40 = -30, one for each sign.
    const auto days = stockDayByDayRows(*month.stockMovementEvolution);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0], (std::vector<QString>{"02/03/2026", "30", "12", "+18"}));
    EXPECT_EQ(days[1], (std::vector<QString>{"03/03/2026", "10", "40", "-30"}));
}

TEST(AnalyticsArticlesTab, TilesSharesAndRankings) {
    using namespace colors;
    stkExpectTiles(articlesTabKpis({}), {{"Total Articles", "0", "références actives", indigo, true},
                                         {"Familles", "0", "familles produits", violet, true},
                                         {"Catégories", "0", "catégories actives", sky, true},
                                         {"Valeur Stock", "0 FCFA", "", green, true},
                                         {"En Rupture", "0", "OK", green, true},
                                         {"Stock Bas", "0", "", green, true},
                                         {"Articles Vendus", "0", "sur la période", teal, true},
                                         {"Approvisionnements", "0", "sur la période", indigo, true},
                                         {"Déstockages", "0", "sur la période", red, true}});
    // Shortages stay above zero while low stock drops to zero. Tile 4 is "En Rupture" and tile 6
    // "Articles Vendus", whose 3 is the number of sold records.
    auto month = stkFixtureMonth();
    month.articlesBasStock = 0;
    month.articlesEnRupture = 2;
    const auto tiles = articlesTabKpis(month);
    EXPECT_EQ(tiles[4].trend, "Urgent");
    EXPECT_EQ(tiles[4].color, red);
    EXPECT_EQ(tiles[6].value, "3");

    // Exact comparison of doubles works here because 0.75, 0.5 and 0.25 have exact binary forms.
    // Amounts giving shares such as one third would need a tolerance.
    const auto ca = categoryShares(*month.caByCategory);
    EXPECT_EQ(ca, (KpiMap<std::string, double>{{"Papeterie", 75}, {"Autres", 25}}));
    const auto counts = categoryShares(*month.articlesCountParCategorie);
    EXPECT_EQ(counts, (KpiMap<std::string, double>{{"A", 50}, {"B", 25}, {"C", 25}}));
    // A sum of zero must give a share of 0 and not the result of dividing zero by zero.
    EXPECT_EQ(categoryShares(KpiMap<std::string, double>{{"X", 0}}), (KpiMap<std::string, double>{{"X", 0}}));

    const auto rows = caByCategoryRows(*month.caByCategory);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "#1");
    EXPECT_EQ(rows[0][3], "75,0 %");
    // The table writes a dash in the case where categoryShares returns 0.
    EXPECT_EQ(caByCategoryRows({{"Z", 0}})[0][3], QString::fromUtf8("—"));
    EXPECT_TRUE(caByCategoryRows({}).empty());

    // One filter name matches a single record; the other matches none and must give an empty list,
    // not the unfiltered one.
    FilterState f;
    f.article = "Cahier";
    ASSERT_EQ(articlesSoldFiltered(month, f).size(), 1u);
    f.article = "Inconnu";
    EXPECT_TRUE(articlesSoldFiltered(month, f).empty());
    // Cahier, with 5000, comes second after Stylo with 9000, hence "#2".
    const auto turnover = articlesTurnoverRows(*month.topArticles);
    // A quantity sold by weight keeps its decimals.
    EXPECT_EQ(turnover[1], (std::vector<QString>{"#2", "Cahier", "2,5", fmtAmount(5000)}));
}

// Lists every tile label of both tabs with its route, so a label changed in only one of the two
// places shows up here. The flag selects which tab's function is asked. The last case gives the
// Stock tab a label of the Articles tab and expects the general detail.
TEST(AnalyticsStockTabs, EveryTileLabelIsRouted) {
    struct Case {
        bool stock;
        const char* label;
        const char* route;
    };
    const Case cases[] = {
        {true, "Valeur Stock", "showKpiDetail"},           {true, "Ruptures", "openRupturesDetail"},
        {true, "Stock Bas", "openBasStockDetail"},         {true, "Entrées Période", "openApprovisDetail"},
        {true, "Sorties Période", "openDestockDetail"},    {true, "Balance Nette", "showKpiDetail"},
        {true, "Entrepôts", "showKpiDetail"},              {false, "Total Articles", "openAllArticles"},
        {false, "Familles", "showKpiDetail"},              {false, "Catégories", "openArticlesByCategorie"},
        {false, "Valeur Stock", "showKpiDetail"},          {false, "En Rupture", "openRupturesDetail"},
        {false, "Stock Bas", "openBasStockDetail"},        {false, "Articles Vendus", "openAllArticlesVendus"},
        {false, "Approvisionnements", "openApprovisDetail"}, {false, "Déstockages", "openDestockDetail"},
        {true, "En Rupture", "showKpiDetail"},  // labels are matched per tab, exactly
    };
    for (const auto& c : cases) {
        const QString label = QString::fromUtf8(c.label);
        EXPECT_EQ(c.stock ? stockTileRoute(label) : articlesTileRoute(label), c.route) << c.label;
    }
}

// The two tabs inside the screen, over a fixed data map, with the hooks recording.
class AnalyticsStockTabsScreenTest : public ::testing::Test {
protected:
    // The global state is copied first, because the lines after it overwrite it. The recording
    // hooks capture this fixture, so they must not stay installed once the test object is gone.
    void SetUp() override {
        saved = AnalytiquesScreen::tabBuilders();
        savedHooks = analyticsStockTabHooks();
        installAnalyticsStockTabs();
        analyticsStockTabHooks().open = [this](const AnalytiquesScreen&, const AnalyticsTapRequest& r) {
            requests.push_back(r);
        };
        // Stands in for the real tables with a label bearing the table's name. Names and row
        // callbacks are stored together, so before either list is cleared the same index in both
        // refers to the same table.
        analyticsStockTabHooks().table = [this](const AnalytiquesScreen&, const QString& name,
                                                std::function<void(const std::vector<std::string>&)> tap) {
            tables.push_back(name);
            rowTaps.push_back(std::move(tap));
            auto* l = new QLabel(name);
            l->setObjectName("table_" + name);
            return l;
        };
    }
    // The order matters: pending loads are waited for while the screen still exists, then the
    // window goes while its hooks are still in place, and only then are the saved builders and
    // hooks put back.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        window.reset();
        AnalytiquesScreen::tabBuilders() = saved;
        analyticsStockTabHooks() = savedHooks;
    }
    // Opens a fresh screen on the given tab. Replacing the window deletes the former one with its
    // screen, so pointers from an earlier call are no longer valid. The recorded requests and
    // tables are not cleared and keep growing from one call to the next.
    AnalytiquesScreen* open(AnalyticsData data, int tab, int width = 1280) {
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        // The fetch function ignores the period it is asked for and returns the same data each
        // time, so results do not depend on today's date. The window is the parent and owns the
        // screen.
        auto* screen = new AnalytiquesScreen(
            {.fetch = [data](const DateTime&, const DateTime&) { return data; },
             .currentUser = [] { return std::optional(users::User{.id = "u", .username = "chef", .isAdmin = true}); }},
            window.get());
        screen->resize(width, 800);
        window->show();
        // The load is waited for and its events are processed before the tab is chosen; the second
        // round of events lets the chosen page settle.
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
        screen->selectTab(tab);
        QApplication::processEvents();
        return screen;
    }
    std::vector<QString> titles(QWidget* page) {
        std::vector<QString> out;
        for (auto* l : page->findChildren<QLabel*>()) out.push_back(l->text());
        // A ranking paints its rows: their texts read through it.
        for (auto* r : page->findChildren<RankList*>())
            for (std::size_t i = 0; i < r->rowCount(); ++i)
                for (const QString& t : {r->item(i).label, r->item(i).subtitle, r->item(i).value}) out.push_back(t);
        return out;
    }
    bool hasText(QWidget* page, const QString& t) {
        auto all = titles(page);
        return std::find(all.begin(), all.end(), t) != all.end();
    }

    // Fixes the time zone for the whole test. Being the first member, it is set up before the
    // others and released after them.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::array<AnalyticsTabBuilder, kAnalyticsTabCount> saved;
    AnalyticsStockTabHooks savedHooks;
    std::unique_ptr<QWidget> window;
    std::vector<AnalyticsTapRequest> requests;
    std::vector<QString> tables;
    std::vector<std::function<void(const std::vector<std::string>&)>> rowTaps;
};

// Walks through three data sets: empty, shortages only, then both kinds of alert. Each one reopens
// the screen, so the page pointer is fetched again every time.
TEST_F(AnalyticsStockTabsScreenTest, StockTabSectionsTapsAndRowTaps) {
    auto* screen = open({}, kAnalyticsStockTab);
    QWidget* page = screen->tabPage(kAnalyticsStockTab);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QWidget*>("stockAlertsSection"), nullptr);
    const auto texts = titles(page);
    // The period label appears twice, as the subtitle of the stock value section and of the
    // synthesis section.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QString("Ce mois")), 2);
    EXPECT_TRUE(hasText(page, "0 unités"));

    auto month = stkFixtureMonth();
    // Only shortages remain, so the low stock column must be missing altogether instead of showing
    // a zero.
    month.articlesBasStock = 0;
    screen = open(month, kAnalyticsStockTab);
    page = screen->tabPage(kAnalyticsStockTab);
    EXPECT_NE(page->findChild<QWidget*>("stockAlertsSection"), nullptr);
    EXPECT_TRUE(hasText(page, "Ruptures (3)"));
    EXPECT_FALSE(hasText(page, "Stock Bas (0)"));
    EXPECT_TRUE(hasText(page, "-12 unités"));
    // Covers both openings so far: the empty page asked for no table and this one for a single
    // table.
    EXPECT_EQ(tables, std::vector<QString>{"ruptures"});

    // Tiles go where their label says, with the tile read at build time.
    auto* grid = page->findChild<KpiGrid*>();
    ASSERT_NE(grid, nullptr);
    // Clicks the tiles in order, so request 1 belongs to "Ruptures" and request 5 to "Balance
    // Nette". The latter also checks that the tile travels with the request.
    for (auto* card : grid->cards()) QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[1].route, "openRupturesDetail");
    EXPECT_EQ(requests[5].route, "showKpiDetail");
    EXPECT_EQ(requests[5].tile.value, "-12 u.");

    // Article rows open their movements only with an id in the fifth cell.
    requests.clear();
    // Two ways of lacking an id: the fifth cell is empty, then it is absent. Neither may open
    // anything.
    rowTaps[0]({"Stylo", "2", "01/03/2026", "10", ""});
    rowTaps[0]({"Stylo", "2", "01/03/2026", "10"});
    EXPECT_TRUE(requests.empty());
    rowTaps[0]({"Stylo", "2", "01/03/2026", "10", "a1"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].route, "articleMouvementsDialog");
    EXPECT_EQ(requests[0].id, "a1");
    EXPECT_EQ(requests[0].name, "Stylo");
    requests.clear();
    // Called directly, as neither tab holds a table of movements. The seventh cell is first empty,
    // then filled.
    stockMovementRowTap(*screen, {"d", "r", "f", "1", "2", "3", ""});
    EXPECT_TRUE(requests.empty());
    stockMovementRowTap(*screen, {"d", "r", "f", "1", "2", "3", "m9"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].route, "mouvementDetailDialog");

    // Cleared so that the list holds only what this opening asks for: shortages first, then low
    // stock.
    tables.clear();
    screen = open(stkFixtureMonth(), kAnalyticsStockTab);
    page = screen->tabPage(kAnalyticsStockTab);
    EXPECT_TRUE(hasText(page, "Stock Bas (5)"));
    EXPECT_EQ(tables, (std::vector<QString>{"ruptures", "basStock"}));
}

// Follows the banner, the tables and the sold list, then applies a filter on the live screen.
TEST_F(AnalyticsStockTabsScreenTest, ArticlesTabBannerFilterAndTaps) {
    auto* screen = open({}, kAnalyticsArticlesTab);
    QWidget* page = screen->tabPage(kAnalyticsArticlesTab);
    ASSERT_NE(page, nullptr);
    // Looks for the exact text a banner with two zeros would have, to show that it is not built at
    // all.
    EXPECT_FALSE(hasText(page, QString::fromUtf8("0 articles en rupture · 0 en stock bas")));

    auto month = stkFixtureMonth();
    month.articlesEnRupture = 2;
    month.articlesBasStock = 0;
    // The empty page has already asked for both ranking tables, which do not depend on the data,
    // so the names are cleared before the next opening.
    tables.clear();
    screen = open(month, kAnalyticsArticlesTab);
    page = screen->tabPage(kAnalyticsArticlesTab);
    EXPECT_TRUE(hasText(page, QString::fromUtf8("2 articles en rupture · 0 en stock bas")));
    EXPECT_EQ(tables, (std::vector<QString>{"classementMarge", "classementPrix"}));

    auto* grid = page->findChild<KpiGrid*>();
    ASSERT_NE(grid, nullptr);
    // Card 6 is "Articles Vendus"; its request must carry all three sold records.
    QTest::mouseClick(grid->cards()[6], Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].route, "openAllArticlesVendus");
    EXPECT_EQ(requests[0].articles.size(), 3u);

    // The article filter narrows the ranking, never the sold count.
    FilterState f;
    f.article = "Cahier";
    screen->setFilters(f);
    QApplication::processEvents();
    // The page is fetched again after the filter change, since the pointer held before may refer
    // to a replaced page.
    page = screen->tabPage(kAnalyticsArticlesTab);
    // Only Cahier with its 2.5 is left in the ranking, and the 9 of Stylo is gone, while the tile
    // still counts three records.
    EXPECT_TRUE(hasText(page, "2,5 unités"));
    EXPECT_FALSE(hasText(page, "9 unités"));
    EXPECT_EQ(page->findChild<KpiGrid*>()->cards()[6]->data().value, "3");
}

}  // namespace
}  // namespace tavrin::analytiques

namespace tavrin::analytiques {
namespace {

// Pictures for a look by eye, only when a folder is given.
TEST_F(AnalyticsStockTabsScreenTest, Screenshots) {
    // Without the variable the test is reported as skipped, so ordinary runs write no files. The
    // folder has to exist already, as saving a picture does not create it.
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    for (int tab : {kAnalyticsStockTab, kAnalyticsArticlesTab})
        for (int width : {1280, 700}) {
            // Two tabs at two widths give four pictures, named by tab position and width, for
            // example "analytics_tab4_1280.png". Each pass opens its own screen and drops the one
            // before.
            auto* screen = open(stkFixtureMonth(), tab, width);
            QApplication::processEvents();
            QWidget* page = screen->tabPage(tab);
            auto* scaffold = qobject_cast<TabScaffold*>(page);
            ASSERT_NE(scaffold, nullptr);
            // Grabs the body widget and not the window, so the picture has the body's size instead
            // of the window's 800 pixels of height.
            scaffold->body()->grab().save(QString::fromUtf8(dir) + QStringLiteral("/analytics_tab%1_%2.png").arg(tab).arg(width));
        }
}

}  // namespace
}  // namespace tavrin::analytiques
