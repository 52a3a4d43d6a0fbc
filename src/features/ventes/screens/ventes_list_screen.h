#pragma once

#include <QDialog>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/ventes/models/vente.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrin::ventes {

class CardList;

// One bar of the last seven days.
struct DayData {
    QString label;  // "Lun" .. "Dim"
    double amount = 0;
    DateTime day;   // the day at 00:00
};

// The figures of the dashboard: turnover of the paid sales and number of
// sales of any status, today, this week (from Monday) and this month.
struct VentesDashboard {
    double caToday = 0, caWeek = 0, caMonth = 0;
    int nombreToday = 0, nombreWeek = 0, nombreMonth = 0;
};

class MiniBarChart : public QWidget {
public:
    explicit MiniBarChart(QWidget* parent = nullptr);
    void setDays(std::vector<DayData> days);
    const std::vector<DayData>& days() const { return days_; }
    // The height of each bar for the chart's current size.
    std::vector<double> barHeights() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DayData> days_;
};

// The logged-in cashier's sales history: a dashboard, search and filters
// (status, period), a summary and one card per sale with its details.
class VentesListScreen : public QWidget {
    Q_OBJECT
public:
    explicit VentesListScreen(CashScreenServices services = {}, QWidget* parent = nullptr);
    ~VentesListScreen() override;

    const std::vector<Vente>& ventes() const { return ventes_; }
    const std::vector<Vente>& filteredVentes() const { return filteredVentes_; }
    const VentesDashboard& dashboard() const { return stats_; }
    bool isLoading() const { return isLoading_; }
    std::vector<DayData> last7Days() const;

    void loadData(bool silent = false);
    void setStatutFilter(std::optional<StatutVente> statut);
    const std::optional<StatutVente>& statutFilter() const { return statutFilter_; }
    void pickQuickDateRange(const std::string& key);
    void setDateRange(std::optional<std::pair<DateTime, DateTime>> range);
    const std::optional<std::pair<DateTime, DateTime>>& dateRange() const { return dateRange_; }
    bool isPresetActive(const std::string& key) const;
    void toggleFilterMenu();
    void closeFilterMenu();
    bool isFilterMenuOpen() const { return filterMenu_ != nullptr; }
    QFrame* filterMenu() const { return filterMenu_; }
    void showVenteDetails(const Vente& vente);

private:
    void filterVentes();
    void selectDateRange();
    void refreshView();
    void refreshDashboard();
    void refreshSearchBox();

    CashScreenServices services_;
    LatestLoad load_{this};
    Subscription refreshWatch_;
    Subscription ventesWatch_;
    std::vector<Vente> ventes_;
    std::vector<Vente> filteredVentes_;
    VentesDashboard stats_;
    bool isLoading_ = true;
    std::optional<StatutVente> statutFilter_;
    std::optional<std::pair<DateTime, DateTime>> dateRange_;
    int filterMenuWidth_ = 500;

    QStackedWidget* body_;
    QLabel* statAmount_[3];
    QLabel* statCount_[3];
    MiniBarChart* chart_;
    QWidget* searchBox_;
    QLineEdit* search_;
    QPushButton* clearSearch_;
    QPushButton* menuButton_;
    QWidget* tagsRow_;
    QPushButton* statusTag_;
    QPushButton* periodTag_;
    QLabel* summaryCount_;
    QLabel* summaryTotal_;
    QStackedWidget* listStack_;
    QLabel* empty_;
    CardList* list_;
    QFrame* filterMenu_ = nullptr;
};

// The read-only details of one sale of the history.
class VenteDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit VenteDetailsDialog(const Vente& vente, QWidget* parent = nullptr);
};

// The history's status presentation.
QString ventesListStatutLabel(StatutVente s);

}  // namespace tavrin::ventes
