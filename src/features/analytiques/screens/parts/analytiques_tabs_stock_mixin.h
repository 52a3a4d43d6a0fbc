#pragma once
// The Stock and Articles tab pages of the analytics screen: their tiles,
// charts, cards and tables, read from the screen's state at build time.
// The detail pages and the loading tables are in analytiques_stock_pages,
// whose install function fills the hooks below; the pages reach them only
// through the hooks, and a tap does nothing while its hook is unset.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_models.h"

class QWidget;

namespace tavrin::analytiques {

class AnalytiquesScreen;
class TabScaffold;

// What a tap on one of these pages asks for: the route (the name of the
// page or dialog to open) and the values read when the page was built.
struct AnalyticsTapRequest {
    QString route;          // e.g. "openRupturesDetail", "showKpiDetail", "articleMouvementsDialog"
    KpiData tile{};         // the tapped tile, for "showKpiDetail"
    std::vector<TopArticle> articles{};  // the sold list handed to the page
    std::string id{};       // an article or movement id
    QString name{};         // an article name
    DateTime debut{};       // the screen's period when the page was built
    DateTime fin{};
};

struct AnalyticsStockTabHooks {
    // Opens the page or dialog a tap asks for.
    std::function<void(const AnalytiquesScreen&, const AnalyticsTapRequest&)> open;
    // Makes an asynchronous table placed in a tab page, by its name
    // ("ruptures", "basStock", "classementMarge", "classementPrix"); the
    // table's row taps call `rowTap` with the row's cells.
    std::function<QWidget*(const AnalytiquesScreen&, const QString& table,
                           std::function<void(const std::vector<std::string>&)> rowTap)>
        table;
};
AnalyticsStockTabHooks& analyticsStockTabHooks();

// --- the tab pages' rules ----------------------------------------------------------------
std::vector<KpiData> stockTabKpis(const AnalyticsData& data);
std::vector<KpiData> articlesTabKpis(const AnalyticsData& data);
// The route of a tile by its exact label; every other label: "showKpiDetail".
QString stockTileRoute(const QString& label);
QString articlesTileRoute(const QString& label);
// The four rows of the movement synthesis card (label, value), in order.
std::vector<std::pair<QString, QString>> stockSynthesisRows(const AnalyticsData& data);
// The day-by-day rows of the movement chart detail.
std::vector<std::vector<QString>> stockDayByDayRows(const std::vector<StockMovementPoint>& points);
// The article filter applied to the sold list.
std::vector<TopArticle> articlesSoldFiltered(const AnalyticsData& data, const FilterState& filters);
// Each value ÷ the sum × 100 in the map's order; all 0 when the sum is not above 0.
template <class V>
KpiMap<std::string, double> categoryShares(const KpiMap<std::string, V>& values) {
    double sum = 0;
    for (const auto& [k, v] : values) sum += double(v);
    KpiMap<std::string, double> out;
    for (const auto& [k, v] : values) out.emplace_back(k, sum > 0 ? double(v) / sum * 100 : 0.0);
    return out;
}
// The "CA par catégorie" rows: turnover descending, "#rank", name, amount, share.
std::vector<std::vector<QString>> caByCategoryRows(const KpiMap<std::string, double>& ca);
// The bars of the turnover chart: the first eight records, name → turnover,
// a later record of a name already present replacing its value.
KpiMap<std::string, double> articlesTopBars(const std::vector<TopArticle>& list);
// The turnover ranking rows of the filtered list: "#rank", name, quantity, amount.
std::vector<std::vector<QString>> articlesTurnoverRows(std::vector<TopArticle> articles);
// The row taps: an article row opens its movements when the fifth cell
// holds an id, a movement row its detail when the seventh does.
void stockArticleRowTap(const AnalytiquesScreen& screen, const std::vector<std::string>& row);
void stockMovementRowTap(const AnalytiquesScreen& screen, const std::vector<std::string>& row);

TabScaffold* buildStockTab(const AnalytiquesScreen& screen);
TabScaffold* buildArticlesTab(const AnalytiquesScreen& screen);

// Sets the Stock and Articles builders at their tab positions.
void installAnalyticsStockTabs();
inline constexpr int kAnalyticsArticlesTab = 3;
inline constexpr int kAnalyticsStockTab = 4;

}  // namespace tavrin::analytiques
