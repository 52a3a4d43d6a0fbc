/*
 * Checks the analytics screen from its period bounds up to its built tab pages, partly over the
 * fixture's database and partly over a fetch given by the test. A typical case opens the screen in
 * its own window, calls settle so that the load ends, and reads the state, the header, the filter
 * panel or the message bar. The fixture's clock stands at 15 March 2026, 10:30 in Douala, so the
 * month first loaded is March 2026. A test that holds a read on a promise must release it before
 * settling. Tab builders are shared by the whole process, so an installed one stays for the tests
 * that follow.
 */
#include "features/analytiques/screens/analytiques_screen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <future>
#include <mutex>

#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "closed_mid_work_table.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_crm_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/catalogue/models/article.h"
#include "features/crm/leads/models/lead.h"
#include "features/devis/models/devis.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/services/facturation_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "platform/sqlite.h"
#include "stock_entered.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;

// The instant depends on the time zone in force, so the callers set a ScopedTimeZone first.
DateTime asAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

users::User asAdmin() { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; }

// A month of a small shop: the filter choices and a few figures come from it.
void asFill(IsarDatabaseService& db) {
    // Adds a paid sale of one unit whose cost is half its price. The client's name serves as its
    // id and the article's id is "a-" plus its name, so v1 and v3 share one client and one
    // article.
    auto vente = [&](std::string id, DateTime date, std::string vendeur, std::optional<std::string> client,
                     std::string article, double prix) {
        ventes::Vente v;
        v.id = id;
        v.reference = "T-" + id;
        v.date = date;
        v.createdAt = date;
        v.statut = ventes::StatutVente::payee;
        v.createdByName = vendeur;
        v.clientNom = client;
        v.clientId = client;
        v.lignes = {{.id = id + "-l", .articleId = "a-" + article, .articleNom = article, .quantite = 1,
                     .prixUnitaireHT = prix, .prixAchat = prix / 2}};
        db.addVente(v);
    };
    // Three sales fall in March 2026 and one in February, so a load of March has to count 3 sales
    // and offer neither Zoé nor Gomme as a choice.
    vente("v1", asAt(2026, 3, 2, 10), "bob", "Client Un", "Stylo", 1000);
    vente("v2", asAt(2026, 3, 5, 11), "Alice", "Client Deux", "Cahier", 2500);
    vente("v3", asAt(2026, 3, 9, 15), "Émile", "Client Un", "Stylo", 1000);
    vente("v4", asAt(2026, 2, 20, 9), "Zoé", "Client Trois", "Gomme", 300);  // last month
}

// Runs the screen over a temporary database and a clock that moves only when a test sets it. A
// test changes user or clock between loads to change what the next load sees.
class AnalytiquesScreenTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
    }
    void TearDown() override {
        // Running loads are waited for first, because they read through kpi and the database. The
        // window and its screen go next, and the database is taken down last.
        ventes::LatestLoad::waitForTests();
        window.reset();
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The screen in a window of its own, over the fixture's database.
    AnalytiquesScreen* open(AnalytiquesScreen::Options o = {}) {
        // Only what the test left out is filled in. A test's own fetch takes precedence over the
        // service, since the screen makes its default fetch only when none is given.
        if (!o.service) o.service = kpi.get();
        // The lambda reads the member at each call, so a user changed after opening counts from
        // the next load on.
        if (!o.currentUser) o.currentUser = [this] { return user; };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        // The window owns the screen; the returned pointer is valid until the window is reset or
        // the test deletes the screen itself.
        auto* screen = new AnalytiquesScreen(std::move(o), window.get());
        screen->resize(1280, 800);
        window->show();
        return screen;
    }
    void settle() { ventes::LatestLoad::waitForTests(); }
    QString barText() { return MessageBar::of(window.get())->text(); }

    // Must stay declared before clock: members are initialised in order of declaration, and asAt
    // needs this zone to turn 10:30 into an instant.
    ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(asAt(2026, 3, 15, 10, 30));
    std::unique_ptr<AnalyticsKpiService> kpi;
    std::optional<users::User> user = asAdmin();
    std::unique_ptr<QWidget> window;
};

// Weeks run from Monday to Sunday: 16 March 2026 is a Monday and 22 March the Sunday of that same
// week, while Thursday 1 January 2026 belongs to the week that began on 29 December 2025. The
// other rows cover the length of February in a leap year and in a common one, the last hour of a
// year and the first second of a day.
TEST(AnalytiquesPeriods, BoundsAndLabelsOfEachPeriod) {
    ScopedTimeZone tz("Africa/Douala");
    struct Case {
        PeriodType type;
        DateTime now, debut, fin;
        const char* label;
    } cases[] = {
        {PeriodType::mois, asAt(2026, 3, 15, 10), asAt(2026, 3, 1), asAt(2026, 3, 31, 23, 59, 59), "Ce mois"},
        {PeriodType::semaine, asAt(2026, 3, 16, 8), asAt(2026, 3, 16), asAt(2026, 3, 22, 23, 59, 59), "Cette semaine"},
        {PeriodType::semaine, asAt(2026, 3, 22, 20), asAt(2026, 3, 16), asAt(2026, 3, 22, 23, 59, 59), "Cette semaine"},
        {PeriodType::semaine, asAt(2026, 1, 1, 8), asAt(2025, 12, 29), asAt(2026, 1, 4, 23, 59, 59), "Cette semaine"},
        {PeriodType::mois, asAt(2028, 2, 10), asAt(2028, 2, 1), asAt(2028, 2, 29, 23, 59, 59), "Ce mois"},
        {PeriodType::mois, asAt(2026, 2, 10), asAt(2026, 2, 1), asAt(2026, 2, 28, 23, 59, 59), "Ce mois"},
        {PeriodType::mois, asAt(2026, 12, 31, 23), asAt(2026, 12, 1), asAt(2026, 12, 31, 23, 59, 59), "Ce mois"},
        {PeriodType::annee, asAt(2026, 7, 4), asAt(2026, 1, 1), asAt(2026, 12, 31, 23, 59, 59), "Cette année"},
        {PeriodType::jour, asAt(2026, 3, 15, 0, 0, 1), asAt(2026, 3, 15), asAt(2026, 3, 15, 23, 59, 59), "Aujourd'hui"},
    };
    for (const auto& c : cases) {
        const auto [debut, fin] = periodBounds(c.type, c.now);
        EXPECT_EQ(debut, c.debut) << c.label << " " << c.now.toIso8601String();
        EXPECT_EQ(fin, c.fin) << c.label << " " << c.now.toIso8601String();
        EXPECT_EQ(periodLabel(c.type, debut, fin), QString::fromUtf8(c.label));
    }
    // A custom period has no fixed name, so its label is made from the day and month of its two
    // bounds.
    EXPECT_EQ(periodLabel(PeriodType::personnalise, asAt(2026, 3, 3), asAt(2026, 3, 5, 23, 59, 59)),
              QString::fromUtf8("03/03 – 05/03"));
}

TEST(AnalytiquesFilters, CopyWithCountAndChoices) {
    // copyWith replaces the fields it is given and keeps the others, which is why the client is
    // still set two lines further down.
    const FilterState f = FilterState{}.copyWith({.agent = "Alice", .client = "Client Un"});
    EXPECT_EQ(f.activeCount(), 2);
    EXPECT_EQ(f.copyWith({.agent = "Bob", .clearAgent = true}).agent, std::nullopt) << "a clear flag wins";
    EXPECT_EQ(f.copyWith({.article = "Stylo"}).client, "Client Un");

    AnalyticsData d;
    d.caByPersonnel = KpiMap<std::string, double>{{"bob", 1}, {"Émile", 2}, {"Alice", 3}};
    std::vector<TopArticle> articles;
    // 45 articles with falling turnover, the first two both named "A0". The choices stop at 30 and
    // still hold "A0" twice, so the cut is made on the list as it comes, without merging names.
    for (int i = 0; i < 45; ++i) articles.push_back({.ca = 100.0 - i, .nom = i == 1 ? "A0" : "A" + std::to_string(i)});
    d.topArticles = articles;
    d.topFournisseurs = std::vector<fournisseurs::Fournisseur>{{.nom = "F1"}, {.nom = "F2"}, {.nom = "F3"}, {.nom = "F4"}, {.nom = "F5"}};
    d.topClients = std::vector<TopClient>{{.nom = "C1"}, {.nom = "C2"}};
    const FilterChoices c = filterChoicesOf(d);
    EXPECT_EQ(c.agents, (std::vector<std::string>{"Alice", "bob", "Émile"}));
    ASSERT_EQ(c.articles.size(), 30u);
    EXPECT_EQ(c.articles[1], "A0") << "repeats are kept";
    EXPECT_EQ(c.fournisseurs.size(), 5u);
    EXPECT_EQ(c.clients, (std::vector<std::string>{"C1", "C2"}));
    // An empty map has none of its lists set; the choices must come out empty and not fail on the
    // missing values.
    const FilterChoices none = filterChoicesOf({});
    EXPECT_TRUE(none.agents.empty() && none.articles.empty() && none.clients.empty() && none.fournisseurs.empty());
}

TEST(AnalytiquesFormat, PercentAndDayTexts) {
    // One decimal after a comma: 12.54 gives "12,5 %". Amounts lose their decimals, so 12500.4
    // reads as 12500.
    EXPECT_EQ(fmtPercent(12.54), "12,5 %");
    EXPECT_EQ(fmtPercent(-5), "-5,0 %");
    EXPECT_EQ(fmtAmount(12500.4), QString::fromStdString(fmt(12500)));
}

// The screen deleted as it loads, as a period change and every tab start
// their own loads: the workers end on what they own.
TEST_F(AnalytiquesScreenTest, TheScreenClosedAsItsWorkStarts) {
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    // These screens get no window from the fixture's open, so service and user are passed here.
    // The user is read through the fixture, which outlives the screens.
    const auto make = [this] {
        return static_cast<QWidget*>(new AnalytiquesScreen({.service = kpi.get(), .currentUser = [this] { return user; }}));
    };
    tavrin::testing::closedMidWorkRunTable(
        pile,
        {{"analytics load", make},
         {"analytics period and tabs", make,
          [](QWidget* w) {
              auto* a = static_cast<AnalytiquesScreen*>(w);
              // Selecting a tab builds its page at once, even while a load is running, so the
              // screen is closed with fresh pages as well as with overlapping loads.
              a->choosePeriod(PeriodType::annee);
              for (int t = 0; t < kAnalyticsTabCount; ++t) a->selectTab(t);
              a->refresh();
          },
          true}},
        [this] { settle(); });
}

TEST_F(AnalytiquesScreenTest, OpensOnTheMonthAndLoadsTheServicesValues) {
    asFill(*service);
    auto* screen = open();
    // The constructor has already started the load, so the loading view is up before the test
    // handles a single event.
    EXPECT_TRUE(screen->isLoading());
    // The outer stack has no accessor of its own; it is reached as the parent of the loading view,
    // which is one of its pages.
    EXPECT_EQ(static_cast<QStackedWidget*>(screen->loadingView()->parentWidget())->currentWidget(), screen->loadingView());
    settle();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->loadsStarted(), 1);
    EXPECT_EQ(screen->periodLabel(), "Ce mois");
    EXPECT_EQ(screen->debut(), asAt(2026, 3, 1));
    EXPECT_EQ(screen->fin(), asAt(2026, 3, 31, 23, 59, 59));
    // The map holds what the service gives for the period.
    const AnalyticsData expected = dataFromIndicateurs(kpi->getIndicateursForPeriod(screen->debut(), screen->fin()),
                                                       kpi->getStockIndicateursForPeriod(screen->debut(), screen->fin()));
    const AnalyticsData& d = screen->data();
    // A load sets each key, including those whose figure is zero or whose list is empty. The
    // dereferences of topFournisseurs and stats below rely on that.
    EXPECT_EQ(d.filledKeys(), AnalyticsData::kKeyCount);
    EXPECT_EQ(d.topFournisseurs->size(), expected.topFournisseurs->size());
    EXPECT_EQ(d.fournisseursAvecStats, expected.fournisseursAvecStats);
    EXPECT_EQ(d.repartitionAchatsFournisseurs, expected.repartitionAchatsFournisseurs);
    EXPECT_EQ(d.stockValueEvolution, expected.stockValueEvolution);
    EXPECT_EQ(d.nbApprovisionnemements, expected.nbApprovisionnemements);
    EXPECT_EQ(d.articlesBasStock, expected.articlesBasStock);
    EXPECT_EQ(d.stats, expected.stats);
    // A fixed number beside the comparisons with the service, so that a service returning nothing
    // could not satisfy both sides.
    EXPECT_EQ(d.stats->nbVentes, 3);
    EXPECT_EQ(d.caByPersonnel, expected.caByPersonnel);
    EXPECT_EQ(d.topArticles, expected.topArticles);
    EXPECT_EQ(d.camoyenByPersonnel, expected.camoyenByPersonnel);
    EXPECT_EQ(d.caEvolution, expected.caEvolution);
    EXPECT_EQ(screen->choices().agents, (std::vector<std::string>{"Alice", "bob", "Émile"}));
    // The two sales of Stylo make one entry, and Gomme is absent because it was sold in February.
    EXPECT_EQ(screen->choices().articles, (std::vector<std::string>{"Cahier", "Stylo"}));
    EXPECT_EQ(barText(), "");
    // Only the visible page is built; the others wait until they are shown.
    EXPECT_NE(screen->tabPage(0), nullptr);
    // Tab 4 has not been selected yet, so its position still holds the constructor's placeholder
    // and tabPage gives null.
    EXPECT_EQ(screen->tabPage(4), nullptr);
    screen->selectTab(4);
    EXPECT_NE(screen->tabPage(4), nullptr);
    EXPECT_EQ(screen->body()->currentWidget(), screen->tabPage(4));
}

// One of each record the tabs count, written as their own screens leave
// them: a paid counter sale, a paid invoice, a quote converted into an
// invoice, a won lead and one article. Each tab shows what its figures define.
TEST_F(AnalytiquesScreenTest, ASmallShopsRecordsReachEachTabAsTheirFiguresDefine) {
    const DateTime jour = asAt(2026, 3, 10, 10);
    ventes::Vente v;
    v.id = "v1";
    v.reference = "T-v1";
    v.date = v.createdAt = jour;
    v.statut = ventes::StatutVente::payee;
    v.createdByName = "Awa";
    // Two units at 500 make the 1 000 of the counter sale.
    v.lignes = {{.id = "v1-l", .articleId = "a1", .articleNom = "Stylo", .quantite = 2, .prixUnitaireHT = 500,
                 .prixAchat = 200}};
    service->addVente(v);
    // Billed and paid through the invoicing and the treasury, with their entries.
    comptabilite::ComptabiliteService compta(*service);
    compta.initialize();
    facturation::FacturationService fs(facturation::FacturationService::Options{
        .database = service.get(), .compta = &compta, .acteur = [] { return std::optional(asAdmin()); }});
    fs.initialize();
    tresorerie::TresorerieService treso(
        *service, compta,
        tresorerie::TresorerieDependances{.facturation = &fs, .acteur = [] { return std::optional(asAdmin()); }});
    const auto caisse = treso.creerCompteDefaut();
    facturation::Facture f;
    f.id = "f1";
    f.numero = "FAC-2026-00001";
    f.dateFacture = f.createdAt = jour;
    f.statut = facturation::StatutFacture::brouillon;
    f.lignes = {{.id = "f1-l", .quantite = 1, .prixUnitaireHT = 5000, .tauxTva = 0}};
    // The invoice goes from draft to validated to paid, in that order, and the payment of 5 000
    // covers its single tax-free line in full.
    fs.creerFacture(f);
    fs.validerFacture("f1", "u-admin", "chef");
    treso.enregistrerEncaissement(caisse.id, "u-admin", "chef", "f1", facturation::ModeReglement::especes, 5000,
                                  std::nullopt);
    devis::Devis q;
    q.id = "d1";
    q.numero = "DEV-2026-00001";
    q.dateDevis = jour;
    q.statut = devis::StatutDevis::converti;
    // Links the quote to invoice f1. Both carry 5 000, yet the revenue expected below is 1 000 + 5
    // 000 = 6 000, so the amount must be counted once and not again for the quote.
    q.factureId = "f1";
    q.createdByName = "Awa";
    q.lignes = {{.id = "d1-l", .quantite = 1, .prixUnitaireHT = 5000, .tauxTva = 0}};
    service->addDevis(q);
    crm::Lead l;
    l.id = "l1";
    l.titre = "Equipement";
    // A won lead counts as a prospect, and its estimate of 5 000 makes the pipeline value, but it
    // must not count as qualified.
    l.status = crm::LeadStatus::gagne;
    l.agentNom = "Awa";
    l.montantEstime = 5000;
    l.dateCreation = l.updatedAt = jour;
    service->addLead(l);
    catalogue::Article a;
    a.id = "a1";
    a.nom = "Stylo";
    a.prixVente = 500;
    a.prixAchat = 200;
    service->addArticle(a);
    testing::entrerAuStock(*service, "a1", std::nullopt, 10);
    // A second article of the service type, so that a count of all stored articles would give 2
    // where the tile has to show 1.
    catalogue::Article pose;
    pose.id = "a2";
    pose.nom = "Pose";
    pose.typeArticle = catalogue::TypeArticle::service;
    service->addArticle(pose);

    // Builders are looked up when a page is built, and the end of the first load builds tab 0, so
    // they have to be installed before the screen settles.
    installAnalyticsVentesTabs();
    installAnalyticsStockTabs();
    installAnalyticsClientsTabs();
    installAnalyticsCrmTabs();
    installAnalyticsRhTabs();
    auto* screen = open();
    settle();
    // Selects a tab, which builds its page, and returns its tiles as label and value. Without a
    // grid it records a failure and returns an empty map, so the remaining rows are still checked.
    auto tiles = [&](int tab) {
        screen->selectTab(tab);
        QCoreApplication::processEvents();
        std::map<QString, QString> out;
        QWidget* page = screen->tabPage(tab);
        KpiGrid* grid = page ? page->findChild<KpiGrid*>() : nullptr;
        if (!grid) {
            ADD_FAILURE() << "tab " << tab << " shows no tiles";
            return out;
        }
        for (auto* c : grid->cards()) out[c->data().label] = c->data().value;
        return out;
    };
    // Revenue is the home's and the invoicing's: the paid counter sale
    // (1 000) and the invoice billed without a sale (5 000); the sales
    // count stays the counter's; the quote
    // rates count the quotes module's records; the CRM's qualified figure
    // comes from the qualified prospects (none here), its counts from the
    // leads; the staff tab ranks the sellers; the catalogue count leaves the
    // service out.
    struct Case {
        int tab;
        const char* label;
        const char* value;
    } const cases[] = {
        {0, "Chiffre d'Affaires", "6\u202F000 FCFA"},
        {0, "Ventes", "1"},
        {0, "Taux Conv. Devis", "100,0 %"},
        {1, "CA Total", "6\u202F000 FCFA"},
        {3, "Total Articles", "1"},
        {3, "Articles Vendus", "1"},
        {6, "Devis Émis", "1"},
        {6, "Taux Conversion", "100,0 %"},
        {6, "Convertis", "1"},
        {6, "Montant Total", "5\u202F000 FCFA"},
        {7, "Prospects", "1"},
        {7, "Qualifiés", "0"},
        {7, "Valeur Pipeline", "5\u202F000 FCFA"},
        {9, "Agents Actifs", "1"},
        {9, "Meilleur Agent", "Awa"},
        {11, "Conv. Devis", "100,0 %"},
    };
    std::map<int, std::map<QString, QString>> shown;
    for (const auto& c : cases) {
        // Each tab is opened and read once, however many rows ask for it. A label that no tile
        // carries reads as an empty string and fails the comparison.
        if (!shown.count(c.tab)) shown[c.tab] = tiles(c.tab);
        EXPECT_EQ(shown[c.tab][QString::fromUtf8(c.label)], QString::fromUtf8(c.value)) << c.tab << " " << c.label;
    }
    // With the quote converted, the conversions' lost share is 100 - (100 + 0 + 0) / 3.
    EXPECT_DOUBLE_EQ(screen->data().tauxConversionDevis.value_or(0), 100);
}


TEST_F(AnalytiquesScreenTest, PeriodChoicesCustomRangesAndRefresh) {
    auto* screen = open();
    settle();
    // A custom range from 3 to 5 March, then the single day 5 March.
    std::optional<DateRange> answer = DateRange{QDate(2026, 3, 3), QDate(2026, 3, 5)};
    DateRangePicker::Options seen;
    // The answer function stands in for the user and runs at each pick. It holds references to
    // answer and seen, so setting answer again changes what the next pick returns; nothing may
    // open the picker once these locals are gone.
    DateRangePicker::setAnswerForTests([&](DateRangePicker& p) {
        seen.firstDate = p.firstDate();
        seen.lastDate = p.lastDate();
        seen.initial = p.range();
        return answer;
    });
    screen->choosePeriod(PeriodType::personnalise);
    settle();
    EXPECT_EQ(seen.firstDate, QDate(2020, 1, 1));
    // 365 days after the fixture's 15 March 2026.
    EXPECT_EQ(seen.lastDate, QDate(2027, 3, 15));
    // The picker opens on the period shown, here the whole of March, and not on an empty range.
    EXPECT_EQ(seen.initial, (DateRange{QDate(2026, 3, 1), QDate(2026, 3, 31)}));
    EXPECT_EQ(screen->period(), PeriodType::personnalise);
    EXPECT_EQ(screen->debut(), asAt(2026, 3, 3));
    EXPECT_EQ(screen->fin(), asAt(2026, 3, 5, 23, 59, 59));
    EXPECT_EQ(screen->periodLabel(), QString::fromUtf8("03/03 – 05/03"));
    // One load at opening and one for the custom range.
    EXPECT_EQ(screen->loadsStarted(), 2);
    answer = DateRange{QDate(2026, 3, 5), QDate(2026, 3, 5)};
    screen->choosePeriod(PeriodType::personnalise);
    settle();
    EXPECT_EQ(screen->periodLabel(), QString::fromUtf8("05/03 – 05/03"));
    // A single day still ends at 23:59:59; with both bounds at midnight its sales would fall
    // outside the period.
    EXPECT_EQ(screen->fin(), asAt(2026, 3, 5, 23, 59, 59));
    // A cancelled picker changes nothing and reads nothing.
    answer.reset();
    screen->choosePeriod(PeriodType::personnalise);
    settle();
    EXPECT_EQ(screen->periodLabel(), QString::fromUtf8("05/03 – 05/03"));
    // Still the opening and the two confirmed ranges.
    EXPECT_EQ(screen->loadsStarted(), 3);

    // The current period chosen again reloads.
    screen->choosePeriod(PeriodType::jour);
    screen->choosePeriod(PeriodType::jour);
    settle();
    // Both choices of the day start a load, 3 + 2 = 5, although the second overtakes the first.
    EXPECT_EQ(screen->loadsStarted(), 5);
    EXPECT_EQ(screen->debut(), asAt(2026, 3, 15));
    // After midnight the refresh keeps yesterday's bounds; "Aujourd'hui" moves them.
    clock->set(asAt(2026, 3, 16, 0, 5));
    // refresh goes straight to loadAllData and reuses the stored bounds; choosePeriod is what
    // works them out again from the clock.
    screen->refresh();
    settle();
    EXPECT_EQ(screen->debut(), asAt(2026, 3, 15));
    EXPECT_EQ(screen->loadsStarted(), 6);
    screen->choosePeriod(PeriodType::jour);
    settle();
    EXPECT_EQ(screen->debut(), asAt(2026, 3, 16));
    EXPECT_EQ(screen->fin(), asAt(2026, 3, 16, 23, 59, 59));
}

TEST_F(AnalytiquesScreenTest, AFailedLoadKeepsTheDataAndShowsOneRedBar) {
    asFill(*service);
    auto* screen = open();
    settle();
    // A copy, because data() returns a reference that would follow the screen's map and make the
    // comparison below meaningless.
    const AnalyticsData before = screen->data();
    ASSERT_EQ(before.stats->nbVentes, 3);
    // With the sales table gone, the next read of the sales throws inside the worker, after a
    // first load that went well.
    db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(VenteIsar::schema().name())); });
    screen->refresh();
    EXPECT_TRUE(screen->isLoading());
    settle();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(barText().startsWith("Erreur de chargement: ")) << barText().toStdString();
    EXPECT_EQ(MessageBar::of(window.get())->kind(), MessageKind::failure);
    EXPECT_EQ(screen->data().stats, before.stats);
    // The choices come from the kept map, so the filters still offer the same sellers after the
    // failure.
    EXPECT_EQ(screen->choices().agents, (std::vector<std::string>{"Alice", "bob", "Émile"}));
}

TEST_F(AnalytiquesScreenTest, AFailedFirstLoadShowsEmptyValuesAndOnlyTheAllEntries) {
    // The first load fails, so there is no earlier map to fall back on. The text of the exception
    // has to follow the prefix in the bar.
    auto* screen = open({.fetch = [](const DateTime&, const DateTime&) -> AnalyticsData {
        throw std::runtime_error("base indisponible");
    }});
    settle();
    EXPECT_EQ(barText(), "Erreur de chargement: base indisponible");
    EXPECT_EQ(screen->data().filledKeys(), 0);
    screen->toggleFilters();
    ASSERT_NE(screen->filterPanel(), nullptr);
    // With no data, each chooser keeps just its first entry, the one that clears the filter.
    for (FilterDropdown* d : screen->filterPanel()->dropdowns()) {
        // The test owns the menu that buildMenu returns and frees it here.
        std::unique_ptr<QMenu> menu(d->buildMenu());
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_TRUE(menu->actions()[0]->text().startsWith("Tous les "));
    }
}

TEST_F(AnalytiquesScreenTest, OnlyTheNewestOfOverlappingLoadsIsShown) {
    // The first load's read is held until the second has been shown.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> calls{0};
    auto* screen = open({.fetch = [&, gate](const DateTime& debut, const DateTime&) {
        ++calls;
        // The loads are told apart by their start: 15 March 2026 is a Sunday, so its week began on
        // Monday 9 March.
        const bool week = debut == asAt(2026, 3, 9);
        if (week) gate.wait();  // the week's load answers last
        AnalyticsData d;
        // Writes the start date into a figure, month * 100 + day: the month's load gives 301, the
        // week's 309 and the year's 101.
        d.annulations = debut.month() * 100 + debut.day();
        d.caByPersonnel = KpiMap<std::string, double>{{week ? "Ancien" : "Nouveau", 1}};
        return d;
    }});
    settle();  // the first, month load
    screen->choosePeriod(PeriodType::semaine);  // held
    screen->choosePeriod(PeriodType::annee);    // answers first
    // Polls while handling events, for about one second at most, because the week's read is still
    // blocked on the gate and cannot end yet.
    for (int i = 0; i < 200 && screen->data().annulations != 101; ++i) QTest::qWait(5);
    EXPECT_EQ(screen->data().annulations, 101) << "the year's map, from 1 January";
    EXPECT_FALSE(screen->isLoading());
    // Now the older read ends last. Its map, with the seller "Ancien", must not replace the
    // year's, and the screen must not go back to loading.
    release.set_value();
    // Also needed before the test returns, since the fetch refers to its local counter.
    settle();
    EXPECT_EQ(screen->period(), PeriodType::annee);
    EXPECT_EQ(screen->choices().agents, std::vector<std::string>{"Nouveau"}) << "the older result is dropped";
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(AnalytiquesScreenTest, AScreenClosedMidLoadShowsNothing) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto* screen = open({.fetch = [gate](const DateTime&, const DateTime&) -> AnalyticsData {
        gate.wait();
        throw std::runtime_error("trop tard");
    }});
    // Deleting the screen also takes it out of the window, so the teardown does not delete it a
    // second time. The worker is still held on the gate and owns its copy of it.
    delete screen;
    release.set_value();
    settle();
    // The error arrives with no screen left; the failure callback sees an empty pointer and
    // returns before it shows a message. The window is still there, so its bar can be read.
    EXPECT_EQ(barText(), "");
}

TEST_F(AnalytiquesScreenTest, FiltersNeverLoad) {
    asFill(*service);
    auto* screen = open();
    settle();
    screen->toggleFilters();
    // Goes through setFilters, which rebuilds the pages from the map already loaded.
    screen->setFilters(screen->filters().copyWith({.agent = "Alice"}));
    EXPECT_EQ(screen->header()->filterBadge()->text(), "1");
    screen->resetFilters();
    // Closes the panel again, so opening, filtering, resetting and closing are all covered by the
    // count below.
    screen->toggleFilters();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->loadsStarted(), 1);
}

TEST_F(AnalytiquesScreenTest, AUserWithoutTheRightReadsNothing) {
    // Holds another right of the same module, which must not be enough to read.
    user = users::User{.id = "u-2", .username = "paul", .directPermissions = {{"analytiques", {"exporter"}}}};
    std::atomic<int> reads{0};
    auto* screen = open({.fetch = [&](const DateTime&, const DateTime&) {
        ++reads;
        return AnalyticsData{};
    }});
    settle();
    // The permission is tested before fetch is called, so a refused load does not touch the data
    // at all.
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(barText(), "Erreur de chargement: Vous n'avez pas la permission d'effectuer cette action");
    // The rights are asked for again at each load, so the same open screen can read once the user
    // has the right.
    user = users::User{.id = "u-3", .username = "lea", .directPermissions = {{"analytiques", {"consulter"}}}};
    screen->refresh();
    settle();
    EXPECT_EQ(reads, 1);
}

TEST_F(AnalytiquesScreenTest, TheFrameShowsThePeriodFiltersAndLoading) {
    auto* screen = open({.fetch = [](const DateTime&, const DateTime&) {
        AnalyticsData d;
        d.caByPersonnel = KpiMap<std::string, double>{{"Alice", 1}};
        d.topArticles = std::vector<TopArticle>{{.nom = "Stylo"}, {.nom = "Cahier"}};
        d.topClients = std::vector<TopClient>{{.nom = "Société Générale Camer"}, {.nom = "Douze lettre"}};
        return d;
    }});
    // While loading the refresh button shows the spinner and still reacts.
    EXPECT_TRUE(screen->header()->refreshSpinner()->isVisibleTo(screen->header()));
    // A click in mid-load starts a second load and does not wait for the first, hence the count of
    // 2.
    screen->header()->refreshButton()->click();
    EXPECT_EQ(screen->loadsStarted(), 2);
    settle();
    EXPECT_FALSE(screen->header()->refreshSpinner()->isVisibleTo(screen->header()));

    // The period menu: five entries, the current one bold.
    std::unique_ptr<QMenu> menu(screen->header()->buildPeriodMenu());
    QStringList texts;
    // A star marks a bold entry, so one comparison checks the texts, their order and which period
    // is current.
    for (QAction* a : menu->actions()) texts << a->text() + (a->font().bold() ? "*" : "");
    EXPECT_EQ(texts, (QStringList{"Aujourd'hui", "Cette semaine", "Ce mois*", QString::fromUtf8("Cette année"),
                                  QString::fromUtf8("Personnalisé…")}));

    // No filter: no badge, no "Effacer tout", every chooser shows its label.
    EXPECT_FALSE(screen->header()->filterBadge()->isVisibleTo(screen->header()));
    screen->header()->filterButton()->click();
    ASSERT_NE(screen->filterPanel(), nullptr);
    EXPECT_EQ(screen->filterPanel()->resetButton(), nullptr);
    // Looks the chooser up again at each call: a changed filter replaces the whole panel, so a
    // kept pointer would refer to a widget due for deletion.
    auto dropdown = [&](int i) { return screen->filterPanel()->dropdowns()[i]; };
    EXPECT_TRUE(dropdown(2)->text().startsWith("Client"));
    // A client of 22 characters is cut to 11 and "…"; one of 12 shows whole.
    std::unique_ptr<QMenu> clients(dropdown(2)->buildMenu());
    // Entry 0 clears the filter, so the first client is entry 1.
    clients->actions()[1]->trigger();
    EXPECT_TRUE(dropdown(2)->text().startsWith(QString::fromUtf8("Société Gén…")));
    EXPECT_EQ(FilterDropdown::shownText("Client", std::string("Douze lettre")), "Douze lettre");
    std::unique_ptr<QMenu> agents(dropdown(0)->buildMenu());
    agents->actions()[1]->trigger();
    // The client and the agent are both set, which makes two active filters.
    EXPECT_EQ(screen->header()->filterBadge()->text(), "2");
    EXPECT_TRUE(screen->header()->filterBadge()->isVisibleTo(screen->header()));
    ASSERT_NE(screen->filterPanel()->resetButton(), nullptr);
    // "Tous les Article" with no article set leaves the filters as they were.
    std::unique_ptr<QMenu> articles(dropdown(1)->buildMenu());
    EXPECT_EQ(articles->actions()[0]->text(), "Tous les Article");
    const FilterState before = screen->filters();
    articles->actions()[0]->trigger();
    EXPECT_EQ(screen->filters(), before);
    // Set, then cleared through its first entry: only the article goes.
    std::unique_ptr<QMenu> again(dropdown(1)->buildMenu());
    // Entry 2 is the second article, Cahier, after the clearing entry and Stylo.
    again->actions()[2]->trigger();
    EXPECT_EQ(screen->filters().article, "Cahier");
    std::unique_ptr<QMenu> clear(dropdown(1)->buildMenu());
    // The menu is built after the choice, so it can show the chosen article in bold.
    EXPECT_TRUE(clear->actions()[2]->font().bold());
    clear->actions()[0]->trigger();
    EXPECT_EQ(screen->filters(), before);
    screen->filterPanel()->resetButton()->click();
    EXPECT_EQ(screen->filters().activeCount(), 0);
    EXPECT_FALSE(screen->header()->filterBadge()->isVisibleTo(screen->header()));
    // The opening and the one click on refresh; none of the filter changes above added a load.
    EXPECT_EQ(screen->loadsStarted(), 2);
}

}  // namespace
}  // namespace tavrin::analytiques

namespace tavrin::analytiques {
namespace {

// A page holding every chart and list with sample inputs, for a look by eye.
TabScaffold* asGallery(const AnalytiquesScreen& s) {
    auto* page = new TabScaffold;
    std::vector<KpiData> kpis;
    const char* labels[] = {"Chiffre d'Affaires", "Ventes", "Ticket moyen", "Annulations", "Marge brute"};
    for (int i = 0; i < 5; ++i)
        kpis.push_back({.label = labels[i], .value = fmtAmount(125000.0 * (i + 1)), .icon = "point_of_sale_rounded",
                        .color = i % 2 ? colors::green : colors::indigo, .trend = i == 3 ? "" : "+12,5 %", .positive = i != 1});
    page->add(new KpiGrid(kpis, [](const KpiData&) {}));
    page->add(sectionTitle(QString::fromUtf8("Évolution du CA"), "Sur la période"));
    std::vector<CaEvolutionPoint> pts;
    // Gives a jagged curve that is the same on each run: the remainder lies between 0 and 12, so
    // the values run from 20 000 to 56 000. Day 0 gives 20 000 and day 1, with remainder 2, gives
    // 26 000.
    for (int i = 0; i < 31; ++i) pts.push_back({.ca = 20000.0 + (i * 7919 % 13) * 3000, .date = DateTime::local(2026, 3, 1 + i)});
    // Prefers the screen's own curve. orEmpty turns an unset one into an empty list, so the
    // dereference is reached only when there are points.
    page->add(caLineChart(orEmpty(s.data().caEvolution).empty() ? pts : *s.data().caEvolution, fmtAmount, [] {}));
    page->add(weekComparisonChart({{"actuelle", 420000}, {"precedente", 380000}}, fmtAmount, [] {}));
    page->add(heatmapHoursChart({{8, 3}, {10, 9}, {12, 14}, {14, 12}, {17, 6}, {21, 1}}, [] {}));
    page->add(personnelBarChart({{"Alice", 520000}, {"Bob", 310000}, {"Émile Tchoumi Ndjock", 150000}}, colors::green, fmtAmount));
    page->add(donutChart({{"Papeterie", 42.6}, {"Boissons", 30}, {"Épicerie", 17.4}, {"Autre", 10}}));
    std::vector<StockValuePoint> values;
    std::vector<StockMovementPoint> moves;
    for (int i = 0; i < 12; ++i) {
        values.push_back({DateTime::local(2026, 3, 1 + i), 1'200'000.0 + i * 45'000});
        moves.push_back({DateTime::local(2026, 3, 1 + i), double(i % 5 * 3), double(i % 3 * 4)});
    }
    page->add(stockValueChart(values));
    page->add(stockMovementChart(moves));
    page->add(resolutionTimeChart({{"urgente", 6}, {"haute", 18.5}, {"normale", 30}, {"basse", 60}}));
    page->add(emptyChart("Aucune donnée"));
    page->add(rankList({{"Client Un", "125 000 FCFA", "12 achats", "c1"}, {"Client Deux", "98 000 FCFA", "", std::nullopt},
                        {"Client Trois", "", "3 achats", "c3"}, {"Client Quatre", "12 000 FCFA", "1 achats", "c4"}},
                       colors::violet, std::nullopt, 10));
    page->add(funnelWidget({{"Prospects", 20, colors::indigo}, {QString::fromUtf8("Qualifiés"), 16, colors::sky},
                            {QString::fromUtf8("Gagnés"), 5, colors::green}}));
    // 130 and -5 lie outside 0 to 100, to see how the gauges draw values beyond both ends.
    page->add(conversionGauges({{"Devis convertis", 62.5, colors::green}, {"Tickets résolus", 130, colors::teal},
                                {"Fidélité", -5, colors::red}}));
    page->add(stockAlertCard(3, 7, 1'450'000, fmtAmount));
    page->add(alertBanner(QString::fromUtf8("3 articles sont en rupture de stock."), colors::amber));
    // One positive, one negative and one zero difference, so that each sign can be looked at.
    page->add(ecartCaisseList({{"Alice", 2.0}, {"Bob", -7.5}, {"Carl", 0}}));
    page->add(caisseAnalysisCard(-2500, 14, "08:12", "18:40", fmtAmount));
    page->add(new FournisseurListTile({.name = "Sodeco", .lastSupply = DateTime::local(2026, 3, 4), .amount = 450000,
                                       .supplyCount = 4, .active = true, .showStatus = true, .color = colors::sky}));
    // Only the name and the colour are given, to see the tile of a supplier without any supply.
    page->add(new FournisseurListTile({.name = "Sans appro", .color = colors::sky}));
    return page;
}

// A busy year's map: every chart of Résumé, Ventes, Articles and RH has
// something to draw, a dozen sellers, a full top of clients.
AnalyticsData asBusyYear() {
    AnalyticsData d;
    KpiMap<std::string, double> ca, tickets;
    KpiMap<std::string, std::int64_t> ventes, cancels;
    // Twelve sellers with different figures: the turnover falls from 90 000 to 35 000 and the
    // sales from 90 to 79, while the cancellations repeat 0, 1, 2.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Agent " + std::to_string(i);
        ca.emplace_back(name, 90000.0 - 5000 * i);
        ventes.emplace_back(name, 90 - i);
        cancels.emplace_back(name, i % 3);
        tickets.emplace_back(name, 1000.0 + 10 * i);
    }
    d.caByPersonnel = ca;
    d.nbVentesByPersonnel = ventes;
    d.annulationsParAgent = cancels;
    d.camoyenByPersonnel = tickets;
    std::vector<CAJour> days;
    // One point for each day of 2026, between 1 000 and 1 499. Steps of 24 hours stay on local
    // midnight because Douala keeps the same offset all year.
    for (int i = 0; i < 365; ++i) days.push_back({.ca = 1000.0 + (i * 37) % 500, .date = asAt(2026, 1, 1) + std::chrono::hours(24 * i)});
    d.caEvolution = days;
    d.caComparaisonSemaines = KpiMap<std::string, double>{{"actuelle", 9000}, {"precedente", 7000}};
    KpiMap<int, std::int64_t> hours;
    // Thirteen opening hours, from 8 to 20, with 18 to 30 sales.
    for (int h = 8; h <= 20; ++h) hours.emplace_back(h, 10 + h);
    d.ventesParHeure = hours;
    std::vector<TopClient> clients;
    for (int i = 0; i < 10; ++i) clients.push_back({.ca = 5000.0 - 100 * i, .nbVentes = 3, .nom = "Client " + std::to_string(i)});
    d.topClients = clients;
    std::vector<TopArticle> articles;
    for (int i = 0; i < 10; ++i)
        articles.push_back({.ca = 800.0 - 10 * i, .id = "a" + std::to_string(i), .nom = "Article " + std::to_string(i), .quantite = 20.0 - i});
    d.topArticles = articles;
    d.caByCategory = KpiMap<std::string, double>{{"Papeterie", 600}, {"Boissons", 400}};
    d.articlesCountParCategorie = KpiMap<std::string, std::int64_t>{{"Papeterie", 6}, {"Boissons", 4}};
    d.articlesCountParFamille = KpiMap<std::string, std::int64_t>{{"Bureau", 7}, {"Maison", 3}};
    d.articlesEnRupture = 2;
    d.articlesBasStock = 3;
    return d;
}

// At the application's 1280x800 the blocks below the fold are made when the
// page is first scrolled to them: the page's first show makes none of them,
// each placeholder holds its block's height, and scrolling down the page
// makes every one of them without moving anything.
TEST_F(AnalytiquesScreenTest, EachTabMakesWhatIsBelowTheFoldWhenScrolledTo) {
    installAnalyticsVentesTabs();
    installAnalyticsStockTabs();
    installAnalyticsRhTabs();
    const AnalyticsData year = asBusyYear();
    // Returns the same map whatever the period, so the pages differ only by their tab and the
    // block counts below hold.
    auto* screen = open({.fetch = [year](const DateTime&, const DateTime&) { return year; }});
    settle();
    QCoreApplication::processEvents();
    const struct {
        // The tab position and the number of blocks that its page leaves for later at this window
        // size. Adding or moving a block on one of these pages changes the number.
        int tab;
        std::size_t deferred;
    } cases[] = {{0, 1}, {1, 3}, {kAnalyticsArticlesTab, 2}, {9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        screen->selectTab(c.tab);
        QCoreApplication::processEvents();
        // Lets any load that the tab itself started come to an end before the blocks are counted.
        settle();
        auto* page = qobject_cast<TabScaffold*>(screen->tabPage(c.tab));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        const auto blocks = page->findChildren<DeferredBlock*>();
        ASSERT_EQ(std::size_t(blocks.size()), c.deferred);
        EXPECT_EQ(page->pendingBlocks().size(), c.deferred) << "the first show made a block below the fold";
        // The part of the page that can be seen, in viewport coordinates. Each block's position is
        // mapped into the same coordinates, so an overlap would mean that a visible block was left
        // unbuilt.
        const QRect seen(QPoint(0, 0), page->viewport()->size());
        for (DeferredBlock* b : blocks) {
            EXPECT_FALSE(b->built());
            EXPECT_FALSE(QRect(b->mapTo(page->viewport(), QPoint(0, 0)), b->size()).intersects(seen));
        }
        // Taken before any block is built, to compare with the height at the end.
        const int extent = page->body()->height();
        QScrollBar* bar = page->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // Half a page at a time, so that successive views overlap and no block is jumped over.
        for (int v = 0; v <= bar->maximum(); v += bar->pageStep() / 2) {
            bar->setValue(v);
            QCoreApplication::processEvents();
        }
        // The loop can stop short of the end: with a maximum of 1000 and a page step of 600 it
        // visits 0, 300, 600 and 900.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        EXPECT_TRUE(page->pendingBlocks().empty());
        for (DeferredBlock* b : blocks) {
            ASSERT_TRUE(b->built());
            EXPECT_TRUE(b->block()->isVisible());
            // The height the page's layout gives the block itself.
            const QWidget* w = b->block();
            // A layout gives a widget its size hint held between its minimum and maximum height.
            // The placeholder must have reserved just that, or the content below would move when
            // the block appears.
            EXPECT_EQ(std::clamp(w->sizeHint().height(), w->minimumHeight(), w->maximumHeight()), b->height())
                << w->metaObject()->className();
            EXPECT_EQ(b->block()->height(), b->height());
        }
        // Applies any layout still pending, so that the height compared is the final one.
        page->body()->layout()->activate();
        EXPECT_EQ(page->body()->height(), extent);
    }
    // A block not yet made is made for a reader of the whole page, once.
    screen->choosePeriod(PeriodType::annee);
    // Tab 9, the last case, is still selected. The new load makes its page stale and replaces it,
    // so its block is waiting again.
    settle();
    QCoreApplication::processEvents();
    auto* page = qobject_cast<TabScaffold*>(screen->tabPage(9));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->pendingBlocks().size(), 1u);
    page->buildAllBlocks();
    EXPECT_TRUE(page->pendingBlocks().empty());
    EXPECT_EQ(page->findChildren<QWidget*>("rhAgentRow").size(), 12);
    // A second call finds nothing left to build; the twelve rows, one for each seller, must not
    // become 24.
    page->buildAllBlocks();
    EXPECT_EQ(page->findChildren<QWidget*>("rhAgentRow").size(), 12);
}

TEST_F(AnalytiquesScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Writes pictures and checks nothing, so it runs only when a folder is named.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    asFill(*service);
    auto* screen = open();
    settle();
    screen->grab().save(dir + "/analytiques-frame.png");
    screen->toggleFilters();
    screen->setFilters(screen->filters().copyWith({.agent = "Alice", .client = "Client Un"}));
    // Longer than the 250 ms of the panel's animation, so the picture shows it fully open.
    QTest::qWait(400);
    screen->grab().save(dir + "/analytiques-filters.png");
    // Puts the gallery at tab 0 for the whole process. The period chosen next marks the page
    // stale, which makes the screen call this builder.
    AnalytiquesScreen::tabBuilders()[0] = asGallery;
    screen->choosePeriod(PeriodType::mois);
    settle();
    auto* page = static_cast<TabScaffold*>(screen->tabPage(0));
    // Gives the body its full height, beyond what the window shows, so that one picture holds the
    // whole gallery.
    page->body()->resize(1240, page->body()->sizeHint().height());
    page->body()->grab().save(dir + "/analytiques-gallery.png");
    ArticleDetailPage article({.categorie = "Papeterie", .id = "a1", .nom = "Stylo bleu", .prixAchat = 60, .prixVente = 100,
                               .stockActuel = 42, .valeurStock = 2520}, colors::indigo);
    article.resize(600, 560);
    article.grab().save(dir + "/analytiques-article.png");
    // Takes the gallery out again, so that a later test in this process does not get it as its
    // first tab.
    AnalytiquesScreen::tabBuilders()[0] = {};
}

}  // namespace
}  // namespace tavrin::analytiques
