#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/crm/dashboard/models/crm_dashboard_stats.h"
#include "platform/subscription.h"

class QBarSet;
class QLabel;
class QLineSeries;
class QPieSeries;
class QProgressBar;
class QStackedWidget;

namespace tavrin {
class RefreshFollower;
template <class T>
class PostedValueNotifier;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

// The CRM figures on one page: four headline indicators, then leads and
// sales, activities and customer support, with counter cards and charts.
// Loads on a worker on opening, on its refresh button and, silently, when
// the data repository's refresh counter moves. Writes nothing.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // Where the figures come from: empty, the process's DashboardService.
    using StatsSource = std::function<CrmDashboardStats()>;
    explicit DashboardScreen(StatsSource source = {}, PostedValueNotifier<int>* refreshCounter = nullptr,
                             QWidget* parent = nullptr);
    ~DashboardScreen() override;

    void loadStats(bool silent = false);
    const std::optional<CrmDashboardStats>& statistics() const { return stats_; }
    bool isLoading() const { return loading_; }

    // The amount as a whole number (halves away from zero), thousands
    // separated by blanks, then a blank and the currency symbol.
    static QString formatCurrency(double amount);
    // One decimal, a point, then "%".
    static QString percentText(double rate);
    // A performance bar's text: ratio × 100 kept in 0..100, no decimal, "%".
    static QString barText(double ratio);

    // What the charts show, for the tests.
    std::vector<QBarSet*> leadBarSets() const { return leadSets_; }
    QPieSeries* conversionRing() const { return ring_; }
    std::vector<QLineSeries*> activityLines() const { return activityLines_; }
    std::vector<QLineSeries*> ticketLines() const { return ticketLines_; }

private:
    void showStats();
    QWidget* buildDashboard();

    StatsSource source_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;  // a child of the screen
    Subscription terminology_;
    std::optional<CrmDashboardStats> stats_;
    bool loading_ = true;

    QLabel* title_ = nullptr;
    QStackedWidget* body_ = nullptr;
    std::vector<QLabel*> values_;  // by objectName, refreshed from the figures
    std::vector<QBarSet*> leadSets_;
    QPieSeries* ring_ = nullptr;
    QLabel* ringCentre_ = nullptr;
    std::vector<QLineSeries*> activityLines_;
    std::vector<QLineSeries*> ticketLines_;
    std::vector<QProgressBar*> perfBars_;
    std::vector<QLabel*> perfTexts_;
};

}  // namespace tavrin::crm
