/*
 * Opens the Stock and Articles detail pages in a real page stack and compares their titles,
 * tables, charts and row taps with expected values. Two sources feed them: a fixed map of figures
 * built by hand, and a database file with a few articles, movements and one sale that the loading
 * tables query. The sources differ on purpose in places, so an expected value shows which one a
 * page reads. Dialogs are replaced by recorders that append a string to a shared list. Loads run
 * on workers, so a page must be settled before its tables are read. A second fixture puts the tabs
 * inside the whole screen and checks that their taps are routed.
 */
#include "features/analytiques/screens/parts/analytiques_stock_pages.h"

#include <QApplication>
#include <QChartView>
#include <QXYSeries>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "features/comptabilite/services/controle_des_livres.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

// Local time, so the result depends on the time zone in force when it is called.
DateTime stpAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// Sets only the fields the tables read from an article. Category and family stay unset, which is
// why the sold article later shows a dash for its category.
catalogue::Article stpArticle(std::string id, std::string nom, double pa, double pv, double stock, double min) {
    catalogue::Article a;
    a.id = std::move(id);
    a.nom = std::move(nom);
    a.prixAchat = pa;
    a.prixVente = pv;
    a.stockActuel = stock;
    a.stockMinimum = min;
    return a;
}

// Stores a movement with a single line. The reference is derived from the id, so "m1" shows as
// "R-m1" in the tables while the tap still reports "m1".
void stpMouvement(IsarDatabaseService& db, std::string id, stocks::TypeMouvement type, DateTime date,
                  std::optional<std::string> fournisseur, std::string article, double quantite) {
    stocks::MouvementStock m;
    m.id = id;
    m.type = type;
    m.reference = "R-" + id;
    m.date = date;
    m.createdAt = date;
    m.fournisseurNom = std::move(fournisseur);
    // The unit price stands on the line alone; no amount is set on the movement itself, and the
    // restocking row expects "0 FCFA".
    m.lignes = {{.articleId = article, .articleNom = "N-" + article, .quantite = quantite, .prixUnitaire = 100}};
    db.addMouvementStock(m);
}

// A month of a small shop: what the screen read for March 2026.
AnalyticsData stpMonth() {
    // These figures must stay in step with the expected strings of the tests below.
    AnalyticsData d;
    d.valeurTotalStock = 600;
    d.articlesEnRupture = 1;
    d.articlesBasStock = 1;
    // 40 in and 52 out appear nowhere in the database, whose March movements are 10 in and 3 out.
    // The synthesis page can therefore show them only by reading this map. The balance is 40 - 52
    // = -12.
    d.stockMovementStats = StockMovementStats{.totalEntrees = 40, .totalSorties = 52, .balance = -12};
    d.entrepotStats = EntrepotStats{.total = 3, .actifs = 2};
    // Two days, one with entries alone and one with exits alone, so both signs of the daily
    // balance are covered: +10 and -3.
    d.stockMovementEvolution = {{stpAt(2026, 3, 3), 10, 0}, {stpAt(2026, 3, 5), 0, 3}};
    d.stockValueEvolution = {{stpAt(2026, 3, 1), 500}, {stpAt(2026, 3, 31), 600}};
    d.topArticles = std::vector<TopArticle>{{.ca = 9000, .id = "a1", .nom = "Stylo", .quantite = 9},
                                            {.ca = 5000, .id = "a2", .nom = "Cahier", .quantite = 2},
                                            {.ca = 300, .id = "a3", .nom = "Gomme", .quantite = 3}};
    // The smaller category is listed first, so a page that kept this order instead of ranking by
    // turnover would fail. The total is 1 000 000, which gives shares of 75,0 % and 25,0 %.
    d.caByCategory = KpiMap<std::string, double>{{"Autres", 250000}, {"Papeterie", 750000}};
    d.articlesCountParCategorie = KpiMap<std::string, std::int64_t>{{"A", 2}, {"B", 1}, {"C", 1}};
    d.articlesCountParFamille = KpiMap<std::string, std::int64_t>{{"Bureau", 3}};
    d.nombreTotalArticles = 3;
    // Differs from the single family in the map above, as the 7 categories below differ from the
    // three counted ones. The subtitles "4 familles actives" and "7 catégories actives" thus prove
    // that these counts are used, not the map sizes.
    d.nombreFamilles = 4;
    d.nombreCategories = 7;
    d.nbApprovisionnemements = 1;
    d.nbDestockages = 1;
    return d;
}

// A table without a heading label gives an empty string, so searching by title passes over it.
QString stpTitleOf(const QWidget* table) {
    auto* t = table->findChild<QLabel*>(QStringLiteral("sectionTitle"));
    return t ? t->text() : QString();
}

// The table of a page by its heading, of either kind.
template <class T>
T* stpTable(QWidget* page, const QString& title) {
    // The kind of table is part of the search: a table with the right title but of the other kind
    // is not found.
    for (auto* t : page->findChildren<T*>())
        if (stpTitleOf(t) == title) return t;
    return nullptr;
}

// Loading tables are gathered before fixed ones, whatever their place on the page. The sort
// removes that order, so expected lists must be written in sorted order and say nothing about
// layout.
std::vector<QString> stpTitles(QWidget* page) {
    std::vector<QString> out;
    for (auto* t : page->findChildren<AsyncDetailTable*>()) out.push_back(stpTitleOf(t));
    for (auto* t : page->findChildren<StaticDetailTable*>()) out.push_back(stpTitleOf(t));
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the display text of the model, row by row. A null view gives no rows, which lets a caller
// assert on the row count instead of crashing when a table has nothing to show.
std::vector<std::vector<QString>> stpCells(QTableView* view) {
    std::vector<std::vector<QString>> out;
    if (!view) return out;
    auto* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < m->columnCount(); ++c) out.back().push_back(m->index(r, c).data().toString());
    }
    return out;
}

// Null for a missing table as well as for a table that made no view; a test that needs to tell the
// two apart must check something else too.
QTableView* stpViewOf(QWidget* table) { return table ? table->findChild<QTableView*>("analyticsTable") : nullptr; }

void stpClickRow(QTableView* view, int row) {
    // A failed assertion leaves this helper only; the calling test goes on, and its check of the
    // recorded taps fails next.
    ASSERT_NE(view, nullptr);
    // The click lands in the middle of the row's first column. It is delivered synchronously, so
    // the recorded dialog can be checked straight after the call.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
}

// The names of the series a page's first chart draws.
std::set<QString> stpSeries(QWidget* page) {
    // A set, because the drawing order of the curves does not matter. A page without a chart gives
    // an empty set, the value the two alert pages expect.
    std::set<QString> out;
    if (auto* view = page->findChild<QChartView*>())
        for (auto* s : view->chart()->series())
            if (!s->name().endsWith(QStringLiteral("Fill"))) out.insert(s->name());  // not the area under a curve
    return out;
}

// Over a real file: two alert articles, restockings in March and May, an exit in March.
class AnalyticsStockPagesTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Fixed at 15 March 2026, inside the period of the test context, so "this month" on the
        // screen means the month that holds the test data.
        Clock::setInstance(clock);
        auto& db = *service;
        {
            // The figures typed in, as the pages read them: no entry for them.
            comptabilite::LivresRompusAttendus stockTape;
            // The typed stocks sort the articles: a1 has 0 and is out of stock, a2 has 2 under a
            // minimum of 5 and is low, a3 has 50 over a minimum of 1 and raises no alert.
            db.addArticle(stpArticle("a1", "Stylo", 100, 150, 0, 2));
            db.addArticle(stpArticle("a2", "Cahier", 50, 80, 2, 5));
            db.addArticle(stpArticle("a3", "Gomme", 10, 20, 50, 1));
        }
        // One entry and one exit fall in March and a second entry in May. Moving a page from March
        // to May must then swap m1 for m3 in the restocking table.
        stpMouvement(db, "m1", stocks::TypeMouvement::entree, stpAt(2026, 3, 3, 9), "Sodeco", "a1", 10);
        // An exit is not a restocking: a2 has no other movement, so its last restocking date and
        // quantity read as dashes in the low stock table.
        stpMouvement(db, "m2", stocks::TypeMouvement::sortie, stpAt(2026, 3, 5, 9), std::nullopt, "a2", 3);
        stpMouvement(db, "m3", stocks::TypeMouvement::entree, stpAt(2026, 5, 10, 9), "Papex", "a3", 4);
        // A paid sale in March of the article without a category.
        ventes::Vente v;
        v.id = "v1";
        v.reference = "T-v1";
        v.date = v.createdAt = stpAt(2026, 3, 8, 11);
        v.statut = ventes::StatutVente::payee;
        v.createdByName = "Alice";
        // 3 pieces at 100 make the 300 expected on the sold articles page. It is the only sale in
        // the file, though the hand-built map lists three sold articles.
        v.lignes = {{.id = "v1-l", .articleId = "a3", .articleNom = "Gomme", .quantite = 3, .prixUnitaireHT = 100}};
        db.addVente(v);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        first = new QWidget;
        stack = std::make_unique<PageStack>(first);
        stack->resize(1280, 800);
        stack->show();
    }
    void TearDown() override {
        // Loads still running use the pages and the database, so they are waited for before either
        // goes away.
        ventes::LatestLoad::waitForTests();
        stack.reset();
        // The picker's answer and the clock are shared by the whole process; left in place, they
        // would reach the next test.
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The recorders stand where the dialogs go.
    void record(DetailContext& c) {
        // The recorders capture the fixture, so a context filled here must not be used after the
        // test ends.
        c.openArticleMouvements = [this](const std::string& id, const QString& nom) {
            opened.push_back("mouvements:" + id + ":" + nom.toStdString());
        };
        c.openMouvement = [this](const std::string& id) { opened.push_back("mouvement:" + id); };
        // The end date is dropped; the string keeps the start day alone.
        c.openArticleSales = [this](const std::string& id, const QString& nom, const DateTime& a, const DateTime&) {
            opened.push_back("ventes:" + id + ":" + nom.toStdString() + ":" + fmtDay(a).toStdString());
        };
    }
    // Builds a new context at each call, so a test may change its copy without touching the next
    // one.
    DetailContext context() {
        DetailContext c;
        c.from = first;
        c.data = stpMonth();
        c.periodLabel = QStringLiteral("Ce mois");
        c.debut = stpAt(2026, 3, 1);
        // The last second of the month, so that movements made during 31 March still belong to the
        // period.
        c.fin = stpAt(2026, 3, 31, 23, 59, 59);
        c.kpi = kpi.get();
        c.loaders = std::make_shared<AnalytiquesLoaders>(*kpi, *service);
        record(c);
        return c;
    }
    // The first pass lets pending events run, the wait lets the workers finish, and the second
    // pass delivers their results to the tables. Without the last pass a table could still look
    // empty.
    void settle() {
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
    }
    // Settles before looking, so the tables of the returned page are loaded. Null when the top of
    // the stack is not a detail page, for instance when a tap opened nothing.
    AnalyticsDetailPage* top() {
        settle();
        return qobject_cast<AnalyticsDetailPage*>(stack->top());
    }
    void closeAll() {
        while (stack->depth() > 1) stack->pop();
        settle();
    }
    // A missing label gives an empty string, so the comparison fails with a readable message
    // instead of a crash.
    static QString text(QWidget* page, const char* name) {
        auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }

    // Must stay above the clock: members are initialised in order of declaration, and the clock's
    // start is computed from a local time.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(stpAt(2026, 3, 15, 10, 30));
    std::unique_ptr<AnalyticsKpiService> kpi;
    QWidget* first = nullptr;
    std::unique_ptr<PageStack> stack;
    // One string per dialog call, in call order: "mouvements:id:name", "mouvement:id" or
    // "ventes:id:name:start day". Tests that loop over cases clear it themselves.
    std::vector<std::string> opened;
};

TEST_F(AnalyticsStockPagesTest, FourStockPagesShowTheirTableAndRowsOpenTheirDialog) {
    struct Case {
        // A plain function pointer is enough here since these openers take the context and nothing
        // else.
        AnalyticsDetailPage* (*open)(const DetailContext&);
        const char* title;
        const char* subtitle;
        const char* table;
        std::set<QString> series;  // of the page's chart; none without chart
        std::vector<QString> firstRow;
        const char* opened;
    };
    const Case cases[] = {
        {&openRupturesDetail, "Articles en Rupture", "Stock actuel ≤ 0", "Articles en rupture de stock", {},
         {"Stylo", "2", "03/03/2026", "10"}, "mouvements:a1:Stylo"},
        {&openBasStockDetail, "Articles en Stock Bas", "Stock entre 0 et seuil minimum", "Articles en stock bas", {},
         {"Cahier", "5", "—", "—"}, "mouvements:a2:Cahier"},
        {&openApprovisDetail, "Approvisionnements", "Entrées de stock sur la période", "Détail des approvisionnements",
         {"entrees"}, {"03/03/2026", "R-m1", "Sodeco", "1", "10", "0 FCFA"}, "mouvement:m1"},
        {&openDestockDetail, "Déstockages", "Sorties de stock sur la période", "Détail des déstockages", {"sorties"},
         {"05/03/2026", "R-m2", "—", "—", "1", "3"}, "mouvement:m2"},
    };
    for (const auto& c : cases) {
        // Names the page in a failure message, as the cases share the same checks.
        SCOPED_TRACE(c.title);
        opened.clear();
        c.open(context());
        auto* page = top();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(text(page, "detailTitle"), QString::fromUtf8(c.title));
        EXPECT_EQ(text(page, "detailSubtitle"), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(page->periodStr(), QString::fromUtf8("01/03/26 → 31/03/26"));
        EXPECT_EQ(stpTitles(page), std::vector<QString>{QString::fromUtf8(c.table)});
        EXPECT_EQ(stpSeries(page), c.series);
        auto* table = stpTable<AsyncDetailTable>(page, QString::fromUtf8(c.table));
        ASSERT_NE(table, nullptr);
        const auto cells = stpCells(table->view());
        ASSERT_EQ(cells.size(), 1u);  // the alert tables read today's stock, the others March
        EXPECT_EQ(cells[0], c.firstRow);
        stpClickRow(table->view(), 0);
        EXPECT_EQ(opened, std::vector<std::string>{c.opened});
        // Back to the first page, so the next case cannot pick up this one by mistake.
        closeAll();
    }
}

TEST_F(AnalyticsStockPagesTest, ANewPeriodReloadsTheRestockingTableButNotItsChart) {
    openApprovisDetail(context());
    auto* page = top();
    ASSERT_NE(page, nullptr);
    auto* chart = page->findChild<QChartView*>();
    ASSERT_NE(chart, nullptr);
    QXYSeries* series = nullptr;
    for (auto* s : chart->chart()->series())
        if (s->name() == QStringLiteral("entrees")) series = qobject_cast<QXYSeries*>(s);
    ASSERT_NE(series, nullptr);
    // One point for each day of the evolution, including 5 March, which had no entries.
    EXPECT_EQ(series->count(), 2);
    auto* table = stpTable<AsyncDetailTable>(page, QString::fromUtf8("Détail des approvisionnements"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(stpCells(table->view())[0][1], "R-m1");

    // Set before the picker is asked for, so it answers at once with May instead of waiting for a
    // user.
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 5, 1), QDate(2026, 5, 31)}); });
    page->pickPeriod();
    settle();
    // One load at the opening and one for the new period; a higher count would mean a needless
    // reload.
    EXPECT_EQ(table->loadsStarted(), 2);
    const auto cells = stpCells(table->view());
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0][1], "R-m3");
    // The chart is the one built at the opening, still on March's two days.
    EXPECT_EQ(page->findChild<QChartView*>(), chart);
    EXPECT_EQ(series->count(), 2);
    EXPECT_EQ(stpSeries(page), std::set<QString>{"entrees"});
}

TEST_F(AnalyticsStockPagesTest, MovementChartDetailTapsRestockingsButNotItsDestockings) {
    showMovementChartDetail(context());
    auto* page = top();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "detailTitle"), "Mouvements de Stock");
    EXPECT_EQ(stpSeries(page), (std::set<QString>{"entrees", "sorties"}));
    EXPECT_EQ(stpTitles(page), (std::vector<QString>{"Approvisionnements", QString::fromUtf8("Déstockages"),
                                                     QString::fromUtf8("Entrées / Sorties par jour")}));
    auto* days = stpTable<StaticDetailTable>(page, QString::fromUtf8("Entrées / Sorties par jour"));
    EXPECT_EQ(stpCells(stpViewOf(days)),
              (std::vector<std::vector<QString>>{{"03/03/2026", "10", "0", "+10"}, {"05/03/2026", "0", "3", "-3"}}));

    // The destocking row is tapped first, while the list is still empty. After the restocking tap
    // an empty list could no longer prove that this table ignores taps.
    stpClickRow(stpTable<AsyncDetailTable>(page, QString::fromUtf8("Déstockages"))->view(), 0);
    EXPECT_TRUE(opened.empty());
    stpClickRow(stpTable<AsyncDetailTable>(page, "Approvisionnements")->view(), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"mouvement:m1"});
}

TEST_F(AnalyticsStockPagesTest, SynthesisAndStockValueDetails) {
    auto ctx = context();
    showSynthesisDetail(ctx);
    auto* page = top();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "detailTitle"), QString::fromUtf8("Synthèse Mouvements de Stock"));
    EXPECT_EQ(stpCells(stpViewOf(stpTable<StaticDetailTable>(page, QString::fromUtf8("Synthèse de la période")))),
              (std::vector<std::vector<QString>>{{QString::fromUtf8("Total Entrées"), "40 u."},
                                                 {"Total Sorties", "52 u."},
                                                 {"Balance Nette", "-12 u."},
                                                 {QString::fromUtf8("Entrepôts Actifs"), "2 / 3"}}));
    stpClickRow(stpTable<AsyncDetailTable>(page, "Tous les approvisionnements")->view(), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"mouvement:m1"});
    closeAll();

    // Zero takes a plus sign, like a positive balance; only a negative one goes without it.
    ctx.data.stockMovementStats = StockMovementStats{};
    showSynthesisDetail(ctx);
    page = top();
    EXPECT_EQ(stpCells(stpViewOf(stpTable<StaticDetailTable>(page, QString::fromUtf8("Synthèse de la période"))))[2][1],
              "+0 u.");
    closeAll();

    showStockValueDetail(ctx);
    page = top();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "detailTitle"), QString::fromUtf8("Évolution de la Valeur du Stock"));
    auto* all = stpTable<AsyncDetailTable>(page, QString::fromUtf8("Tous les articles — Stock & Approvisionnements"));
    ASSERT_NE(all, nullptr);
    const auto cells = stpCells(all->view());
    // Three rows although a1 has no stock left. The values are 50 x 10 = 500 for Gomme, 2 x 50 =
    // 100 for Cahier and 0 for Stylo.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].size(), 7u);
    EXPECT_EQ(cells[0][0], "Gomme");  // highest stock value first
    // Papex supplied a3 in May, outside the March period of the context, so the last restocking
    // shown here is not limited to that period.
    EXPECT_EQ(cells[0][6], "Papex");
}

TEST_F(AnalyticsStockPagesTest, ArticlesPagesTitlesAndSections) {
    struct Case {
        // A std::function rather than a pointer, since two of the openers need a list of articles
        // and are wrapped in lambdas.
        std::function<void(const DetailContext&)> open;
        const char* title;
        const char* subtitle;
        std::vector<QString> tables;
    };
    // Must outlive the cases, whose lambdas refer to it. The turnover case passes a temporary list
    // of one article, which is gone once the opener has returned.
    const auto month = stpMonth();
    const Case cases[] = {
        {&openArticlesParFamille, "Articles par Famille", "4 familles actives", {QString::fromUtf8("Répartition par famille")}},
        {&openArticlesParCategorieCount, "Articles par Catégorie", "7 catégories actives",
         {QString::fromUtf8("Répartition par catégorie")}},
        {&openArticlesByCategorie, "Répartition par Catégorie", "2 catégories",
         {"CA par catégorie", QString::fromUtf8("Détail articles par catégorie")}},
        {[&](const DetailContext& c) { openAllArticlesVendus(c, *month.topArticles); }, "Articles Vendus",
         "Classement par CA — 3 articles", {QString::fromUtf8("Articles vendus par catégorie")}},
        {[&](const DetailContext& c) { showTurnoverDetail(c, {(*month.topArticles)[1]}); }, "Top Articles par CA", "Ce mois",
         {"Articles par catégorie", "Classement par CA"}},
        {&showStockAlertsDetail, "Alertes de Stock", "Ce mois", {"Articles en rupture", "Articles en stock bas"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.open(context());
        auto* page = top();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(text(page, "detailTitle"), QString::fromUtf8(c.title));
        EXPECT_EQ(text(page, "detailSubtitle"), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(stpTitles(page), c.tables);
        closeAll();
    }

    // The turnover rows come from the whole list handed over, ranked.
    showTurnoverDetail(context(), *month.topArticles);
    auto* page = top();
    // Index 1 is the second rank: Cahier, with 2 pieces and 5 000.
    EXPECT_EQ(stpCells(stpViewOf(stpTable<StaticDetailTable>(page, "Classement par CA")))[1],
              (std::vector<QString>{"#2", "Cahier", "2", fmtAmount(5000)}));
    closeAll();

    // Categories ranked by turnover, shares of the total; the alerts' rows open the movements.
    openArticlesByCategorie(context());
    page = top();
    EXPECT_EQ(stpCells(stpViewOf(stpTable<StaticDetailTable>(page, "CA par catégorie"))),
              (std::vector<std::vector<QString>>{{"#1", "Papeterie", fmtAmount(750000), "75,0 %"},
                                                 {"#2", "Autres", fmtAmount(250000), "25,0 %"}}));
    closeAll();
    showStockAlertsDetail(context());
    stpClickRow(stpTable<AsyncDetailTable>(top(), "Articles en stock bas")->view(), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"mouvements:a2:Cahier"});
    closeAll();

    // The sold articles follow the page's period; one without category reads "—".
    openAllArticlesVendus(context(), *month.topArticles);
    page = top();
    auto* sold = stpTable<AsyncDetailTable>(page, QString::fromUtf8("Articles vendus par catégorie"));
    // The rows come from the sale in the file, the subtitle from the list handed over: one row
    // here against "3 articles" in the title block.
    EXPECT_EQ(stpCells(sold->view()),
              (std::vector<std::vector<QString>>{{"Gomme", QString::fromUtf8("—"), "3", fmtAmount(300)}}));
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 5, 1), QDate(2026, 5, 31)}); });
    page->pickPeriod();
    settle();
    EXPECT_EQ(sold->view(), nullptr);  // nothing sold in May
    closeAll();

    auto empty = context();
    // Present but empty, which is not the same as absent: the page still opens and counts 0
    // categories.
    empty.data.caByCategory = KpiMap<std::string, double>{};
    openArticlesByCategorie(empty);
    page = top();
    EXPECT_EQ(text(page, "detailSubtitle"), QString::fromUtf8("0 catégories"));
    EXPECT_EQ(stpViewOf(stpTable<StaticDetailTable>(page, QString::fromUtf8("CA par catégorie"))), nullptr);
    // A missing table would also give the null view checked above. Counting two messages shows
    // that the chart and the table are both there and both say they are empty.
    EXPECT_EQ(page->findChildren<QLabel*>("emptyChartMessage").size(), 2);  // the donut and the fixed table
}

TEST_F(AnalyticsStockPagesTest, RowTapsNeedTheirIdentifier) {
    struct Case {
        bool movement;
        AnalytiquesRow row;
        std::vector<std::string> opened;
    };
    // The identifier follows the visible texts: index 4 after the alert table's four columns,
    // index 6 after the movement table's six. Each kind is tried with an id, with an empty one and
    // with a row too short to hold one, which must not be read past its end.
    const Case cases[] = {
        {false, {"Stylo", "2", "—", "—", "a1"}, {"mouvements:a1:Stylo"}},
        {false, {"Stylo", "2", "—", "—", ""}, {}},
        {false, {"Stylo", "2", "—", "—"}, {}},
        {true, {"d", "r", "f", "1", "2", "3", "m9"}, {"mouvement:m9"}},
        {true, {"d", "r", "f", "1", "2", "3", ""}, {}},
        {true, {"d", "r", "f", "1", "2", "3"}, {}},
    };
    for (const auto& c : cases) {
        opened.clear();
        const auto ctx = context();
        (c.movement ? stockMouvementTap(ctx) : stockArticleMouvementsTap(ctx))(c.row);
        EXPECT_EQ(opened, c.opened) << c.row.size();
    }
    // Without the dialogs a tap does nothing.
    DetailContext bare;
    stockArticleMouvementsTap(bare)({"Stylo", "2", "—", "—", "a1"});
    stockMouvementTap(bare)({"d", "r", "f", "1", "2", "3", "m9"});
    AnalyticsTapRequest noId{.route = "articleMouvementsDialog", .name = "Stylo"};
    // True means the route is known, not that something opened. The list stays empty from the last
    // case on, so the check below covers the two bare taps as well.
    EXPECT_TRUE(openStockTabRequest(context(), noId));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(openStockTabRequest(context(), {.route = "inconnu"}));
}

// The two tabs inside the screen, their taps routed by the install function.
class AnalyticsStockPagesScreenTest : public AnalyticsStockPagesTest {
protected:
    void SetUp() override {
        AnalyticsStockPagesTest::SetUp();
        // The builders and hooks are global, so they are copied before the install call replaces
        // them.
        savedBuilders = AnalytiquesScreen::tabBuilders();
        savedHooks = analyticsStockTabHooks();
        savedPages = analyticsStockPagesHooks();
        // Keeps the screen's own period and figures but swaps in the test's services and
        // recorders, so a tap on the screen ends in the same list as one on a page.
        installAnalyticsStockPages([this](const AnalytiquesScreen& s) {
            DetailContext c = detailContextOf(s);
            c.kpi = kpi.get();
            c.loaders = std::make_shared<AnalytiquesLoaders>(*kpi, *service);
            record(c);
            return c;
        });
        // Records the call without opening a page, which is why the first tile of the Articles tab
        // yields an empty title.
        analyticsStockPagesHooks().openAllArticles = [this](const DetailContext&) { opened.push_back("allArticles"); };
    }
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        // The screen goes before the builders and hooks are put back. They must be restored here,
        // since the installed functions capture this fixture.
        stack.reset();
        AnalytiquesScreen::tabBuilders() = savedBuilders;
        analyticsStockTabHooks() = savedHooks;
        analyticsStockPagesHooks() = savedPages;
        AnalyticsStockPagesTest::TearDown();
    }
    // Replaces any earlier screen, so a pointer kept from a previous call is no longer valid.
    AnalytiquesScreen* open(AnalyticsData data, int tab) {
        stack.reset();
        screen = new AnalytiquesScreen(
            {.fetch = [data](const DateTime&, const DateTime&) { return data; },
             .currentUser = [] { return std::optional(users::User{.id = "u", .username = "chef", .isAdmin = true}); }});
        stack = std::make_unique<PageStack>(screen);
        stack->resize(1280, 800);
        stack->show();
        settle();
        screen->selectTab(tab);
        settle();
        // The whole page: the blocks below the fold made as well.
        if (auto* scaffold = qobject_cast<TabScaffold*>(screen->tabPage(tab))) scaffold->buildAllBlocks();
        return screen;
    }
    // Taps every tappable card of the tab (tiles, charts, cards) and gives
    // the title of the page each opened, in order; "" for none.
    std::vector<QString> tapAll(int tab, bool tiles) {
        std::vector<QString> titles;
        for (auto* card : screen->tabPage(tab)->findChildren<HoverCard*>()) {
            // Tiles are cards too, so the cast tells them apart: with `tiles` true only tiles
            // pass, with false only charts and other cards.
            if (!card->tappable() || (qobject_cast<KpiCard*>(card) != nullptr) != tiles) continue;
            QTest::mouseClick(card, Qt::LeftButton);
            auto* page = top();
            titles.push_back(page ? text(page, "detailTitle") : QString());
            // Popped only when a detail page opened; otherwise the screen itself is on top and
            // must stay for the next card.
            if (page) stack->pop();
            settle();
        }
        return titles;
    }

    AnalytiquesScreen* screen = nullptr;
    std::array<AnalyticsTabBuilder, kAnalyticsTabCount> savedBuilders;
    AnalyticsStockTabHooks savedHooks;
    AnalyticsStockPagesHooks savedPages;
};

TEST_F(AnalyticsStockPagesScreenTest, EveryTileChartAndCardOpensItsPage) {
    auto q = [](const char* s) { return QString::fromUtf8(s); };
    open(stpMonth(), kAnalyticsStockTab);
    // Tiles are compared in the order they are found, unlike the cards below, which are sorted
    // first. Accented capitals sort after the plain ones, so "Évolution" comes last.
    EXPECT_EQ(tapAll(kAnalyticsStockTab, true),
              (std::vector<QString>{"Valeur Stock", "Articles en Rupture", "Articles en Stock Bas",
                                    "Approvisionnements", q("Déstockages"), "Balance Nette", q("Entrepôts")}));
    std::vector<QString> cards = tapAll(kAnalyticsStockTab, false);
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<QString>{"Mouvements de Stock", q("Synthèse Mouvements de Stock"),
                                           q("Évolution de la Valeur du Stock")}));

    open(stpMonth(), kAnalyticsArticlesTab);
    EXPECT_EQ(tapAll(kAnalyticsArticlesTab, true),
              (std::vector<QString>{"", "Familles", q("Répartition par Catégorie"), "Valeur Stock",
                                    "Articles en Rupture", "Articles en Stock Bas", "Articles Vendus",
                                    "Approvisionnements", q("Déstockages")}));
    // One call over all the tiles: no other tile leads to the full article list.
    EXPECT_EQ(opened, std::vector<std::string>{"allArticles"});
    cards = tapAll(kAnalyticsArticlesTab, false);
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<QString>{"Alertes de Stock", q("Articles par Catégorie"), "Articles par Famille",
                                           q("Répartition par Catégorie"), "Top Articles par CA"}));
}

TEST_F(AnalyticsStockPagesScreenTest, TabsPlaceTheirLoadingTablesAndRowTapsReachTheDialogs) {
    open(stpMonth(), kAnalyticsStockTab);
    auto* alerts = screen->tabPage(kAnalyticsStockTab)->findChild<QWidget*>("stockAlertsSection");
    ASSERT_NE(alerts, nullptr);
    const auto tables = alerts->findChildren<AsyncDetailTable*>();
    ASSERT_EQ(tables.size(), 2u);
    // Out of stock comes before low stock, so the index of a table matters here and in the tap
    // below.
    EXPECT_EQ(stpCells(tables[0]->view())[0][0], "Stylo");
    EXPECT_EQ(stpCells(tables[1]->view())[0][0], "Cahier");
    stpClickRow(tables[1]->view(), 0);
    EXPECT_EQ(opened, std::vector<std::string>{"mouvements:a2:Cahier"});

    open(stpMonth(), kAnalyticsArticlesTab);
    const auto rankings = screen->tabPage(kAnalyticsArticlesTab)->findChildren<AsyncDetailTable*>();
    ASSERT_EQ(rankings.size(), 2u);
    for (auto* t : rankings) {
        ASSERT_NE(t->view(), nullptr);
        // All three articles are ranked, whether sold or not.
        EXPECT_EQ(t->view()->model()->rowCount(), 3);
        EXPECT_EQ(t->view()->model()->columnCount(), 5);
    }
    // The two rankings hold the same columns with the two prices swapped, so the third heading
    // tells the margin table from the price table.
    EXPECT_EQ(rankings[0]->view()->model()->headerData(2, Qt::Horizontal).toString(), "P. Achat");
    EXPECT_EQ(rankings[1]->view()->model()->headerData(2, Qt::Horizontal).toString(), "P. Vente");

    // The ranking's entries open the sales dialog over the screen's period.
    opened.clear();
    auto* ranking = screen->tabPage(kAnalyticsArticlesTab)->findChild<RankList*>();
    ASSERT_NE(ranking, nullptr);
    // Stops the test here if the list is empty, as the first row's rectangle is needed for the
    // click.
    ASSERT_GT(ranking->rowCount(), 0u);
    QTest::mouseClick(ranking, Qt::LeftButton, {}, ranking->rowRect(0).center());
    settle();
    ASSERT_EQ(opened.size(), 1u);
    // Only the start of the string is compared: the article, and a period that begins on the first
    // of a month. The month and year are left open.
    EXPECT_EQ(opened[0].rfind("ventes:a1:Stylo:01/", 0), 0u) << opened[0];
}

// Pictures for a look by eye, only when a folder is given.
TEST_F(AnalyticsStockPagesTest, Screenshots) {
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    openApprovisDetail(context());
    // Called for its wait alone: the picture must show loaded tables.
    top();
    stack->grab().save(QString::fromUtf8(dir) + "/stock_page_approvis.png");
    closeAll();
    openArticlesByCategorie(context());
    top();
    stack->grab().save(QString::fromUtf8(dir) + "/stock_page_categories.png");
    closeAll();
    showMovementChartDetail(context());
    top();
    stack->grab().save(QString::fromUtf8(dir) + "/stock_page_mouvements.png");
}

}  // namespace
}  // namespace tavrin::analytiques

namespace tavrin::analytiques {
namespace {

// The two tabs with their loading tables, for a look by eye.
TEST_F(AnalyticsStockPagesScreenTest, Screenshots) {
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    for (int tab : {kAnalyticsStockTab, kAnalyticsArticlesTab}) {
        open(stpMonth(), tab);
        auto* scaffold = qobject_cast<TabScaffold*>(screen->tabPage(tab));
        ASSERT_NE(scaffold, nullptr);
        settle();
        // Takes the tab's whole body rather than the window, so blocks below the fold are in the
        // picture. The tab index in the name keeps the two files apart.
        scaffold->body()->grab().save(QString::fromUtf8(dir) + QStringLiteral("/stock_tab%1_tables.png").arg(tab));
    }
}

}  // namespace
}  // namespace tavrin::analytiques
