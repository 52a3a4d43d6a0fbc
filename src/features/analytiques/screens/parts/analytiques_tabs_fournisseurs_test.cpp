/*
 * Drives the supplier page of the analytics screen and the pages it opens, comparing the texts,
 * colours, bar lengths and table cells on display with figures worked out by hand from a small
 * stock. The helpers write suppliers, entries and sales into the fixture's database; openTab()
 * then builds a screen on a page stack, and taps push detail pages that topPage() and back()
 * follow. Loads finish on workers, so a test has to call settle(), directly or through those
 * helpers, before it reads a result. The clock, the detail services, the tab hooks and the date
 * picker's answer are shared by the whole process, so SetUp() and TearDown() put them in place and
 * take them back around each test.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_fournisseurs_mixin.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

// Local time, so the instant depends on the zone in force; the fixture's ScopedTimeZone has to
// exist before this is called.
DateTime afrtAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// Adds an active supplier to the directory. The identifier doubles as the code; an empty category
// is accepted, as the button test does.
void afrtSupplier(IsarDatabaseService& db, std::string id, std::string nom, std::string categorie) {
    fournisseurs::Fournisseur f;
    f.id = id;
    f.code = id;
    f.nom = std::move(nom);
    f.categorieId = std::move(categorie);
    f.actif = true;
    db.addFournisseur(f);
}

// A restocking of one line.
void afrtEntry(IsarDatabaseService& db, std::string id, DateTime date, std::string fournisseur, std::string article,
               double quantite, double prix) {
    // The entry carries the supplier's name and no directory identifier, which is how "Omega" can
    // have entries without being in the directory. Its purchase volume is quantity times unit
    // price, so e1 with 10 at 100 counts for 1000.
    stocks::MouvementStock m;
    m.id = id;
    m.type = stocks::TypeMouvement::entree;
    m.reference = "R-" + id;
    m.date = date;
    m.createdAt = date;
    m.fournisseurNom = std::move(fournisseur);
    m.lignes = {{.articleId = article, .articleNom = "N-" + article, .quantite = quantite, .prixUnitaire = prix}};
    db.addMouvementStock(m);
}

// Sells one article at a fixed 1000 a piece. The supplier revenue expected below is not built on
// that price but on the purchase price: three a1 sold give 300, not 3000.
void afrtSale(IsarDatabaseService& db, std::string id, DateTime date, ventes::StatutVente statut, std::string article,
              double quantite) {
    ventes::Vente v;
    v.id = id;
    v.reference = "T-" + id;
    v.date = date;
    v.createdAt = date;
    v.statut = statut;
    v.createdByName = "Awa";
    // The line names its article but no supplier; the link to one goes through the article's stock
    // entries.
    v.lignes = {{.id = id + "-l", .articleId = article, .articleNom = "N-" + article, .quantite = quantite,
                 .prixUnitaireHT = 1000}};
    db.addVente(v);
}

// Three suppliers of the directory (two categories); "Omega" only on its
// stock entries, and "alpha", a second spelling of Alpha's name. March holds
// entries of Alpha, Omega and alpha, February Beta's; Gamma has none.
// Articles belong to their oldest supplier: a1 Alpha, a2 Beta, a3 Omega.
void afrtFill(IsarDatabaseService& db) {
    afrtSupplier(db, "frn_a", "Alpha", "materiel");
    afrtSupplier(db, "frn_b", "Beta", "services");
    afrtSupplier(db, "frn_c", "Gamma", "materiel");
    // With e2 this makes Alpha's March volume 10 x 100 + 5 x 40 = 1200, out of a total of 2300
    // with Omega's 1000 and alpha's 100.
    afrtEntry(db, "e1", afrtAt(2026, 3, 2), "Alpha", "a1", 10, 100);
    // Alpha restocks a2 in March, but Beta did so in February (e5), so sales of a2 still go to
    // Beta.
    afrtEntry(db, "e2", afrtAt(2026, 3, 5), "Alpha", "a2", 5, 40);
    afrtEntry(db, "e3", afrtAt(2026, 3, 8), "Omega", "a3", 2, 500);
    // The same article as e1 under the other spelling and at a later date: alpha gets a volume of
    // its own but no sold article, since a1 stays with Alpha.
    afrtEntry(db, "e4", afrtAt(2026, 3, 9), "alpha", "a1", 1, 100);
    afrtEntry(db, "e5", afrtAt(2026, 2, 10), "Beta", "a2", 3, 10);
    // Worth 3 x 100 = 300 to Alpha. With v2, 1 x 500 for Omega, it makes the 800 of the revenue
    // tile.
    afrtSale(db, "v1", afrtAt(2026, 3, 10), ventes::StatutVente::payee, "a1", 3);
    afrtSale(db, "v2", afrtAt(2026, 3, 11), ventes::StatutVente::payee, "a3", 1);
    // Cancelled, so it must add nothing: counted, it would give Beta a revenue in March and lift
    // the tile above 800.
    afrtSale(db, "v3", afrtAt(2026, 3, 12), ventes::StatutVente::annulee, "a2", 2);
    // Beta's February revenue: 2 x 10 = 20, at the price of Beta's own entry and not at the 40
    // Alpha paid later.
    afrtSale(db, "v4", afrtAt(2026, 2, 20), ventes::StatutVente::payee, "a2", 2);
}

// What one tile is expected to show. The texts are UTF-8 and pass through QString::fromUtf8 before
// the comparison, because the labels hold accents and a dash.
struct AfrtTile {
    const char* label;
    const char* value;
    const char* trend;
    QColor color;
};

// Gives each test a database, a fixed date and a hook that records taps, plus helpers to open the
// page, walk through the stack and read widgets by object name. Those object names are therefore
// part of what the pages must keep.
class AnalyticsFournisseursTabTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // The date is fixed before a screen exists, as the screen's default period is the current
        // month.
        Clock::setInstance(clock);
        // Built on the database service, so the base class's SetUp() has to come first.
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        setDetailServicesForTests(kpi.get(), service.get());
        installAnalyticsFournisseursTabs();
        // Saved after the installation, so restoring the hooks in TearDown() keeps the supplier
        // page registered and undoes just the recorder set below.
        savedHooks = analyticsTabHooks();
        // Records the tile instead of opening the shared detail page. The closure holds this
        // fixture, so it must be out of the hooks before the fixture is destroyed.
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
    }
    void TearDown() override {
        // Order matters here: running loads end first, then the pages go, then any load begun
        // meanwhile is waited for, and after that the services they read are withdrawn. Taking the
        // services away earlier would leave a worker with nothing to query.
        ventes::LatestLoad::waitForTests();
        stack.reset();
        ventes::LatestLoad::waitForTests();
        setDetailServicesForTests(nullptr, nullptr);
        analyticsTabHooks() = savedHooks;
        // An answer set by pickPeriod() stays in force until replaced, so it is cleared to keep it
        // out of the next test.
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Delivers the workers' results, and deletes the sections a page replaced.
    void settle() {
        // Three steps: run the pending events, wait for the workers, then run the events that
        // bring their results back to the widgets. Without the last pass a page would still show
        // its progress circle.
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
        // processEvents() does not carry out deleteLater() when no event loop is running, so the
        // deletions are sent by hand. Otherwise findChildren() would still find the replaced rows
        // and counts would come out too high.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The screen, as the first page of a stack, loaded from the fixture's
    // database through the indicator service, or from a data map given.
    QWidget* openTab(std::optional<AnalyticsData> data = std::nullopt, FilterState filters = {}, int width = 1280) {
        // Closes any earlier screen, builds a new one of the given width, and returns its supplier
        // page once loaded. May be called several times in a test; widgets from the previous call
        // are then no longer usable.
        AnalytiquesScreen::Options o;
        o.service = kpi.get();
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // The map is copied into the closure, which outlives this call's argument, and it is
        // returned whatever period is asked for.
        if (data) o.fetch = [d = *data](const DateTime&, const DateTime&) { return d; };
        stack.reset();
        screen = new AnalytiquesScreen(std::move(o));
        stack = std::make_unique<PageStack>(screen);
        stack->resize(width, 800);
        stack->show();
        // The first load is finished before filters and tab are applied, so both act on a screen
        // that already has its data.
        settle();
        // Default filters are not applied at all, which leaves the screen in its untouched state.
        if (filters.activeCount() > 0) screen->setFilters(filters);
        screen->selectTab(kAnalyticsFournisseursTab);
        settle();
        return screen->tabPage(kAnalyticsFournisseursTab);
    }
    QWidget* tab() { return screen->tabPage(kAnalyticsFournisseursTab); }
    // Settles first, so the page comes back with its tables and lists loaded. Null when the screen
    // alone is on the stack or the top is another kind of page; expectHeader() reports that null
    // as a failure.
    AnalyticsDetailPage* topPage() {
        settle();
        return stack->depth() > 1 ? qobject_cast<AnalyticsDetailPage*>(stack->top()) : nullptr;
    }
    void back() {
        stack->pop();
        settle();
    }
    // Finds the card by its label, not its position, and clicks near its top left corner. An
    // unknown label fails the test without stopping it, and nothing is tapped.
    void tapTile(const char* label) {
        for (KpiCard* k : tab()->findChild<KpiGrid*>()->cards())
            if (k->data().label == QString::fromUtf8(label)) {
                QTest::mouseClick(k, Qt::LeftButton, {}, QPoint(5, 5));
                return;
            }
        ADD_FAILURE() << "no tile " << label;
    }
    static QStringList texts(QWidget* w, const char* name) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
        return out;
    }
    // Takes the name from the label's tooltip and not from its text, so a row has to carry a
    // "fournisseurRowName" label with its tooltip set.
    static QStringList rowNames(QWidget* w, const char* rowName) {
        QStringList out;
        for (QFrame* row : w->findChildren<QFrame*>(QString::fromLatin1(rowName)))
            out << row->findChild<QLabel*>("fournisseurRowName")->toolTip();
        return out;
    }
    // The displayed text of the nth table, row by row. An index past the last table gives an empty
    // result, the same as a table without rows.
    static std::vector<QStringList> cells(QWidget* w, int table = 0) {
        const auto views = w->findChildren<QTableView*>("analyticsTable");
        std::vector<QStringList> out;
        if (table >= views.size()) return out;
        auto* m = views[table]->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
            out.push_back(row);
        }
        return out;
    }
    static void expectHeader(AnalyticsDetailPage* page, const char* title, const char* subtitle) {
        // The fatal check leaves this helper alone; the calling test goes on and must test the
        // pointer itself if it uses the page afterwards.
        ASSERT_NE(page, nullptr) << title;
        EXPECT_EQ(page->findChild<QLabel*>("detailTitle")->text(), QString::fromUtf8(title));
        EXPECT_EQ(page->findChild<QLabel*>("detailSubtitle")->text(), QString::fromUtf8(subtitle));
    }
    void expectTiles(const std::vector<AfrtTile>& want) {
        const auto cards = tab()->findChild<KpiGrid*>()->cards();
        // Stops here on a different number of tiles, since the loop indexes the cards by the
        // expected list. The order of the tiles is checked along with their content.
        ASSERT_EQ(cards.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].label);
            const KpiData& k = cards[i]->data();
            EXPECT_EQ(k.label, QString::fromUtf8(want[i].label));
            EXPECT_EQ(k.value, QString::fromUtf8(want[i].value));
            EXPECT_EQ(k.trend, QString::fromUtf8(want[i].trend));
            ASSERT_NE(cards[i]->badge(), nullptr);
            EXPECT_TRUE(k.positive) << "every chip is green";
            EXPECT_EQ(k.color, want[i].color);
        }
    }
    // Answers the date dialog in advance and then opens it through the page, so nothing waits for
    // a user. It does not settle, which lets a test look at the page while the new period is
    // loading.
    void pickPeriod(AnalyticsDetailPage* page, QDate from, QDate to) {
        DateRangePicker::setAnswerForTests([from, to](DateRangePicker&) { return std::optional(DateRange{from, to}); });
        page->pickPeriod();
    }

    // Declared before the clock on purpose: members are initialised in this order, and the clock's
    // local time must be computed in this zone.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    // Mid-March at ten in the morning, which makes the default period 1 March 00:00:00 to 31 March
    // 23:59:59.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(afrtAt(2026, 3, 15, 10));
    std::unique_ptr<AnalyticsKpiService> kpi;
    std::unique_ptr<PageStack> stack;
    // Handed to the page stack and not deleted here; valid as long as the stack that openTab()
    // made.
    AnalytiquesScreen* screen = nullptr;
    AnalyticsTabHooks savedHooks;
    std::vector<KpiData> kpiTaps;
};

TEST_F(AnalyticsFournisseursTabTest, EmptyMapAndEmptyDatabaseShowZerosAndEmptyCards) {
    using namespace colors;
    for (bool fromDatabase : {false, true}) {
        SCOPED_TRACE(fromDatabase ? "empty database" : "empty map");
        // The same expectations hold for both sources: a data map left at its defaults and the
        // indicator service over a database with no records.
        QWidget* page = fromDatabase ? openTab() : openTab(AnalyticsData{});
        expectTiles({{"Fournisseurs", "0", "Voir la liste", sky},
                     {"Catégories", "0", "Types fournisseurs", indigo},
                     {"Actifs", "0", "Sur la période", green},
                     {"Top Volume", "—", "0,0 % du total", amber},
                     {"Revenu Fournisseurs", "0", "Articles vendus liés", violet},
                     {"Distribution Articles", "0", "Fournisseurs actifs", teal}});
        EXPECT_TRUE(page->findChildren<FournisseurListTile*>().isEmpty());
        EXPECT_TRUE(page->findChildren<QFrame*>("fournisseurVolumeRow").isEmpty());
        EXPECT_TRUE(page->findChildren<QPushButton*>().isEmpty());
        // The two cards themselves remain when they have nothing to list; their rows and buttons
        // are what disappears.
        EXPECT_TRUE(page->findChild<QWidget*>("fournisseursApprosCard"));
        EXPECT_TRUE(page->findChild<QWidget*>("fournisseursVolumeCard"));
    }
    // The share page and the distribution page of nothing: an empty table and no card.
    tapTile("Catégories");
    // The taps from here on act on the screen of the loop's last pass, the one over the empty
    // database.
    auto* share = topPage();
    expectHeader(share, "Répartition des Achats", "Top 5 fournisseurs par volume d'achat");
    EXPECT_TRUE(share->findChildren<QWidget*>("fournisseurShare").isEmpty());
    // With no purchases the total line is left out altogether instead of showing a zero.
    EXPECT_EQ(share->findChild<QLabel*>("fournisseurVolumeTotal"), nullptr);
    back();
    tapTile("Revenu Fournisseurs");
    auto* revenue = topPage();
    expectHeader(revenue, "Revenu par Fournisseur", "Articles vendus liés");
    EXPECT_TRUE(revenue->findChildren<QFrame*>("revenuRow").isEmpty());
    // topPage() has already settled, so the circle must be gone even though the list is empty.
    EXPECT_EQ(revenue->findChild<QWidget*>("revenuLoading"), nullptr);
}

TEST_F(AnalyticsFournisseursTabTest, FixtureMonthTilesCardsAndEveryTilesPage) {
    afrtFill(*service);
    QWidget* page = openTab();
    using namespace colors;
    // Two spellings are two suppliers; Omega, absent from the directory, counts.
    expectTiles({{"Fournisseurs", "5", "Voir la liste", sky},
                 {"Catégories", "2", "Types fournisseurs", indigo},
                 {"Actifs", "3", "Sur la période", green},
                 {"Top Volume", "Alpha", "52,2 % du total", amber},
                 {"Revenu Fournisseurs", "800", "Articles vendus liés", violet},
                 {"Distribution Articles", "3", "Fournisseurs actifs", teal}});

    // Most entries first (all dates), equal counts in the data map's order.
    auto* appros = page->findChild<QWidget*>("fournisseursApprosCard");
    // Alpha leads with two entries. Omega, alpha and Beta have one each and keep the map's order,
    // largest purchases first: 1000, 100, 30. Gamma, with none, closes the list.
    EXPECT_EQ(texts(appros, "fournisseurName"), (QStringList{"Alpha", "Omega", "alpha", "Beta", "Gamma"}));
    // The later of Alpha's two dates, e2 on 5 March.
    EXPECT_EQ(texts(appros, "fournisseurLine")[0], QString::fromUtf8("Dernier appro: 05/03/2026 · 2 appros"));
    EXPECT_EQ(texts(appros, "fournisseurLine")[4], QString::fromUtf8("Dernier appro: Jamais · 0 appros"));
    // The card shows no active or inactive mark; the full supplier list below does.
    EXPECT_TRUE(texts(appros, "fournisseurStatus").isEmpty());

    // The period's volumes: the bar against the first, the caption, the short amount.
    auto* volume = page->findChild<QWidget*>("fournisseursVolumeCard");
    // Beta is missing because its entry dates from February: this card follows the period, while
    // the one beside it counts all dates.
    EXPECT_EQ(rowNames(volume, "fournisseurVolumeRow"), (QStringList{"Alpha", "Omega", "alpha"}));
    EXPECT_EQ(texts(volume, "fournisseurRank"), (QStringList{"#1", "#2", "#3"}));
    EXPECT_EQ(texts(volume, "fournisseurRowCaption"),
              (QStringList{QString::fromUtf8("2 articles · 2 appros"), QString::fromUtf8("1 articles · 1 appros"),
                           QString::fromUtf8("1 articles · 1 appros")}));
    // The short form drops the remainder, so 1200 and 1000 read the same, while 100 is under a
    // thousand and stays whole.
    EXPECT_EQ(texts(volume, "fournisseurRowValue"), (QStringList{"1k", "1k", "100"}));
    const auto bars = volume->findChildren<FillBar*>();
    ASSERT_EQ(bars.size(), 3);
    EXPECT_DOUBLE_EQ(bars[0]->fraction(), 1.0);
    // Bars are measured against the first supplier, not against the total: Omega's 1000 over
    // Alpha's 1200 fills about 83 %, though its share of the purchases is 43,5 %.
    EXPECT_DOUBLE_EQ(bars[1]->fraction(), 1000.0 / 1200.0);

    // Every tile opens its own page, on the screen's period.
    struct Route {
        const char* tile;
        const char* title;
        const char* subtitle;
    } routes[] = {
        {"Fournisseurs", "Tous les Fournisseurs", "5 fournisseurs"},
        {"Catégories", "Répartition des Achats", "Top 5 fournisseurs par volume d'achat"},
        {"Actifs", "Fournisseurs Actifs", "3 fournisseurs"},
        {"Top Volume", "Top Fournisseurs par Volume", "Classement achats sur la période"},
        {"Revenu Fournisseurs", "Revenu par Fournisseur", "Articles vendus liés"},
        {"Distribution Articles", "Distribution des Articles", "Nombre d'articles approvisionnés par fournisseur"},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.tile);
        tapTile(r.tile);
        auto* p = topPage();
        expectHeader(p, r.title, r.subtitle);
        // A missing page has been reported by expectHeader(), which cannot end this test; skipping
        // it avoids a null pointer and lets the other tiles run.
        if (!p) continue;
        EXPECT_EQ(p->debut(), afrtAt(2026, 3, 1));
        EXPECT_EQ(p->fin(), afrtAt(2026, 3, 31, 23, 59, 59));
        const QString tile = QString::fromUtf8(r.tile);
        if (tile == "Fournisseurs") {
            EXPECT_EQ(texts(p, "fournisseurName"), (QStringList{"Alpha", "Omega", "alpha", "Beta", "Gamma"}));
            // The list names suppliers of all dates but the status is that of the period: Beta has
            // an entry, in February, and is still inactive in March.
            EXPECT_EQ(texts(p, "fournisseurStatus"), (QStringList{"Actif", "Actif", "Actif", "Inactif", "Inactif"}));
        } else if (tile == "Actifs") {
            EXPECT_EQ(texts(p, "fournisseurName"), (QStringList{"Alpha", "Omega", "alpha"}));
            EXPECT_TRUE(texts(p, "fournisseurStatus").isEmpty());
        } else if (tile == QString::fromUtf8("Catégories")) {
            // Shares of the 2300 total: 1200 gives 52,2 %, 1000 gives 43,5 % and 100 gives 4,3 %.
            // Thousands are parted by U+202F, a narrow no-break space, so an ordinary space would
            // not match.
            EXPECT_EQ(cells(p), (std::vector<QStringList>{{"#1", "Alpha", "1\u202F200 FCFA", "52,2 %"},
                                                          {"#2", "Omega", "1\u202F000 FCFA", "43,5 %"},
                                                          {"#3", "alpha", "100 FCFA", "4,3 %"}}));
            EXPECT_EQ(texts(p, "fournisseurSharePercent"), (QStringList{"52,2 %", "43,5 %", "4,3 %"}));
            EXPECT_EQ(p->findChild<QLabel*>("fournisseurVolumeTotal")->text(),
                      QString::fromUtf8("Volume total: 2\u202F300 FCFA"));
        } else if (tile == "Top Volume") {
            // The third column counts different articles, not entries or quantities: Alpha bought
            // a1 and a2, hence 2.
            EXPECT_EQ(cells(p), (std::vector<QStringList>{{"#1", "Alpha", "2", "1\u202F200 FCFA"},
                                                          {"#2", "Omega", "1", "1\u202F000 FCFA"},
                                                          {"#3", "alpha", "1", "100 FCFA"}}));
            // The tiles take each supplier's latest entry from the activity list.
            EXPECT_EQ(texts(p, "fournisseurLine"),
                      (QStringList{QString::fromUtf8("Dernier appro: 05/03/2026 · 2 appros"),
                                   QString::fromUtf8("Dernier appro: 08/03/2026 · 1 appros"),
                                   QString::fromUtf8("Dernier appro: 09/03/2026 · 1 appros")}));
        } else if (tile == "Distribution Articles") {
            // Percentages are taken over the three different articles received, so Alpha's two
            // make 66,7 %. They add up to more than 100 because a1 counts for both Alpha and
            // alpha.
            EXPECT_EQ(cells(p), (std::vector<QStringList>{
                                    {"Alpha", "2", "66,7 %"}, {"alpha", "1", "33,3 %"}, {"Omega", "1", "33,3 %"}}));
            EXPECT_EQ(texts(p, "fournisseurShareName"), (QStringList{"Alpha", "alpha", "Omega"}));
        }
        // Returns to the screen, so the next tile is tapped from there and the stack does not
        // grow.
        back();
    }
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(kpiTaps.empty()) << "no Fournisseurs tile goes to the shared tile detail";
}

TEST_F(AnalyticsFournisseursTabTest, ButtonsFromNineSuppliersAndSixVolumeRecords) {
    // Eight suppliers, five with an entry in March: all fit in the cards.
    for (int i = 1; i <= 8; ++i) {
        const std::string nom = "S" + std::to_string(i);
        afrtSupplier(*service, "frn_" + std::to_string(i), nom, "");
        // Volumes rise with the number, from 100 for S1 to 500 for S5, so the order by volume is
        // the reverse of the order of creation. S6 to S8 stay without an entry.
        if (i <= 5) afrtEntry(*service, "e" + std::to_string(i), afrtAt(2026, 3, 2 + i), nom, "a1", 1, 100.0 * i);
    }
    QWidget* page = openTab();
    // Eight is the most this card holds, and five the most for the volume card; at exactly these
    // counts no button is needed.
    EXPECT_EQ(page->findChild<QWidget*>("fournisseursApprosCard")->findChildren<FournisseurListTile*>().size(), 8);
    EXPECT_EQ(page->findChildren<QFrame*>("fournisseurVolumeRow").size(), 5);
    EXPECT_TRUE(page->findChildren<QPushButton*>().isEmpty());

    // A ninth supplier and a sixth volume: each card shows its first ones and a button.
    afrtSupplier(*service, "frn_9", "S9", "");
    // Later than the clock's 15 March but within the month, so it counts. At 50 it is the smallest
    // volume and lands in sixth place, just outside the card.
    afrtEntry(*service, "e9", afrtAt(2026, 3, 20), "S9", "a1", 1, 50);
    screen->refresh();
    settle();
    // The page is asked for again after the refresh, and its widgets are looked up anew, instead
    // of relying on pointers from before.
    page = tab();
    EXPECT_EQ(page->findChild<QWidget*>("fournisseursApprosCard")->findChildren<FournisseurListTile*>().size(), 8);
    EXPECT_EQ(page->findChildren<QFrame*>("fournisseurVolumeRow").size(), 5);
    auto* all = page->findChild<QPushButton*>("fournisseursApprosButton");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), "Voir tous les 9 fournisseurs");
    auto* volumes = page->findChild<QPushButton*>("fournisseursVolumeButton");
    ASSERT_NE(volumes, nullptr);
    EXPECT_EQ(volumes->text(), "Voir tous les fournisseurs");

    all->click();
    auto* top = topPage();
    expectHeader(top, "Top Fournisseurs par Approvisionnement", "Classement par nombre d'approvisionnements");
    EXPECT_EQ(top->findChildren<FournisseurListTile*>().size(), 9);
    // A tile there opens that supplier's entries; equal counts keep the
    // data map's order (largest purchases first).
    QTest::mouseClick(top->findChildren<FournisseurListTile*>()[0], Qt::LeftButton);
    expectHeader(topPage(), "S5", "Approvisionnements");
    back();
    back();
    // This button was found before two pages were opened and closed, so the tab page must survive
    // that without being rebuilt.
    volumes->click();
    top = topPage();
    expectHeader(top, "Top Fournisseurs par Volume", "Classement achats sur la période");
    const auto rows = cells(top);
    // Fatal, because the sixth row is read just below.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (QStringList{"#1", "S5", "1", "500 FCFA"}));
    EXPECT_EQ(rows[5], (QStringList{"#6", "S9", "1", "50 FCFA"}));
    EXPECT_EQ(top->findChildren<FournisseurListTile*>().size(), 6);
}

TEST_F(AnalyticsFournisseursTabTest, NoSupplierActiveInThePeriod) {
    afrtSupplier(*service, "frn_b", "Beta", "services");
    afrtEntry(*service, "e1", afrtAt(2026, 2, 10), "Beta", "a2", 3, 10);
    QWidget* page = openTab();
    expectTiles({{"Fournisseurs", "1", "Voir la liste", colors::sky},
                 {"Catégories", "1", "Types fournisseurs", colors::indigo},
                 {"Actifs", "0", "Sur la période", colors::green},
                 {"Top Volume", "—", "0,0 % du total", colors::amber},
                 {"Revenu Fournisseurs", "0", "Articles vendus liés", colors::violet},
                 {"Distribution Articles", "0", "Fournisseurs actifs", colors::teal}});
    EXPECT_EQ(page->findChildren<FournisseurListTile*>().size(), 1);  // all dates
    tapTile("Actifs");
    auto* actifs = topPage();
    // Zero takes the singular in the count text, as one does.
    expectHeader(actifs, "Fournisseurs Actifs", "0 fournisseur");
    EXPECT_TRUE(actifs->findChildren<FournisseurListTile*>().isEmpty());
    back();
    tapTile("Fournisseurs");
    expectHeader(topPage(), "Tous les Fournisseurs", "1 fournisseur");
}

TEST_F(AnalyticsFournisseursTabTest, RevenuePageRowsTapsOnlyWithAnIdAndNewQueryPerPeriod) {
    afrtFill(*service);
    openTab();
    tapTile("Revenu Fournisseurs");
    // Reads the stack directly because topPage() would settle, and the list would have replaced
    // the progress circle before it could be seen.
    auto* page = qobject_cast<AnalyticsDetailPage*>(stack->top());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<QWidget*>("revenuLoading"), nullptr) << "a progress circle until the list arrives";
    settle();
    EXPECT_EQ(page->findChild<QWidget*>("revenuLoading"), nullptr);
    // Largest purchase value of the sold articles first: Omega's 500 before Alpha's 300, whereas
    // Alpha leads by purchase volume.
    EXPECT_EQ(rowNames(page, "revenuRow"), (QStringList{"Omega", "Alpha"}));
    EXPECT_EQ(texts(page, "fournisseurRowCaption"),
              (QStringList{QString::fromUtf8("1 article vendus"), QString::fromUtf8("1 article vendus")}));
    EXPECT_EQ(texts(page, "fournisseurRowValue"), (QStringList{"500", "300"}));
    auto rows = page->findChildren<QFrame*>("revenuRow");
    // The bar is relative to the largest revenue: 300 / 500.
    EXPECT_DOUBLE_EQ(rows[1]->findChild<FillBar*>()->fraction(), 0.6);
    // Omega has no directory identifier, and without one the sold-articles page cannot be opened,
    // so its row must not offer a tap.
    EXPECT_FALSE(rows[0]->property("tappable").toBool());
    EXPECT_TRUE(rows[1]->property("tappable").toBool());

    // Omega has no directory entry: its row stays put.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(stack->top(), page);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    auto* sold = topPage();
    expectHeader(sold, "Alpha", "Articles vendus liés à ce fournisseur");
    // One row per article: name, quantity sold, purchase price, value. The 1000 a customer paid
    // appears nowhere.
    EXPECT_EQ(cells(sold), (std::vector<QStringList>{{"N-a1", "3", "100 FCFA", "300 FCFA"}}));
    back();

    // Another period asks again: February's sale of a2 belongs to Beta.
    pickPeriod(page, QDate(2026, 2, 1), QDate(2026, 2, 28));
    // Checked before settling: the new period must show the circle again and not leave March's
    // rows in place while it loads.
    EXPECT_NE(page->findChild<QWidget*>("revenuLoading"), nullptr);
    settle();
    EXPECT_EQ(rowNames(page, "revenuRow"), QStringList{"Beta"});
    EXPECT_EQ(texts(page, "fournisseurRowValue"), QStringList{"20"});
    // Looked up again, since the March rows were deleted when February's list took their place.
    rows = page->findChildren<QFrame*>("revenuRow");
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    // The sold-articles page starts on the screen's period (March: a2's only
    // sale there was cancelled), then follows its own.
    sold = topPage();
    expectHeader(sold, "Beta", "Articles vendus liés à ce fournisseur");
    // The period picked on the revenue page is not passed on; the new page takes the screen's
    // March, so February has to be picked once more here.
    EXPECT_EQ(sold->debut(), afrtAt(2026, 3, 1));
    EXPECT_TRUE(cells(sold).empty());
    pickPeriod(sold, QDate(2026, 2, 1), QDate(2026, 2, 28));
    settle();
    EXPECT_EQ(cells(sold), (std::vector<QStringList>{{"N-a2", "2", "10 FCFA", "20 FCFA"}}));
}

TEST_F(AnalyticsFournisseursTabTest, AFailedRevenueQueryShowsItsError) {
    QWidget host;
    // The list is tested alone under a plain host widget, which owns it. The query starts in the
    // constructor and throws on the worker; the failure must reach the widget as text and not end
    // the program.
    auto* list = new RevenuFournisseursList(
        [](const DateTime&, const DateTime&) -> std::vector<RevenuFournisseur> {
            throw std::runtime_error("disque illisible");
        },
        afrtAt(2026, 3, 1), afrtAt(2026, 3, 31), std::nullopt, {}, &host);
    host.show();
    // Still loading even if the query has already failed, as the result is delivered by the events
    // that settle() runs.
    EXPECT_TRUE(list->isLoading());
    settle();
    EXPECT_FALSE(list->isLoading());
    auto* error = host.findChild<QLabel*>("revenuError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Erreur: disque illisible");
}

TEST_F(AnalyticsFournisseursTabTest, SupplierFilterNarrowsBothCardsAndTheRevenueRows) {
    afrtFill(*service);
    // One supplier absent from the directory, and one whose name differs from another by case
    // alone: the filter must compare names exactly, or "alpha" would bring in Alpha too.
    for (const char* only : {"Omega", "alpha"}) {
        SCOPED_TRACE(only);
        QWidget* page = openTab(std::nullopt, FilterState{.fournisseur = std::string(only)});
        EXPECT_EQ(tab()->findChild<KpiGrid*>()->cards()[0]->data().value, "5") << "the tiles keep every supplier";
        // The top volume tile still names Alpha, although the filter asks for another supplier.
        EXPECT_EQ(tab()->findChild<KpiGrid*>()->cards()[3]->data().value, "Alpha");
        EXPECT_EQ(texts(page->findChild<QWidget*>("fournisseursApprosCard"), "fournisseurName"), QStringList{only});
        EXPECT_EQ(rowNames(page, "fournisseurVolumeRow"), QStringList{only});
        // The bar is scaled to the first row left after filtering: Omega's 1000 is measured
        // against itself and no longer against Alpha's 1200.
        EXPECT_DOUBLE_EQ(page->findChild<QFrame*>("fournisseurVolumeRow")->findChild<FillBar*>()->fraction(), 1.0);
        tapTile("Revenu Fournisseurs");
        auto* revenue = topPage();
        ASSERT_NE(revenue, nullptr);
        // Omega keeps its row; "alpha" has none (a1 belongs to Alpha).
        EXPECT_EQ(rowNames(revenue, "revenuRow"),
                  QString(only) == "Omega" ? QStringList{"Omega"} : QStringList{});
        back();
    }
}

TEST_F(AnalyticsFournisseursTabTest, SupplierEntriesAndArticlesPagesFollowTheirPeriod) {
    afrtFill(*service);
    QWidget* page = openTab();
    // A tile of the restocking card: entries, then articles.
    QTest::mouseClick(page->findChild<QWidget*>("fournisseursApprosCard")->findChildren<FournisseurListTile*>()[0],
                      Qt::LeftButton);
    auto* entries = topPage();
    expectHeader(entries, "Alpha", "Approvisionnements");
    auto tables = entries->findChildren<AsyncDetailTable*>();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->objectName(), "fournisseurEntriesTable");
    EXPECT_EQ(tables[1]->objectName(), "fournisseurArticlesTable");
    const auto rows = cells(entries, 0);
    ASSERT_EQ(rows.size(), 2u);
    // Counts the columns the model offers to the view, so an identifier needed to open a movement
    // must not be one of them.
    EXPECT_EQ(rows[0].size(), 5);  // the movement id stays hidden
    EXPECT_EQ(cells(entries, 1).size(), 2u);
    // The table pointers taken above are read again after this, so the page has to reload its
    // tables in place and not create new ones.
    pickPeriod(entries, QDate(2026, 2, 1), QDate(2026, 2, 28));
    settle();
    EXPECT_EQ(tables[0]->caption()->text(), QString::fromUtf8("0 entrée"));
    EXPECT_EQ(tables[1]->caption()->text(), QString::fromUtf8("0 entrée"));
    back();

    // A row of the volume card opens the same page; a tile of the supplier
    // list opens the articles first, then the entries' history.
    QTest::mouseClick(page->findChildren<QFrame*>("fournisseurVolumeRow")[1], Qt::LeftButton);
    expectHeader(topPage(), "Omega", "Approvisionnements");
    back();
    tapTile("Fournisseurs");
    QTest::mouseClick(topPage()->findChildren<FournisseurListTile*>()[1], Qt::LeftButton);
    auto* articles = topPage();
    expectHeader(articles, "Omega", "Articles & Approvisionnements");
    tables = articles->findChildren<AsyncDetailTable*>();
    ASSERT_EQ(tables.size(), 2);
    // The same two tables as on the entries page, in the opposite order; the object names tell
    // them apart.
    EXPECT_EQ(tables[0]->objectName(), "fournisseurArticlesTable");
    // For a3: quantity 2, price 500, value 2 x 500 = 1000, one entry, and the date of the latest
    // one.
    EXPECT_EQ(cells(articles, 0), (std::vector<QStringList>{{"N-a3", "2", "500 FCFA", "1 000 FCFA", "1", "08/03/2026"}}));
    EXPECT_EQ(cells(articles, 1).size(), 1u);
    // Screen, supplier list and articles page: the last opens above the list, so going back
    // returns to it.
    EXPECT_EQ(stack->depth(), 3);
}

TEST_F(AnalyticsFournisseursTabTest, ANarrowWindowStacksTheCardsWithinItsWidth) {
    afrtFill(*service);
    // The wide window must put the cards side by side, the narrow one must stack them.
    for (int width : {1280, 560}) {
        SCOPED_TRACE(width);
        QWidget* page = openTab(std::nullopt, {}, width);
        auto* scaffold = qobject_cast<TabScaffold*>(page);
        ASSERT_NE(scaffold, nullptr);
        // The content may not be wider than the visible area, so nothing has to be scrolled
        // sideways.
        EXPECT_LE(scaffold->body()->width(), scaffold->viewport()->width());
        auto* appros = page->findChild<QWidget*>("fournisseursApprosCard");
        auto* volume = page->findChild<QWidget*>("fournisseursVolumeCard");
        // Both corners are expressed in the page's coordinates; the cards' own positions are
        // relative to their parents and could not be compared.
        const QPoint a = appros->mapTo(page, QPoint(0, 0)), v = volume->mapTo(page, QPoint(0, 0));
        if (width == 1280) {
            EXPECT_EQ(a.y(), v.y());
            EXPECT_GT(v.x(), a.x());
        } else {
            // The second card starts below the last pixel row of the first. With the first at y
            // 100 and 200 high, the second must be at 300 or lower.
            EXPECT_GT(v.y(), a.y() + appros->height() - 1);
            EXPECT_EQ(v.x(), a.x());
        }
    }
}

// Run by hand (--gtest_also_run_disabled_tests, ANA_SHOT_DIR=folder) to look at the pages.
TEST_F(AnalyticsFournisseursTabTest, DISABLED_PagesForTheEye) {
    afrtFill(*service);
    // Eight more suppliers make thirteen, eleven of them with a March volume, enough for both
    // cards to show their buttons. Volumes grow as 150 x i x i, from 150 up to 9600, so the bars
    // differ clearly.
    for (int i = 1; i <= 8; ++i) {
        const std::string nom = "Fournisseur " + std::to_string(i);
        afrtSupplier(*service, "frn_x" + std::to_string(i), nom, "cat" + std::to_string(i % 3));
        afrtEntry(*service, "x" + std::to_string(i), afrtAt(2026, 3, 1 + i), nom, "b" + std::to_string(i), i, 150.0 * i);
    }
    const char* dir = std::getenv("ANA_SHOT_DIR");
    // Without the variable the pictures go to /tmp. Nothing checks that they could be written, so
    // the folder must exist.
    const QString out = dir ? QString::fromUtf8(dir) : QStringLiteral("/tmp");
    openTab();
    stack->grab().save(out + "/fournisseurs_tab.png");
    openTab(std::nullopt, {}, 560);
    stack->grab().save(out + "/fournisseurs_tab_narrow.png");
    // Back to the wide size on the same stack, so the remaining pictures come from the screen
    // opened last.
    stack->resize(1280, 800);
    settle();
    tapTile("Revenu Fournisseurs");
    // Called for its settling alone: the picture must show the loaded list and not the progress
    // circle.
    topPage();
    stack->grab().save(out + "/fournisseurs_revenu.png");
    back();
    tapTile("Catégories");
    topPage();
    stack->grab().save(out + "/fournisseurs_repartition.png");
    back();
    tapTile("Top Volume");
    topPage();
    stack->grab().save(out + "/fournisseurs_top_volume.png");
    back();
    // The first tile is Alpha's, the one supplier here with two entries, so its page has more than
    // one row to show.
    QTest::mouseClick(tab()->findChild<QWidget*>("fournisseursApprosCard")->findChildren<FournisseurListTile*>()[0],
                      Qt::LeftButton);
    topPage();
    stack->grab().save(out + "/fournisseurs_entries.png");
}

}  // namespace
}  // namespace tavrin::analytiques
