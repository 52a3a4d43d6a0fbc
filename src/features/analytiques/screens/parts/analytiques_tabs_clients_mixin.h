#pragma once
// The "Clients" and "Devis" tab pages of the analytics screen: who bought in
// the period, and the quotes made in it. Each page is built from the
// screen's state when shown; its taps keep the figures read at build time.
// The charts' pages go through the tab hooks; the client, quote-agent and
// quote-funnel pages are built here, with tables that follow their period.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

class AnalyticsDetailPage;

inline constexpr int kAnalyticsClientsTab = 5;
inline constexpr int kAnalyticsDevisTab = 6;

// --- Clients -------------------------------------------------------------------------
// The ranked clients the chart and the ranking show: those named exactly
// as the client filter, or all of them without one.
std::vector<TopClient> clientsRanking(const AnalyticsData& d, const FilterState& filters);
// Mean number of purchases of a ranked client; 0 without clients.
double clientsFrequency(const std::vector<TopClient>& clients);
// The turnover per sale of a client, "—" below one sale.
QString clientBasket(const TopClient& c);
std::vector<KpiData> clientsTiles(const AnalyticsData& d);
// The bars of the first 8 clients, by name: a repeated name keeps its first
// place and takes the later turnover.
KpiMap<std::string, double> clientBars(const std::vector<TopClient>& ranking);
// "Classement Clients par CA": "#rank", name, purchases, turnover, basket.
AnalytiquesRows clientsTableRows(std::vector<TopClient> ranking);
// "Répartition par segment": segment, clients (share × ranked clients ÷ 100,
// rounded), share of the summed shares ("—" when that sum is not above 0).
AnalytiquesRows clientSegmentRows(const KpiMap<std::string, double>& segments, std::size_t rankedClients);
// "Indicateurs client": turnover, purchases, basket, 18-month value.
AnalytiquesRows clientIndicatorRows(const TopClient& c);

// --- Devis ---------------------------------------------------------------------------
struct DevisFigures {
    std::int64_t created = 0;    // N
    double rate = 0;             // T, percent converted
    double amount = 0;           // M
    std::int64_t converted = 0;  // N × T / 100, rounded
    std::int64_t sent = 0;       // N × 0.78, rounded
    double average = 0;          // M / N, 0 below one quote
};
DevisFigures devisFigures(const AnalyticsData& d);
// Halves away from zero: a count × a rate in percent, and the quotes sent of a count.
std::int64_t devisConverted(std::int64_t count, double rate);
std::int64_t devisSent(std::int64_t count);
std::vector<KpiData> devisTiles(const DevisFigures& f);
// The agents, most quotes first (equal counts in map order).
KpiMap<std::string, std::int64_t> devisAgentsSorted(const KpiMap<std::string, std::int64_t>& agents);
// "Classement Devis par Agent": "#rank", agent, quotes, converted, the overall average.
AnalytiquesRows devisAgentRows(const KpiMap<std::string, std::int64_t>& agents, const DevisFigures& f);
// "Étapes du funnel": stage, count, rate, amount.
AnalytiquesRows devisFunnelRows(std::int64_t created, double rate, double amount);
// "Indicateurs — agent": created, converted, rate, average, estimated total.
AnalytiquesRows devisAgentIndicatorRows(std::int64_t count, double rate, double average);

// The agents of the quotes card, painted as one list (a busy shop has
// dozens of agents): per row a rank badge (the first tinted), the name over
// a bar of its count against the highest and "n convertis · T% taux", then
// "n devis" over "créés" and a chevron. A tap anywhere on a row opens it.
class DevisAgentList : public QWidget {
    Q_OBJECT
public:
    DevisAgentList(const KpiMap<std::string, std::int64_t>& agents, double rate,
                   std::function<void(const std::string& agent)> onTap, QWidget* parent = nullptr);
    int rowCount() const { return int(rows_.size()); }
    QString name(int row) const;
    QString caption(int row) const;
    QString countText(int row) const;
    double fraction(int row) const;
    QRect rowRect(int row) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int kRowHeight = 56;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Row {
        std::string agent;
        std::int64_t count = 0;
        double fraction = 0;
        QString caption;
    };
    std::vector<Row> rows_;
    std::function<void(const std::string&)> onTap_;
};

// --- pages ---------------------------------------------------------------------------
TabScaffold* buildClientsTab(const AnalytiquesScreen& screen);
TabScaffold* buildDevisTab(const AnalytiquesScreen& screen);

// The page of the first client of `clients` named `name`; null (nothing
// opens) when none is.
AnalyticsDetailPage* openClientDetail(const AnalytiquesScreen& screen, const std::vector<TopClient>& clients,
                                      const QString& name);
// The page of one agent's quotes; an agent not in `agents` counts 0.
AnalyticsDetailPage* openDevisByAgent(const AnalytiquesScreen& screen,
                                      const KpiMap<std::string, std::int64_t>& agents, double rate, double average,
                                      const std::string& agent);
AnalyticsDetailPage* openDevisFunnelDetail(const AnalytiquesScreen& screen, std::int64_t created, double rate,
                                           double amount);

// Puts the two pages at positions 5 and 6 of the screen.
void installAnalyticsClientsTabs();

}  // namespace tavrin::analytiques
