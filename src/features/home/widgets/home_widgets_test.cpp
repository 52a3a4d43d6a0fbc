/*
 * Builds real home page charts and cards and checks what a user would read or trigger on them.
 * Most cases construct a parentless card, hold it in a unique_ptr and read its labels back by
 * object name, so those names are part of what is tested. Nothing is shown on screen, but a
 * QApplication must exist before any widget is created. The last two cases drive input directly:
 * key and mouse events on a module card, then drops on a section.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "features/home/screens/home_registry.h"
#include "features/home/widgets/dashboard_cards.h"
#include "features/home/widgets/home_cards.h"
#include "features/home/widgets/home_charts.h"

namespace tavrin::home {
namespace {

// Collects the text of every descendant label with this object name, in findChildren order, which
// the cases reading a first or last line depend on. An empty list means that no such label was
// built, which differs from one label with empty text.
QStringList labelTexts(QWidget* w, const char* name) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>(name)) out << l->text();
    return out;
}

TEST(HomeCharts, AxisRunsFromZeroToAFactorOfTheLargestValueAndAtLeastOne) {
    EXPECT_EQ(chartAxisMax({0, 0, 0, 0, 0, 0}, 1.25), 1);
    EXPECT_EQ(chartAxisMax({}, 1.3), 1);
    // The largest value times the factor: 400 * 1.25 = 500, and 400 * 1.3 = 520 below. For 0.4 the
    // product is 0.52, so the floor of 1 applies, as it does for an empty list.
    EXPECT_DOUBLE_EQ(chartAxisMax({100, 400, 20}, 1.25), 500);
    EXPECT_DOUBLE_EQ(chartAxisMax({100, 400, 20}, 1.3), 520);
    EXPECT_DOUBLE_EQ(chartAxisMax({0.4}, 1.3), 1);

    LineChart chart({.line = Qt::blue});
    chart.resize(400, 200);
    chart.setData({0, 3, 1}, {"Jan", "Fév", "Mar"}, [](double v) { return QString::fromStdString(ventesCountLabel(v)); });
    // Zero takes the singular, as French does.
    EXPECT_EQ(chart.tooltipText(0), "0 vente");
    EXPECT_EQ(chart.tooltipText(1), "3 ventes");
    // Three values give indexes 0 to 2, so 3 is past the end and yields an empty text.
    EXPECT_EQ(chart.tooltipText(3), "");
    // The two lookups must agree: the position given for point 2 leads back to index 2, while a
    // position far outside the chart gives -1.
    EXPECT_EQ(chart.pointAt(chart.pointPosition(2)), 2);
    EXPECT_EQ(chart.pointAt(QPointF(-50, -50)), -1);
}

TEST(DashboardCards, StockAlertsShowSixLinesAndTheRest) {
    std::vector<catalogue::Article> articles;
    for (int i = 0; i < 8; ++i) {
        catalogue::Article a;
        a.nom = "Article " + std::to_string(i);
        // All eight stocks lie under the minimum of 5, so all are alerts: six lines are shown and
        // 8 - 6 = 2 are left for "+2 autres". The negative stock stands for an article that has
        // run out.
        a.stockActuel = i == 0 ? -2 : i == 1 ? 2.5 : 3;
        a.stockMinimum = 5;
        articles.push_back(a);
    }
    std::unique_ptr<QWidget> card(alerteStockCard(articles, nullptr));
    const QStringList pills = labelTexts(card.get(), "stockPill");
    // Fatal on purpose: the checks after it index into the list and would read past a shorter one.
    ASSERT_EQ(pills.size(), 6);
    EXPECT_EQ(pills.front(), "Rupture");
    EXPECT_EQ(pills[1], "2,5") << "a weighed stock keeps its decimals";
    EXPECT_EQ(pills.back(), "3");
    EXPECT_EQ(labelTexts(card.get(), "moreArticles"), (QStringList{"+2 autres"}));

    // The ranking of what sold most reads the quantities as sold, 7,5 kg never 8.
    std::unique_ptr<QWidget> top(topArticlesCard({{.revenue = 0, .name = "Viande", .quantity = 7.5},
                                                  {.revenue = 0, .name = "Pain", .quantity = 1250}},
                                                 nullptr));
    // Thousands are grouped with U+202F, the narrow no-break space, so a plain space in the
    // expected text would not match.
    EXPECT_EQ(labelTexts(top.get(), "rankValue"), (QStringList{"7,5 u.", QString::fromUtf8("1\u202F250 u.")}));
}

TEST(DashboardCards, EmptyDonutAndRankingsShowTheirEmptyTexts) {
    std::unique_ptr<QWidget> donut(dashDonutCard({}, nullptr));
    EXPECT_EQ(labelTexts(donut.get(), "donutSubtitle"), (QStringList{"Aucune transaction"}));
    EXPECT_EQ(labelTexts(donut.get(), "donutPlaceholder"), (QStringList{QString::fromUtf8("—")}));
    std::unique_ptr<QWidget> top(topClientsCard({}, nullptr));
    EXPECT_EQ(labelTexts(top.get(), "emptyState"), (QStringList{"Aucune vente avec client"}));
    // One client with zero revenue and no name is still an entry: it gets its own line, whose name
    // label exists but is empty, instead of the empty text.
    std::unique_ptr<QWidget> zero(topClientsCard({{.revenue = 0, .sales = 1, .name = ""}}, nullptr));
    EXPECT_EQ(labelTexts(zero.get(), "rankName"), (QStringList{""}));

    std::unique_ptr<QWidget> single(paymentDonutCard({{ventes::TypePaiement::credit, 5}}, nullptr));
    EXPECT_EQ(labelTexts(single.get(), "donutSubtitle"), (QStringList{QString::fromUtf8("Répartition par moyen")}));
    auto* pie = single->findChild<PieChart*>("paymentPie");
    // The pointer must be checked fatally before the entries are read through it.
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->entries().size(), 1u);
    EXPECT_EQ(pie->entries()[0].label, QString::fromUtf8("Crédit"));
}

// A day with no sale but 20 000 in and 160 000 out of the treasury: both
// payments' cards list them, never "Aucune transaction".
TEST(DashboardCards, TheDaysTreasuryInsAndOutsShowBesideTheSales) {
    // The currency settings are static and shared by the whole process, so the expected "FCFA"
    // amounts hold only after a reset.
    AppConstants::resetToDefaults();
    const TresorerieDuJour jour{.entrees = 20000, .sorties = 160000, .operations = 2};
    const QString g = QString::fromUtf8("\u202F");
    std::unique_ptr<QWidget> dash(dashDonutCard({}, nullptr, jour));
    std::unique_ptr<QWidget> classic(paymentDonutCard({}, nullptr, jour));
    // The third card also has a sale, which shows that sales do not push the treasury lines out.
    std::unique_ptr<QWidget> both(paymentDonutCard({{ventes::TypePaiement::especes, 3000}}, nullptr, jour));
    for (QWidget* card : {dash.get(), classic.get(), both.get()}) {
        EXPECT_EQ(labelTexts(card, "tresorerieEntrees"), (QStringList{"20" + g + "000 FCFA"}));
        EXPECT_EQ(labelTexts(card, "tresorerieSorties"), (QStringList{"160" + g + "000 FCFA"}));
        EXPECT_NE(labelTexts(card, "donutSubtitle"), (QStringList{"Aucune transaction"}));
    }
    EXPECT_TRUE(labelTexts(dash.get(), "donutPlaceholder").isEmpty());
    // A treasury day left at its defaults counts as no movement: the empty text returns and no
    // treasury label is built.
    std::unique_ptr<QWidget> calme(dashDonutCard({}, nullptr, TresorerieDuJour{}));
    EXPECT_EQ(labelTexts(calme.get(), "donutSubtitle"), (QStringList{"Aucune transaction"}));
    EXPECT_TRUE(labelTexts(calme.get(), "tresorerieEntrees").isEmpty());
}

TEST(HomeCards, TheKeyboardOpensAnEnabledCardOnly) {
    int opened = 0;
    ModuleCard card({.item = *homeRegistryItem("pos"), .onOpen = [&](const QString&) { ++opened; }});
    // The event is sent straight to the card, so it needs neither focus nor a visible window.
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    // This card shares the counter with the first one, so a value still at 1 proves that neither
    // Return nor a click opened it.
    ModuleCard off({.item = *homeRegistryItem("pos"), .disabled = true, .onOpen = [&](const QString&) { ++opened; }});
    QTest::keyClick(&off, Qt::Key_Return);
    QTest::mouseClick(&off, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST(HomeCards, SectionSwapsKeepTheOthersInPlace) {
    std::vector<std::vector<std::string>> reported;
    std::vector<ModuleItem> items;
    for (const char* c : {"caisse", "comptabilite", "achat", "expression_besoin"}) items.push_back(*homeRegistryItem(c));
    CatSection s({.title = "Comptabilité & Finance",
                  .icon = "account_balance_rounded",
                  .color = Qt::darkMagenta,
                  .modules = items,
                  .orderChanged = [&](const std::vector<std::string>& codes) { reported.push_back(codes); }});
    // Dropping a card on itself changes nothing and must not report an order.
    s.onDrop(2, 2);
    EXPECT_TRUE(reported.empty());
    // Positions 0 and 3 trade places. Moving the first card to the end instead would give
    // comptabilite, achat, expression_besoin, caisse.
    s.onDrop(0, 3);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (std::vector<std::string>{"expression_besoin", "comptabilite", "achat", "caisse"}));
    // The same list keeps the working copy; a new one replaces it.
    s.setModules(items);
    // The list passed again still starts with "caisse", so seeing the swapped card first shows
    // that the user's order survived.
    EXPECT_EQ(s.items().front().moduleCode, "expression_besoin");
    s.setModules({items[1]});
    EXPECT_EQ(s.items().size(), 1u);
}

}  // namespace
}  // namespace tavrin::home
