/*
 * Drives the Support page (tab 8) and the RH page (tab 9) of the analytics screen through real
 * widgets and compares tiles, rows and opened detail pages with exact texts. The first fixture
 * feeds the screen a ready data map; the second adds a test database, a fixed clock, the KPI
 * service and a page stack. Both replace the shared tab hooks with lambdas that record taps in
 * lists, so a test clicks a card and then reads what arrived. Loads run asynchronously, so a test
 * waits for them and runs the pending events before it reads a widget. The hooks, the clock and
 * the detail services are shared by the whole process, so each fixture resets those it set.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"

#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "analytics_tabs_fixture.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/analytiques_screens_registration.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

// Needs no database: the screen's fetch function returns the data map that a test hands to
// openSupport, and the tab hooks record taps in kpiTaps and opened.
class AnalyticsSupportTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        installAnalyticsRhTabs();
        // The hooks are set after the tabs are installed and capture this, so they must not
        // outlive the fixture; TearDown clears them.
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
        analyticsTabHooks().showChartDetail = [this](const AnalytiquesScreen&, const ChartDetail& d) { opened.push_back(d); };
        // Copies the recorder just set, so chart pages and other detail pages land in the same
        // list. A test that reads opened can't tell which of the two hooks was called.
        analyticsTabHooks().showDetailPage = analyticsTabHooks().showChartDetail;
    }
    // The order matters: running loads end before the window and its screen are destroyed, and the
    // hooks are cleared last because they point to this fixture.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        window.reset();
        analyticsTabHooks() = {};
    }
    // Opens a screen over d and returns its Support page. A second call replaces window, which
    // destroys the former screen as its child, so cards and rows from an earlier call must not be
    // used afterwards.
    QWidget* openSupport(AnalyticsData d, std::optional<std::string> agent = std::nullopt) {
        AnalytiquesScreen::Options o;
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // The map is captured by copy and the period is ignored, so a reload gets the same figures
        // whatever dates the screen asks for.
        o.fetch = [d](const DateTime&, const DateTime&) { return d; };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        screen = new AnalytiquesScreen(std::move(o), window.get());
        screen->resize(1280, 800);
        window->show();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        // The agent filter is applied after the first load and before the tab is selected, so the
        // page is read with the filter already in place.
        if (agent) screen->setFilters(FilterState{.agent = agent});
        screen->selectTab(8);
        QCoreApplication::processEvents();
        return screen->tabPage(8);
    }
    // Collects label texts by object name in the order findChildren returns them; the tests take
    // that order as the order of the rows.
    static QStringList texts(QWidget* page, const char* name) {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
        return out;
    }

    // Declared first, so it is destroyed last: the time zone stays in force while the window is
    // torn down.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::unique_ptr<QWidget> window;
    // Not owned here: window is its parent and deletes it.
    AnalytiquesScreen* screen = nullptr;
    std::vector<KpiData> kpiTaps;
    std::vector<ChartDetail> opened;
};

// Traces ten tickets with seven resolved: 7 / 10 gives 70,0 %, 10 - 7 leaves 3 waiting, and the
// three map keys give 3 agents, as the "Non assigné" group counts like a name.
TEST_F(AnalyticsSupportTabTest, TilesOfNoTicketAndOfTenWithSevenResolved) {
    // A case with nullopt leaves the field of the data map unset, which differs from an empty map
    // or a zero; the page must show zeros for it.
    struct Case {
        std::optional<KpiMap<std::string, std::int64_t>> tickets;
        std::optional<std::int64_t> resolved;
        std::vector<const char*> values;
        bool ratePositive;
    } cases[] = {
        {std::nullopt, std::nullopt, {"0", "0", "0,0 %", "0", "0"}, false},
        {KpiMap<std::string, std::int64_t>{{"Ali", 5}, {"Non assigné", 3}, {"Bea", 2}}, 7,
         {"10", "7", "70,0 %", "3", "3"}, false},
    };
    for (const auto& c : cases) {
        AnalyticsData d;
        d.ticketsParAgent = c.tickets;
        d.nombreTicketsResolved = c.resolved;
        QWidget* page = openSupport(d);
        const auto cards = page->findChild<KpiGrid*>()->cards();
        ASSERT_EQ(cards.size(), 5u);
        const char* labels[] = {"Total Tickets", "Résolus", "Taux Résolution", "En Attente", "Agents Support"};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(cards[i]->data().label, QString::fromUtf8(labels[i]));
            EXPECT_EQ(cards[i]->data().value, QString::fromUtf8(c.values[i]));
            EXPECT_EQ(cards[i]->badge(), nullptr);
        }
        EXPECT_EQ(cards[2]->data().positive, c.ratePositive) << "70 is not above 70";
        EXPECT_EQ(cards[0]->data().color, colors::teal);
        // Without tickets there is no row to click, so the case stops here. This also keeps opened
        // and kpiTaps empty for the next case, as they are not cleared between cases and their
        // sizes are checked below.
        if (!c.tickets) {
            EXPECT_TRUE(page->findChildren<QFrame*>("supportAgentRow").isEmpty());
            continue;
        }
        // Rows by count, "Non assigné" among them; 5 tickets at 70 % give 4 and 1 (3.5 rounds up).
        EXPECT_EQ(texts(page, "supportRank"), (QStringList{"#1", "#2", "#3"}));
        EXPECT_EQ(texts(page, "supportCount"), (QStringList{"5", "3", "2"}));
        // An agent's own resolved count is not in the data, so each row applies the overall rate
        // to its count: 3 at 70 % is 2.1, shown as 2, and 2 at 70 % is 1.4, shown as 1. Here the
        // rows add up to the true 7, but rounding does not guarantee it: three agents with one
        // ticket each and two resolved would show 1 each, so 3.
        EXPECT_EQ(texts(page, "supportEstimate"),
                  (QStringList{QString::fromUtf8("4 résolus · 1 en attente"), QString::fromUtf8("2 résolus · 1 en attente"),
                               QString::fromUtf8("1 résolus · 1 en attente")}));
        auto rows = page->findChildren<QFrame*>("supportAgentRow");
        QTest::mouseClick(rows[0], Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].title, "Ali");
        EXPECT_EQ(opened[0].subtitle, QString::fromUtf8("5 tickets · Support"));
        EXPECT_EQ(opened[0].sections[0].rows,
                  (AnalytiquesRows{{"Tickets assignés", "5"}, {"Tickets résolus", "4"}, {"Tickets en attente", "1"},
                                   {"Taux de résolution", "70,0 %"}}));
        for (KpiCard* k : cards) QTest::mouseClick(k, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(kpiTaps.size(), 5u) << "every Support tile goes to the generic detail";
    }
}

// The filter narrows the rows but not the totals. Zoé is not in the map and still gets a row with
// 0 tickets, while the total tile keeps Ali's 4.
TEST_F(AnalyticsSupportTabTest, AFilterAgentWithoutTicketsKeepsTheTotals) {
    AnalyticsData d;
    d.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Ali", 4}};
    d.nombreTicketsResolved = 2;
    QWidget* page = openSupport(d, "Zoé");
    EXPECT_EQ(page->findChild<KpiGrid*>()->cards()[0]->data().value, "4");
    EXPECT_EQ(texts(page, "supportRank"), QStringList{"#1"});
    EXPECT_EQ(texts(page, "supportCount"), QStringList{"0"});
    EXPECT_EQ(texts(page, "supportEstimate"), QStringList{QString::fromUtf8("0 résolus · 0 en attente")});
    // The largest count among the rows is 0 here, so a plain count / largest would be 0 / 0. The
    // comparison with 0.0 also fails for a NaN.
    EXPECT_EQ(page->findChildren<QFrame*>("supportAgentRow")[0]->findChild<FillBar*>()->fraction(), 0.0);
    // KPI tiles are hover cards too and are left out, so that only the other tappable cards are
    // clicked. The checks below rely on the agent card being the first one found.
    for (HoverCard* c : page->findChildren<HoverCard*>())
        if (c->tappable() && !qobject_cast<KpiCard*>(c)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0].title, "Tickets par Agent");
    // The 50,0 % is the overall rate, 2 resolved of 4, and not a rate of Zoé's, who has no ticket.
    EXPECT_EQ(opened[0].sections[0].rows, (AnalytiquesRows{{"#1", "Zoé", "0", "0", "50,0 %"}}));
}

// The map is given out of order on purpose of the check: the known priorities must come out in
// their fixed order and the unknown "autre" before them, with its key as label and the 24 h
// default target. A mean equal to its target still passes (8 against 8 gives "+0,0" and OK), and
// the difference is mean minus target, so 10 against 72 gives "-62,0".
TEST_F(AnalyticsSupportTabTest, PriorityTargetsOrderAndDifferences) {
    const KpiMap<std::string, double> hours{{"faible", 10}, {"normal", 30}, {"autre", 24}, {"eleve", 8},
                                            {"critique", 5}, {"urgent", 2}};
    EXPECT_EQ(priorityRows(hours, true),
              (AnalytiquesRows{{"autre", "24,0", "24", "+0,0", "✓ OK"},
                               {"Critique", "5,0", "4", "+1,0", "✗ Dépassé"},
                               {"Urgent", "2,0", "8", "-6,0", "✓ OK"},
                               {"Élevé", "8,0", "8", "+0,0", "✓ OK"},
                               {"Normal", "30,0", "24", "+6,0", "✗ Dépassé"},
                               {"Faible", "10,0", "72", "-62,0", "✓ OK"}}));
    EXPECT_EQ(estimatedResolved(5, 70), 4);
    EXPECT_EQ(estimatedResolved(0, 70), 0);
}

// --- the tabs over a real database -------------------------------------------------

class AnalyticsRhTabsTest : public testing::DatabaseServiceTest {
protected:
    // The base class provides service, so it is set up first. The sales tabs are installed as well
    // because the routing test visits tabs 0 to 2. hookAll comes last, so its recorders are the
    // hooks in force when a test starts.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        installAnalyticsVentesTabs();
        installAnalyticsRhTabs();
        hookAll();
    }
    // Loads end first, then the screen goes, and only then the things it may call: the hooks, the
    // detail services and the clock. The base class, which provides the service, is torn down
    // last.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        stack.reset();
        analyticsTabHooks() = {};
        setDetailServicesForTests(nullptr, nullptr);
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The taps land in the lists below, by the hook they reach.
    void hookAll() {
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
        // Chart pages are kept by title, so a test can look one up whatever the order of the
        // clicks; a second page with the same title would replace the first.
        analyticsTabHooks().showChartDetail = [this](const AnalytiquesScreen&, const ChartDetail& d) {
            charts[d.title] = d;
        };
        // Copies the chart recorder, so it has to follow the assignment above; copied earlier, the
        // hook would not record into charts.
        analyticsTabHooks().showCardDetail = analyticsTabHooks().showChartDetail;
        analyticsTabHooks().showDetailPage = [this](const AnalytiquesScreen&, const ChartDetail& d) {
            pages.push_back(d);
        };
    }
    // The screen over a data map (or, without one, over the fixture's database), on a page stack.
    AnalytiquesScreen* open(std::optional<AnalyticsData> data, int width = 1280) {
        // Replacing stack drops the previous one with its screen, so widgets found through an
        // earlier open are stale after this call.
        AnalytiquesScreen::Options o;
        o.service = kpi.get();
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // Only a given map sets fetch. Otherwise the function stays unset and the figures come
        // from the KPI service over the test database.
        if (data) o.fetch = [d = *data](const DateTime&, const DateTime&) { return d; };
        auto* screen = new AnalytiquesScreen(std::move(o));
        stack = std::make_unique<PageStack>(screen);
        stack->resize(width, 800);
        stack->show();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        return screen;
    }
    // The page is built by selecting its tab, so the events run before it is read. The cast lets a
    // tab whose page is not a TabScaffold pass through unchanged.
    static QWidget* page(AnalytiquesScreen* screen, int tab) {
        screen->selectTab(tab);
        QCoreApplication::processEvents();
        // The whole page: the blocks below the fold made as well.
        if (auto* scaffold = qobject_cast<TabScaffold*>(screen->tabPage(tab))) scaffold->buildAllBlocks();
        return screen->tabPage(tab);
    }
    // A page without a grid gives an empty list instead of a crash, so a test should check the
    // size before it indexes the result.
    static std::vector<KpiCard*> tiles(QWidget* page) {
        auto* grid = page->findChild<KpiGrid*>();
        return grid ? grid->cards() : std::vector<KpiCard*>{};
    }
    static QStringList texts(QWidget* page, const char* name) {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
        return out;
    }
    // A property of every row of the team list, in order.
    static QStringList agentRows(QWidget* page, const char* property) {
        QStringList out;
        // The property is compared as text, so a number appears in its short form: a fraction of
        // 1.0 reads "1" and a quarter reads "0.25". A property that is not set reads as an empty
        // string.
        for (QWidget* w : page->findChildren<QWidget*>("rhAgentRow")) out << w->property(property).toString();
        return out;
    }
    static QStringList allTexts(QWidget* page) {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // Clicks the tappable cards that are not KPI tiles; with the recorders in place, the pages
    // they open land in charts.
    void tapCharts(QWidget* page) {
        for (HoverCard* c : page->findChildren<HoverCard*>())
            if (c->tappable() && !qobject_cast<KpiCard*>(c)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Returns the first section with the title. When there is none, the test is marked as failed
    // but goes on with an empty static section, so the returned reference stays valid and the
    // later comparisons show what differs.
    static const DetailSection& section(const ChartDetail& d, const QString& title) {
        for (const auto& s : d.sections)
            if (s.title == title) return s;
        static DetailSection none;
        ADD_FAILURE() << "no section " << title.toStdString();
        return none;
    }
    // The empty case runs first and reads an empty data map, not the database; the month is then
    // written and read through the KPI service. The stack still holds the month's screen on
    // return, and the callers go on reading it.
    void expectMonthTables(int tab, const std::string& what, const std::vector<testing::AnalyticsTileRow>& empty,
                           const std::vector<testing::AnalyticsTileRow>& month) {
        const struct {
            bool filled;
            const std::vector<testing::AnalyticsTileRow>& rows;
        } cases[] = {{false, empty}, {true, month}};
        for (const auto& c : cases) {
            if (c.filled) testing::fillAnalyticsMonth(*service);
            auto* screen = open(c.filled ? std::nullopt : std::optional(AnalyticsData{}));
            testing::expectAnalyticsTiles(tiles(page(screen, tab)), c.rows, what + (c.filled ? " (mars)" : " (vide)"));
        }
    }

    testing::ScopedTimeZone tz{"Africa/Douala"};
    // Stands after tz because members are built in declaration order and this local time must be
    // read in the zone set there. The fixed date, 15 March 2026, keeps the results independent of
    // the day of the run.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 3, 15, 10, 0, 0));
    std::unique_ptr<AnalyticsKpiService> kpi;
    std::unique_ptr<PageStack> stack;
    std::vector<KpiData> kpiTaps;
    std::map<QString, ChartDetail> charts;
    // Keeps arrival order, unlike charts, since the tests identify these pages by the order of
    // their clicks.
    std::vector<ChartDetail> pages;
};

// The fixture month's tickets: Ali's critical one resolved, his normal one
// open, an unassigned normal one resolved.
TEST_F(AnalyticsRhTabsTest, SupportTilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    // Two of three tickets resolved give 66,7 % and leave 1 waiting. The unassigned ticket forms a
    // group of its own, so Ali and that group make 2 agents.
    expectMonthTables(8, "Support",
                      {{"Total Tickets", "0", "", false, teal},
                       {"Résolus", "0", "", true, green},
                       {"Taux Résolution", "0,0 %", "", false, sky},
                       {"En Attente", "0", "", false, amber},
                       {"Agents Support", "0", "", true, violet}},
                      {{"Total Tickets", "3", "", true, teal},
                       {"Résolus", "2", "", true, green},
                       {"Taux Résolution", "66,7 %", "", false, sky},
                       {"En Attente", "1", "", false, amber},
                       {"Agents Support", "2", "", true, violet}});
    QWidget* p = stack->findChild<AnalytiquesScreen*>()->tabPage(8);
    EXPECT_EQ(texts(p, "supportCount"), (QStringList{"2", "1"}));
}

// The fixture month's sellers: Alice 4 000 (2 paid, 1 cancelled), bob 1 000;
// Carl only cancelled.
TEST_F(AnalyticsRhTabsTest, RhTilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    expectMonthTables(9, "RH",
                      {{"Agents Actifs", "0", "", true, orange},
                       {"CA Moyen/Agent", "0 FCFA", "", true, green},
                       {"Meilleur Agent", "—", "", true, amber},
                       {"Ventes Totales", "0", "", true, indigo}},
                      {{"Agents Actifs", "2", "", true, orange},
                       {"CA Moyen/Agent", "2\u202F500 FCFA", "", true, green},
                       {"Meilleur Agent", "Alice", "4\u202F000 FCFA", true, amber},
                       {"Ventes Totales", "3", "", true, indigo}});
    auto* p = qobject_cast<TabScaffold*>(stack->findChild<AnalytiquesScreen*>()->tabPage(9));
    ASSERT_NE(p, nullptr);
    p->buildAllBlocks();
    EXPECT_EQ(agentRows(p, "agentName"), (QStringList{"Alice", "bob"})) << "Carl sold nothing";
    EXPECT_EQ(agentRows(p, "agentCaption"),
              (QStringList{QString::fromUtf8("2 ventes · ticket moy. 2k · 1 annul."),
                           QString::fromUtf8("1 ventes · ticket moy. 1k · 0 annul.")}));
    EXPECT_EQ(agentRows(p, "agentValue"), (QStringList{"4k", "1k"}));
    // The bars are relative to the best seller: 1 000 / 4 000 = 0.25.
    EXPECT_EQ(agentRows(p, "barFraction"), (QStringList{"1", "0.25"}));
}

// Carl appears only in the cancellations map, which must not make him a seller: the page behaves
// as if there were no agent, and the best agent's tile has no one whose page it could open.
TEST_F(AnalyticsRhTabsTest, NoPaidSaleGivesEmptyFiguresAndTheGenericPage) {
    AnalyticsData d;
    d.annulationsParAgent = KpiMap<std::string, std::int64_t>{{"Carl", 2}};
    QWidget* p = page(open(d), 9);
    const auto cards = tiles(p);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[2]->badge(), nullptr);
    QTest::mouseClick(cards[2], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(kpiTaps.size(), 1u) << "without a best agent the tile opens the generic page";
    EXPECT_EQ(kpiTaps[0].label, "Meilleur Agent");
    EXPECT_TRUE(pages.empty());
    const QStringList shown = allTexts(p);
    EXPECT_EQ(shown.count(QString::fromUtf8("Aucune donnée")), 3) << "the three charts";
    EXPECT_EQ(shown.count(QString::fromUtf8("Aucun élément")), 1) << "the ranking";
    EXPECT_TRUE(p->findChildren<QWidget*>("rhAgentRow").isEmpty());
}

TEST_F(AnalyticsRhTabsTest, TwelveAgentsTheTrophyAndTheRankingLimit) {
    AnalyticsData d;
    KpiMap<std::string, double> ca;
    KpiMap<std::string, std::int64_t> n;
    // Map order matters here: Agent 10 and Agent 11 tie at 500 and the other ten tie at 0, so the
    // expected order is 10, 11, 0, 1 and so on. The ranking stops at 8 rows while the team list
    // shows all 12.
    for (int i = 0; i < 12; ++i) {
        // All at 0 but the last two, equal: the first met of them ranks first.
        const std::string name = "Agent " + std::to_string(i);
        ca.emplace_back(name, i >= 10 ? 500.0 : 0.0);
        n.emplace_back(name, i >= 10 ? 1 : 0);
    }
    d.caByPersonnel = ca;
    d.nbVentesByPersonnel = n;
    QWidget* p = page(open(d), 9);
    EXPECT_EQ(tiles(p)[2]->data().value, "Agent 10");
    auto* ranking = p->findChild<RankList*>();
    ASSERT_NE(ranking, nullptr);
    EXPECT_EQ(ranking->rowCount(), 8u);
    const auto rows = p->findChildren<QWidget*>("rhAgentRow");
    ASSERT_EQ(rows.size(), 12);
    const auto ranks = p->findChildren<QLabel*>("rhRank");
    EXPECT_EQ(ranks[0]->accessibleName(), QString::fromUtf8("🏆"));
    EXPECT_EQ(ranks[0]->text(), AppTheme::iconText("emoji_events")) << "the trophy comes from the icon font";
    EXPECT_EQ(ranks[0]->font().family(), AppTheme::iconFont(20).family());
    EXPECT_EQ(ranks[1]->text(), "#2");
    EXPECT_EQ(ranks[11]->text(), "#12");
    EXPECT_EQ(agentRows(p, "agentName")[0], "Agent 10");

    // A row of the list, a row of the ranking and the best agent's tile open the agent's page.
    QTest::mouseClick(rows[2], Qt::LeftButton);
    // A ranking row is clicked through its rectangle inside the list widget. The three clicks take
    // three ways to an agent's page; rows[2] is Agent 0, the first of those at 0, hence rank 3.
    QTest::mouseClick(ranking, Qt::LeftButton, {}, ranking->rowRect(0).center());
    QTest::mouseClick(tiles(p)[2], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].title, "Agent 0");
    EXPECT_EQ(pages[0].subtitle, QString::fromUtf8("Rang #3 · 0 FCFA CA"));
    EXPECT_EQ(pages[1].title, "Agent 10");
    EXPECT_EQ(pages[2].title, "Agent 10");
    EXPECT_TRUE(kpiTaps.empty());

    // Even a first agent at 0 shows the trophy.
    for (auto& [k, v] : ca) v = 0;
    d.caByPersonnel = ca;
    p = page(open(d), 9);
    EXPECT_EQ(p->findChildren<QLabel*>("rhRank")[0]->accessibleName(), QString::fromUtf8("🏆"));
    // With a best turnover of 0 the fraction must read "0"; an unguarded 0 / 0 would read "nan".
    EXPECT_EQ(agentRows(p, "barFraction")[0], "0");
}

// Covers an agent without a ticket in the map, one with it, and one unknown. Awa's ticket is
// worked out as 900 / 3 = 300, and her 4 cancellations over 3 paid sales give 133,3 %. Zed has no
// figures, so the rank is 0 and the divisions by zero sales must give 0.
TEST_F(AnalyticsRhTabsTest, AgentPageFiguresAndItsTables) {
    AnalyticsData d;
    d.caByPersonnel = KpiMap<std::string, double>{{"Awa", 900}, {"Bio", 1200}};
    d.nbVentesByPersonnel = KpiMap<std::string, std::int64_t>{{"Awa", 3}, {"Bio", 2}};
    d.camoyenByPersonnel = KpiMap<std::string, double>{{"Bio", 600}};  // Awa's ticket comes from her figures
    d.annulationsParAgent = KpiMap<std::string, std::int64_t>{{"Awa", 4}};
    d.ouverturesParAgent = KpiMap<std::string, std::int64_t>{{"Awa", 2}};
    auto* screen = open(d);
    openAgentDetail(*screen, "Awa");
    openAgentDetail(*screen, "Bio");
    openAgentDetail(*screen, "Zed");
    ASSERT_EQ(pages.size(), 3u);
    const ChartDetail& awa = pages[0];
    EXPECT_EQ(awa.subtitle, QString::fromUtf8("Rang #2 · 900 FCFA CA"));
    EXPECT_EQ(awa.accent, colors::orange);
    EXPECT_EQ(awa.icon, "badge_rounded");
    EXPECT_EQ(section(awa, QString::fromUtf8("Performance — Awa")).rows,
              (AnalytiquesRows{{"CA Total", "900 FCFA", "#2"},
                               {"Nb Ventes", "3", "—"},
                               {"Ticket Moyen", "300 FCFA", "—"},
                               {"Annulations", "4", "—"},
                               {"Taux Annulation", "133,3 %", "—"},
                               {"Sessions Caisse", "2", "—"}}));
    const DetailSection& all = section(awa, "Toutes les ventes");
    EXPECT_EQ(all.kind, DetailSection::Kind::ventesTable);
    // The section carries the agent as a filter for its sales and no rows of its own to compare;
    // the second table adds annulationsOnly to the same idea.
    EXPECT_EQ(all.agent, std::optional<std::string>("Awa"));
    EXPECT_FALSE(all.annulationsOnly);
    ASSERT_EQ(all.columns.size(), 5u);
    EXPECT_EQ(all.columns[3], (DetailColumn{"Montant", 3, true}));
    const DetailSection& cancelled = section(awa, QString::fromUtf8("Ventes annulées (4)"));
    EXPECT_TRUE(cancelled.annulationsOnly);
    EXPECT_EQ(cancelled.color, colors::red);

    EXPECT_EQ(pages[1].sections.size(), 2u) << "no cancelled-sales table without cancellations";
    EXPECT_EQ(pages[1].sections[0].rows[2], (AnalytiquesRow{"Ticket Moyen", "600 FCFA", "—"}));
    EXPECT_EQ(pages[1].sections[0].rows[0][2], "#1");
    EXPECT_EQ(pages[2].subtitle, QString::fromUtf8("Rang #0 · 0 FCFA CA")) << "an agent outside the ranking";
    EXPECT_EQ(pages[2].sections[0].rows[4], (AnalytiquesRow{"Taux Annulation", "0,0 %", "—"}));
}

// The three maps hold different names, so each ranking shows which map it starts from: Cy has
// turnover but no sales, giving "0" and "—", while Dan has sales but no turnover and appears only
// in the sales ranking, with 0 FCFA. Awa and Dan tie at 3 sales and keep map order.
TEST_F(AnalyticsRhTabsTest, ChartPagesAndTheirStaticTables) {
    AnalyticsData d;
    d.caByPersonnel = KpiMap<std::string, double>{{"Awa", 900}, {"Bio", 1200}, {"Cy", 0}};
    d.nbVentesByPersonnel = KpiMap<std::string, std::int64_t>{{"Awa", 3}, {"Bio", 2}, {"Dan", 3}};
    d.camoyenByPersonnel = KpiMap<std::string, double>{{"Awa", 300}, {"Bio", 600}};
    tapCharts(page(open(d), 9));
    ASSERT_EQ(charts.size(), 3u);
    // Indexing a std::map adds an empty entry for a missing title, so the size is checked before
    // the first lookup.
    const auto& ca = charts["CA par Vendeur"];
    EXPECT_EQ(ca.accent, colors::orange);
    EXPECT_EQ(section(ca, QString::fromUtf8("Classement CA — Équipe")).rows,
              (AnalytiquesRows{{"#1", "Bio", "2", "1\u202F200 FCFA", "600 FCFA"},
                               {"#2", "Awa", "3", "900 FCFA", "300 FCFA"},
                               {"#3", "Cy", "0", "0 FCFA", "—"}}));
    const DetailSection& transactions = section(ca, "Transactions");
    EXPECT_EQ(transactions.kind, DetailSection::Kind::ventesTable);
    EXPECT_FALSE(transactions.agent);
    EXPECT_EQ(transactions.columns.size(), 6u);
    EXPECT_EQ(section(charts["Nb Ventes par Vendeur"], QString::fromUtf8("Classement Nb Ventes — Équipe")).rows,
              (AnalytiquesRows{{"#1", "Awa", "3", "900 FCFA"}, {"#2", "Dan", "3", "0 FCFA"}, {"#3", "Bio", "2", "1\u202F200 FCFA"}}));
    EXPECT_EQ(section(charts["Ticket Moyen par Agent"], "Ticket Moyen par Agent").rows,
              (AnalytiquesRows{{"#1", "Bio", "600 FCFA", "2"}, {"#2", "Awa", "300 FCFA", "3"}}));
    EXPECT_EQ(charts["Ticket Moyen par Agent"].accent, colors::teal);
}

// Every tile of the sales and staff tabs over the fixture month: to its own
// page, or to the generic page with the rule its label reaches.
TEST_F(AnalyticsRhTabsTest, EveryTileGoesToItsPageOrToTheGenericOneByItsLabel) {
    // One expected route per tile. Labels such as "Ticket Moyen" occur on two tabs, so a route is
    // found by tab and label together.
    struct Route {
        int tab;
        const char* label;
        int rule;  // 0: the tab's own page
    } routes[] = {
        {0, "Chiffre d'Affaires", 1}, {0, "Ventes", 9},          {0, "Ticket Moyen", 12},   {0, "MRR Estimé", 12},
        {0, "Marge Brute", 11},       {0, "Clients Actifs", 10}, {0, "Taux Fidélité", 11},  {0, "Ruptures Stock", 12},
        {0, "Taux Conv. Devis", 11},  {1, "CA Total", 1},        {1, "Nb Ventes", 9},       {1, "Ticket Moyen", 12},
        {1, "MRR Estimé", 12},        {1, "Marge Brute", 11},    {1, "Clients Uniques", 10}, {1, "Moy/Client", 10},
        {1, "Ventes/Jour", 9},        {1, "Lignes/Vente", 12},   {1, "Annulations", 12},    {1, "Montant Annulé", 12},
        {2, "Sessions Caisse", 12},   {2, "Fonds Moyen", 12},    {2, "Écart Moyen", 12},    {2, "Ouverture Moy.", 12},
        {2, "Fermeture Moy.", 12},    {2, "Taux Utilisation", 11}, {8, "Total Tickets", 9}, {8, "Résolus", 12},
        {8, "Taux Résolution", 11},   {8, "En Attente", 12},     {8, "Agents Support", 12}, {9, "Agents Actifs", 12},
        {9, "CA Moyen/Agent", 12},    {9, "Meilleur Agent", 0},  {9, "Ventes Totales", 9},
    };
    testing::fillAnalyticsMonth(*service);
    auto* screen = open(std::nullopt);
    // Makes sure the month really reached the screen, so the routes are not checked over an empty
    // map.
    ASSERT_FALSE(orEmpty(screen->data().caEvolution).empty());
    std::size_t checked = 0;
    QString agentPage;
    for (int tab : {0, 1, 2, 8, 9})
        for (KpiCard* card : tiles(page(screen, tab))) {
            const QString label = card->data().label;
            const auto* r = std::find_if(std::begin(routes), std::end(routes), [&](const Route& x) {
                return x.tab == tab && QString::fromUtf8(x.label) == label;
            });
            ASSERT_NE(r, std::end(routes)) << tab << " " << label.toStdString();
            // Both lists are emptied before each click, so the sizes below count this tile alone.
            kpiTaps.clear();
            pages.clear();
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
            SCOPED_TRACE(label.toStdString());
            EXPECT_EQ(kpiTaps.size(), r->rule == 0 ? 0u : 1u);
            EXPECT_EQ(pages.size(), r->rule == 0 ? 1u : 0u);
            if (r->rule) {
                EXPECT_EQ(kpiDetailRule(label, false), r->rule);
            } else if (!pages.empty()) {
                agentPage = pages[0].title;
            }
            ++checked;
        }
    // The search above fails for a tile without a route; this count catches the reverse, a route
    // whose tile is no longer shown. A tile added to or removed from these tabs needs the table
    // changed too.
    EXPECT_EQ(checked, std::size(routes));
    EXPECT_EQ(agentPage, "Alice");
}

// The agent page as the screen's registration opens it: the sales of the
// agent without the seller cell, reloaded for a new page period while the
// performance rows keep the screen period's figures.
TEST_F(AnalyticsRhTabsTest, TheAgentPageReloadsItsSalesForANewPeriod) {
    testing::fillAnalyticsMonth(*service);
    ModuleScreenRegistry registry;
    // Runs after SetUp has put the recorders in place, and from here a click on a row opens a real
    // page on the stack instead of adding to pages.
    registerAnalytiquesScreens(registry);
    // The detail page loads its sales through these two pointers, which the fixture owns; TearDown
    // sets them back to null.
    setDetailServicesForTests(kpi.get(), service.get());
    auto* screen = open(std::nullopt);
    QWidget* p = page(screen, 9);
    QTest::mouseClick(p->findChildren<QWidget*>("rhAgentRow")[0], Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* detail = qobject_cast<AnalyticsDetailPage*>(stack->top());
    ASSERT_NE(detail, nullptr);
    ventes::LatestLoad::waitForTests();
    QCoreApplication::processEvents();
    EXPECT_TRUE(allTexts(detail).contains(QString::fromUtf8("Rang #1 · 4\u202F000 FCFA CA")));
    auto tables = detail->findChildren<AsyncDetailTable*>();
    ASSERT_EQ(tables.size(), 2u);
    auto rowsOf = [](AsyncDetailTable* t) {
        AnalytiquesRows out;
        QTableView* v = t->view();
        // A table may have no view, which reads as no rows, so an empty result covers both that
        // case and a model without rows.
        if (!v) return out;
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            AnalytiquesRow row;
            for (int c = 0; c < v->model()->columnCount(); ++c)
                row.push_back(v->model()->index(r, c).data().toString().toStdString());
            out.push_back(row);
        }
        return out;
    };
    // The table of all sales includes the cancelled one, newest first, but the turnover does not:
    // 1 500 + 2 500 make the 4 000 of the subtitle, without the 800.
    EXPECT_EQ(rowsOf(tables[0]), (AnalytiquesRows{{"10/03/2026", "T-v4", "Client Deux", "800 FCFA", "Annulée"},
                                                  {"09/03/2026", "T-v3", "Client Un", "1\u202F500 FCFA", "Payée"},
                                                  {"05/03/2026", "T-v2", "Client Deux", "2\u202F500 FCFA", "Payée"}}));
    EXPECT_EQ(rowsOf(tables[1]), (AnalytiquesRows{{"10/03/2026", "T-v4", "Client Deux", "800 FCFA", "Annulée"}}));
    // Taken before the period changes, so the checks below count only the loads it causes: exactly
    // one per table.
    const int before0 = tables[0]->loadsStarted(), before1 = tables[1]->loadsStarted();

    // A page period without any of her sales: both sales tables reload and
    // empty; the cancelled table stays, as the screen period had one.
    detail->scope()->set(DateTime::local(2026, 3, 6), DateTime::local(2026, 3, 8, 23, 59, 59));
    ventes::LatestLoad::waitForTests();
    QCoreApplication::processEvents();
    EXPECT_EQ(tables[0]->loadsStarted(), before0 + 1);
    EXPECT_EQ(tables[1]->loadsStarted(), before1 + 1);
    // Her sales are dated 5, 9 and 10 March, and the new period runs from the 6th to the end of
    // the 8th, so it falls between them.
    EXPECT_TRUE(rowsOf(tables[0]).empty());
    EXPECT_EQ(detail->findChildren<AsyncDetailTable*>().size(), 2u);
    auto* perf = detail->findChild<StaticDetailTable*>();
    ASSERT_NE(perf, nullptr);
    auto* view = perf->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Row 0 is the turnover and row 3 the cancellations, both still the figures of the screen's
    // period although the tables above are now empty.
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), QString::fromUtf8("4\u202F000 FCFA"));
    EXPECT_EQ(view->model()->index(3, 1).data().toString(), "1");
}

// Pictures to look at: the RH page over the fixture month wide (4 tile
// columns) and narrow (2), and Alice's page.
TEST_F(AnalyticsRhTabsTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // The skip leaves the test at once, so an ordinary run writes no file.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    testing::fillAnalyticsMonth(*service);
    ModuleScreenRegistry registry;
    registerAnalytiquesScreens(registry);
    setDetailServicesForTests(kpi.get(), service.get());
    for (const auto& [width, name] : {std::pair{1280, "rh-wide"}, std::pair{560, "rh-narrow"}}) {
        auto* screen = open(std::nullopt, width);
        auto* tab = static_cast<TabScaffold*>(page(screen, 9));
        QTest::qWait(300);
        stack->grab().save(dir + "/analytiques-" + name + ".png");
        // The body is stretched to its full preferred height, so that the second picture also
        // holds what lies below the visible part.
        tab->body()->resize(tab->viewport()->width(), tab->body()->sizeHint().height());
        tab->body()->grab().save(dir + "/analytiques-" + name + "-full.png");
    }
    // The stack is still the narrow one from the last turn of the loop; it is widened below before
    // the agent's page is pictured.
    QTest::mouseClick(stack->findChildren<QWidget*>("rhAgentRow")[0], Qt::LeftButton);
    ventes::LatestLoad::waitForTests();
    QTest::qWait(300);
    stack->resize(1280, 800);
    QTest::qWait(200);
    stack->grab().save(dir + "/analytiques-rh-agent.png");
}

}  // namespace
}  // namespace tavrin::analytiques
