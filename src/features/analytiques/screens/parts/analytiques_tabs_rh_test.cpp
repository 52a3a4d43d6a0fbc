#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

class AnalyticsSupportTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        installAnalyticsRhTabs();
        analyticsTabHooks().showKpiDetail = [this](const AnalytiquesScreen&, const KpiData& k) { kpiTaps.push_back(k); };
        analyticsTabHooks().showChartDetail = [this](const AnalytiquesScreen&, const ChartDetail& d) { opened.push_back(d); };
        analyticsTabHooks().showDetailPage = analyticsTabHooks().showChartDetail;
    }
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        window.reset();
        analyticsTabHooks() = {};
    }
    QWidget* openSupport(AnalyticsData d, std::optional<std::string> agent = std::nullopt) {
        AnalytiquesScreen::Options o;
        o.currentUser = [] { return users::User{.id = "u-admin", .username = "chef", .isAdmin = true}; };
        o.fetch = [d](const DateTime&, const DateTime&) { return d; };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        screen = new AnalytiquesScreen(std::move(o), window.get());
        screen->resize(1280, 800);
        window->show();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        if (agent) screen->setFilters(FilterState{.agent = agent});
        screen->selectTab(8);
        QCoreApplication::processEvents();
        return screen->tabPage(8);
    }
    static QStringList texts(QWidget* page, const char* name) {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
        return out;
    }

    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::unique_ptr<QWidget> window;
    AnalytiquesScreen* screen = nullptr;
    std::vector<KpiData> kpiTaps;
    std::vector<ChartDetail> opened;
};

TEST_F(AnalyticsSupportTabTest, TilesOfNoTicketAndOfTenWithSevenResolved) {
    struct Case {
        std::optional<KpiMap<std::string, std::int64_t>> tickets;
        std::optional<std::int64_t> resolved;
        std::vector<const char*> values;
        bool ratePositive;
    } cases[] = {
        {std::nullopt, std::nullopt, {"0", "0", "0.0%", "0", "0"}, false},
        {KpiMap<std::string, std::int64_t>{{"Ali", 5}, {"Non assigné", 3}, {"Bea", 2}}, 7,
         {"10", "7", "70.0%", "3", "3"}, false},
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
        if (!c.tickets) {
            EXPECT_TRUE(page->findChildren<QFrame*>("supportAgentRow").isEmpty());
            continue;
        }
        // Rows by count, "Non assigné" among them; 5 tickets at 70 % give 4 and 1 (3.5 rounds up).
        EXPECT_EQ(texts(page, "supportRank"), (QStringList{"#1", "#2", "#3"}));
        EXPECT_EQ(texts(page, "supportCount"), (QStringList{"5", "3", "2"}));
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
                                   {"Taux de résolution", "70.0%"}}));
        for (KpiCard* k : cards) QTest::mouseClick(k, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(kpiTaps.size(), 5u) << "every Support tile goes to the generic detail";
    }
}

TEST_F(AnalyticsSupportTabTest, AFilterAgentWithoutTicketsKeepsTheTotals) {
    AnalyticsData d;
    d.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Ali", 4}};
    d.nombreTicketsResolved = 2;
    QWidget* page = openSupport(d, "Zoé");
    EXPECT_EQ(page->findChild<KpiGrid*>()->cards()[0]->data().value, "4");
    EXPECT_EQ(texts(page, "supportRank"), QStringList{"#1"});
    EXPECT_EQ(texts(page, "supportCount"), QStringList{"0"});
    EXPECT_EQ(texts(page, "supportEstimate"), QStringList{QString::fromUtf8("0 résolus · 0 en attente")});
    EXPECT_EQ(page->findChildren<QFrame*>("supportAgentRow")[0]->findChild<FillBar*>()->fraction(), 0.0);
    for (HoverCard* c : page->findChildren<HoverCard*>())
        if (c->tappable() && !qobject_cast<KpiCard*>(c)) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0].title, "Tickets par Agent");
    EXPECT_EQ(opened[0].sections[0].rows, (AnalytiquesRows{{"#1", "Zoé", "0", "0", "50.0%"}}));
}

TEST_F(AnalyticsSupportTabTest, PriorityTargetsOrderAndDifferences) {
    const KpiMap<std::string, double> hours{{"faible", 10}, {"normal", 30}, {"autre", 24}, {"eleve", 8},
                                            {"critique", 5}, {"urgent", 2}};
    EXPECT_EQ(priorityRows(hours, true),
              (AnalytiquesRows{{"autre", "24.0", "24", "+0.0", "✓ OK"},
                               {"Critique", "5.0", "4", "+1.0", "✗ Dépassé"},
                               {"Urgent", "2.0", "8", "-6.0", "✓ OK"},
                               {"Élevé", "8.0", "8", "+0.0", "✓ OK"},
                               {"Normal", "30.0", "24", "+6.0", "✗ Dépassé"},
                               {"Faible", "10.0", "72", "-62.0", "✓ OK"}}));
    EXPECT_EQ(estimatedResolved(5, 70), 4);
    EXPECT_EQ(estimatedResolved(0, 70), 0);
}

}  // namespace
}  // namespace tavrin::analytiques
