/*
 * Checks the two tab pages at three depths: the functions that turn figures into tiles and table
 * rows, the whole screen driven by mouse clicks, and the sales loaders read straight from a
 * database. The fixture puts the screen at the bottom of a page stack, with its figures coming
 * either from a fixed data map or from sales and quotes written to a test database. Small helpers
 * flatten widgets into strings, numbers and rows, so that an expectation compares whole tables at
 * once. A click is followed by a wait for the background loads before the top page is read, and
 * teardown waits for them again before it drops the stack and the global hooks. The last tests
 * compare a client machine with its server and write pictures on request.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"

#include <QApplication>
#include <QBarSet>
#include <QBarSeries>
#include <QChartView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/analytiques_screens_registration.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;
using AcmRows = std::vector<std::vector<QString>>;

// The instant is in the local zone, so callers need their ScopedTimeZone in place first. Without
// an hour it is midnight, which still falls on the named day.
DateTime acmAt(int y, int mo, int d, int h = 0) { return DateTime::local(y, mo, d, h, 0, 0); }
QString acmU(const char* s) { return QString::fromUtf8(s); }

// One expected tile: label, value, badge text (empty: no badge), positive, tile colour.
struct AcmTile {
    const char* label;
    const char* value;
    const char* trend;
    bool positive;
    QColor color;
};

// The size check comes first because the loop indexes `expected` by the position in `tiles`. A
// fatal failure leaves this helper only; the calling test goes on.
void acmExpectTiles(const std::vector<KpiData>& tiles, const std::vector<AcmTile>& expected, const char* what) {
    ASSERT_EQ(tiles.size(), expected.size()) << what;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Names the tile by its position, counted from 1, since the label itself may be what
        // differs.
        SCOPED_TRACE(std::string(what) + " tile " + std::to_string(i + 1));
        EXPECT_EQ(tiles[i].label, acmU(expected[i].label));
        EXPECT_EQ(tiles[i].value, acmU(expected[i].value));
        EXPECT_EQ(tiles[i].trend, acmU(expected[i].trend));
        EXPECT_EQ(tiles[i].positive, expected[i].positive);
        EXPECT_EQ(tiles[i].color, expected[i].color);
    }
}

// Reads the data behind the cards of the page's first KpiGrid. A page without a grid gives an
// empty list, which the size check of acmExpectTiles then reports.
std::vector<KpiData> acmTilesOf(QWidget* page) {
    std::vector<KpiData> out;
    if (auto* grid = page->findChild<KpiGrid*>())
        for (KpiCard* c : grid->cards()) {
            out.push_back(c->data());
            // Each reading also checks the widget against its data: a card has a badge exactly
            // when its trend text is not empty.
            EXPECT_EQ(c->badge() != nullptr, !c->data().trend.isEmpty()) << c->data().label.toStdString();
        }
    return out;
}

// Flattens the model to its display texts, row by row. A null view, as acmTable returns when it
// finds nothing, gives no rows, so the comparison fails instead of crashing.
AcmRows acmCells(QTableView* view) {
    AcmRows out;
    if (!view) return out;
    auto* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < m->columnCount(); ++c) out.back().push_back(m->index(r, c).data().toString());
    }
    return out;
}

// The null test sits in the loop condition: without a view the body never runs and the list stays
// empty.
QStringList acmHeaders(QTableView* view) {
    QStringList out;
    for (int c = 0; view && c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// The whole text of a label must match, at any depth below `w`; a label that merely contains the
// text does not count.
bool acmHasText(QWidget* w, const QString& text) {
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

// The table of a page under the heading `title` (a fixed or a loading one).
QTableView* acmTable(QWidget* page, const QString& title) {
    // Fixed tables and loading tables are two unrelated searches, so both are gathered first,
    // fixed ones ahead. The heading is looked for inside each table widget, and the first match
    // wins.
    std::vector<QWidget*> tables;
    for (auto* t : page->findChildren<StaticDetailTable*>()) tables.push_back(t);
    for (auto* t : page->findChildren<AsyncDetailTable*>()) tables.push_back(t);
    for (QWidget* t : tables)
        if (acmHasText(t, title)) return t->findChild<QTableView*>();
    // A non-fatal failure: the test is marked failed but continues with the null view, which
    // acmCells and acmHeaders accept.
    ADD_FAILURE() << "no table " << title.toStdString();
    return nullptr;
}

// The bar counts of a widget's bar charts, in order.
std::vector<int> acmBarCounts(QWidget* w) {
    // One number per bar series, the length of its first bar set. {3} therefore means one chart
    // with three bars and {} means no bar chart; a donut adds nothing because its series is not a
    // QBarSeries.
    std::vector<int> out;
    for (QChartView* v : w->findChildren<QChartView*>())
        for (QAbstractSeries* s : v->chart()->series())
            if (auto* bars = qobject_cast<QBarSeries*>(s)) out.push_back(int(bars->barSets().front()->count()));
    return out;
}

// Finds widgets by object name, which the callers use to count and read the stages of a funnel.
std::vector<QWidget*> acmNamed(QWidget* w, const char* name) {
    std::vector<QWidget*> out;
    for (QWidget* c : w->findChildren<QWidget*>(QString::fromUtf8(name))) out.push_back(c);
    return out;
}

// The rows of a page's rankings.
std::size_t acmRanked(QWidget* w) {
    // Sums the rows the lists hold, so a cap on the ranking shows here: twelve clients give 10.
    std::size_t n = 0;
    for (RankList* l : w->findChildren<RankList*>()) n += l->rowCount();
    return n;
}

// Designated initialisers must follow the order in which TopClient declares its fields, hence the
// name last although it is the first parameter.
TopClient acmClient(const char* nom, double ca, std::int64_t nb) { return {.ca = ca, .nbVentes = nb, .nom = nom}; }

// Each test gets a database, a clock stopped at 15 March 2026, 10:00 in Douala, and the hooks the
// application itself registers. Nothing is shown until open() is called, so a test can fill the
// database first.
class AnalyticsClientsTabsTest : public testing::DatabaseServiceTest {
protected:
    // The base class goes first because it provides `service`, which the indicator service and the
    // detail pages are then given.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        setDetailServicesForTests(kpi.get(), service.get());
        // The application's wiring: the tab pages and the detail pages behind the hooks.
        registerAnalytiquesScreens(registry);
    }
    // Order matters: running loads end first, then the widgets that await them go, and the
    // process-wide hooks, services and clock are reset before the base class closes the database.
    // A later test would otherwise inherit them.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        stack.reset();
        analyticsTabHooks() = {};
        setDetailServicesForTests(nullptr, nullptr);
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The screen over a data map (or, without one, over the fixture's file),
    // as the first page of a stack the detail pages go onto.
    AnalytiquesScreen* open(std::optional<AnalyticsData> data, int width = 1280) {
        AnalytiquesScreen::Options o;
        o.service = kpi.get();
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // The map is captured by copy and returned for whatever period is asked. A test may change
        // its own map after open() without touching the screen, as the target cases below do.
        if (data) o.fetch = [d = *data](const DateTime&, const DateTime&) { return d; };
        auto* screen = new AnalytiquesScreen(std::move(o));
        // A second open() in the same test replaces the previous stack, so only the newest screen
        // is reachable through the helpers.
        stack = std::make_unique<PageStack>(screen);
        stack->resize(width, 800);
        stack->show();
        settle();
        return screen;
    }
    // The first pass lets a click or a show start its loads, the wait lets them finish, and the
    // second pass delivers their results. Widgets dropped with deleteLater are flushed explicitly,
    // since processEvents leaves such deletions pending when no event loop runs.
    void settle() {
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The page is fetched after the tab is selected, because pages are built from the screen's
    // state when shown. A pointer kept from before a filter change may not be the current page, so
    // tests ask again.
    QWidget* page(AnalytiquesScreen* screen, int tab) {
        screen->selectTab(tab);
        QApplication::processEvents();
        return screen->tabPage(tab);
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        settle();
    }
    // The rows share one widget, so the click is sent to the list at the centre of the row's
    // rectangle rather than to a child.
    void clickRow(RankList* list, std::size_t row) {
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
        settle();
    }
    // The detail page on top of the stack, or null on the screen.
    AnalyticsDetailPage* top() const { return qobject_cast<AnalyticsDetailPage*>(stack->top()); }
    // Gives an empty text when no detail page is on top or it lacks the label, so an expectation
    // on a title also fails cleanly when nothing opened.
    QString topText(const char* name) const {
        auto* l = top() ? top()->findChild<QLabel*>(QString::fromUtf8(name)) : nullptr;
        return l ? l->text() : QString();
    }
    void back() {
        stack->pop();
        settle();
    }
    // The chart card of the section headed `title` on a tab page.
    static HoverCard* chartUnder(QWidget* page, const QString& title) {
        // Climbs from the heading label through its ancestors and takes the first card found under
        // the nearest one that has any. It stops before the page itself, from which a search could
        // return the card of another section.
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == title)
                for (QWidget* w = l->parentWidget(); w && w != page; w = w->parentWidget())
                    if (auto* card = w->findChild<HoverCard*>()) return card;
        ADD_FAILURE() << "no card under " << title.toStdString();
        return nullptr;
    }

    // A paid sale of a client (its id and name) by a seller.
    void vente(const std::string& id, DateTime date, const std::string& vendeur, const std::string& clientId,
               const std::string& clientNom, double prix, ventes::StatutVente statut = ventes::StatutVente::payee) {
        ventes::Vente v;
        v.id = id;
        v.reference = "T-" + id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.createdByName = vendeur;
        v.clientId = clientId;
        v.clientNom = clientNom;
        // A single line of quantity 1 makes the amount of the sale equal to `prix`.
        v.lignes = {{.id = id + "-l", .articleId = "a-" + id, .articleNom = "Art " + id, .quantite = 1,
                     .prixUnitaireHT = prix}};
        service->addVente(v);
    }
    void devis(const std::string& id, DateTime date, devis::StatutDevis statut, const std::string& auteur,
               double ht) {
        devis::Devis d;
        d.id = id;
        d.numero = "DEV-" + id;
        d.dateDevis = date;
        d.statut = statut;
        d.createdByName = auteur;
        // Quantity 1 and no tax: the amount of the quote is `ht`, so the seven March quotes add up
        // to exactly 7,000.
        d.lignes.push_back({.id = id + "-l", .quantite = 1, .prixUnitaireHT = ht, .tauxTva = 0});
        service->addDevis(d);
    }
    // March 2026: three ranked clients, two of them named "Awa"; seven quotes
    // of which three converted; three prospects, one qualified.
    void fillMonth() {
        // Over March c1 totals 3,500 in two sales, c2 6,000 and c3 400: 9,900 in four sales. c1
        // alone bought twice, one client in three, which matches the 33,3 % loyalty expected
        // below.
        vente("v1", acmAt(2026, 3, 2, 10), "bob", "c1", "Awa", 1000);
        vente("v2", acmAt(2026, 3, 5, 11), "Alice", "c1", "Awa", 2500);
        vente("v3", acmAt(2026, 3, 9, 15), "Alice", "c2", "Bakary", 6000);
        vente("v4", acmAt(2026, 3, 10, 9), "bob", "c3", "Awa", 400);
        // Outside March, so it must not count in the month's figures. The purchase history test
        // moves its page to April and finds this sale alone.
        vente("v5", acmAt(2026, 4, 2, 9), "bob", "c1", "Awa", 700);
        // Cancelled, and named in lower case. It stays out of the ranked clients, yet the loader
        // still lists it among the period's sales, which lets one row check both rules.
        vente("v6", acmAt(2026, 3, 11, 9), "bob", "c4", "awa", 300, ventes::StatutVente::annulee);
        using D = devis::StatutDevis;
        // Alice has four quotes worth 4,000 and Bob three worth 3,000. Two of hers and one of his
        // are converted, 3 of 7 or 42.857 %.
        devis("d1", acmAt(2026, 3, 3), D::converti, "Alice", 1000);
        devis("d2", acmAt(2026, 3, 4), D::converti, "Alice", 1500);
        devis("d3", acmAt(2026, 3, 5), D::brouillon, "Alice", 500);
        devis("d4", acmAt(2026, 3, 6), D::refuse, "Alice", 1000);
        devis("d5", acmAt(2026, 3, 7), D::converti, "Bob", 2000);
        devis("d6", acmAt(2026, 3, 8), D::expire, "Bob", 500);
        devis("d7", acmAt(2026, 3, 9), D::brouillon, "Bob", 500);
        // Dated the first day after March: counted by mistake, it would turn 7 quotes into 8 and
        // 7,000 into 16,000.
        devis("d8", acmAt(2026, 4, 1), D::converti, "Bob", 9000);
        // The one qualified prospect of three gives the 33,3 % on the Clients tab's conversion
        // tile; the two others count in the total only.
        service->addProspect({.id = "p1", .nom = "P1", .statut = crm::ProspectStatut::qualifie,
                              .dateCreation = acmAt(2026, 3, 5), .derniereActivite = acmAt(2026, 3, 5)});
        service->addProspect({.id = "p2", .nom = "P2", .statut = crm::ProspectStatut::chaud,
                              .dateCreation = acmAt(2026, 3, 6), .derniereActivite = acmAt(2026, 3, 6)});
        service->addProspect({.id = "p3", .nom = "P3", .statut = crm::ProspectStatut::froid,
                              .dateCreation = acmAt(2026, 3, 7), .derniereActivite = acmAt(2026, 3, 7)});
    }

    // Declared before the clock because members are initialised in order: the clock's starting
    // instant is computed in this zone. It is also destroyed after the members below.
    ScopedTimeZone tz{"Africa/Douala"};
    // Mid-March places the fixture month in the period the screen opens with, while the April sale
    // and quote fall outside it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(acmAt(2026, 3, 15, 10));
    std::unique_ptr<AnalyticsKpiService> kpi;
    ModuleScreenRegistry registry;
    std::unique_ptr<PageStack> stack;
};

TEST_F(AnalyticsClientsTabsTest, TheEmptyMapShowsZerosEmptyChartsAndNoAgents) {
    auto* screen = open(AnalyticsData{});
    using namespace colors;
    QWidget* clients = page(screen, kAnalyticsClientsTab);
    // With no data the two rates are not positive, since 0 is not above a target, while the
    // amounts and counts stay positive. The client basket reads "0 FCFA" here, unlike the quote
    // basket below, which is a dash when there is no quote.
    acmExpectTiles(acmTilesOf(clients),
                   {{"Clients Actifs", "0", "", true, violet},
                    {"Panier Moyen", "0 FCFA", "", true, sky},
                    {"Fréquence Moy.", "0,0", "achats", true, indigo},
                    {"Taux Fidélité", "0,0 %", "", false, red},
                    {"Taux Conversion", "0,0 %", "", false, green},
                    {"CLV Estimé", "0 FCFA", "18 mois", true, amber}},
                   "Clients");
    int empty = 0;
    for (QLabel* l : clients->findChildren<QLabel*>()) empty += l->text() == acmU("Aucune donnée") ? 1 : 0;
    EXPECT_EQ(empty, 2) << "both charts";
    // The ranking has its own empty text, different from the one of the charts, so it does not
    // disturb the count of two above.
    EXPECT_TRUE(acmHasText(clients, acmU("Aucun élément")));

    QWidget* devisPage = page(screen, kAnalyticsDevisTab);
    acmExpectTiles(acmTilesOf(devisPage),
                   {{"Devis Émis", "0", "", true, amber},
                    {"Montant Total", "0 FCFA", "", true, green},
                    {"Taux Conversion", "0,0 %", "", false, sky},
                    {"Panier Moyen", "—", "", true, violet},
                    {"Convertis", "0", "", true, green},
                    {"En Attente", "0", "", true, amber}},
                   "Devis");
    EXPECT_TRUE(acmHasText(devisPage, acmU("Aucune donnée")));
    // The agent list is still built without agents, with zero rows, so code that looks for the
    // widget finds it.
    ASSERT_NE(devisPage->findChild<DevisAgentList*>(), nullptr);
    EXPECT_EQ(devisPage->findChild<DevisAgentList*>()->rowCount(), 0);
    // The funnel keeps its two stages at 0, and still opens its page.
    auto counts = acmNamed(devisPage, "funnelCount");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(static_cast<QLabel*>(counts[0])->text(), "0");
    click(chartUnder(devisPage, "Funnel Conversion"));
    ASSERT_NE(top(), nullptr);
    // The first two rates are fixed, 100 % and 78 %, and do not depend on the count; only the
    // accepted rate comes from the data and drops to 0.
    EXPECT_EQ(acmCells(acmTable(top(), acmU("Étapes du funnel"))),
              (AcmRows{{acmU("Devis créés"), "0", "100%", "0 FCFA"},
                       {acmU("Devis envoyés"), "0", "78,0 %", "0 FCFA"},
                       {acmU("Devis acceptés"), "0", "0,0 %", "0 FCFA"}}));
}

// A month of a small shop read by the indicator service, through the real wiring.
TEST_F(AnalyticsClientsTabsTest, AFixtureMonthThroughTheIndicatorService) {
    // Filled before open(), because the screen reads its figures when it is shown.
    fillMonth();
    auto* screen = open(std::nullopt);
    using namespace colors;
    // The basket is 9,900 / 3 = 3,300 per client, not per sale, which would be 2,475. The 18-month
    // value matches 3,300 × 4/3 × 1.5 = 6,600 with the unrounded frequency; the displayed 1.3
    // would give 6,435.
    QWidget* clients = page(screen, kAnalyticsClientsTab);
    // Three distinct client ids; 9 900 FCFA over them; 4 sales over 3 ranked clients.
    acmExpectTiles(acmTilesOf(clients),
                   {{"Clients Actifs", "3", "", true, violet},
                    {"Panier Moyen", "3\u202F300 FCFA", "", true, sky},
                    {"Fréquence Moy.", "1,3", "achats", true, indigo},
                    {"Taux Fidélité", "33,3 %", "", false, red},
                    {"Taux Conversion", "33,3 %", "", true, green},
                    {"CLV Estimé", "6\u202F600 FCFA", "18 mois", true, amber}},
                   "Clients");
    QWidget* devisPage = page(screen, kAnalyticsDevisTab);
    // 7,000 / 7 gives the 1,000 basket. Converted is estimated as 7 × 42.857 / 100 = 3, and the
    // waiting quotes are the rest, 7 - 3 = 4. The rate is not positive because it is below 50.
    acmExpectTiles(acmTilesOf(devisPage),
                   {{"Devis Émis", "7", "", true, amber},
                    {"Montant Total", "7\u202F000 FCFA", "", true, green},
                    {"Taux Conversion", "42,9 %", "", false, sky},
                    {"Panier Moyen", "1\u202F000 FCFA", "", true, violet},
                    {"Convertis", "3", "", true, green},
                    {"En Attente", "4", "", true, amber}},
                   "Devis");
    // The tab's funnel: 5 sent (5.46), 3 accepted.
    auto counts = acmNamed(devisPage, "funnelCount");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(static_cast<QLabel*>(counts[0])->text(), "5");
    EXPECT_EQ(static_cast<QLabel*>(counts[1])->text(), "3");
    // Agents, most quotes first: 4 × 42.9 % = 1.7 → 2, 3 × 42.9 % = 1.3 → 1.
    auto* agents = devisPage->findChild<DevisAgentList*>();
    ASSERT_NE(agents, nullptr);
    ASSERT_EQ(agents->rowCount(), 2);
    EXPECT_EQ(agents->name(0), "Alice");
    EXPECT_EQ(agents->countText(0), "4 devis");
    // The caption rounds the rate to a whole percent, 43, where the tile keeps one decimal, 42,9.
    EXPECT_EQ(agents->caption(0), acmU("2 convertis · 43% taux"));
    EXPECT_EQ(agents->caption(1), acmU("1 convertis · 43% taux"));
    EXPECT_DOUBLE_EQ(agents->fraction(0), 1.0);
    // Bob's bar is measured against the highest count, 3 / 4, and not against the total of 7.
    EXPECT_DOUBLE_EQ(agents->fraction(1), 0.75);

    // Every tile of both tabs goes to the tile detail, whose content follows the label.
    struct Route {
        // "Panier Moyen" and "Taux Conversion" exist on both tabs and lead to the same rule from
        // either.
        int tab;
        const char* label;
        // The value expected in the `kpiRule` property of the page that opens.
        int rule;
    } routes[] = {{kAnalyticsClientsTab, "Clients Actifs", 10}, {kAnalyticsClientsTab, "Panier Moyen", 12},
                  {kAnalyticsClientsTab, "Fréquence Moy.", 12}, {kAnalyticsClientsTab, "Taux Fidélité", 11},
                  {kAnalyticsClientsTab, "Taux Conversion", 11}, {kAnalyticsClientsTab, "CLV Estimé", 12},
                  {kAnalyticsDevisTab, "Devis Émis", 12},       {kAnalyticsDevisTab, "Montant Total", 12},
                  {kAnalyticsDevisTab, "Taux Conversion", 11},  {kAnalyticsDevisTab, "Panier Moyen", 12},
                  {kAnalyticsDevisTab, "Convertis", 12},        {kAnalyticsDevisTab, "En Attente", 12}};
    std::size_t i = 0;
    for (const auto& r : routes) {
        SCOPED_TRACE(r.label);
        QWidget* p = page(screen, r.tab);
        const auto cards = p->findChild<KpiGrid*>()->cards();
        // `i` runs through the whole route table while the cards restart at 0 on each tab: route
        // 6, "Devis Émis", is card 0 of the second tab. The six client routes must therefore stay
        // first, in the order of the tiles.
        KpiCard* card = cards[r.tab == kAnalyticsClientsTab ? i : i - 6];
        ++i;
        // Confirms that the card at this position is the intended one before the click, so a
        // reordered grid is reported as such.
        ASSERT_EQ(card->data().label, acmU(r.label));
        click(card);
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(topText("detailTitle"), acmU(r.label));
        EXPECT_EQ(top()->property("kpiRule").toInt(), r.rule);
        // Returns to the screen, so the next tile is again tapped from depth 1.
        back();
    }
}

TEST_F(AnalyticsClientsTabsTest, TheClientFilterNarrowsOnlyTheChartRankingAndTheirDetail) {
    AnalyticsData d;
    // Deliberately awkward: a repeated name, a client without purchases, and Chaka's 500 placed
    // after the second Awa's 400, so the input is not in order of turnover.
    d.topClients = std::vector<TopClient>{acmClient("Bakary", 6000, 1), acmClient("Awa", 3500, 2),
                                          acmClient("Awa", 400, 1), acmClient("Chaka", 500, 0)};
    d.nombreClientsUniques = 4;
    d.clientSegmentation = KpiMap<std::string, double>{{"VIP (5000 FCFA+)", 25}, {"Réguliers (2-5k FCFA)", 25},
                                                       {"Occasionnels (0.5-2k FCFA)", 25}, {"Nouveaux (<500 FCFA)", 25}};
    auto* screen = open(d);
    // The tiles without a filter serve as the reference for each case below.
    const auto unfiltered = acmTilesOf(page(screen, kAnalyticsClientsTab));
    // A null client means no filter. Four ranked clients make three bars because the two "Awa"
    // share one; filtering on "Awa" leaves two rows but one bar.
    struct Case {
        const char* client;
        std::size_t ranked;
        std::vector<int> bars;
    } cases[] = {{nullptr, 4, {3}}, {"Zoé", 0, {}}, {"Awa", 2, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client ? c.client : "none");
        // Set before the page is requested, since the ranking and the chart take the filter when
        // the page is built.
        screen->setFilters(c.client ? FilterState{.client = c.client} : FilterState{});
        QWidget* p = page(screen, kAnalyticsClientsTab);
        const auto tiles = acmTilesOf(p);
        ASSERT_EQ(tiles.size(), unfiltered.size());
        for (std::size_t k = 0; k < tiles.size(); ++k) EXPECT_EQ(tiles[k].value, unfiltered[k].value);
        EXPECT_EQ(acmRanked(p), c.ranked);
        EXPECT_EQ(acmBarCounts(p), c.bars);
        EXPECT_TRUE(acmHasText(p, acmU("Aucune donnée")) == c.bars.empty()) << "the donut is never narrowed";
    }

    // Two "Awa": one bar holding the later turnover; the table keeps both.
    vente("v1", acmAt(2026, 3, 2, 10), "bob", "c9", "Zoé", 1000);
    // Clears the "Awa" filter left by the last case. The sale just written does not alter the
    // ranking, which comes from the fixed map; the transactions table of the detail page does read
    // it from the database.
    screen->setFilters({});
    QWidget* p = page(screen, kAnalyticsClientsTab);
    EXPECT_EQ(clientBars(orEmpty(d.topClients)),
              (KpiMap<std::string, double>{{"Bakary", 6000}, {"Awa", 400}, {"Chaka", 500}}));
    click(chartUnder(p, "Top Clients par Valeur"));
    ASSERT_NE(top(), nullptr);
    // The page's title is not the heading of the section it opens from, "Top Clients par Valeur".
    EXPECT_EQ(topText("detailTitle"), "Top Clients par CA");
    EXPECT_EQ(acmBarCounts(top()), std::vector<int>{3});
    QTableView* ranking = acmTable(top(), "Classement Clients par CA");
    EXPECT_EQ(acmHeaders(ranking), (QStringList{"Rang", "Client", "Achats", "CA (FCFA)", "Panier moy."}));
    // The table sorts by turnover, so Chaka's 500 moves above the second Awa's 400. Each row
    // divides its own figures, 3,500 / 2 = 1,750, and a client without purchases gets a dash
    // instead of a division by zero.
    EXPECT_EQ(acmCells(ranking), (AcmRows{{"#1", "Bakary", "1", "6\u202F000 FCFA", "6\u202F000 FCFA"},
                                          {"#2", "Awa", "2", "3\u202F500 FCFA", "1\u202F750 FCFA"},
                                          {"#3", "Chaka", "0", "500 FCFA", acmU("—")},
                                          {"#4", "Awa", "1", "400 FCFA", "400 FCFA"}}));
    // The period's sales, every one of them, whatever the filter.
    QTableView* transactions = acmTable(top(), "Transactions");
    EXPECT_EQ(acmHeaders(transactions), (QStringList{"Date", acmU("Référence"), "Client", "Vendeur", "Montant", "Statut"}));
    EXPECT_EQ(acmCells(transactions), (AcmRows{{"02/03/2026", "T-v1", "Zoé", "bob", "1 000 FCFA", acmU("Payée")}}));
    back();

    // The segments: 25 % of 4 ranked clients is 1 each.
    click(chartUnder(p, "Segmentation Clients"));
    ASSERT_NE(top(), nullptr);
    const auto segments = acmCells(acmTable(top(), acmU("Répartition par segment")));
    ASSERT_EQ(segments.size(), 4u);
    // Four equal shares keep the order of the map, so the VIP segment stays first.
    EXPECT_EQ(segments[0], (std::vector<QString>{"VIP (5000 FCFA+)", "1", "25,0 %"}));
    back();

    // The ranking's subtitle; the client page opens for the first "Awa" even from the second.
    auto* rankRows = p->findChild<RankList*>();
    ASSERT_NE(rankRows, nullptr);
    ASSERT_EQ(rankRows->rowCount(), 4u);
    // The ranking list keeps the order of the data, where Chaka is fourth, while the table above
    // puts the same client third. Zero purchases take the singular "achat".
    EXPECT_EQ(rankRows->item(3).subtitle, acmU("0 achat · Panier: —"));
    // Row 2 is the Awa with one purchase and 400; the expected page shows 2 purchases and 3,500
    // because it is looked up by name, and the first one matches.
    clickRow(rankRows, 2);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(topText("detailTitle"), "Awa");
    EXPECT_EQ(topText("detailSubtitle"), acmU("2 achats · 3\u202F500 FCFA CA"));
    // The 18-month value is the client's turnover × 1.5: 3,500 gives 5,250.
    EXPECT_EQ(acmCells(acmTable(top(), "Indicateurs client")),
              (AcmRows{{"CA total", "3\u202F500 FCFA"},
                       {"Nombre d'achats", "2"},
                       {"Panier moyen", "1\u202F750 FCFA"},
                       {acmU("CLV estimé (18 mois)"), "5\u202F250 FCFA"}}));
    back();
    clickRow(rankRows, 3);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(acmCells(acmTable(top(), "Indicateurs client"))[2], (std::vector<QString>{"Panier moyen", acmU("—")}));
    back();
    // Zoé does have a sale in the database, but the search covers the list passed in. The depth of
    // 1 confirms that no page was pushed.
    EXPECT_EQ(openClientDetail(*screen, orEmpty(d.topClients), "Zoé"), nullptr) << "a name not ranked opens nothing";
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(AnalyticsClientsTabsTest, TwelveClientsAndTheTargetEdges) {
    AnalyticsData d;
    std::vector<TopClient> twelve;
    // Turnovers fall from 1,200 to 1,189, so no two clients tie and the three caps can be told
    // apart: 10 in the ranking, 8 in the chart, all 12 in the table.
    for (int i = 0; i < 12; ++i) twelve.push_back(acmClient(("Client " + std::to_string(i)).c_str(), 1200.0 - i, 1));
    d.topClients = twelve;
    d.tauxConversionProspect = 30;
    d.tauxFidelite = 40;
    auto* screen = open(d);
    QWidget* p = page(screen, kAnalyticsClientsTab);
    EXPECT_EQ(acmRanked(p), 10u);
    EXPECT_EQ(acmBarCounts(p), std::vector<int>{8});
    click(chartUnder(p, "Top Clients par Valeur"));
    EXPECT_EQ(acmCells(acmTable(top(), "Classement Clients par CA")).size(), 12u);
    back();

    // The targets are exclusive: 30 and 40 themselves are not positive, 30.05 and 40.05 are. The
    // tiles are computed directly from the changed map; the open screen keeps its own copy.
    struct Case {
        double conversion, fidelite;
        bool conversionUp, fideliteUp;
    } cases[] = {{30, 40, false, false}, {30.05, 40.05, true, true}, {0, 0, false, false}};
    for (const auto& c : cases) {
        d.tauxConversionProspect = c.conversion;
        d.tauxFidelite = c.fidelite;
        const auto t = clientsTiles(d);
        // Tiles are read by position: 4 is the conversion rate and 3 the loyalty rate.
        EXPECT_EQ(t[4].positive, c.conversionUp) << c.conversion;
        EXPECT_EQ(t[3].positive, c.fideliteUp) << c.fidelite;
    }
    AnalyticsData q;
    // The quote conversion target is 50 and exclusive as well.
    q.tauxConversionDevis = 50;
    EXPECT_FALSE(devisTiles(devisFigures(q))[2].positive);
    q.tauxConversionDevis = 50.1;
    EXPECT_TRUE(devisTiles(devisFigures(q))[2].positive);
}

// Estimates round halves away from zero, where a banker's rounding would go down.
TEST(AnalyticsClientsFigures, EstimatesRoundHalvesAwayFromZero) {
    // Rounding halves to even would give 0, 2 and 0 for the three ties here, so each expected
    // value separates the two rules.
    EXPECT_EQ(devisConverted(1, 50), 1);   // 0.5
    EXPECT_EQ(devisConverted(5, 50), 3);   // 2.5
    EXPECT_EQ(devisConverted(4, 12.5), 1); // 0.5
    EXPECT_EQ(devisSent(1), 1);            // 0.78
    EXPECT_EQ(devisSent(7), 5);            // 5.46
    EXPECT_EQ(devisSent(75), 59);          // 58.5
    EXPECT_EQ(devisSent(0), 0);
    // Segment counts: 50 % of 1 and of 5 clients.
    EXPECT_EQ(clientSegmentRows({{"A", 50}, {"B", 50}}, 1), (AnalytiquesRows{{"A", "1", "50,0 %"}, {"B", "1", "50,0 %"}}));
    // 5 × 50 / 100 = 2.5 becomes 3. As each segment is rounded alone, the counts may exceed the
    // clients: two halves of one client show 1 each.
    EXPECT_EQ(clientSegmentRows({{"A", 50}}, 5)[0][1], "3");
    // Shares of a zero sum show a dash; rows are by share, largest first.
    EXPECT_EQ(clientSegmentRows({{"A", 0}, {"B", 0}}, 3), (AnalytiquesRows{{"A", "0", "—"}, {"B", "0", "—"}}));
    EXPECT_EQ(clientSegmentRows({{"A", 20}, {"B", 80}}, 10)[0], (AnalytiquesRow{"B", "8", "80,0 %"}));
    // An empty ranking gives 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(clientsFrequency({}), 0);
    EXPECT_EQ(clientBasket(acmClient("X", 100, 0)), QString::fromUtf8("—"));
}

TEST_F(AnalyticsClientsTabsTest, QuoteCountsTheFunnelAndTheAgentPages) {
    // The rate is passed unrounded, 300 / 7, and only its text is cut to 42,9. In the second case
    // one quote at 0 % leaves 0 converted and 1 waiting, while 0.78 sent still rounds up to 1.
    struct Case {
        KpiMap<std::string, std::int64_t> agents;
        double rate, amount;
        const char *rateText, *converted, *pending, *sent;
    } cases[] = {
        {{{"Alice", 4}, {"Bob", 3}}, 300.0 / 7.0, 7000, "42,9 %", "3", "4", "5"},
        {{{"Alice", 1}}, 0, 900, "0,0 %", "0", "1", "1"},
    };
    for (const auto& c : cases) {
        AnalyticsData d;
        d.devisParAgent = c.agents;
        d.tauxConversionDevis = c.rate;
        d.montantTotalDevis = c.amount;
        const auto f = devisFigures(d);
        const auto t = devisTiles(f);
        EXPECT_EQ(t[2].value, c.rateText);
        EXPECT_EQ(t[4].value, c.converted);
        EXPECT_EQ(t[5].value, c.pending);
        EXPECT_EQ(QString::number(f.sent), c.sent);
        // The table row computes the sent count again from the created count, so this keeps it in
        // step with the figure used by the tab.
        EXPECT_EQ(devisFunnelRows(f.created, f.rate, f.amount)[1][1], c.sent);
    }

    AnalyticsData d;
    // Bob precedes Alice in the map, so her first place below comes from sorting; Bob and Cheikh
    // tie at 3 and keep their map order.
    d.devisParAgent = KpiMap<std::string, std::int64_t>{{"Bob", 3}, {"Alice", 4}, {"Cheikh", 3}};
    d.tauxConversionDevis = 50;
    d.montantTotalDevis = 10000;
    auto* screen = open(d);
    QWidget* p = page(screen, kAnalyticsDevisTab);
    // The chart's page: one overall average on every row, equal counts in map order.
    click(chartUnder(p, "Devis par Agent"));
    ASSERT_NE(top(), nullptr);
    // Three quotes at 50 % are 1.5 and round to 2. The agents' converted counts add up to 6
    // although the overall figure is 5, since each row is rounded alone.
    EXPECT_EQ(acmCells(acmTable(top(), "Classement Devis par Agent")),
              (AcmRows{{"#1", "Alice", "4", "2", "1\u202F000 FCFA"},
                       {"#2", "Bob", "3", "2", "1\u202F000 FCFA"},
                       {"#3", "Cheikh", "3", "2", "1\u202F000 FCFA"}}));
    back();

    // The funnel page: three stages, their amounts, and the sales of the period.
    click(chartUnder(p, "Funnel Conversion"));
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(topText("detailTitle"), "Funnel Conversion Devis");
    EXPECT_EQ(topText("detailSubtitle"), acmU("Analyse complète Devis → Vente"));
    // The page shows three stages where the tab's card shows two.
    EXPECT_EQ(acmNamed(top(), "funnelCount").size(), 3u);
    // Amounts use the rate and not the rounded count: 10,000 × 0.78 = 7,800, whereas 8 of 10
    // quotes would give 8,000.
    EXPECT_EQ(acmCells(acmTable(top(), acmU("Étapes du funnel"))),
              (AcmRows{{acmU("Devis créés"), "10", "100%", "10\u202F000 FCFA"},
                       {acmU("Devis envoyés"), "8", "78,0 %", "7\u202F800 FCFA"},
                       {acmU("Devis acceptés"), "5", "50,0 %", "5\u202F000 FCFA"}}));
    back();

    // An agent's page: its figures, and its own sales without the seller cell.
    vente("v1", acmAt(2026, 3, 2, 10), "Bob", "c1", "Awa", 1000);
    // Alice's sale is there to be left out: Bob's page must list his own and not hers.
    vente("v2", acmAt(2026, 3, 3, 10), "Alice", "c1", "Awa", 2000);
    auto* agents = p->findChild<DevisAgentList*>();
    ASSERT_EQ(agents->rowCount(), 3);
    // Row 1 is Bob in the sorted list, although he is first in the map.
    QTest::mouseClick(agents, Qt::LeftButton, {}, agents->rowRect(1).center());
    settle();
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(topText("detailTitle"), "Bob");
    EXPECT_EQ(topText("detailSubtitle"), acmU("3 devis créés"));
    // The estimated total is the agent's count times the overall average, 3 × 1,000, not a sum of
    // his own quotes.
    EXPECT_EQ(acmCells(acmTable(top(), acmU("Indicateurs — Bob"))),
              (AcmRows{{acmU("Devis créés"), "3"},
                       {"Convertis (estimé)", "2"},
                       {"Taux de conversion", "50,0 %"},
                       {"Montant moyen / devis", "1\u202F000 FCFA"},
                       {acmU("Montant total estimé"), "3\u202F000 FCFA"}}));
    QTableView* sales = acmTable(top(), "Ventes converties par cet agent");
    EXPECT_EQ(acmHeaders(sales), (QStringList{"Date", acmU("Référence"), "Client", "Montant", "Statut"}));
    EXPECT_EQ(acmCells(sales), (AcmRows{{"02/03/2026", "T-v1", "Awa", "1\u202F000 FCFA", acmU("Payée")}}));
    back();
    // An agent no longer in the map opens with 0.
    openDevisByAgent(*screen, {}, 50, 1000, "Zoé");
    // The subtitle is there as soon as the page opens, so no settle is needed; teardown waits for
    // the loads the page may have started.
    EXPECT_EQ(topText("detailSubtitle"), acmU("0 devis créés"));
}

// The client page's history: the sales named exactly as the client, for the
// page's period, on the server's file and on a client machine alike.
TEST_F(AnalyticsClientsTabsTest, ThePurchaseHistoryIsNarrowedToTheClientName) {
    fillMonth();
    auto* screen = open(std::nullopt);
    const auto all = orEmpty(screen->data().topClients);
    // The two "Awa" are ranked separately by client id, and the cancelled "awa" is absent.
    ASSERT_EQ(all.size(), 3u);
    openClientDetail(*screen, all, "Awa");
    // The history is loaded in the background, so reading it straight after opening could find an
    // unfinished table.
    settle();
    ASSERT_NE(top(), nullptr);
    QTableView* history = acmTable(top(), "Historique des achats");
    // The client column is dropped, as the page concerns one name; the seller column stays.
    EXPECT_EQ(acmHeaders(history), (QStringList{"Date", acmU("Référence"), "Vendeur", "Montant", "Statut"}));
    // Both clients named "Awa" share the list; "awa" and April stay out.
    EXPECT_EQ(acmCells(history), (AcmRows{{"10/03/2026", "T-v4", "bob", "400 FCFA", acmU("Payée")},
                                          {"05/03/2026", "T-v2", "Alice", "2\u202F500 FCFA", acmU("Payée")},
                                          {"02/03/2026", "T-v1", "bob", "1\u202F000 FCFA", acmU("Payée")}}));
    // A new period on the page reloads the history; the figures stay those of the tap.
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 4, 1), QDate(2026, 4, 30)}); });
    // Uses the answer set above instead of waiting for a dialog.
    top()->pickPeriod();
    settle();
    // The answer is static and would otherwise serve later tests too.
    DateRangePicker::setAnswerForTests({});
    EXPECT_EQ(acmCells(acmTable(top(), "Historique des achats")),
              (AcmRows{{"02/04/2026", "T-v5", "bob", "700 FCFA", acmU("Payée")}}));
    // Still March's 3,500, although April holds a single sale of 700.
    EXPECT_EQ(acmCells(acmTable(top(), "Indicateurs client"))[0][1], "3\u202F500 FCFA");

    // The period ends at the last second of 31 March, so sales of that day are included.
    const DateTime a = acmAt(2026, 3, 1), b = DateTime::local(2026, 3, 31, 23, 59, 59);
    AnalytiquesLoaders loaders(*kpi, *service);
    EXPECT_EQ(loaders.loadVentesRows(a, b, std::nullopt, false, "Awa").size(), 3u);
    // Seller and client narrow together: of Awa's three sales bob made v1 and v4.
    EXPECT_EQ(loaders.loadVentesRows(a, b, std::string("bob"), false, "Awa").size(), 2u);
    // Case counts: this matches v6 alone, and none of the three "Awa" sales.
    EXPECT_EQ(loaders.loadVentesRows(a, b, std::nullopt, true, "awa").size(), 1u);
    // The beginning of a name is not enough.
    EXPECT_TRUE(loaders.loadVentesRows(a, b, std::nullopt, false, "Aw").empty());
    // v1 to v4 and the cancelled v6; the April sale is out of the period.
    EXPECT_EQ(loaders.loadVentesRows(a, b).size(), 5u) << "without a client, every sale of the period";
}

TEST(AnalyticsClientsHistoryClient, AClientMachineNarrowsAsTheServerDoes) {
    // This test runs without the fixture, so it sets the zone itself before any date is made.
    ScopedTimeZone tz("Africa/Douala");
    testing::crm_lan::CrmServeur serveur;
    // The client name is optional here, so that a sale without one can be stored.
    auto add = [&](std::string id, int day, std::optional<std::string> client) {
        ventes::Vente v;
        v.id = id;
        v.reference = "T-" + id;
        v.date = v.createdAt = acmAt(2026, 3, day, 10);
        v.statut = ventes::StatutVente::payee;
        v.createdByName = "bob";
        v.clientNom = std::move(client);
        v.lignes = {{.id = id + "-l", .articleId = "a", .articleNom = "A", .quantite = 1, .prixUnitaireHT = 100}};
        serveur.db.addVente(v);
    };
    add("v1", 2, "Awa");
    // The trailing space makes it another name: neither machine may trim before comparing.
    add("v2", 3, "Awa ");
    // A sale without a client name must not match a filter, but it does appear in the unfiltered
    // comparison at the end.
    add("v3", 4, std::nullopt);
    add("v4", 5, "Awa");
    testing::crm_lan::CrmPosteClient poste(serveur);
    // Fatal, because the comparisons below mean something only when the client machine reaches the
    // server.
    ASSERT_TRUE(poste.connected);
    AnalyticsKpiService onServer(serveur.db), onClient(poste.db);
    AnalytiquesLoaders serverRows(onServer, serveur.db), clientRows(onClient, poste.db);
    const DateTime a = acmAt(2026, 3, 1), b = DateTime::local(2026, 3, 31, 23, 59, 59);
    // The server's own rows are the reference, checked by reference number first so that two
    // equally wrong lists would not pass.
    const auto expected = serverRows.loadVentesRows(a, b, std::nullopt, false, "Awa");
    ASSERT_EQ(expected.size(), 2u);
    // Column 1 is the reference, and the latest sale comes first: 5 March before 2 March.
    EXPECT_EQ(expected[0][1], "T-v4");
    EXPECT_EQ(expected[1][1], "T-v1");
    // Compares whole rows and their order, not just the count.
    EXPECT_EQ(clientRows.loadVentesRows(a, b, std::nullopt, false, "Awa"), expected);
    EXPECT_EQ(clientRows.loadVentesRows(a, b), serverRows.loadVentesRows(a, b));
}

// Pictures of both tabs over the fixture month, wide and narrow, and of the
// client and funnel pages, written only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(AnalyticsClientsTabsTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skipping leaves the test at once, so an ordinary run builds no screen here and writes no
    // file.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    fillMonth();
    // Each width opens a new screen and stack, so the narrow pictures do not depend on a resize.
    for (int width : {1280, 560}) {
        auto* screen = open(std::nullopt, width);
        const QString suffix = width > 900 ? "wide" : "narrow";
        page(screen, kAnalyticsClientsTab);
        // page() does not wait for loads, so this keeps unfinished content out of the picture.
        settle();
        stack->grab().save(dir + "/analytics_clients_" + suffix + ".png");
        page(screen, kAnalyticsDevisTab);
        settle();
        stack->grab().save(dir + "/analytics_devis_" + suffix + ".png");
        // The detail pages are pictured once, in the wide layout.
        if (width > 900) {
            openClientDetail(*screen, orEmpty(screen->data().topClients), "Awa");
            settle();
            stack->grab().save(dir + "/analytics_client_page.png");
            back();
            // The fixture month's own figures, passed by hand: 7 quotes, 3 of them converted,
            // 7,000 in all.
            openDevisFunnelDetail(*screen, 7, 300.0 / 7.0, 7000);
            settle();
            stack->grab().save(dir + "/analytics_devis_funnel_page.png");
            back();
        }
    }
}

}  // namespace
}  // namespace tavrin::analytiques
