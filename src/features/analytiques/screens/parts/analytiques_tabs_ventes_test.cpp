/*
 * Drives the first three analytics pages, tabs 0 to 2, with hand-built data maps and with a
 * fixture month read from a database, then checks tiles, rankings and card details. The fixture
 * puts recorders in the screen's detail hooks, so a tap on a tile ends in a vector and a tap on
 * another card ends in a map keyed by the detail's title. A page test opens the screen, selects
 * the tab, builds the deferred blocks, taps, and then reads those records. The hooks and the clock
 * outlive a test, so the teardown resets them, and a scoped time zone with a manual clock keeps
 * the dates independent of the machine.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "core/database/isar_models/ventes/vente_isar.h"
#include "analytics_tabs_fixture.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;

// The result is a local time, so the instant it stands for depends on the zone in force when it is
// called.
DateTime atvAt(int y, int mo, int d, int h = 0) { return DateTime::local(y, mo, d, h, 0, 0); }

using AtvTile = testing::AnalyticsTileRow;

// gtest makes a new fixture object for each test, so the recorded taps and details start empty
// without being cleared.
class AnalyticsVentesTabsTest : public testing::DatabaseServiceTest {
protected:
    // The base runs first because the indicator service is built on the database service it
    // prepares. The recorders are assigned after the tabs are installed, so they stay in force
    // whatever the installation puts in those hooks.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        installAnalyticsVentesTabs();
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
        // Details are kept by title, so a second detail with the same title replaces the first.
        analyticsTabHooks().showChartDetail = [this](const AnalytiquesScreen&, const ChartDetail& d) {
            details[d.title] = d;
        };
        // This copies the recorder assigned just above, so it has to come after that assignment.
        analyticsTabHooks().showCardDetail = analyticsTabHooks().showChartDetail;
    }
    // Pending loads are waited for before the window, and the screen inside it, is destroyed. The
    // hooks are emptied next because their lambdas capture this fixture, and the base goes last
    // because the service works on its database.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        window.reset();
        analyticsTabHooks() = {};
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The screen over a data map (or, without one, over the fixture's database).
    AnalytiquesScreen* open(std::optional<AnalyticsData> data, int width = 1280) {
        AnalytiquesScreen::Options o;
        // The screen borrows the service through a raw pointer; the fixture keeps ownership and
        // must outlive the screen.
        o.service = kpi.get();
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // The supplied map is copied into the closure and returned for whatever dates are asked,
        // so the period has no effect on it. Without a map no fetch is set.
        if (data) o.fetch = [d = *data](const DateTime&, const DateTime&) { return d; };
        // Assigning a new window destroys the previous one with its screen, so a pointer returned
        // by an earlier call dangles after this.
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        // The window is the Qt parent and deletes the screen, so callers must not.
        auto* screen = new AnalytiquesScreen(std::move(o), window.get());
        screen->resize(width, 800);
        window->show();
        // The event loop is run after the wait, so that work already posted to this thread is done
        // before the test looks at the widgets.
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        return screen;
    }
    // Without building the deferred blocks, a search for cards or labels would miss whatever has
    // not been scrolled into view. A page that is not a TabScaffold makes the cast null and is
    // returned as it is.
    QWidget* page(AnalytiquesScreen* screen, int tab) {
        screen->selectTab(tab);
        QCoreApplication::processEvents();
        // The whole page: the blocks below the fold made as well.
        if (auto* scaffold = qobject_cast<TabScaffold*>(screen->tabPage(tab))) scaffold->buildAllBlocks();
        return screen->tabPage(tab);
    }
    // A page without a grid gives an empty vector, which a size check in the caller then reports.
    static std::vector<KpiCard*> tiles(QWidget* page) {
        auto* grid = page->findChild<KpiGrid*>();
        return grid ? grid->cards() : std::vector<KpiCard*>{};
    }
    // A page's tiles over the empty map, then over the fixture month read by
    // the indicator service: label, value, badge, badge colour, tile colour.
    void expectMonthTables(int tab, const std::string& what, const std::vector<AtvTile>& empty,
                           const std::vector<AtvTile>& month) {
        // The filled case comes last, so the window still shows the month when this returns; the
        // Résumé and Caisse tests go on working with it.
        const struct {
            bool filled;
            const std::vector<AtvTile>& rows;
        } cases[] = {{false, empty}, {true, month}};
        for (const auto& c : cases) {
            if (c.filled) testing::fillAnalyticsMonth(*service);
            // An empty map and no map are different inputs: the first is shown as given, while
            // nullopt makes the screen read the filled database.
            auto* screen = open(c.filled ? std::nullopt : std::optional(AnalyticsData{}));
            testing::expectAnalyticsTiles(tiles(page(screen, tab)), c.rows, what + (c.filled ? " (mars)" : " (vide)"));
        }
    }
    // The clients a page's rankings show, read through the painted lists.
    static int shownClients(QWidget* page) {
        // Rows are recognised by the prefix "Client ", so the test data must name its clients that
        // way, and rows of sellers or hours are not counted.
        int n = 0;
        for (RankList* r : page->findChildren<RankList*>())
            for (std::size_t i = 0; i < r->rowCount(); ++i) n += r->item(i).label.startsWith("Client ") ? 1 : 0;
        return n;
    }
    // Taps every tappable card of the page; the details land in `details`.
    void tapAll(QWidget* page) {
        // Tiles are skipped because their taps go to the other recorder. The point (5, 5) lies
        // inside the card, which the card requires of a release before it counts as a tap.
        for (HoverCard* c : page->findChildren<HoverCard*>())
            if (c->tappable() && !qobject_cast<KpiCard*>(c)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The reference points into the detail passed in, so that detail must stay alive while it is
    // used; the tests pass entries of the details map. A missing title records a failure without
    // ending the test.
    static const DetailSection& table(const ChartDetail& d, const QString& title) {
        for (const auto& s : d.sections)
            if (s.title == title) return s;
        // It is static because a reference to it is returned.
        static DetailSection none;
        ADD_FAILURE() << "no section " << title.toStdString();
        return none;
    }

    // Members are initialised in the order declared, so the zone is set before the clock's start
    // time is computed from local time.
    ScopedTimeZone tz{"Africa/Douala"};
    // The date falls in March 2026, the month that the filled cases label "mars".
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(atvAt(2026, 3, 15, 10));
    std::unique_ptr<AnalyticsKpiService> kpi;
    // Declared after the service, the window is also destroyed before it, so the screen does not
    // outlive the service it borrows.
    std::unique_ptr<QWidget> window;
    std::vector<KpiData> kpiTaps;
    std::map<QString, ChartDetail> details;
};

// The fixture month: 5 000 FCFA of paid sales against 4 000 in February, on
// 31 days; margins at half; Client Un buys twice; 2 of 5 sales cancelled.
TEST_F(AnalyticsVentesTabsTest, ResumeTilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    expectMonthTables(0, "Résumé",
                      {{"Chiffre d'Affaires", "0 FCFA", "+0,0 %", true, green},
                       {"Ventes", "0", "", true, indigo},
                       {"Ticket Moyen", "0 FCFA", "", true, sky},
                       {"MRR Estimé", "0 FCFA", "30 jours", true, violet},
                       {"Marge Brute", "0 FCFA", "0,0 %", false, teal},
                       {"Clients Actifs", "0", "", true, amber},
                       {"Taux Fidélité", "0,0 %", "", false, red},
                       {"Ruptures Stock", "0", "OK", true, green},
                       {"Taux Conv. Devis", "0,0 %", "", false, orange}},
                      {{"Chiffre d'Affaires", "5\u202F000 FCFA", "+25,0 %", true, green},
                       {"Ventes", "3", "", true, indigo},
                       {"Ticket Moyen", "1\u202F667 FCFA", "", true, sky},
                       {"MRR Estimé", "4\u202F839 FCFA", "30 jours", true, violet},
                       {"Marge Brute", "2\u202F500 FCFA", "50,0 %", true, teal},
                       {"Clients Actifs", "2", "", true, amber},
                       {"Taux Fidélité", "50,0 %", "", true, red},
                       {"Ruptures Stock", "0", "OK", true, green},
                       {"Taux Conv. Devis", "50,0 %", "", false, orange}});
    // No banner without out-of-stock articles.
    for (QLabel* l : window->findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("rupture de stock"));
}

TEST_F(AnalyticsVentesTabsTest, VentesTilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    // Here 5000 over 2 clients gives 2500 each, 3 sales over 31 days is 0.097 and shows as 0,1,
    // and 2 cancelled sales out of 5 give 40,0 %. The cancellation tiles are expected as not
    // positive even at zero.
    expectMonthTables(1, "Ventes",
                      {{"CA Total", "0 FCFA", "+0,0 %", true, green},
                       {"Nb Ventes", "0", "", true, indigo},
                       {"Ticket Moyen", "0 FCFA", "", true, sky},
                       {"MRR Estimé", "0 FCFA", "30j", true, violet},
                       {"Marge Brute", "0 FCFA", "0,0 %", false, teal},
                       {"Clients Uniques", "0", "", true, amber},
                       {"Moy/Client", "0 FCFA", "", true, sky},
                       {"Ventes/Jour", "0,0", "", true, orange},
                       {"Lignes/Vente", "0,0", "", true, indigo},
                       {"Annulations", "0", "0,0 %", false, red},
                       {"Montant Annulé", "0 FCFA", "", false, red}},
                      {{"CA Total", "5\u202F000 FCFA", "+25,0 %", true, green},
                       {"Nb Ventes", "3", "", true, indigo},
                       {"Ticket Moyen", "1\u202F667 FCFA", "", true, sky},
                       {"MRR Estimé", "4\u202F839 FCFA", "30j", true, violet},
                       {"Marge Brute", "2\u202F500 FCFA", "50,0 %", true, teal},
                       {"Clients Uniques", "2", "", true, amber},
                       {"Moy/Client", "2\u202F500 FCFA", "", true, sky},
                       {"Ventes/Jour", "0,1", "", true, orange},
                       {"Lignes/Vente", "1,0", "", true, indigo},
                       {"Annulations", "2", "40,0 %", false, red},
                       {"Montant Annulé", "1\u202F100 FCFA", "", false, red}});
}

// The fixture month's sessions: floats 10 000 and 5 000, variances −500 and
// +1 500, 09:00–18:00 and 10:00–19:00; 3 paid sales over 2 sessions.
TEST_F(AnalyticsVentesTabsTest, CaisseTilesOfTheEmptyMapAndOfAMonth) {
    using namespace colors;
    // The averages over two sessions are (10000 + 5000) / 2 = 7500 for the float and (-500 + 1500)
    // / 2 = 500 for the variance, with mean times of 09:30 and 18:30. With no session the times
    // show as dashes, and a zero variance counts as a surplus.
    expectMonthTables(2, "Caisse",
                      {{"Sessions Caisse", "0", "", true, sky},
                       {"Fonds Moyen", "0 FCFA", "", true, indigo},
                       {"Écart Moyen", "0 FCFA", "Excédent", true, green},
                       {"Ouverture Moy.", "--:--", "", true, amber},
                       {"Fermeture Moy.", "--:--", "", true, violet},
                       {"Taux Utilisation", "0,0 %", "", false, teal}},
                      {{"Sessions Caisse", "2", "", true, sky},
                       {"Fonds Moyen", "7\u202F500 FCFA", "", true, indigo},
                       {"Écart Moyen", "500 FCFA", "Excédent", true, green},
                       {"Ouverture Moy.", "09:30", "", true, amber},
                       {"Fermeture Moy.", "18:30", "", true, violet},
                       {"Taux Utilisation", "15,0 %", "", false, teal}});
    // Every tile tap reaches the generic detail.
    for (KpiCard* c : tiles(window->findChild<AnalytiquesScreen*>()->tabPage(2)))
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    // Six tiles were tapped once each, and the cases before it tapped none, so the count is exact.
    ASSERT_EQ(kpiTaps.size(), 6u);
    // Taps are recorded in tile order, so index 2 is the third tile.
    EXPECT_EQ(kpiTaps[2].label, QString::fromUtf8("Écart Moyen"));
}

TEST_F(AnalyticsVentesTabsTest, ResumeBannerBadgesClientsAndHours) {
    AnalyticsData d;
    // One article out of stock is enough for the banner and for turning the stock tile red with
    // "Urgent".
    d.articlesEnRupture = 1;
    d.caCroissance = -4.2;
    // 20.1 lies just above the margin limit of 20, so the tile is expected to be positive.
    d.tauxMargeBrute = 20.1;
    std::vector<TopClient> clients;
    // Nine clients are supplied, more than the six rows this page shows.
    for (int i = 0; i < 9; ++i) clients.push_back({.ca = 900.0 - i, .nbVentes = 3, .nom = "Client " + std::to_string(i)});
    d.topClients = clients;
    // Two hours tie at 5 and two at 0, which lets the test below check how equal counts are
    // ordered.
    d.ventesParHeure = KpiMap<int, std::int64_t>{{9, 5}, {11, 7}, {14, 5}, {0, 0}, {1, 0}};
    d.caByPersonnel = KpiMap<std::string, double>{{"Bea", 100}, {"Ali", 300}, {"Cyr", 100}};
    auto* screen = open(d);
    QWidget* p = page(screen, 0);
    bool banner = false;
    for (QLabel* l : p->findChildren<QLabel*>())
        banner |= l->text() == QString::fromUtf8("⚠  1 article(s) en rupture de stock — action requise");
    EXPECT_TRUE(banner);
    const auto cards = tiles(p);
    ASSERT_EQ(cards.size(), 9u);
    EXPECT_EQ(cards[0]->data().trend, "-4,2 %");
    EXPECT_FALSE(cards[0]->data().positive);
    EXPECT_EQ(cards[4]->data().trend, "20,1 %");
    EXPECT_TRUE(cards[4]->data().positive);
    EXPECT_EQ(cards[7]->data().trend, "Urgent");
    EXPECT_EQ(cards[7]->data().color, colors::red);
    EXPECT_FALSE(cards[7]->data().positive);
    // The list stops at six of the nine clients.
    EXPECT_EQ(shownClients(p), 6);

    tapAll(p);
    ASSERT_TRUE(details.count("Heures de Pointe"));
    const auto& hours = table(details["Heures de Pointe"], "Ventes par heure").rows;
    // The hours run from the highest count down: 7 first, then 9h before 14h as they stand in the
    // map. Hours without a sale stay in the table, at the end.
    EXPECT_EQ(hours, (AnalytiquesRows{{"11h00", "7"}, {"09h00", "5"}, {"14h00", "5"}, {"00h00", "0"}, {"01h00", "0"}}));
    ASSERT_TRUE(details.count(QString::fromUtf8("Top Vendeurs — CA")));
    const auto& sellers = details[QString::fromUtf8("Top Vendeurs — CA")];
    EXPECT_EQ(table(sellers, "Classement agents").rows[0][0], "1") << "no # sign on this page";
    EXPECT_EQ(table(sellers, "Classement agents").rows[1][1], "Bea") << "equal turnovers keep the map's order";
    EXPECT_EQ(table(sellers, "Transactions").kind, DetailSection::Kind::ventesTable);
    EXPECT_EQ(table(sellers, "Transactions").columns[1].label, QString::fromUtf8("Réf"));
}

// Pins both limits from either side: a growth of exactly 0 is positive, while a margin of exactly
// 20 is not and 20.1 is.
TEST_F(AnalyticsVentesTabsTest, GrowthAndMarginThresholds) {
    struct Case {
        double growth, marge;
        const char *growthText, *margeText;
        bool growthGreen, margeGreen;
    } cases[] = {{0, 20, "+0,0 %", "20,0 %", true, false}, {-4.2, 20.1, "-4,2 %", "20,1 %", false, true}};
    for (const auto& c : cases) {
        AnalyticsData d;
        d.caCroissance = c.growth;
        d.tauxMargeBrute = c.marge;
        // The tile builders are called directly, without a screen. Both pages must keep growth at
        // index 0 and margin at index 4 for these checks to hold.
        for (const auto& t : {resumeTiles(d), ventesTiles(d)}) {
            EXPECT_EQ(t[0].trend, c.growthText);
            EXPECT_EQ(t[0].positive, c.growthGreen);
            EXPECT_EQ(t[4].trend, c.margeText);
            EXPECT_EQ(t[4].positive, c.margeGreen);
        }
    }
}

// The filter names an agent found in none of the maps, which shows which parts of the page follow
// the agent filter and which ignore it.
TEST_F(AnalyticsVentesTabsTest, VentesAgentFilterRankingsAndCancellations) {
    AnalyticsData d;
    d.caByPersonnel = KpiMap<std::string, double>{{"Ali", 5000}};
    d.nbVentesByPersonnel = KpiMap<std::string, std::int64_t>{{"Ali", 2}, {"Bea", 5}};
    d.annulationsParAgent = KpiMap<std::string, std::int64_t>{{"Bea", 1}};
    d.nombreVentesParJour = 2.5;
    d.lignesMoyenParVente = 3.0;
    std::vector<TopClient> clients;
    for (int i = 0; i < 12; ++i) clients.push_back({.ca = 1200.0 - i, .nbVentes = 1, .nom = "Client " + std::to_string(i)});
    d.topClients = clients;
    auto* screen = open(d);
    // The filter is set before the page is selected and its blocks are built.
    screen->setFilters(FilterState{.agent = "Zoé"});
    QWidget* p = page(screen, 1);
    const auto cards = tiles(p);
    ASSERT_EQ(cards.size(), 11u);
    EXPECT_EQ(cards[7]->data().value, "2,5");
    EXPECT_EQ(cards[8]->data().value, "3,0");
    EXPECT_NE(cards[9]->badge(), nullptr) << "the cancellation rate is always on a red badge";
    bool filtered = false;
    for (QLabel* l : p->findChildren<QLabel*>()) filtered |= l->text() == QString::fromUtf8("Filtré: Zoé");
    // This page shows eight of the twelve clients, against six on the Résumé page.
    EXPECT_EQ(shownClients(p), 8);
    EXPECT_TRUE(filtered);

    tapAll(p);
    ASSERT_TRUE(details.count("CA par Vendeur"));
    // A filtered agent without turnover still gets a row, at 0 FCFA, in place of an empty ranking;
    // Ali's 5000 is left out.
    EXPECT_EQ(table(details["CA par Vendeur"], "Classement CA par Vendeur").rows,
              (AnalytiquesRows{{"#1", "Zoé", "0 FCFA"}}));
    EXPECT_EQ(table(details["CA par Vendeur"], "Transactions").kind, DetailSection::Kind::ventesTable)
        << "the sales list is never narrowed";
    ASSERT_TRUE(details.count("Nb Ventes par Vendeur"));
    // The ranking by number of sales is not narrowed by the agent filter, and Bea's 5 comes before
    // Ali's 2 although Ali is first in the map.
    EXPECT_EQ(table(details["Nb Ventes par Vendeur"], "Classement Nb Ventes par Vendeur").rows,
              (AnalytiquesRows{{"#1", "Bea", "5"}, {"#2", "Ali", "2"}}));
    ASSERT_TRUE(details.count("Annulations par Agent"));
    const auto& cancelled = table(details["Annulations par Agent"], QString::fromUtf8("Ventes annulées"));
    // The flag is what restricts this section's sales to the cancelled ones.
    EXPECT_TRUE(cancelled.annulationsOnly);
    EXPECT_EQ(cancelled.columns[3].label, "Agent");
}

// The first part checks the variance tile alone, the second the page built from the same kind of
// data.
TEST_F(AnalyticsVentesTabsTest, CaisseVarianceSessionsAndRankings) {
    struct Case {
        double ecart;
        const char* value;
        const char* trend;
        QColor color;
    } cases[] = {{-1500, "1\u202F500 FCFA", "Déficit", colors::red}, {0, "0 FCFA", "Excédent", colors::green}};
    for (const auto& c : cases) {
        AnalyticsData d;
        d.ecartCaisseMoyen = c.ecart;
        const auto t = caisseTiles(d);
        // The amount is shown without its sign: -1500 reads "1 500 FCFA", and the word "Déficit"
        // with the red colour carries the direction.
        EXPECT_EQ(t[2].value, QString::fromUtf8(c.value));
        EXPECT_EQ(t[2].trend, QString::fromUtf8(c.trend));
        EXPECT_EQ(t[2].color, c.color);
        EXPECT_EQ(t[2].positive, c.ecart >= 0);
    }

    AnalyticsData d;
    d.ecartCaisseMoyen = -1500;
    // The session count is the sum over agents, 2 + 5 = 7, expected both in the first tile and in
    // the analysis card below.
    d.ouverturesParAgent = KpiMap<std::string, std::int64_t>{{"A", 2}, {"B", 5}};
    // The three values are a deficit, a surplus and an exact zero, so each wording case appears
    // once.
    d.ecartCaissePercentageByAgent = KpiMap<std::string, double>{{"A", -12.0}, {"B", 3.5}, {"C", 0.0}};
    auto* screen = open(d);
    QWidget* p = page(screen, 2);
    EXPECT_EQ(tiles(p)[0]->data().value, "7");
    bool signedCard = false;
    for (QLabel* l : p->findChildren<QLabel*>()) signedCard |= l->text() == QString::fromUtf8("1\u202F500 FCFA");
    EXPECT_TRUE(signedCard);

    tapAll(p);
    ASSERT_TRUE(details.count("Ouvertures par Caissier"));
    EXPECT_EQ(table(details["Ouvertures par Caissier"], "Sessions par Caissier").rows,
              (AnalytiquesRows{{"#1", "B", "5"}, {"#2", "A", "2"}}));
    EXPECT_EQ(table(details["Ouvertures par Caissier"], QString::fromUtf8("Détail des sessions")).kind,
              DetailSection::Kind::sessionsTable);
    ASSERT_TRUE(details.count(QString::fromUtf8("Écart Caisse par Agent")));
    // The rows run by growing size of the variance with the sign set aside: 0, then 3.5, then 12.
    // The percentages keep their sign, unlike the amount in the tile.
    EXPECT_EQ(table(details[QString::fromUtf8("Écart Caisse par Agent")], QString::fromUtf8("Écarts détaillés")).rows,
              (AnalytiquesRows{{"C", "0,0 %", "Excédent"}, {"B", "3,5 %", "Excédent"}, {"A", "-12,0 %", "Déficit"}}));
    ASSERT_TRUE(details.count(QString::fromUtf8("Analyse des Écarts de Caisse")));
    const auto& analysis = details[QString::fromUtf8("Analyse des Écarts de Caisse")];
    EXPECT_EQ(analysis.icon, "account_balance_wallet_rounded");
    ASSERT_EQ(analysis.sections.size(), 2u);
    // The section makes its widget without a parent, so the test takes ownership of it here.
    std::unique_ptr<QWidget> card(analysis.sections[0].make());
    bool sessions = false;
    for (QLabel* l : card->findChildren<QLabel*>()) sessions |= l->text() == "7 sessions";
    EXPECT_TRUE(sessions);
}

// The sellers' ranking of the fixture month read by the indicator service.
TEST_F(AnalyticsVentesTabsTest, AFixtureMonthThroughTheIndicatorService) {
    // The database must be filled before the screen opens, since opening it starts the load and
    // waits for it.
    testing::fillAnalyticsMonth(*service);
    auto* screen = open(std::nullopt);
    tapAll(page(screen, 1));
    ASSERT_TRUE(details.count("CA par Vendeur"));
    // The two sellers' 4000 and 1000 add up to the month's turnover of 5000. Names appear in the
    // case in which they were stored.
    EXPECT_EQ(table(details["CA par Vendeur"], "Classement CA par Vendeur").rows,
              (AnalytiquesRows{{"#1", "Alice", "4\u202F000 FCFA"}, {"#2", "bob", "1\u202F000 FCFA"}}));
}

}  // namespace
}  // namespace tavrin::analytiques
