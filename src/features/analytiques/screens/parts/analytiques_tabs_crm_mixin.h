#pragma once
// The pipeline pages: "CRM" (leads per agent, lead statuses, pipeline
// value) and "Conversions" (four rates of the period set against fixed
// targets), with the detail pages they open. A page reads the screen's data
// map when built; its taps keep the figures read then.

#include <QColor>
#include <QFrame>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

class QLabel;

namespace tavrin::analytiques {

class AnalytiquesScreen;
class AnalyticsDetailPage;
class TabScaffold;
struct DetailContext;

inline constexpr int kAnalyticsCrmTab = 7;
inline constexpr int kAnalyticsConversionsTab = 11;

// The rate targets, in percent. A tile is favourable only strictly above its
// target; a target row is reached from the target up.
inline constexpr double kTargetDevis = 50;
inline constexpr double kTargetProspect = 30;
inline constexpr double kTargetFidelite = 40;
inline constexpr double kTargetTickets = 70;
inline bool targetReached(double value, double target) { return value >= target; }

TabScaffold* buildCRMTab(const AnalytiquesScreen& screen);
TabScaffold* buildConversionsTab(const AnalytiquesScreen& screen);

// Puts the CRM page at position 7 and the Conversions page at position 11.
void installAnalyticsCrmTabs();

// --- CRM ------------------------------------------------------------------------------

// What the CRM page and its details read of a data map.
struct CrmFigures {
    KpiMap<std::string, std::int64_t> agents;  // as in the map
    KpiMap<std::string, double> statuses;      // as in the map
    std::int64_t prospects = 0;                // P, the sum of the agents' counts
    double rate = 0;                           // R, percent qualified
    double pipeline = 0;                       // E, FCFA
    std::int64_t qualified = 0;                // P × R / 100, halves away from zero
};
CrmFigures crmFigures(const AnalyticsData& d);
std::vector<KpiData> crmTiles(const CrmFigures& f);
// The agents by count, largest first, equal counts in map order.
KpiMap<std::string, std::int64_t> crmAgentsRanked(const CrmFigures& f);
// An agent's share of the pipeline: n × E / P (the divisor at least 1).
double crmPipelineShare(const CrmFigures& f, std::int64_t n);
// The leads of n prospects in one status: n × value / sum, halves away from
// zero; 0 when the sum is not above 0.
std::int64_t estimatedStatusLeads(std::int64_t n, double value, double sum);
// Statuses by share, largest first: label, the leads of n prospects in it,
// share "x.x%" ("—" when the shares sum to 0 or less).
AnalytiquesRows leadStatusRows(const KpiMap<std::string, double>& statuses, std::int64_t n);
// "#rank", agent, count, qualified estimate.
AnalytiquesRows prospectRankingRows(const CrmFigures& f);

// One agent of the CRM card: rank badge, name over its bar (the count's share
// of the highest count) and its estimate, the count over "prospects", a
// chevron; the whole row is one tap target.
class CrmAgentRow : public QWidget {
    Q_OBJECT
public:
    CrmAgentRow(int rank, const std::string& name, std::int64_t count, std::int64_t maxCount, const CrmFigures& f,
                std::function<void()> onTap, QWidget* parent = nullptr);
    QString rankText() const;       // "#1"
    const QString& name() const { return name_; }
    std::int64_t count() const { return count_; }
    double barFraction() const { return fraction_; }
    const QString& caption() const { return caption_; }  // "1 qualifiés · valeur ~2k"

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onTap_;
    int rank_;
    QString name_;
    std::int64_t count_;
    double fraction_;
    QString caption_;
};

// The pipeline of one agent, over the screen: its indicators, its leads by
// status and the sales it made in the page's period.
AnalyticsDetailPage* openProspectsByAgent(const DetailContext& ctx, const CrmFigures& f, const std::string& agent);

// --- Conversions ----------------------------------------------------------------------

struct ConversionFigures {
    double devis = 0;      // D
    double prospect = 0;   // R
    double fidelite = 0;   // L
    double tickets = 0;    // K, resolved over created (0 below one ticket)
    double lost = 0;       // 100 − mean(D, R, L), never below 0
    std::int64_t ticketCount = 0;
    std::int64_t ticketsResolved = 0;
    std::int64_t clientsUniques = 0;
    KpiMap<std::string, std::int64_t> devisParAgent;
    double montantTotalDevis = 0;
    KpiMap<std::string, std::int64_t> prospectsParAgent;
    double montantEstimeProspects = 0;
};
ConversionFigures conversionFigures(const AnalyticsData& d);
std::vector<KpiData> conversionTiles(const ConversionFigures& f);
// "Devis conv.", "Prospect conv.", "Fidèles", "Perdus" in that order.
KpiMap<std::string, double> conversionShares(const ConversionFigures& f);
// Type, rate, share of the four; "—" for the share when they sum to 0.
AnalytiquesRows conversionShareRows(const KpiMap<std::string, double>& shares);
// Métrique, Taux, Cible, Écart, État for the four rates.
AnalytiquesRows conversionMetricRows(const ConversionFigures& f);

// One target row: icon, label, "v.v% / t%", a bar with the target's mark,
// chevron; the whole row is one tap target.
class ConversionTargetRow : public QFrame {
    Q_OBJECT
public:
    ConversionTargetRow(const QString& label, QColor color, const std::string& icon, std::function<void()> onTap,
                        double value, double target, QWidget* parent = nullptr);
    bool reached() const { return reached_; }
    QLabel* valueLabel() const { return value_; }
    // The bar: its fill (0..1), the fill's colour and the mark's left edge.
    double fillFraction() const;
    QColor fillColor() const;
    double markX() const;
    QWidget* bar() const { return bar_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onTap_;
    bool reached_;
    QLabel* value_;
    QWidget* bar_;
};
QWidget* buildConversionRow(const QString& label, QColor color, const std::string& icon, std::function<void()> onTap,
                            double value, double target);

AnalyticsDetailPage* openConversionsDetail(const DetailContext& ctx, double d, double r, double l, double k);
AnalyticsDetailPage* openConversionDevisDetail(const DetailContext& ctx, const ConversionFigures& f);
AnalyticsDetailPage* openConversionProspectDetail(const DetailContext& ctx, const ConversionFigures& f);

}  // namespace tavrin::analytiques
