/*
 * Checks the CRM and Conversions tabs of the analytics screen by driving real widgets: a test
 * opens a tab, clicks tiles, cards or rows, then compares texts, table rows and colours. Figures
 * come either from an AnalyticsData map given to open(), or from the fixture's database through
 * the indicator service, after fixtureMonth() has filled it. Clicks end in two places: replaced
 * hooks record tile, chart and card details in kpiTaps and details, while other clicks push a
 * detail page on the stack, read through top(). Loads finish asynchronously, so a click that
 * pushes a page needs settle() before its content is read.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_crm_mixin.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/crm/leads/models/lead.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;

// Builds a wall-clock time in the local zone, so its meaning depends on the zone in force when it
// is called; the fixture pins that zone with its tz member.
DateTime acmtAt(int y, int mo, int d, int h = 0) { return DateTime::local(y, mo, d, h, 0, 0); }
const QString acmtNbsp = QString::fromUtf8("\u202F");

// One expected tile: label, value, positive flag, tile colour (no tile of
// these pages has a badge).
struct AcmtTile {
    // Both texts are decoded as UTF-8 before comparison, so accents and the narrow no-break space
    // in amounts must match exactly.
    const char* label;
    const char* value;
    bool positive;
    // Identity colour of the tile; it does not change with the positive flag, so a red tile can be
    // positive.
    QColor color;
};

// Owns the services, the clock and the page stack that a test needs, and replaces the detail hooks
// with recorders. The static helpers find widgets by type, object name or visible text, so
// renaming a label or an object name in the tabs changes what they find.
class AnalyticsCrmTabsTest : public testing::DatabaseServiceTest {
protected:
    // The base set-up runs first because the indicator service is built on its database service.
    // The recorders are assigned after the install call, so whatever that call leaves in these
    // hooks, the recorders are the ones in force when a tab is clicked.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        setDetailServicesForTests(kpi.get(), service.get());
        installAnalyticsCrmTabs();
        // Taps are appended with their order and repeats kept, and the data is copied, so it can
        // be read after the page that sent it is gone.
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
        analyticsTabHooks().showChartDetail = [this](const AnalytiquesScreen&, const ChartDetail& d) {
            // Keyed by title: a second tap on the same chart replaces the first record instead of
            // adding one.
            details[d.title] = d;
        };
        // Cards and charts share one recorder, so a test looks up either kind in the same map.
        analyticsTabHooks().showCardDetail = analyticsTabHooks().showChartDetail;
    }
    // The order matters: pending loads end before the widgets go, and the widgets go before the
    // hooks, services and clock they may use are withdrawn. The base class comes last because its
    // database service is still referred to until then. The picker's answer is global to the
    // process and would otherwise leak into the next test.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        stack.reset();
        analyticsTabHooks() = {};
        setDetailServicesForTests(nullptr, nullptr);
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The screen on a page stack, over a data map (or, without one, over the
    // fixture's database), showing a tab.
    QWidget* open(std::optional<AnalyticsData> data, int tab, int width = 1280) {
        // Drops the stack of an earlier call first, so page, row and tile pointers obtained before
        // must not be used after a new call to open().
        stack.reset();
        AnalytiquesScreen::Options o;
        o.service = kpi.get();
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        // The map is copied into the callback, which ignores the requested dates: changing the
        // period cannot change these figures. Without a map the option keeps its default and the
        // figures are computed from the database.
        if (data) o.fetch = [d = *data](const DateTime&, const DateTime&) { return d; };
        screen = new AnalytiquesScreen(std::move(o));
        stack = std::make_unique<PageStack>(screen);
        stack->resize(width, 800);
        stack->show();
        // The first load ends before the tab is selected, and the second settle() lets the
        // selected page finish building before it is returned.
        settle();
        screen->selectTab(tab);
        settle();
        return screen->tabPage(tab);
    }
    // The first pass lets queued events start their loads, the wait lets those loads end, and the
    // second pass delivers their results to the widgets. Without the second pass a test could read
    // a page still showing its state from before the load.
    static void settle() {
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
        // Sections a page replaced go now, not at the next return to the loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when the top page is of another type, the analytics screen itself included, so a
    // non-null result proves that a detail page was opened.
    AnalyticsDetailPage* top() const { return qobject_cast<AnalyticsDetailPage*>(stack->top()); }

    // A page without a grid gives an empty list, which turns a missing grid into a count mismatch
    // instead of a null access.
    static std::vector<KpiCard*> tiles(QWidget* page) {
        auto* grid = page->findChild<KpiGrid*>();
        return grid ? grid->cards() : std::vector<KpiCard*>{};
    }
    // The count is checked before the loop because both lists are indexed together. A failed
    // ASSERT leaves this helper but not the calling test, which goes on with its next check.
    static void expectTiles(QWidget* page, const std::vector<AcmtTile>& expected, const std::string& what) {
        const auto cards = tiles(page);
        ASSERT_EQ(cards.size(), expected.size()) << what;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(what + " tile " + std::to_string(i + 1));
            const KpiData& k = cards[i]->data();
            EXPECT_EQ(k.label, QString::fromUtf8(expected[i].label));
            EXPECT_EQ(k.value, QString::fromUtf8(expected[i].value));
            EXPECT_EQ(k.positive, expected[i].positive);
            EXPECT_EQ(k.color, expected[i].color);
            EXPECT_TRUE(k.trend.isEmpty());
            EXPECT_EQ(cards[i]->badge(), nullptr);
        }
    }
    // Keeps the order in which findChildren returns the labels, so expected lists are sensitive to
    // the order of the widgets.
    static QStringList texts(QWidget* w, const char* name) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
        return out;
    }
    // The whole text must match, and visibility is not considered: a label that exists but is
    // hidden counts as shown.
    static bool showsText(QWidget* w, const QString& text) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == text) return true;
        return false;
    }
    // The rows of the detail page's table titled so; fails without one.
    static AnalytiquesRows rowsOf(QWidget* page, const QString& title) {
        // A table is recognised by a label inside it bearing the title. One found without the
        // expected model gives empty rows and no failure, whereas a missing table records a
        // failure, so checking for empty rows also proves that the table exists.
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!qobject_cast<StaticDetailTable*>(w) && !qobject_cast<AsyncDetailTable*>(w)) continue;
            if (!showsText(w, title)) continue;
            auto* view = w->findChild<QTableView*>();
            auto* model = view ? qobject_cast<AnalyticsTableModel*>(view->model()) : nullptr;
            return model ? model->rows() : AnalytiquesRows{};
        }
        ADD_FAILURE() << "no table " << title.toStdString();
        return {};
    }
    // Returns a reference into the given detail, which must outlive it.
    static const DetailSection& sectionOf(const ChartDetail& d, const QString& title) {
        for (const auto& s : d.sections)
            if (s.title == title) return s;
        // Static so that the reference returned on failure stays valid; the caller then compares
        // an empty section and the test carries on.
        static DetailSection none;
        ADD_FAILURE() << "no section " << title.toStdString();
        return none;
    }
    // Callers index the result in page order: quotes, prospects, loyalty, tickets.
    static std::vector<ConversionTargetRow*> targetRows(QWidget* page) {
        const auto found = page->findChildren<ConversionTargetRow*>();
        return {found.begin(), found.end()};
    }
    // The card holding the conversion gauges.
    static QWidget* gaugesCard(QWidget* page) {
        // Climbs from the first gauge to its nearest enclosing HoverCard. Null means no gauge, or
        // no such card above it.
        auto bars = page->findChildren<FillBar*>("gaugeBar");
        if (bars.isEmpty()) return nullptr;
        for (QWidget* w = bars[0]; w; w = w->parentWidget())
            if (qobject_cast<HoverCard*>(w)) return w;
        return nullptr;
    }
    // Taps every tappable card of the page other than the tiles.
    static void tapCards(QWidget* page) {
        // The list of cards is taken once before the first click, so cards created by a click are
        // not tapped. Tiles are skipped because they report to kpiTaps, which has its own test.
        for (HoverCard* c : page->findChildren<HoverCard*>())
            if (c->tappable() && !qobject_cast<KpiCard*>(c)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // A month of a small shop: leads, prospects, tickets, quotes and sales in
    // March 2026, and one of each in April that the month leaves out.
    void fixtureMonth() {
        // The agent is optional: a lead without one is counted under "Non assigné" on the page.
        auto lead = [&](std::string id, DateTime creation, crm::LeadStatus status, double montant,
                        std::optional<std::string> agent) {
            service->addLead({.id = id, .titre = "Lead " + id, .montantEstime = montant, .status = status,
                              .agentNom = agent, .dateCreation = creation});
        };
        // March totals 1000 + 500 + 250 + 3000 = 4 750, the pipeline value expected later. Alice
        // has two leads, Bob one, and l2 has no agent. The 9 000 of l5, dated 1 April at 09:00,
        // would show at once if the month's end were wrong.
        lead("l1", acmtAt(2026, 3, 1, 9), crm::LeadStatus::nouveau, 1000, "Alice");
        lead("l2", acmtAt(2026, 3, 15), crm::LeadStatus::gagne, 500, std::nullopt);
        lead("l3", acmtAt(2026, 3, 20), crm::LeadStatus::gagne, 250, "Alice");
        lead("l4", acmtAt(2026, 3, 22), crm::LeadStatus::perdu, 3000, "Bob");
        lead("l5", acmtAt(2026, 4, 1, 9), crm::LeadStatus::perdu, 9000, "Bob");
        auto prospect = [&](std::string id, DateTime creation, crm::ProspectStatut statut) {
            service->addProspect(
                {.id = id, .nom = "P " + id, .statut = statut, .dateCreation = creation, .derniereActivite = creation});
        };
        // One of March's four prospects has the status qualifie, hence a 25 % rate; the one marked
        // chaud does not add to it.
        prospect("p1", acmtAt(2026, 3, 5), crm::ProspectStatut::qualifie);
        prospect("p2", acmtAt(2026, 3, 6), crm::ProspectStatut::chaud);
        prospect("p3", acmtAt(2026, 3, 7), crm::ProspectStatut::froid);
        prospect("p4", acmtAt(2026, 3, 8), crm::ProspectStatut::froid);
        prospect("p5", acmtAt(2026, 4, 2), crm::ProspectStatut::qualifie);
        auto ticket = [&](std::string id, DateTime creation, crm::StatutTicket statut, std::optional<std::string> agent) {
            service->addTicket({.id = id, .numero = "TK-" + id, .sujet = "Sujet", .priorite = crm::PrioriteTicket::normal,
                                .statut = statut, .agentNom = agent, .dateCreation = creation,
                                .dateModification = creation});
        };
        // March has two resolu tickets among four. The closed one, t2, is not counted as resolved,
        // or the rate would be 75 % instead of 50 %.
        ticket("t1", acmtAt(2026, 3, 10, 10), crm::StatutTicket::resolu, "Bob");
        ticket("t2", acmtAt(2026, 3, 11, 9), crm::StatutTicket::ferme, std::nullopt);
        ticket("t3", acmtAt(2026, 3, 12, 9), crm::StatutTicket::resolu, "Bob");
        ticket("t4", acmtAt(2026, 3, 13, 9), crm::StatutTicket::enCours, std::nullopt);
        ticket("t5", acmtAt(2026, 4, 1, 9), crm::StatutTicket::resolu, "Bob");
        auto devis = [&](std::string id, DateTime date, devis::StatutDevis statut, std::string auteur, double ht) {
            devis::Devis d;
            d.id = id;
            d.numero = "DEV-" + id;
            d.dateDevis = date;
            d.statut = statut;
            d.createdByName = auteur;
            // A single line with quantity 1 and no tax makes the quote's total equal to the ht
            // argument, so expected amounts can be added by hand.
            d.lignes.push_back({.id = id + "-l", .quantite = 1, .prixUnitaireHT = ht, .tauxTva = 0});
            service->addDevis(d);
        };
        using D = devis::StatutDevis;
        // March adds up to 1000 + 300 + 200 + 100 = 1 600 over four quotes, a mean of 400. Alice
        // wrote three of them and Bob one, and d1 alone is converted.
        devis("d1", acmtAt(2026, 3, 3), D::converti, "Alice", 1000);
        devis("d2", acmtAt(2026, 3, 4), D::refuse, "Bob", 300);
        devis("d3", acmtAt(2026, 3, 5), D::expire, "Alice", 200);
        devis("d4", acmtAt(2026, 3, 6), D::brouillon, "Alice", 100);
        devis("d5", acmtAt(2026, 4, 2), D::converti, "Bob", 5000);
        auto vente = [&](std::string id, DateTime date, std::string vendeur, std::string client, double prix) {
            ventes::Vente v;
            v.id = id;
            v.reference = "T-" + id;
            v.date = date;
            v.createdAt = date;
            v.statut = ventes::StatutVente::payee;
            v.createdByName = vendeur;
            v.clientNom = client;
            // The name doubles as the client's id, so two sales with the same name belong to one
            // client, which the loyalty rate depends on.
            v.clientId = client;
            v.lignes = {{.id = id + "-l", .articleId = "a-" + id, .articleNom = "Art " + id, .quantite = 1,
                         .prixUnitaireHT = prix, .prixAchat = prix / 2}};
            service->addVente(v);
        };
        // In March Client Un buys twice and Client Deux once, so one client of two came back: 50
        // %. Counting the April sale would not change that rate, but it would add a row to the
        // sales tables.
        vente("v1", acmtAt(2026, 3, 2, 10), "bob", "Client Un", 1000);
        vente("v2", acmtAt(2026, 3, 5, 11), "Alice", "Client Deux", 2500);
        vente("v3", acmtAt(2026, 3, 9, 15), "Alice", "Client Un", 1500);
        vente("v4", acmtAt(2026, 4, 3, 15), "Alice", "Client Un", 700);
    }

    // Must stay declared before clock: members are initialised in declaration order, and the
    // clock's start is a local time that needs this zone already set.
    ScopedTimeZone tz{"Africa/Douala"};
    // Mid-March makes March the month shown when a screen opens. Records dated after this moment,
    // such as the leads of 20 and 22 March, still count in the expected figures, so the period is
    // not cut at the present time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(acmtAt(2026, 3, 15, 10));
    std::unique_ptr<AnalyticsKpiService> kpi;
    std::unique_ptr<PageStack> stack;
    // Handed to the page stack in open(), so it is not to be deleted here nor used once that stack
    // is reset.
    AnalytiquesScreen* screen = nullptr;
    std::vector<KpiData> kpiTaps;
    std::map<QString, ChartDetail> details;
};

// With nothing to show, counts of zero are still flagged positive while the rates at zero are not,
// because a rate is judged against a target.
TEST_F(AnalyticsCrmTabsTest, TheEmptyMapOnBothPages) {
    using namespace colors;
    QWidget* crm = open(AnalyticsData{}, kAnalyticsCrmTab);
    expectTiles(crm,
                {{"Prospects", "0", true, red},
                 {"Taux Conv.", "0,0 %", false, green},
                 {"Valeur Pipeline", "0 FCFA", true, amber},
                 {"Agents CRM", "0", true, sky},
                 {"Qualifiés", "0", true, violet}},
                "CRM");
    EXPECT_TRUE(crm->findChildren<CrmAgentRow*>().isEmpty());
    EXPECT_EQ(crm->findChildren<QFrame*>("emptyChart").size(), 2) << "bars and donut say there is nothing";
    tapCards(crm);
    EXPECT_TRUE(details.empty()) << "an empty chart opens nothing";

    QWidget* conv = open(AnalyticsData{}, kAnalyticsConversionsTab);
    expectTiles(conv,
                {{"Conv. Devis", "0,0 %", false, amber},
                 {"Conv. Prospect", "0,0 %", false, green},
                 {"Fidélité", "0,0 %", false, red},
                 {"Tickets Résolus", "0,0 %", false, teal}},
                "Conversions");
    const auto rows = targetRows(conv);
    ASSERT_EQ(rows.size(), 4u);
    const char* values[] = {"0,0 % / 50%", "0,0 % / 30%", "0,0 % / 40%", "0,0 % / 70%"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(rows[i]->reached());
        EXPECT_EQ(rows[i]->valueLabel()->text(), values[i]);
        EXPECT_EQ(rows[i]->fillFraction(), 0.0);
    }
    // One pass does two things here: the gauges card pushes a page, while the shares chart goes to
    // the recorder.
    tapCards(conv);
    settle();
    ASSERT_EQ(stack->depth(), 2) << "the gauges open the all-conversions page";
    // Back to the Conversions tab itself, whose rows were collected before and are clicked again
    // below.
    stack->pop();
    settle();
    ASSERT_TRUE(details.count(QString::fromUtf8("Répartition Conversions")));
    // "Perdus" is what the other three shares leave out of 100, so with every rate at zero it
    // takes the whole.
    EXPECT_EQ(sectionOf(details[QString::fromUtf8("Répartition Conversions")], QString::fromUtf8("Répartition par type")).rows,
              (AnalytiquesRows{{"Devis conv.", "0,0 %", "0,0 %"},
                               {"Prospect conv.", "0,0 %", "0,0 %"},
                               {"Fidèles", "0,0 %", "0,0 %"},
                               {"Perdus", "100,0 %", "100,0 %"}}));
    QTest::mouseClick(rows[3], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(details.count(QString::fromUtf8("Résolution Tickets")));
    const auto& tickets = details[QString::fromUtf8("Résolution Tickets")];
    EXPECT_EQ(tickets.icon, "done_all_rounded");
    EXPECT_EQ(sectionOf(tickets, QString::fromUtf8("Métriques support")).rows,
              (AnalytiquesRows{{"Tickets total", "0"}, {"Tickets résolus", "0"}, {"Tickets en attente", "0"},
                               {"Taux de résolution", "0,0 %"}, {"Cible", "70,0 %"}}));
}

// Every tile of both pages goes to the generic tile detail; the rule each
// label reaches there, with and without a turnover curve.
TEST_F(AnalyticsCrmTabsTest, EveryTileGoesToTheTileDetail) {
    // Listed in the order of the taps, CRM tiles first and left to right, since the results are
    // matched by index.
    struct Case {
        int tab;
        const char* label;
        int rule;
    } cases[] = {{kAnalyticsCrmTab, "Prospects", 12},        {kAnalyticsCrmTab, "Taux Conv.", 11},
                 {kAnalyticsCrmTab, "Valeur Pipeline", 12},  {kAnalyticsCrmTab, "Agents CRM", 12},
                 {kAnalyticsCrmTab, "Qualifiés", 12},        {kAnalyticsConversionsTab, "Conv. Devis", 12},
                 {kAnalyticsConversionsTab, "Conv. Prospect", 12}, {kAnalyticsConversionsTab, "Fidélité", 12},
                 {kAnalyticsConversionsTab, "Tickets Résolus", 9}};
    for (int tab : {kAnalyticsCrmTab, kAnalyticsConversionsTab}) {
        QWidget* page = open(AnalyticsData{}, tab);
        for (KpiCard* c : tiles(page)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Fatal on purpose: the loop below indexes cases by the number of recorded taps.
    ASSERT_EQ(kpiTaps.size(), std::size(cases));
    EXPECT_TRUE(details.empty());
    for (std::size_t i = 0; i < kpiTaps.size(); ++i) {
        EXPECT_EQ(kpiTaps[i].label, QString::fromUtf8(cases[i].label));
        EXPECT_EQ(kpiDetailRule(kpiTaps[i].label, false), cases[i].rule) << cases[i].label;
        // A turnover curve moves rule 12 to 13 only; the labels that reach 9 and 11 keep their
        // rule in both situations.
        EXPECT_EQ(kpiDetailRule(kpiTaps[i].label, true), cases[i].rule == 12 ? 13 : cases[i].rule) << cases[i].label;
    }
}

// Takes the figures from stored records through the indicator service to the screen, so a change
// in the service's counting rules shows here as well as a change in the tabs.
TEST_F(AnalyticsCrmTabsTest, AFixtureMonthThroughTheIndicatorService) {
    fixtureMonth();
    using namespace colors;
    QWidget* crm = open(std::nullopt, kAnalyticsCrmTab);
    // Four leads of March (two for Alice, one for Bob, one unassigned), one
    // prospect qualified out of four.
    expectTiles(crm,
                {{"Prospects", "4", true, red},
                 {"Taux Conv.", "25,0 %", false, green},
                 {"Valeur Pipeline", "4\u202F750 FCFA", true, amber},
                 {"Agents CRM", "3", true, sky},
                 {"Qualifiés", "1", true, violet}},
                "CRM");
    const auto agents = crm->findChildren<CrmAgentRow*>();
    ASSERT_EQ(agents.size(), 3);
    QStringList ranks, names, counts, captions;
    for (CrmAgentRow* a : agents) {
        ranks << a->rankText();
        names << a->name();
        counts << QString::number(a->count());
        // For Bob and the unassigned row, 1 × 25 / 100 = 0.25 rounds to 0 qualified, and 1 × 4 750
        // / 4 = 1 187.5 is shown as ~1k.
        captions << a->caption();
    }
    EXPECT_EQ(ranks, (QStringList{"#1", "#2", "#3"}));
    EXPECT_EQ(names, (QStringList{"Alice", "Bob", QString::fromUtf8("Non assigné")})) << "equal counts in map order";
    EXPECT_EQ(counts, (QStringList{"2", "1", "1"}));
    // Bars are relative to the largest agent, not to the total: Bob's 1 against Alice's 2.
    EXPECT_EQ(agents[1]->barFraction(), 0.5);
    // Alice: 2 × 25 / 100 = 0.5 rounds up; 2 × 4 750 / 4 = 2 375.
    EXPECT_EQ(captions,
              (QStringList{QString::fromUtf8("1 qualifiés · valeur ~2k"), QString::fromUtf8("0 qualifiés · valeur ~1k"),
                           QString::fromUtf8("0 qualifiés · valeur ~1k")}));

    QWidget* conv = open(std::nullopt, kAnalyticsConversionsTab);
    // One quote of four converted, two tickets of four resolved, one client
    // of two came back.
    expectTiles(conv,
                {{"Conv. Devis", "25,0 %", false, amber},
                 {"Conv. Prospect", "25,0 %", false, green},
                 {"Fidélité", "50,0 %", true, red},
                 {"Tickets Résolus", "50,0 %", false, teal}},
                "Conversions");
    const auto rows = targetRows(conv);
    ASSERT_EQ(rows.size(), 4u);
    // 50 % is above the loyalty target of 40 % but below the ticket target of 70 %, so the same
    // rate gives opposite results.
    EXPECT_TRUE(rows[2]->reached());
    EXPECT_FALSE(rows[3]->reached());

    // The quote page: 4 created, 4 × 0.78 = 3.12 sent, 1 converted; the
    // mean amount 1 600 / 4 on every agent row.
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    AnalyticsDetailPage* devis = top();
    ASSERT_NE(devis, nullptr);
    EXPECT_TRUE(showsText(devis, QString::fromUtf8("Conversion Devis → Vente")));
    EXPECT_TRUE(showsText(devis, QString::fromUtf8("25,0 % · cible 50%")));
    EXPECT_EQ(texts(devis, "funnelCount"), (QStringList{"4", "3", "1"}));
    EXPECT_EQ(rowsOf(devis, QString::fromUtf8("Devis par agent — performance")),
              (AnalytiquesRows{{"Alice", "3", "1", "1\u202F200 FCFA"}, {"Bob", "1", "0", "400 FCFA"}}));
    EXPECT_EQ(rowsOf(devis, QStringLiteral("Ventes converties")).size(), 3u) << "the month's sales";
    stack->pop();
    settle();

    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    AnalyticsDetailPage* prospects = top();
    ASSERT_NE(prospects, nullptr);
    EXPECT_TRUE(showsText(prospects, QString::fromUtf8("25,0 % · cible 30%")));
    // The converted revenue is the pipeline value times the rate: 4 750 × 25 / 100 = 1 187.5,
    // rounded up to 1 188.
    EXPECT_EQ(rowsOf(prospects, QStringLiteral("Pipeline prospects")),
              (AnalytiquesRows{{"Total prospects", "4"},
                               {"Convertis en clients", "1"},
                               {"Taux actuel", "25,0 %"},
                               {"Cible", "30%"},
                               {"Valeur pipeline", "4\u202F750 FCFA"},
                               {"Revenu converti", "1\u202F188 FCFA"}}));
    // Alice's estimate of one conversion out of two gives 50 %. Rows whose estimate rounds to 0
    // show the overall rate of 25 % instead of 0 %.
    EXPECT_EQ(rowsOf(prospects, QStringLiteral("Prospects par agent")),
              (AnalytiquesRows{{"Alice", "2", "1", "50,0 %"}, {"Bob", "1", "0", "25,0 %"},
                               {"Non assigné", "1", "0", "25,0 %"}}));
    stack->pop();
    settle();

    QTest::mouseClick(rows[2], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(details.count(QString::fromUtf8("Taux de Fidélité")));
    // This row's detail goes to the recorder and not to the stack, so the test builds the
    // section's widget itself and has to own it.
    std::unique_ptr<QWidget> loyalty(details[QString::fromUtf8("Taux de Fidélité")].sections.at(0).make());
    EXPECT_EQ(texts(loyalty.get(), "alertValue"), (QStringList{"50,0 %", "40,0 %", "2"}));
    // Green because 50 % is above the 40 % target; the colour is read as a name from a dynamic
    // property.
    EXPECT_EQ(loyalty->findChildren<QWidget*>("alertRow")[0]->property("colour").toString(), colors::green.name());
}

// The agent page mixes two sources: indicators fixed when it is opened, and a sales table that
// loads again when its period changes.
TEST_F(AnalyticsCrmTabsTest, TheAgentPageKeepsItsFiguresAndReloadsItsSales) {
    fixtureMonth();
    QWidget* crm = open(std::nullopt, kAnalyticsCrmTab);
    auto agents = crm->findChildren<CrmAgentRow*>();
    ASSERT_EQ(agents.size(), 3);
    QTest::mouseClick(agents[0], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    AnalyticsDetailPage* page = top();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(showsText(page, QStringLiteral("Alice")));
    EXPECT_TRUE(showsText(page, QString::fromUtf8("2 prospects · Pipeline CRM")));
    const QString indicators = QString::fromUtf8("Indicateurs CRM — Alice");
    // Kept in a constant because it is compared twice, before and after the change of period. The
    // estimate is 2 × 25 / 100 = 0.5, rounded to 1, and the value 2 × 4 750 / 4 = 2 375.
    const AnalytiquesRows expected{{"Prospects assignés", "2"},
                                   {"Qualifiés (estimé)", "1"},
                                   {"Taux de conversion", "25,0 %"},
                                   {"Valeur pipeline", "2\u202F375 FCFA"}};
    EXPECT_EQ(rowsOf(page, indicators), expected);
    // Statuses of the month: 2 won of 4, 1 new, 1 lost; Alice's 2 leads spread
    // as 1, 0.5 and 0.5, halves rounding up.
    const std::string gagne(crm::leadStatusLabel(crm::LeadStatus::gagne)),
        perdu(crm::leadStatusLabel(crm::LeadStatus::perdu)), nouveau(crm::leadStatusLabel(crm::LeadStatus::nouveau));
    // Each status is rounded on its own, so the counts add up to 3 although Alice has 2 leads; the
    // shares remain those of the whole month.
    EXPECT_EQ(rowsOf(page, QString::fromUtf8("Statuts Leads — pipeline")),
              (AnalytiquesRows{{gagne, "1", "50,0 %"}, {perdu, "1", "25,0 %"}, {nouveau, "1", "25,0 %"}}));
    // Alice's sales of the month, newest first, without the seller column.
    const QString sales = QString::fromUtf8("Ventes converties (prospects → clients)");
    const auto rows = rowsOf(page, sales);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (AnalytiquesRow{"09/03/2026", "T-v3", "Client Un", "1\u202F500 FCFA", "Payée"}));
    EXPECT_EQ(rows[1][1], "T-v2");

    // April on the page: its sales follow, its indicators stay the month's.
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 4, 1), QDate(2026, 4, 30)}); });
    // The picker is answered by the function set above, so no dialog waits for input. That answer
    // stays in force until TearDown clears it.
    page->pickPeriod();
    settle();
    const auto april = rowsOf(page, sales);
    ASSERT_EQ(april.size(), 1u);
    EXPECT_EQ(april[0][1], "T-v4");
    EXPECT_EQ(rowsOf(page, indicators), expected);
    stack->pop();
    settle();

    // The unassigned leads open like an agent's.
    QTest::mouseClick(crm->findChildren<CrmAgentRow*>()[2], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_NE(top(), nullptr);
    EXPECT_TRUE(showsText(top(), QString::fromUtf8("Indicateurs CRM — Non assigné")));
    // The group's label serves as the seller's name, which matches no sale. The table must still
    // be there, since rowsOf() reports a missing one.
    EXPECT_TRUE(rowsOf(top(), sales).empty()) << "no seller is named so";
}

TEST_F(AnalyticsCrmTabsTest, CrmRoundingTargetAndStatusEstimates) {
    struct Case {
        KpiMap<std::string, std::int64_t> agents;
        // A percentage, not a fraction: 30.1 means 30.1 %.
        double rate;
        KpiMap<std::string, double> statuses;
        // Computed from the total of the agents and not by adding rounded estimates: 2 + 2 leads
        // at 30 % give 1.2, so 1, whereas rounding 0.6 for each agent would give 2.
        const char* qualified;
        bool ratePositive;
        // The shares 25 and 75 are given smallest first and expected largest first, which checks
        // the sorting. The counts are 3 × 75 / 100 = 2.25, so 2, and 3 × 25 / 100 = 0.75, so 1.
        AnalytiquesRows agentStatuses;  // of the first agent's page
    } cases[] = {
        // 4 × 12.5 / 100 = 0.5: one qualified.
        {{{"Ali", 4}}, 12.5, {}, "1", false, {}},
        // 30 is the target, not above it.
        {{{"Ali", 2}, {"Non assigné", 2}}, 30, {}, "1", false, {}},
        {{{"Ali", 3}}, 30.1, {{"Perdu", 25}, {"Gagné", 75}}, "1", true, {{"Gagné", "2", "75,0 %"}, {"Perdu", "1", "25,0 %"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        AnalyticsData d;
        d.prospectsParAgent = c.agents;
        d.tauxConversionProspect = c.rate;
        d.leadStatusDistribution = c.statuses;
        d.montantEstimeProspects = 1000;
        // Clears the records of the previous case, which could otherwise satisfy the lookups
        // below.
        details.clear();
        QWidget* page = open(d, kAnalyticsCrmTab);
        const auto cards = tiles(page);
        ASSERT_EQ(cards.size(), 5u);
        EXPECT_EQ(cards[4]->data().value, c.qualified);
        EXPECT_EQ(cards[1]->data().positive, c.ratePositive);
        tapCards(page);
        ASSERT_TRUE(details.count("Prospects par Agent"));
        const auto ranking = sectionOf(details["Prospects par Agent"], "Classement Prospects par Agent").rows;
        ASSERT_EQ(ranking.size(), c.agents.size());
        EXPECT_EQ(ranking[0][0], "#1");
        EXPECT_EQ(ranking[0][1], c.agents[0].first);
        // Uses the agent's own count, unlike the tile: in the second case 2 × 30 / 100 = 0.6 gives
        // 1.
        EXPECT_EQ(ranking[0][3], std::to_string(estimatedResolved(c.agents[0].second, c.rate)));
        if (c.statuses.empty()) {
            // Without statuses the donut is empty and its card opens nothing, so there is no
            // record and no status table to compare.
            EXPECT_FALSE(details.count("Statuts Leads"));
            continue;
        }
        // The donut's page counts the statuses over all prospects: 3 × 75 % and 3 × 25 %.
        ASSERT_TRUE(details.count("Statuts Leads"));
        EXPECT_EQ(sectionOf(details["Statuts Leads"], QString::fromUtf8("Répartition par statut")).rows,
                  c.agentStatuses);
        // In the case that gets here a single agent holds all the prospects, so the agent's page
        // must show the same status rows as the donut's.
        QTest::mouseClick(page->findChildren<CrmAgentRow*>()[0], Qt::LeftButton, {}, QPoint(5, 5));
        settle();
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(rowsOf(top(), QString::fromUtf8("Statuts Leads — pipeline")), c.agentStatuses);
    }
    // The share and count rules alone.
    EXPECT_EQ(estimatedStatusLeads(3, 75, 100), 2);
    EXPECT_EQ(estimatedStatusLeads(3, 25, 100), 1);
    EXPECT_EQ(estimatedStatusLeads(1, 50, 100), 1) << "halves away from zero";
    // A zero total yields 0 instead of dividing by it.
    EXPECT_EQ(estimatedStatusLeads(3, 25, 0), 0);
    // When the statuses add up to zero the share has no meaning and is shown as a dash, while the
    // count remains 0.
    EXPECT_EQ(leadStatusRows({{"Nouveau", 0}}, 3), (AnalytiquesRows{{"Nouveau", "0", "—"}}));
}

TEST_F(AnalyticsCrmTabsTest, ConversionTargetsEdges) {
    struct Case {
        // Rates for quotes, prospects and loyalty, in percent; the ticket rate is derived from the
        // two counts below.
        double d, r, l;
        std::int64_t tickets, resolved;
        // Both lists follow the tile order. They differ at the exact target: a tile is positive
        // strictly above it, a row is reached from it upward. So 50, 30 and 40 give false tiles
        // and true rows, as do 7 tickets resolved out of 10 for the 70 % target.
        std::vector<bool> positive, reached;
        // 100 minus the mean of the three rates, with tickets left out and never below 0. For 90,
        // 80 and 70 the mean is 80, leaving 20; for 120, 100 and 100 it exceeds 100, leaving 0.
        double lost;
        const char* devisValue;
        // The fill is the rate over 100, not over the target, and stops at 1: a rate of 120 keeps
        // its text but fills the bar exactly.
        double devisFill;
    } cases[] = {
        {50, 30, 40, 0, 0, {false, false, false, false}, {true, true, true, false}, 60, "50,0 % / 50%", 0.5},
        {0, 0, 0, 0, 0, {false, false, false, false}, {false, false, false, false}, 100, "0,0 % / 50%", 0},
        {90, 80, 70, 8, 6, {true, true, true, true}, {true, true, true, true}, 20, "90,0 % / 50%", 0.9},
        {100, 100, 100, 10, 7, {true, true, true, false}, {true, true, true, true}, 0, "100,0 % / 50%", 1},
        {120, 100, 100, 0, 0, {true, true, true, false}, {true, true, true, false}, 0, "120,0 % / 50%", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        AnalyticsData data;
        data.tauxConversionDevis = c.d;
        data.tauxConversionProspect = c.r;
        data.tauxFidelite = c.l;
        // The ticket total is the sum over agents, the unassigned included; taking the second part
        // by subtraction keeps that sum equal to c.tickets. With no tickets the rate is 0.
        data.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Bob", c.tickets / 2}, {"Non assigné", c.tickets - c.tickets / 2}};
        data.nombreTicketsResolved = c.resolved;
        QWidget* page = open(data, kAnalyticsConversionsTab);
        const auto cards = tiles(page);
        const auto rows = targetRows(page);
        ASSERT_EQ(cards.size(), 4u);
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(cards[i]->data().positive, c.positive[i]) << i;
            EXPECT_EQ(rows[i]->reached(), c.reached[i]) << i;
            const QColor rowColors[] = {colors::amber, colors::green, colors::red, colors::teal};
            // A row below its target turns red whatever its own colour. The loyalty row is red
            // either way, so there the label colour checked next is what tells the two states
            // apart.
            EXPECT_EQ(rows[i]->fillColor(), c.reached[i] ? rowColors[i] : colors::red) << i;
            EXPECT_EQ(rows[i]->valueLabel()->palette().color(QPalette::WindowText),
                      c.reached[i] ? colors::green : colors::red)
                << i;
        }
        EXPECT_EQ(rows[0]->valueLabel()->text(), c.devisValue);
        EXPECT_DOUBLE_EQ(rows[0]->fillFraction(), c.devisFill);
        const auto f = conversionFigures(data);
        EXPECT_DOUBLE_EQ(f.lost, c.lost);
        EXPECT_DOUBLE_EQ(conversionShares(f)[3].second, c.lost);
        // The target's mark at its share of the bar's own width.
        const double width = rows[0]->bar()->width();
        // A bar not yet laid out could have almost no width, and the two position checks below
        // would then prove little.
        ASSERT_GT(width, 100);
        EXPECT_DOUBLE_EQ(rows[0]->markX(), width * 0.5);
        // Compared with the width of the first bar, which holds because the four bars are equally
        // wide.
        EXPECT_DOUBLE_EQ(rows[3]->markX(), width * 0.7);
    }
    // 8 tickets, 6 resolved: 75 %, above its target.
    AnalyticsData data;
    data.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Bob", 8}};
    data.nombreTicketsResolved = 6;
    EXPECT_EQ(conversionTiles(conversionFigures(data))[3].value, "75,0 %");

    // D at 50 exactly: reached in the metrics table, with no gap.
    ConversionFigures f;
    f.devis = 50;
    f.prospect = 12.5;
    f.fidelite = 40;
    f.tickets = 75;
    // The gap is the rate minus the target in points, with its sign: 12.5 − 30 = −17.5. A gap of
    // exactly zero counts as reached.
    EXPECT_EQ(conversionMetricRows(f), (AnalytiquesRows{{"Devis → Vente", "50,0 %", "50%", "0,0 %", "✓ OK"},
                                                        {"Prospect → Client", "12,5 %", "30%", "-17,5 %", "✗ Bas"},
                                                        {"Taux de fidélité", "40,0 %", "40%", "0,0 %", "✓ OK"},
                                                        {"Tickets résolus", "75,0 %", "70%", "5,0 %", "✓ OK"}}));
}

// Combines both sources: the rates come from the map, while the transactions come from the
// database filled by fixtureMonth(). The two sets of figures are therefore not meant to agree.
TEST_F(AnalyticsCrmTabsTest, TheAllConversionsPage) {
    fixtureMonth();
    AnalyticsData data;
    data.tauxConversionDevis = 50;
    // Above 100 on purpose: the text must keep 120 % and the gap 90 points while the bar is
    // capped.
    data.tauxConversionProspect = 120;
    data.tauxFidelite = 10;
    data.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Bob", 8}};
    data.nombreTicketsResolved = 6;
    QWidget* conv = open(data, kAnalyticsConversionsTab);
    ASSERT_EQ(conv->findChildren<FillBar*>("gaugeBar").size(), 4);
    ASSERT_NE(gaugesCard(conv), nullptr);
    QTest::mouseClick(gaugesCard(conv), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    AnalyticsDetailPage* page = top();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(showsText(page, QStringLiteral("Analyse Conversions")));
    EXPECT_TRUE(showsText(page, QString::fromUtf8("Toutes les métriques de conversion")));
    EXPECT_EQ(texts(page, "gaugeValue"), (QStringList{"50,0 %", "120,0 %", "10,0 %", "75,0 %"}));
    EXPECT_EQ(page->findChildren<FillBar*>("gaugeBar")[1]->fraction(), 1.0) << "the bar stops at its end";
    EXPECT_EQ(rowsOf(page, QString::fromUtf8("Toutes les métriques de conversion")),
              (AnalytiquesRows{{"Devis → Vente", "50,0 %", "50%", "0,0 %", "✓ OK"},
                               {"Prospect → Client", "120,0 %", "30%", "90,0 %", "✓ OK"},
                               {"Taux de fidélité", "10,0 %", "40%", "-30,0 %", "✗ Bas"},
                               {"Tickets résolus", "75,0 %", "70%", "5,0 %", "✓ OK"}}));
    const auto sales = rowsOf(page, QString::fromUtf8("Transactions de la période"));
    ASSERT_EQ(sales.size(), 3u);
    // Newest first, so the last row is the sale of 2 March. This table keeps the seller column
    // that an agent's page leaves out, and shows the name as stored.
    EXPECT_EQ(sales[2], (AnalytiquesRow{"02/03/2026", "T-v1", "Client Un", "bob", "1\u202F000 FCFA", "Payée"}));
}

// Pictures for a look by eye, only when a folder is given.
TEST_F(AnalyticsCrmTabsTest, Screenshots) {
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    // Leaves before the database is filled or a window opened, so an ordinary run costs almost
    // nothing. The folder has to exist already, since saving a picture does not create it.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    fixtureMonth();
    const QString out = QString::fromUtf8(dir);
    for (int tab : {kAnalyticsCrmTab, kAnalyticsConversionsTab})
        for (int width : {1280, 560}) {
            QWidget* page = open(std::nullopt, tab, width);
            auto* scaffold = qobject_cast<TabScaffold*>(page);
            ASSERT_NE(scaffold, nullptr);
            settle();
            // Tab and width are both part of the file name, so the four pictures of this loop do
            // not overwrite one another.
            scaffold->body()->grab().save(out + QStringLiteral("/analytics_tab%1_%2.png").arg(tab).arg(width));
        }
    // Opened again because the loop ended on the narrow width; the remaining pictures use the
    // default one.
    QWidget* conv = open(std::nullopt, kAnalyticsConversionsTab);
    QTest::mouseClick(gaugesCard(conv), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_NE(top(), nullptr);
    stack->grab().save(out + QStringLiteral("/analytics_conversions_all.png"));
    stack->pop();
    settle();
    QTest::mouseClick(targetRows(conv)[0], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    stack->grab().save(out + QStringLiteral("/analytics_conversions_devis.png"));
    stack->pop();
    QWidget* crm = open(std::nullopt, kAnalyticsCrmTab);
    QTest::mouseClick(crm->findChildren<CrmAgentRow*>()[0], Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    stack->grab().save(out + QStringLiteral("/analytics_crm_agent.png"));
}

}  // namespace
}  // namespace tavrin::analytiques
