/*
 * Turns the loaded analytics data into the Stock and Articles tab pages. Free functions compute
 * tiles, routes, filtered lists and table rows, with no widgets involved, and the two build
 * functions wrap their results in cards, charts and tables. A tap travels from a widget callback
 * through one helper, which adds the screen's period and hands the request to the hook that opens
 * pages. The hooks live in one shared object, so whoever fills it serves both tabs. Tile labels
 * double as routing keys, which ties each tile list to its route function.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"

#include "platform/text.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "platform/number_format.h"

namespace tavrin::analytiques {
namespace {

// A whole number with no decimals; a negative zero reads "0".
QString stkWhole(double v) {
    // Halves round away from zero, so 2.5 reads "3" and -2.5 reads "-3". A value such as -0.4
    // rounds to negative zero, which compares equal to 0 and is replaced, since it would otherwise
    // print as "-0".
    const double r = std::round(v);
    return QString::number(r == 0 ? 0.0 : r, 'f', 0);
}

// The plus sign is chosen from the raw value and the minus comes from the number itself: 18 gives
// "+18 u.", -12 gives "-12 u.". Zero counts as positive and gives "+0 u.", while -0.4 gives "0 u."
// with no sign.
QString stkSigned(double v) { return (v >= 0 ? QStringLiteral("+") : QString()) + stkWhole(v) + QStringLiteral(" u."); }

// Every tap in both tabs ends here. The request is taken by value so the period can be written
// into it, replacing whatever the caller put there; the dates are read from the screen when the
// tap is handled.
void stkOpen(const AnalytiquesScreen& screen, AnalyticsTapRequest request) {
    request.debut = screen.debut();
    request.fin = screen.fin();
    // The hook is looked up at each tap, so it may be set after the page was built.
    if (const auto& open = analyticsStockTabHooks().open) open(screen, request);
}

// A block of a section title over its content.
QWidget* stkSection(const QString& title, const QString& subtitle, QWidget* content) {
    // The new widget has no parent yet; it gets one when the caller places it in a layout. Adding
    // the title and content to the layout makes them children of this widget, so they are deleted
    // with it.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(sectionTitle(title, subtitle));
    v->addWidget(content);
    return w;
}

// Columns side by side in the given width ratios, aligned at the top.
QWidget* stkRow(const std::vector<std::pair<QWidget*, int>>& columns) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    // The stretch numbers share out the width, so 6 and 4 give about 60 % and 40 %. Only the
    // vertical alignment is set: a column still fills its width, but a short one keeps its own
    // height beside a taller neighbour.
    for (auto [c, stretch] : columns) h->addWidget(c, stretch, Qt::AlignTop);
    return w;
}

// Asks the table hook for a widget while the page is being built, so unlike the open hook it must
// be set before that. With no hook, or when the hook returns null, an empty label 40 pixels high
// holds the place and the row tap is dropped. Callers therefore always get a widget they can add.
QWidget* stkTable(const AnalytiquesScreen& screen, const QString& name,
                  std::function<void(const std::vector<std::string>&)> rowTap) {
    if (const auto& make = analyticsStockTabHooks().table)
        if (QWidget* t = make(screen, name, std::move(rowTap))) return t;
    auto* placeholder = new QLabel;
    placeholder->setObjectName(QStringLiteral("stkTable_") + name);
    placeholder->setMinimumHeight(40);
    return placeholder;
}

}  // namespace

// The object is created on the first call and shared by the whole program. The reference is
// mutable: callers set the hooks by assigning to its members.
AnalyticsStockTabHooks& analyticsStockTabHooks() {
    static AnalyticsStockTabHooks hooks;
    return hooks;
}

// Missing figures count as zero, so empty data still gives all seven tiles. The labels must stay
// identical to those tested in stockTileRoute, because the tap finds its route by the label alone.
std::vector<KpiData> stockTabKpis(const AnalyticsData& d) {
    const auto mv = orEmpty(d.stockMovementStats);
    const auto ent = orEmpty(d.entrepotStats);
    const auto rupture = d.articlesEnRupture.value_or(0);
    const auto bas = d.articlesBasStock.value_or(0);
    // A balance of exactly zero counts as good: the tile is green, positive and reads "+0 u.".
    const bool up = mv.balance >= 0;
    return {
        {"Valeur Stock", fmtAmount(d.valeurTotalStock.value_or(0)), "inventory_2_rounded", colors::green, "", true},
        {"Ruptures", QString::number(rupture), "warning_amber_rounded", rupture == 0 ? colors::green : colors::red, "",
         rupture == 0},
        {"Stock Bas", QString::number(bas), "trending_down_rounded", bas == 0 ? colors::green : colors::amber, "",
         bas == 0},
        {QString::fromUtf8("Entrées Période"), stkWhole(mv.totalEntrees) + " u.", "add_box_rounded", colors::green, "",
         true},
        {QString::fromUtf8("Sorties Période"), stkWhole(mv.totalSorties) + " u.", "remove_circle_rounded", colors::red,
         "", true},
        {"Balance Nette", stkSigned(mv.balance), "balance_rounded", up ? colors::green : colors::red, "", up},
        {QString::fromUtf8("Entrepôts"), QString::number(ent.total), "warehouse_rounded", colors::sky,
         QString::number(ent.actifs) + " actifs", true},
    };
}

// Compares whole labels, so a tile renamed in stockTabKpis but not here silently falls through to
// the general detail. "Valeur Stock", "Balance Nette" and "Entrepôts" take that last line on
// purpose of having no page of their own here.
QString stockTileRoute(const QString& label) {
    if (label == "Ruptures") return "openRupturesDetail";
    if (label == "Stock Bas") return "openBasStockDetail";
    if (label == QString::fromUtf8("Entrées Période")) return "openApprovisDetail";
    if (label == QString::fromUtf8("Sorties Période")) return "openDestockDetail";
    return "showKpiDetail";
}

// Gives the same four figures as the synthesis card in buildStockTab, but written with "u." and a
// signed balance, where the card writes "unités" and no plus sign. The two are formatted
// separately, so a new figure has to be added in both places.
std::vector<std::pair<QString, QString>> stockSynthesisRows(const AnalyticsData& d) {
    const auto mv = orEmpty(d.stockMovementStats);
    const auto ent = orEmpty(d.entrepotStats);
    return {{QString::fromUtf8("Total Entrées"), stkWhole(mv.totalEntrees) + " u."},
            {"Total Sorties", stkWhole(mv.totalSorties) + " u."},
            {"Balance Nette", stkSigned(mv.balance)},
            {QString::fromUtf8("Entrepôts Actifs"), QString::number(ent.actifs) + " / " + QString::number(ent.total)}};
}

// Keeps the points in the order received, one row each: day, entries, exits, difference. A day
// with 30 in and 12 out ends with "+18", one with 10 in and 40 out with "-30". The cells carry no
// unit, which is why stkSigned is not used.
std::vector<std::vector<QString>> stockDayByDayRows(const std::vector<StockMovementPoint>& points) {
    std::vector<std::vector<QString>> rows;
    for (const auto& p : points) {
        const double b = p.entrees - p.sorties;
        rows.push_back({fmtDay(p.date), stkWhole(p.entrees), stkWhole(p.sorties),
                        (b >= 0 ? QStringLiteral("+") : QString()) + stkWhole(b)});
    }
    return rows;
}

void stockArticleRowTap(const AnalytiquesScreen& screen, const std::vector<std::string>& row) {
    // The size is tested first, so a short row never reaches the index. The fifth cell is the
    // article id and the first its name; a row without an id ignores the tap.
    if (row.size() < 5 || row[4].empty()) return;
    stkOpen(screen, {.route = "articleMouvementsDialog", .id = row[4], .name = QString::fromStdString(row[0])});
}

void stockMovementRowTap(const AnalytiquesScreen& screen, const std::vector<std::string>& row) {
    // Same guard as for article rows, with the movement id in the seventh cell.
    if (row.size() < 7 || row[6].empty()) return;
    stkOpen(screen, {.route = "mouvementDetailDialog", .id = row[6]});
}

// Builds the page once from the data the screen holds at that moment; later changes need a new
// page. The callbacks keep a plain pointer to the screen, so the screen must outlive the page. The
// page is returned without a parent, for the caller to place.
TabScaffold* buildStockTab(const AnalytiquesScreen& screen) {
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    page->setObjectName(QStringLiteral("stockTab"));
    const AnalytiquesScreen* s = &screen;
    // The tapped tile serves twice: its label picks the route and a copy of it travels in the
    // request for the general detail.
    page->add(new KpiGrid(stockTabKpis(d), [s](const KpiData& k) {
        stkOpen(*s, {.route = stockTileRoute(k.label), .tile = k});
    }));

    page->add(sectionTitle("Mouvements de Stock", QString::fromUtf8("Entrées vs Sorties")));
    page->add(stockMovementChart(orEmpty(d.stockMovementEvolution),
                                 [s] { stkOpen(*s, {.route = "showMovementChartDetail"}); }));

    const auto mv = orEmpty(d.stockMovementStats);
    const auto ent = orEmpty(d.entrepotStats);
    // The period label is the subtitle of both sections in the two-column row below.
    const QString label = screen.periodLabel();
    auto* rows = new QWidget;
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(alertRow("add_box_rounded", QString::fromUtf8("Total Entrées"), stkWhole(mv.totalEntrees) + " unités",
                           colors::green));
    rv->addWidget(alertRow("remove_circle_rounded", "Total Sorties", stkWhole(mv.totalSorties) + " unités", colors::red));
    // The balance is written without a plus sign here, so the colour marks the direction: 18 reads
    // "18 unités" in green, -12 reads "-12 unités" in red, and zero is green.
    rv->addWidget(alertRow("balance_rounded", "Balance Nette", stkWhole(mv.balance) + " unités",
                           mv.balance >= 0 ? colors::green : colors::red));
    rv->addWidget(alertRow("warehouse_rounded", QString::fromUtf8("Entrepôts Actifs"),
                           QString::number(ent.actifs) + " / " + QString::number(ent.total), colors::sky));
    auto* synth = new CardContainer(rows, [s] { stkOpen(*s, {.route = "showSynthesisDetail"}); });
    synth->setObjectName(QStringLiteral("stockSynthesisCard"));
    page->add(stkRow({{stkSection(QString::fromUtf8("Évolution Valeur Stock"), label,
                                  stockValueChart(orEmpty(d.stockValueEvolution),
                                                  [s] { stkOpen(*s, {.route = "showStockValueDetail"}); })),
                       1},
                      {stkSection(QString::fromUtf8("Synthèse Mouvements"), label, synth), 1}}));

    const auto rupture = d.articlesEnRupture.value_or(0);
    const auto bas = d.articlesBasStock.value_or(0);
    // With neither shortages nor low stock the whole section is left out. With one of the two, its
    // single column takes the full width, and the other table is never requested from the hook.
    if (rupture > 0 || bas > 0) {
        const QString sub = QStringLiteral("Tapez une ligne pour voir les mouvements");
        // Each table receives its own copy of this callback, so both lists react to a row tap in
        // the same way.
        auto tap = [s](const std::vector<std::string>& row) { stockArticleRowTap(*s, row); };
        std::vector<std::pair<QWidget*, int>> cols;
        if (rupture > 0)
            cols.push_back({stkSection(QStringLiteral("Ruptures (%1)").arg(rupture), sub,
                                       stkTable(screen, "ruptures", tap)),
                            1});
        if (bas > 0)
            cols.push_back({stkSection(QStringLiteral("Stock Bas (%1)").arg(bas), sub,
                                       stkTable(screen, "basStock", tap)),
                            1});
        auto* alerts = stkRow(cols);
        alerts->setObjectName(QStringLiteral("stockAlertsSection"));
        page->add(alerts);
    }
    return page;
}

// --- Articles ----------------------------------------------------------------------------

std::vector<KpiData> articlesTabKpis(const AnalyticsData& d) {
    // Nine tiles, again with missing figures as zero. "Articles Vendus" counts the records of the
    // sold list before any article filter, so it can be larger than the ranking shown under it.
    // The shortage tile switches its colour, its "OK" or "Urgent" text and its positive flag
    // together.
    const auto rupture = d.articlesEnRupture.value_or(0);
    const auto bas = d.articlesBasStock.value_or(0);
    return {
        {"Total Articles", QString::number(d.nombreTotalArticles.value_or(0)), "inventory_2_rounded", colors::indigo,
         QString::fromUtf8("références actives"), true},
        {"Familles", QString::number(d.nombreFamilles.value_or(0)), "folder_rounded", colors::violet,
         "familles produits", true},
        {QString::fromUtf8("Catégories"), QString::number(d.nombreCategories.value_or(0)), "category_rounded",
         colors::sky, QString::fromUtf8("catégories actives"), true},
        {"Valeur Stock", fmtAmount(d.valeurTotalStock.value_or(0)), "account_balance_wallet_rounded", colors::green, "",
         true},
        {"En Rupture", QString::number(rupture), "warning_amber_rounded", rupture == 0 ? colors::green : colors::red,
         rupture == 0 ? "OK" : "Urgent", rupture == 0},
        {"Stock Bas", QString::number(bas), "trending_down_rounded", bas == 0 ? colors::green : colors::amber, "",
         bas == 0},
        {"Articles Vendus", QString::number(qsizetype(orEmpty(d.topArticles).size())), "sell_rounded", colors::teal,
         QString::fromUtf8("sur la période"), true},
        {"Approvisionnements", QString::number(d.nbApprovisionnemements.value_or(0)), "add_box_rounded",
         colors::indigo, QString::fromUtf8("sur la période"), true},
        {QString::fromUtf8("Déstockages"), QString::number(d.nbDestockages.value_or(0)), "remove_circle_rounded",
         colors::red, QString::fromUtf8("sur la période"), true},
    };
}

// Works like stockTileRoute but with this tab's own labels: shortages are "En Rupture" here and
// "Ruptures" there. "Familles" and "Valeur Stock" fall through to the general detail.
QString articlesTileRoute(const QString& label) {
    if (label == "Total Articles") return "openAllArticles";
    if (label == QString::fromUtf8("Catégories")) return "openArticlesByCategorie";
    if (label == "En Rupture") return "openRupturesDetail";
    if (label == "Stock Bas") return "openBasStockDetail";
    if (label == "Articles Vendus") return "openAllArticlesVendus";
    if (label == "Approvisionnements") return "openApprovisDetail";
    if (label == QString::fromUtf8("Déstockages")) return "openDestockDetail";
    return "showKpiDetail";
}

// No filter returns the whole list, and a name that matches nothing returns an empty one. The
// match is on the exact name, not the id, so records sharing a name are all kept, in their
// original order.
std::vector<TopArticle> articlesSoldFiltered(const AnalyticsData& d, const FilterState& filters) {
    std::vector<TopArticle> all = orEmpty(d.topArticles);
    if (!filters.article) return all;
    std::vector<TopArticle> out;
    for (const auto& a : all)
        if (a.nom == *filters.article) out.push_back(a);
    return out;
}

std::vector<std::vector<QString>> caByCategoryRows(const KpiMap<std::string, double>& ca) {
    // Sorting works on a copy. The stable sort leaves categories with equal turnover in their
    // incoming order, and each still gets its own rank number.
    auto sorted = ca;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    double total = 0;
    // Shares are taken from the sum of all categories: 750000 out of 1000000 gives "75,0 %". When
    // the sum is not above zero, a dash replaces the share and the division is skipped.
    for (const auto& e : ca) total += e.second;
    std::vector<std::vector<QString>> rows;
    int rank = 0;
    for (const auto& [name, v] : sorted)
        rows.push_back({"#" + QString::number(++rank), QString::fromStdString(name), fmtAmount(v),
                        total > 0 ? fmtPercent(v / total * 100) : QString::fromUtf8("—")});
    return rows;
}

KpiMap<std::string, double> articlesTopBars(const std::vector<TopArticle>& list) {
    KpiMap<std::string, double> bars;
    // The limit counts records, not bars: if two of the first eight share a name, seven bars
    // result. The repeated name keeps the position of its first record and takes the turnover of
    // the later one.
    for (std::size_t i = 0; i < list.size() && i < 8; ++i) {
        auto it = std::find_if(bars.begin(), bars.end(), [&](const auto& e) { return e.first == list[i].nom; });
        if (it != bars.end())
            it->second = list[i].ca;
        else
            bars.emplace_back(list[i].nom, list[i].ca);
    }
    return bars;
}

std::vector<std::vector<QString>> articlesTurnoverRows(std::vector<TopArticle> articles) {
    // The list was passed by value, so sorting it leaves the caller's order alone. Equal turnovers
    // keep their incoming order.
    std::stable_sort(articles.begin(), articles.end(), [](const auto& a, const auto& b) { return a.ca > b.ca; });
    std::vector<std::vector<QString>> rows;
    int rank = 0;
    for (const auto& a : articles)
        rows.push_back({"#" + QString::number(++rank), QString::fromStdString(a.nom), QString::fromStdString(formatInput(a.quantite, 3)),
                        fmtAmount(a.ca)});
    return rows;
}

// Builds the Articles page under the same terms as buildStockTab: data read once, the screen
// captured by pointer, the page returned without a parent. The difference is the article filter,
// which applies to the turnover chart and the ranking but not to the tiles.
TabScaffold* buildArticlesTab(const AnalytiquesScreen& screen) {
    const AnalyticsData& d = screen.data();
    const AnalytiquesScreen* s = &screen;
    auto* page = new TabScaffold;
    page->setObjectName(QStringLiteral("articlesTab"));
    const auto rupture = d.articlesEnRupture.value_or(0);
    const auto bas = d.articlesBasStock.value_or(0);
    // Only shortages bring up the banner. Low stock is mentioned in it but does not trigger it: 2
    // and 0 show "2 articles en rupture · 0 en stock bas", while 0 and 5 show nothing.
    if (rupture > 0)
        page->add(alertBanner(QStringLiteral("%1 articles en rupture · %2 en stock bas").arg(rupture).arg(bas),
                              colors::amber));

    // Two lists are kept apart from here on: the full one goes with the tile taps, the filtered
    // one feeds the chart, the ranking and the turnover detail.
    const std::vector<TopArticle> all = orEmpty(d.topArticles);
    const std::vector<TopArticle> sold = articlesSoldFiltered(d, screen.filters());
    // The list is captured by copy, so a tap hands over what the tiles counted when the page was
    // built.
    page->add(new KpiGrid(articlesTabKpis(d), [s, all](const KpiData& k) {
        stkOpen(*s, {.route = articlesTileRoute(k.label), .tile = k, .articles = all});
    }));

    std::vector<RankItem> ranked;
    // At most five rows. The quantity keeps up to three decimals, so 2.5 reads "2,5 unités".
    for (std::size_t i = 0; i < sold.size() && i < 5; ++i)
        ranked.push_back({QString::fromStdString(sold[i].nom), fmtAmount(sold[i].ca),
                          QString::fromStdString(formatInput(sold[i].quantite, 3)) + (text::takesPlural(sold[i].quantite) ? " unités" : " unité"),
                          sold[i].id});
    page->add(stkRow(
        {{stkSection("Top Articles par CA", "Classement ventes",
                     personnelBarChart(articlesTopBars(sold), colors::indigo, fmtAmount,
                                       [s, sold] { stkOpen(*s, {.route = "showTurnoverDetail", .articles = sold}); })),
          6},
         {stkSection(QString::fromUtf8("Classement Quantités"), QString::fromUtf8("Unités vendues"),
                     rankList(ranked, colors::indigo, std::nullopt, 5,
                              [s](const QString& label, const std::optional<std::string>& id) {
                                  // An entry without an id has no article to open, so its tap is
                                  // ignored.
                                  if (id) stkOpen(*s, {.route = "articleDetailDialog", .id = *id, .name = label});
                              })),
          4}}));

    page->add(stkRow(
        {{stkSection(QString::fromUtf8("Répartition Catégories"), QString::fromUtf8("Par CA généré"),
                     donutChart(categoryShares(orEmpty(d.caByCategory)),
                                [s] { stkOpen(*s, {.route = "openArticlesByCategorie"}); })),
          1},
         {stkSection("Alertes Stock", "Ruptures & bas niveau",
                     stockAlertCard(rupture, bas, d.valeurTotalStock.value_or(0), fmtAmount,
                                    [s] { stkOpen(*s, {.route = "showStockAlertsDetail"}); })),
          1}}));

    // The bar chart takes doubles, so the integer counts are converted. They stay plain counts,
    // written without decimals, while the donut beside them receives percentages.
    KpiMap<std::string, double> familles;
    for (const auto& [k, v] : orEmpty(d.articlesCountParFamille)) familles.emplace_back(k, double(v));
    page->add(stkRow(
        {{stkSection(QString::fromUtf8("Articles par catégorie"), QString::fromUtf8("Répartition du catalogue"),
                     donutChartLater(categoryShares(orEmpty(d.articlesCountParCategorie)),
                                [s] { stkOpen(*s, {.route = "openArticlesParCategorieCount"}); })),
          1},
         {stkSection("Articles par famille", QString::fromUtf8("Répartition du catalogue"),
                     personnelBarChartLater(familles, colors::violet, [](double v) { return stkWhole(v); },
                                       [s] { stkOpen(*s, {.route = "openArticlesParFamille"}); })),
          1}}));

    // Both tables get an empty row callback: their rows have no tap action from this page, and
    // calling an empty std::function would throw.
    page->add(stkRow({{stkSection("Classement par Marge", "Articles les plus rentables",
                                  stkTable(screen, "classementMarge", {})),
                       1},
                      {stkSection("Classement par Prix", "Articles les plus chers",
                                  stkTable(screen, "classementPrix", {})),
                       1}}));
    return page;
}

// Puts both builders at their tab positions, replacing what was there. It does not touch the
// hooks, which are filled separately.
void installAnalyticsStockTabs() {
    auto& builders = AnalytiquesScreen::tabBuilders();
    builders[kAnalyticsStockTab] = [](const AnalytiquesScreen& s) { return buildStockTab(s); };
    builders[kAnalyticsArticlesTab] = [](const AnalytiquesScreen& s) { return buildArticlesTab(s); };
}

}  // namespace tavrin::analytiques
