/*
 * Checks the detail pages from label to widget: which rule a label reaches, which periods the
 * tables ask for, what rows, captions and taps yield, and how pages open and close. The first
 * tests call plain functions, while the others use a fixture with a test database, a clock that
 * stands still and a page stack on screen. Tables load asynchronously, so those tests act, call
 * settle and only then assert. The date picker is never operated by hand; a test installs a
 * function that answers in its place.
 */
#include <QApplication>
#include <cstdlib>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "scoped_time_zone.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

// Builds local times, so the moment meant by a date depends on the time zone in force when this is
// called.
DateTime dtAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// Every tile label the tab pages hand to the KPI detail, and the rule each
// reaches with a turnover curve present.
TEST(AnalytiquesDetailRules, EveryTileLabelReachesItsRule) {
    // The list holds near misses on purpose. Valeur Stock reaches rule 2 but Valeur stock totale
    // the fallback, Total Tickets reaches 9 but Ticket Moyen does not, and En Rupture reaches 3
    // while Ruptures Stock does not. Reordering the tests in kpiDetailRule or loosening an
    // equality shows up here.
    struct Case {
        const char* label;
        int rule;
    } cases[] = {
        {"Chiffre d'Affaires", 1}, {"CA Total", 1}, {"Valeur Stock", 2}, {"VALEUR STOCK", 2},
        {"Valeur stock totale", 12}, {"Ventes", 9}, {"Nb Ventes", 9}, {"Ventes/Jour", 9}, {"Total Tickets", 9},
        {"Ventes Totales", 9}, {"Tickets Résolus", 9}, {"Ticket Moyen", 12}, {"MRR Estimé", 12},
        {"Ruptures Stock", 12}, {"Marge Brute", 11}, {"Taux Fidélité", 11}, {"Taux Conv. Devis", 11},
        {"Taux Utilisation", 11}, {"Taux Conversion", 11}, {"Taux Conv.", 11}, {"Taux Résolution", 11},
        {"Clients Actifs", 10}, {"Clients Uniques", 10}, {"Moy/Client", 10}, {"Articles vendus par client", 5},
        {"Lignes/Vente", 12}, {"Annulations", 12}, {"Montant Annulé", 12}, {"Sessions Caisse", 12},
        {"Fonds Moyen", 12}, {"Écart Moyen", 12}, {"Ouverture Moy.", 12}, {"Fermeture Moy.", 12},
        {"Familles", 12}, {"Balance Nette", 12}, {"Entrepôts", 12}, {"Panier Moyen", 12}, {"Fréquence Moy.", 12},
        {"CLV Estimé", 12}, {"Devis Émis", 12}, {"Montant Total", 12}, {"Convertis", 12}, {"En Attente", 12},
        {"Prospects", 12}, {"Valeur Pipeline", 12}, {"Agents CRM", 12}, {"Qualifiés", 12}, {"Résolus", 12},
        {"Agents Support", 12}, {"Agents Actifs", 12}, {"CA Moyen/Agent", 12}, {"Meilleur Agent", 12},
        {"Conv. Devis", 12}, {"Conv. Prospect", 12}, {"Fidélité", 12}, {"En Rupture", 3}, {"Stock Bas", 4},
        {"Articles Vendus", 5}, {"Catégories", 6}, {"Approvisionnements", 7}, {"Déstockages", 8}, {"CA", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kpiDetailRule(QString::fromUtf8(c.label), false), c.rule) << c.label;
        // Without a turnover curve the fallback points to the tabs.
        if (c.rule == 12) {
            EXPECT_EQ(kpiDetailRule(QString::fromUtf8(c.label), true), 13) << c.label;
        }
    }
}

TEST(AnalytiquesDetailRules, CategorySharesOfTheTotal) {
    const auto shares = categoryShares({{"Boissons", 750}, {"Snacks", 250}});
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_DOUBLE_EQ(shares[0].second, 75);
    EXPECT_DOUBLE_EQ(shares[1].second, 25);
    // A zero total must give 0. Dividing 0 by 0 would give NaN, which compares equal to nothing
    // and would fail this check.
    const auto zero = categoryShares({{"Boissons", 0}});
    EXPECT_DOUBLE_EQ(zero[0].second, 0);
    EXPECT_TRUE(categoryShares({}).empty());
}

// Flattens the table row by row, so the cell at row r and column c sits at r * columns + c. In a
// table of three columns, index 3 is the first cell of the second row.
std::vector<QString> dtCells(QTableView* view) {
    std::vector<QString> out;
    auto* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) out.push_back(m->index(r, c).data().toString());
    return out;
}

// Holds what a page needs in order to open and load. The tests share global hooks, the clock and
// the picker's answer, which each teardown puts back.
class AnalytiquesDetailTest : public testing::DatabaseServiceTest {
protected:
    // The base class goes first because the KPI service is built on the database service it
    // provides. The widget named first becomes the bottom page of the stack, and later pages are
    // opened from it.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        first = new QWidget;
        stack = std::make_unique<PageStack>(first);
        stack->resize(1280, 800);
        stack->show();
    }
    // Loads still running are waited for while the services they read exist, and the widgets go
    // before the clock and the database do. Clearing the picker's answer matters too, since a
    // function left behind could refer to variables of a finished test.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        stack.reset();
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Filled by hand instead of through detailContextOf, so no screen is needed. The dialog
    // callbacks stay unset, which makes row taps on these pages do nothing.
    DetailContext context() {
        DetailContext c;
        c.from = first;
        c.periodLabel = QStringLiteral("Ce mois");
        c.debut = dtAt(2026, 3, 1);
        // The period includes its last day, hence one second before midnight.
        c.fin = dtAt(2026, 3, 31, 23, 59, 59);
        c.kpi = kpi.get();
        c.loaders = std::make_shared<AnalytiquesLoaders>(*kpi, *service);
        return c;
    }
    // Events queued so far run first, so that loads they start are covered by the wait. The second
    // round handles what finished loads have queued for the widgets; without it a test could still
    // see the state from before the load.
    void settle() {
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
    }
    // A page over the stack holding one loading table that records the
    // periods it was asked for.
    AsyncDetailTable* pageWithTable(std::vector<std::pair<DateTime, DateTime>>& asked,
                                    std::optional<DateTime> debut = {}, std::optional<DateTime> fin = {}) {
        // The loader keeps a reference to the caller's vector, and the page lives on until
        // teardown, after the test's local variables are gone. A test must therefore settle after
        // each action that reloads the table.
        auto* table = new AsyncDetailTable(
            {.loader = [&asked](const DateTime& a, const DateTime& b) {
                 asked.emplace_back(a, b);
                 return AnalytiquesRows{{"x"}};
             },
             .title = "T", .columns = {{"A", 1, Qt::AlignLeft}}, .color = Qt::blue, .debut = debut, .fin = fin});
        // The page is kept in the fixture, so tests can change its period or send it keys. It
        // opens on March 2026.
        page = AnalyticsDetailPage::open(first, {.title = "P", .color = Qt::blue, .sections = {table},
                                                 .debut = dtAt(2026, 3, 1), .fin = dtAt(2026, 3, 31, 23, 59, 59)});
        settle();
        return table;
    }

    // Must be declared before the clock. Members are initialised in order, and the clock's
    // starting time is a local time that has to be read in this zone.
    tavrin::testing::ScopedTimeZone tz{"Africa/Douala"};
    // Stands at 15 March 2026, 10:30, until a test moves it, so periods counted back from now have
    // fixed expected values.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(dtAt(2026, 3, 15, 10, 30));
    std::unique_ptr<AnalyticsKpiService> kpi;
    QWidget* first = nullptr;
    std::unique_ptr<PageStack> stack;
    AnalyticsDetailPage* page = nullptr;
};

TEST_F(AnalytiquesDetailTest, PickedPeriodReachesTheTablesOnceAndExplicitDatesStay) {
    std::vector<std::pair<DateTime, DateTime>> asked, askedOwn;
    auto* table = pageWithTable(asked);
    // Opening the page causes exactly one load, with the page's own period.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, dtAt(2026, 3, 1));
    EXPECT_EQ(page->periodStr(), QString::fromUtf8("01/03/26 → 31/03/26"));
    EXPECT_EQ(table->caption()->text(), QString::fromUtf8("1 entrée"));

    // Stands in for the user and also checks the selectable days on the way: 1 January 2020 to 1
    // January 2030.
    DateRangePicker::setAnswerForTests([](DateRangePicker& p) {
        EXPECT_EQ(p.firstDate(), QDate(2020, 1, 1));
        EXPECT_EQ(p.lastDate(), QDate(2030, 1, 1));
        return std::optional(DateRange{QDate(2026, 5, 1), QDate(2026, 5, 31)});
    });
    page->pickPeriod();
    settle();
    // The picker deals in whole days. The page turns them into the first day at midnight and the
    // last day at 23:59:59, so sales made on 31 May are included.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].first, dtAt(2026, 5, 1));
    EXPECT_EQ(asked[1].second, dtAt(2026, 5, 31, 23, 59, 59));
    page->pickPeriod();  // the same period again
    settle();
    // Picking the period already shown must not query again, so the count stays at two.
    EXPECT_EQ(asked.size(), 2u);
    // An empty answer stands for a picker closed without a choice. The page then keeps its period
    // and the table is not reloaded.
    DateRangePicker::setAnswerForTests([](DateRangePicker&) { return std::optional<DateRange>{}; });
    page->pickPeriod();  // dismissed
    settle();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(page->debut(), dtAt(2026, 5, 1));

    // A table given its own dates keeps them when the page period changes.
    stack->pop();
    settle();
    // This table gets dates of its own, January 2025, although the page around it shows March
    // 2026.
    pageWithTable(askedOwn, dtAt(2025, 1, 1), dtAt(2025, 1, 31));
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 5, 1), QDate(2026, 5, 31)}); });
    page->pickPeriod();
    settle();
    // The change of period does make the table load a second time, but again with its own January
    // dates and not with May.
    ASSERT_EQ(askedOwn.size(), 2u);
    EXPECT_EQ(askedOwn[1].first, dtAt(2025, 1, 1));
    EXPECT_EQ(askedOwn[1].second, dtAt(2025, 1, 31));
}

// Both ends of a period in March 2031 lie past the last selectable day, so both are moved to 1
// January 2030 and the picker opens on that single day.
TEST_F(AnalytiquesDetailTest, PeriodOutsideTheSelectableDaysIsBroughtIn) {
    std::vector<std::pair<DateTime, DateTime>> asked;
    auto* table = new AsyncDetailTable({.loader = [](const DateTime&, const DateTime&) { return AnalytiquesRows{}; },
                                        .title = "T", .columns = {{"A", 1}}, .color = Qt::blue});
    page = AnalyticsDetailPage::open(first, {.title = "P", .color = Qt::blue, .sections = {table},
                                             .debut = dtAt(2031, 3, 1), .fin = dtAt(2031, 3, 31)});
    std::optional<DateRange> seen;
    // Records the range the picker starts with, then answers as if dismissed, so the page's period
    // is left alone.
    DateRangePicker::setAnswerForTests([&](DateRangePicker& p) {
        seen = p.range();
        return std::optional<DateRange>{};
    });
    page->pickPeriod();
    // Stops the test if the picker was never asked; the next lines would otherwise read an empty
    // optional.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->start, QDate(2030, 1, 1));
    EXPECT_EQ(seen->end, QDate(2030, 1, 1));
}

TEST_F(AnalytiquesDetailTest, TableOutsideAnyPageReadsTheLastThirtyDays) {
    std::vector<std::pair<DateTime, DateTime>> asked;
    // Declared after the vector the loader writes to, so the host and its table are destroyed
    // before it.
    QWidget host;
    auto* table = new AsyncDetailTable(
        {.loader = [&](const DateTime& a, const DateTime& b) {
             asked.emplace_back(a, b);
             return AnalytiquesRows{};
         },
         .title = "T", .columns = {{"A", 1}}, .color = Qt::blue},
        &host);
    host.show();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    // With neither dates nor a page around it, the table ends its period at the current moment.
    // Thirty days before 15 March 2026 is 13 February, as February has 28 days that year, and the
    // time of day is kept.
    EXPECT_EQ(asked[0].second, dtAt(2026, 3, 15, 10, 30));
    EXPECT_EQ(asked[0].first, dtAt(2026, 2, 13, 10, 30));
    EXPECT_EQ(table->caption()->text(), QString::fromUtf8("0 entrée"));
    // With no rows the table builds no view at all and shows a message instead. Code that uses
    // view() has to allow for null.
    EXPECT_EQ(table->view(), nullptr);
    EXPECT_TRUE(host.findChild<QLabel*>("emptyChartMessage"));
}

TEST_F(AnalytiquesDetailTest, CaptionsCellsTapsAndFailures) {
    // One row takes the singular and two take the plural; the zero rows of other tests read 0
    // entrée, in the singular.
    struct Case {
        AnalytiquesRows rows;
        const char* caption;
    } cases[] = {{{{"a"}}, "1 entrée"}, {{{"a"}, {"b"}}, "2 entrées"}};
    for (const auto& c : cases) {
        StaticDetailTable t("T", {{"A", 1}}, c.rows, Qt::blue);
        EXPECT_EQ(t.findChild<QLabel*>("sectionSubtitle")->text(), QString::fromUtf8(c.caption));
    }

    // Seven texts in six columns: six cells shown, all seven reach the tap.
    AnalytiquesRow tapped;
    // The detail pages depend on this: movement rows carry their id as a seventh text behind six
    // visible columns.
    std::vector<TableCol> six(6, TableCol{"C", 1});
    std::unique_ptr<QWidget> w(analyticsTable(six, {{"1", "2", "3", "4", "5", "6", "id-7"}}, Qt::red,
                                              [&](const AnalytiquesRow& r) { tapped = r; }));
    auto* view = qobject_cast<QTableView*>(w.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->columnCount(), 6);
    // The click needs real coordinates, and a view that was never sized and shown may not have
    // laid out its cells.
    w->resize(600, 200);
    w->show();
    QApplication::processEvents();
    // Clicks the third column to show that the tap delivers the whole row, whichever cell was hit.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 2)).center());
    ASSERT_EQ(tapped.size(), 7u);
    EXPECT_EQ(tapped[6], "id-7");

    // Three texts in five columns: two empty cells.
    std::unique_ptr<QWidget> w5(analyticsTable(std::vector<TableCol>(5, TableCol{"C", 1}), {{"a", "b", "c"}}, Qt::red));
    // A row shorter than the column list is filled up with empty cells on the right, not rejected.
    const auto cells = dtCells(qobject_cast<QTableView*>(w5.get()));
    EXPECT_EQ(cells, (std::vector<QString>{"a", "b", "c", "", ""}));

    // A failing loader shows its error and counts no rows.
    QWidget host;
    // The exception must not escape from the load. It ends as a text in the table, and the caption
    // counts zero rows.
    auto* failing = new AsyncDetailTable(
        {.loader = [](const DateTime&, const DateTime&) -> AnalytiquesRows { throw std::runtime_error("disque"); },
         .title = "T", .columns = {{"A", 1}}, .color = Qt::blue},
        &host);
    host.show();
    settle();
    EXPECT_EQ(failing->caption()->text(), QString::fromUtf8("0 entrée"));
    auto* error = host.findChild<QLabel*>("detailTableError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->text().startsWith("Erreur : ")) << error->text().toStdString();
}

TEST_F(AnalytiquesDetailTest, EscapeClosesAPageButNeverTheFirst) {
    std::vector<std::pair<DateTime, DateTime>> asked;
    pageWithTable(asked);
    // The stack counts the fixture's bottom page as well, so one opened page makes a depth of two.
    EXPECT_EQ(stack->depth(), 2);
    QTest::keyClick(page, Qt::Key_Escape);
    settle();
    EXPECT_EQ(stack->depth(), 1);

    // A page that is the stack's first page stays.
    auto* lone = new AnalyticsDetailPage({.title = "P", .color = Qt::blue, .debut = dtAt(2026, 3, 1), .fin = dtAt(2026, 3, 2)});
    // Here the detail page itself is the bottom of a stack. Escape has nothing to go back to, so
    // the depth stays at one and the page remains visible.
    PageStack own(lone);
    own.show();
    QTest::keyClick(lone, Qt::Key_Escape);
    EXPECT_EQ(own.depth(), 1);
    EXPECT_TRUE(lone->isVisible());
}

TEST_F(AnalytiquesDetailTest, SessionRowsNewestFirstWithDashes) {
    // The sessions are added oldest first, so the expected order comes from the sorting and not
    // from insertion. The second one has neither closing time nor cash difference, and the third
    // opens on 1 June.
    auto& db = *service;
    db.addSessionCaisse({.id = "s1", .reference = "POS-1", .dateOuverture = dtAt(2026, 5, 2, 8, 5), .fondCaisseInitial = 0,
                         .caissierNom = "Alice", .dateFermeture = dtAt(2026, 5, 2, 18, 30), .ecartCaisse = -1500});
    db.addSessionCaisse({.id = "s2", .reference = "POS-2", .dateOuverture = dtAt(2026, 5, 31, 9), .fondCaisseInitial = 0,
                         .caissierNom = "Bob"});
    db.addSessionCaisse({.id = "s3", .reference = "POS-3", .dateOuverture = dtAt(2026, 6, 1, 9), .fondCaisseInitial = 0,
                         .caissierNom = "Chris"});
    const auto rows = loadSessionsRows(*kpi, dtAt(2026, 5, 1), dtAt(2026, 5, 31, 23, 59, 59));
    ASSERT_EQ(rows.size(), 2u);  // 1 June lies outside the period
    // The session still open shows dashes for its closing time and its difference, while its sales
    // are a real zero and read 0 FCFA and 0.
    EXPECT_EQ(rows[0], (AnalytiquesRow{"31/05/2026", "Bob", "09:00", "—", "0 FCFA", "0", "—"}));
    EXPECT_EQ(rows[1][0], "02/05/2026");
    EXPECT_EQ(rows[1][2], "08:05");
    EXPECT_EQ(rows[1][3], "18:30");
    // Thousands are separated by a narrow no-break space, written as an escape because it cannot
    // be told from a normal space by eye.
    EXPECT_EQ(rows[1][6], "-1\u202F500 FCFA");
}

TEST_F(AnalytiquesDetailTest, KpiPagesShowTheirRuleSections) {
    auto ctx = context();
    // The smaller category comes first, so the table shows the right order only if the page sorts
    // it.
    ctx.data.caByCategory = KpiMap<std::string, double>{{"Snacks", 250}, {"Boissons", 750}};
    std::vector<TopClient> clients;
    // Twenty-five clients with falling turnover, from 25000 down to 1000, are more than the ten a
    // ranking may show.
    for (int i = 0; i < 25; ++i) clients.push_back({.ca = 1000.0 * (25 - i), .nbVentes = 1, .nom = "C" + std::to_string(i)});
    ctx.data.topClients = clients;

    // A tile without trend: no pill on its card; the value in the header.
    auto* p = showKpiDetail(ctx, {.label = QString::fromUtf8("Catégories"), .value = "1 000 FCFA", .icon = "category",
                                  .color = Qt::darkMagenta});
    settle();
    EXPECT_EQ(p->property("kpiRule").toInt(), 6);
    EXPECT_EQ(p->findChild<KpiCard*>("detailKpiCard")->badge(), nullptr);
    EXPECT_EQ(p->valuePill()->text(), "1 000 FCFA");
    EXPECT_TRUE(p->findChild<QLabel*>("detailPeriodText")->text().endsWith(QString::fromUtf8("01/03/26 → 31/03/26")));
    const auto tables = p->findChildren<QTableView*>("analyticsTable");
    ASSERT_FALSE(tables.empty());
    // The first table is the fixed one: two categories by three columns make six cells. Index 2 is
    // the share of the first row, 750 of 1000, and index 5 that of the second.
    const auto cells = dtCells(tables[0]);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0], "Boissons");
    EXPECT_EQ(cells[2], "75,0 %");
    EXPECT_EQ(cells[3], "Snacks");
    EXPECT_EQ(cells[5], "25,0 %");
    stack->pop();

    // An empty map must still open a page. The total is then zero and there are no rows, so
    // messages take the place of the chart and the table.
    ctx.data.caByCategory = KpiMap<std::string, double>{};
    p = showKpiDetail(ctx, {.label = QString::fromUtf8("Catégories"), .value = "0", .icon = "category", .color = Qt::red});
    settle();
    EXPECT_GE(p->findChildren<QLabel*>("emptyChartMessage").size(), 2);  // donut and fixed table
    stack->pop();

    // The two labels reach rules 10 and 9, which both end in a client ranking. The ranking is
    // built from the context before the page opens, so no settle is needed before looking for it.
    // The trend given here is what makes the badge appear on the card.
    for (const char* label : {"Clients Actifs", "Ventes"}) {
        p = showKpiDetail(ctx, {.label = label, .value = "25", .icon = "people", .color = Qt::blue, .trend = "+5%"});
        auto* ranking = p->findChild<RankList*>();
        ASSERT_NE(ranking, nullptr) << label;
        EXPECT_EQ(ranking->rowCount(), 10u) << label;
        EXPECT_NE(p->findChild<KpiCard*>("detailKpiCard")->badge(), nullptr);
        stack->pop();
    }
}


// Run by hand (--gtest_also_run_disabled_tests) to look at the pages.
TEST_F(AnalytiquesDetailTest, DISABLED_PagesForTheEye) {
    auto ctx = context();
    ctx.data.caByCategory = KpiMap<std::string, double>{{"Snacks", 250}, {"Boissons", 750}};
    // Two days are given so that the curve has a line to draw and not just a single point.
    ctx.data.caEvolution = std::vector<CAJour>{{.ca = 1000, .date = dtAt(2026, 3, 1)}, {.ca = 3000, .date = dtAt(2026, 3, 2)}};
    ctx.data.caByPersonnel = KpiMap<std::string, double>{{"Alice", 3000}, {"Bob", 1000}};
    // The variable names the folder for the pictures, with /tmp as the default. The folder must
    // already exist, because saving a pixmap does not create it, and pictures from an earlier run
    // are overwritten.
    const char* dir = std::getenv("ANA_SHOT_DIR");
    const QString out = dir ? QString::fromUtf8(dir) : QStringLiteral("/tmp");
    auto* p = showKpiDetail(ctx, {.label = "Chiffre d'Affaires", .value = "4 000 FCFA", .icon = "payments",
                                  .color = QColor(0x63, 0x66, 0xF1), .trend = "+12%"});
    settle();
    stack->grab().save(out + "/rule1.png");
    stack->pop();
    p = showKpiDetail(ctx, {.label = QString::fromUtf8("Catégories"), .value = "2", .icon = "category", .color = Qt::darkMagenta});
    settle();
    stack->grab().save(out + "/category.png");
    (void)p;
}

}  // namespace
}  // namespace tavrin::analytiques
