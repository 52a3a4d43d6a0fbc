#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/activite.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class ActiviteService;
class CalendrierMonthView;

// A null service is the process-wide one.
struct CalendrierServices {
    ActiviteService* activites = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
};

// The calendar opened from a lead: the activity form for that lead opens
// once the first load is in; a creation closes the page.
struct CalendrierLeadParams {
    std::string leadId;
    std::string leadTitre;
    std::function<void()> onActiviteAjoutee{};
    LeadService::Options leadOptions{};  // the form's lead service, for the lead's log
};

// The CRM agenda: a month calendar with a marker per activity of a day, the
// selected day's activities as cards, four counters and the activity form
// for creating and editing. Days before today list and mark nothing.
class CalendrierScreen : public QWidget {
    Q_OBJECT
public:
    explicit CalendrierScreen(CalendrierServices services = {}, QWidget* parent = nullptr);
    CalendrierScreen(CalendrierServices services, CalendrierLeadParams lead, QWidget* parent = nullptr);
    ~CalendrierScreen() override;

    void selectDay(const QDate& day);
    QDate selectedDay() const { return selected_; }
    // The day rule: activities starting that day, none for a past day,
    // earliest first.
    std::vector<Activite> activitesForDay(const QDate& day) const;
    int markersFor(const QDate& day) const;  // at most 3
    bool isSelectedDatePassed() const;
    QString formatSelectedDate() const;
    static QString formatTime(const DateTime& t);

    // What a long press on a day, the floating button and a card's tap do.
    void longPressDay(const QDate& day);
    void showAjouterActiviteDialog(std::optional<QDate> datePreselection = std::nullopt);
    void showActiviteDetails(const Activite& a);
    // The form for the lead the screen was opened for.
    void showAddActivityDialogForLead();
    const std::optional<CalendrierLeadParams>& leadParams() const { return lead_; }
    void reload(bool silent = false);

    // The first day of each week the calendar shows: six for the month, then
    // two or one around the selected day as the format button chooses.
    QList<QDate> shownWeekStarts() const;

    bool mayCreate() const { return mayCreate_; }
    bool mayModify() const { return mayModify_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void redraw();
    void rebuildDayList();
    void placeFab();

    CalendrierServices services_;
    std::optional<CalendrierLeadParams> lead_;
    bool leadFormShown_ = false;
    std::unique_ptr<ventes::LatestLoad> load_;
    Subscription refresh_;
    Subscription terminology_;
    bool mayCreate_ = false;
    bool mayModify_ = false;
    bool loading_ = true;
    QDate selected_;
    std::vector<Activite> activites_;
    int total_ = 0;
    int aujourdhui_ = 0;
    int enRetard_ = 0;

    QLabel* title_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* totalValue_ = nullptr;
    QLabel* todayValue_ = nullptr;
    QLabel* lateValue_ = nullptr;
    QLabel* dayValue_ = nullptr;
    CalendrierMonthView* calendar_ = nullptr;
    QPushButton* formatButton_ = nullptr;
    QLabel* dayHeading_ = nullptr;
    QLabel* dayBadge_ = nullptr;
    QStackedWidget* dayBody_ = nullptr;
    QVBoxLayout* dayCards_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace tavrin::crm
