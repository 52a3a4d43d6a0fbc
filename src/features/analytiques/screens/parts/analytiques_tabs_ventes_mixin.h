#pragma once
// The pages of the sales family: "Résumé", "Ventes" and "Caisse". Each page
// is built from the screen's state when shown; its taps keep the figures
// read at build time and hand them to the detail openers below.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

class QWidget;

namespace tavrin::analytiques {

class AnalytiquesScreen;
class TabScaffold;

// A column of a detail table: its heading, its share of the width, and
// whether its texts sit on the right.
struct DetailColumn {
    QString label;
    int flex = 1;
    bool alignRight = false;
    bool operator==(const DetailColumn&) const = default;
};

// One section of a detail page, described by what it shows so the detail
// pages build it: a table of rows fixed at the tap, a table whose rows load
// for the detail page's period, or a widget made afresh.
struct DetailSection {
    enum class Kind { staticTable, ventesTable, sessionsTable, widget };
    Kind kind = Kind::staticTable;
    QString title;
    QColor color;
    std::vector<DetailColumn> columns;
    AnalytiquesRows rows;            // staticTable
    bool annulationsOnly = false;    // ventesTable: cancelled sales only
    // ventesTable: this seller's sales only, shown without the seller cell.
    std::optional<std::string> agent{};
    std::function<QWidget*()> make;  // widget
};

// A detail page opened from a chart or a card of a page.
struct ChartDetail {
    QString title;
    QString subtitle;                 // a page of its own: under the title
    QColor accent;
    std::function<QWidget*()> chart;  // a fresh copy without a tap action; null for a card
    std::string icon;                 // a card's detail: its icon
    std::vector<DetailSection> sections;
};

// Where the pages' taps lead. Unset: the tap does nothing.
struct AnalyticsTabHooks {
    std::function<void(const AnalytiquesScreen&, const KpiData&)> showKpiDetail;
    std::function<void(const AnalytiquesScreen&, const ChartDetail&)> showChartDetail;
    std::function<void(const AnalytiquesScreen&, const ChartDetail&)> showCardDetail;
    // A page's own detail (an agent, a priority table): its sections are
    // fixed when it opens and do not follow the detail page's period.
    std::function<void(const AnalytiquesScreen&, const ChartDetail&)> showDetailPage;
};
AnalyticsTabHooks& analyticsTabHooks();

TabScaffold* buildResumeTab(const AnalytiquesScreen& screen);
TabScaffold* buildVentesTab(const AnalytiquesScreen& screen);
TabScaffold* buildCaisseTab(const AnalytiquesScreen& screen);

// Puts the three pages at positions 0, 1 and 2 of the screen.
void installAnalyticsVentesTabs();

// The tiles and detail tables of the pages, from a data map.
std::vector<KpiData> resumeTiles(const AnalyticsData& d);
std::vector<KpiData> ventesTiles(const AnalyticsData& d);
std::vector<KpiData> caisseTiles(const AnalyticsData& d);
// "+12.5%" for a non-negative growth, "-4.2%" below zero.
QString growthText(double v);
// Sales by hour, most sales first, ties by hour: "09h00", count.
AnalytiquesRows hoursRows(const KpiMap<int, std::int64_t>& salesByHour);
// A ranking of a map, largest first, equal values in map order:
// rank (with "#" when hashed), name, value text.
AnalytiquesRows rankingRows(const KpiMap<std::string, double>& values, bool hashed,
                            const std::function<QString(double)>& text);
// A count map as reals, same keys in the same order.
KpiMap<std::string, double> asReals(const KpiMap<std::string, std::int64_t>& counts);
// The seller turnover map of the Ventes page: the agent alone (0 without
// turnover) when the agent filter is set.
KpiMap<std::string, double> sellerTurnover(const AnalyticsData& d, const std::optional<std::string>& agent);
// Cash variances by magnitude, smallest first: name, "x.x%", "Excédent"/"Déficit".
AnalytiquesRows ecartDetailRows(const KpiMap<std::string, double>& variances);

}  // namespace tavrin::analytiques
