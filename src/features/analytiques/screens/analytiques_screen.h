#pragma once
// The analytics module's page ("Analytiques & KPIs"): the period, the
// display filters and the data map of every indicator of the period, read
// on a worker and shown in twelve tab pages. The screen only reads.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_models.h"
#include "features/users/models/user.h"

class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::analytiques {

class AnalyticsHeader;
class FilterPanel;
class TabScaffold;
class TabStrip;
class AnalytiquesScreen;

// Builds one tab page from the screen's state; a page reads the state and
// changes nothing.
using AnalyticsTabBuilder = std::function<TabScaffold*(const AnalytiquesScreen&)>;
inline constexpr int kAnalyticsTabCount = 12;

class AnalytiquesScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The indicators' source; null: the process-wide service.
        AnalyticsKpiService* service = nullptr;
        // Reads the data map of a period (on a worker) in place of the service.
        std::function<AnalyticsData(const DateTime& debut, const DateTime& fin)> fetch{};
        // The logged-in user whose rights the load checks. Empty: the user service's.
        std::function<std::optional<users::User>()> currentUser{};
    };
    explicit AnalytiquesScreen(QWidget* parent = nullptr);
    explicit AnalytiquesScreen(Options options, QWidget* parent = nullptr);
    ~AnalytiquesScreen() override;

    // The page builders of the tab positions, set once at start-up by the
    // tab pages' modules; a position without one shows an empty page.
    static std::array<AnalyticsTabBuilder, kAnalyticsTabCount>& tabBuilders();

    // The state the pages read.
    PeriodType period() const { return period_; }
    const DateTime& debut() const { return debut_; }
    const DateTime& fin() const { return fin_; }
    QString periodLabel() const;
    bool isLoading() const { return loadsRunning_ > 0; }
    bool showFilters() const { return showFilters_; }
    const FilterState& filters() const { return filters_; }
    const AnalyticsData& data() const { return data_; }
    const FilterChoices& choices() const { return choices_; }
    int currentTab() const;
    // How many loads were started (tests count them).
    int loadsStarted() const { return loadsStarted_; }

    // The frame's actions, as its controls call them.
    void choosePeriod(PeriodType type);
    void refresh() { loadAllData(); }
    void toggleFilters();
    void setFilters(const FilterState& filters);
    void resetFilters() { setFilters({}); }
    void selectTab(int index);
    // The export belongs to the export flow; the menu hands it the format.
    std::function<void(const QString& format)> onExport;

    AnalyticsHeader* header() const { return header_; }
    FilterPanel* filterPanel() const { return filterPanel_; }
    QWidget* filterHolder() const { return filterHolder_; }
    TabStrip* tabStrip() const { return tabStrip_; }
    QStackedWidget* body() const { return body_; }
    QWidget* loadingView() const { return loading_; }
    // The page at a tab position; null while it is not built.
    QWidget* tabPage(int index) const;

private:
    void loadAllData();
    void selectCustomDateRange();
    void rebuild();
    void rebuildFilterPanel();
    void showCurrentPage();
    void markPagesStale();
    void goBack();

    Options options_;
    PeriodType period_ = PeriodType::mois;
    DateTime debut_;
    DateTime fin_;
    bool showFilters_ = false;
    FilterState filters_;
    AnalyticsData data_;
    FilterChoices choices_;
    int loadsRunning_ = 0;
    int loadsStarted_ = 0;
    std::unique_ptr<ventes::LatestLoad> load_;

    AnalyticsHeader* header_ = nullptr;
    QWidget* filterHolder_ = nullptr;
    QVBoxLayout* filterHolderLayout_ = nullptr;
    FilterPanel* filterPanel_ = nullptr;
    QPropertyAnimation* filterAnim_ = nullptr;
    TabStrip* tabStrip_ = nullptr;
    QStackedWidget* outer_ = nullptr;  // the loading view or the pages
    QWidget* loading_ = nullptr;
    QStackedWidget* body_ = nullptr;
    std::array<QWidget*, kAnalyticsTabCount> pages_{};
    std::array<bool, kAnalyticsTabCount> stale_{};
};

}  // namespace tavrin::analytiques
