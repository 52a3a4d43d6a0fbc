#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_pointage.h"
#include "features/personnel/models/personnel.h"
#include "features/pointage/models/pointage.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
class RefreshFollower;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace parametres {
class ParametresService;
}
namespace ventes {
class LatestLoad;
}
namespace personnel {
class PersonnelService;
}
}  // namespace tavrin

namespace tavrin::pointage {

class PointageService;

// What the time-clock screens run on; a null member is the process-wide one.
struct PointageScreenServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's

    IsarDatabaseService& db() const;
    users::UserService& userService() const;
    parametres::ParametresService& parametresService() const;
};

// "Janvier" .. "Décembre" for 1 .. 12.
QString pointageMoisNom(int mois);
// "lun. 03 févr.": the French abbreviations of one fixed table, not locale data.
QString pointageJourMois(const DateTime& d);
// "lun."
QString pointageJourAbrege(const DateTime& d);
// The arrival status of a record against the planned start, tolerance and
// punch mode of `s`: "Absent", "Incomplet", "En retard", "En avance" or
// "À l'heure"; minutes truncated toward zero.
std::string pointageStatutArrivee(const Pointage& p, const parametres::ParametresPointage& s);
// The colour that codes a status wherever it is shown (grey for any other text).
QColor pointageStatutColor(const std::string& statut);
// "2.5h": one decimal with a point.
QString pointageHeuresDecimal(double heures);
// The month after / before (mois 1..12).
void pointageMoisSuivant(int& mois, int& annee);
void pointageMoisPrecedent(int& mois, int& annee);

// Parts the time-clock pages share. The loading page, its bar named barName.
QWidget* pointagePageAttente(const char* barName);
// The month's line: "<prefix>PrevMonth", the month and year ("<prefix>MonthLabel"),
// "<prefix>NextMonth", centred; the arrows run previous and next.
QWidget* pointageSelecteurMois(QWidget* page, const QString& prefix, int mois, int annee, std::function<void()> previous,
                               std::function<void()> next);
// Puts nouveau in body in place of content (taken out of the tree at once,
// as a click handler of it may still run, and deleted later) and shows it.
void pointageRemplacerContenu(QStackedWidget* body, QWidget*& content, QWidget* nouveau);
// The narrow band of a status's colour at a record's left edge.
QWidget* pointageBandeStatut(const QColor& couleur);

// One month of every staff member's time-clock records: four month figures,
// then a calendar whose weekdays open a panel of the day's records, or a
// table of monthly totals per active member. It records nothing itself: the
// import wizard it opens does.
class PointageScreen : public QWidget {
    Q_OBJECT
public:
    explicit PointageScreen(PointageScreenServices services = {}, QWidget* parent = nullptr);
    ~PointageScreen() override;

    void loadData(bool silent = false);
    void selectDate(const DateTime& day);
    void closeSidebar();
    void nextMonth();
    void previousMonth();
    void setCalendarMode(bool calendar);
    void setSearch(const QString& text);
    // The wizard, pushed on the page stack; a true result reloads.
    QWidget* openImport();
    QWidget* navigateToDetail(const personnel::Personnel& p);

    bool loading() const { return loading_; }
    bool importAllowed() const { return importAllowed_; }
    int shownMonth() const { return mois_; }
    int shownYear() const { return annee_; }
    bool calendarMode() const { return calendar_; }
    const std::optional<DateTime>& selectedDay() const { return selected_; }
    std::optional<personnel::Personnel> getPersonnel(std::int64_t id) const;
    std::string getStatutArrivee(const Pointage& p) const { return pointageStatutArrivee(p, settings_); }
    const parametres::ParametresPointage& settings() const { return settings_; }
    PointageService& service() const { return *service_; }

    // Tests: the detail screen's opener instead of the page stack.
    std::function<void(const personnel::Personnel&, int mois, int annee)> onOpenDetailForTests;

private:
    void loadPermissions();
    void rebuild();
    QWidget* buildAppBar();
    QWidget* buildMonthSelector();
    QWidget* buildStatsBar();
    QWidget* buildViewToggleBar();
    QWidget* buildCalendarView();
    QWidget* buildTableView();
    QWidget* buildSidebar(bool animate);
    void rebuildSidebarList();

    PointageScreenServices services_;
    // Shared with the load in flight, which may outlive the screen.
    std::shared_ptr<PointageService> service_;
    std::shared_ptr<personnel::PersonnelService> staff_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;
    Subscription terminology_;

    bool importAllowed_ = false;
    std::vector<personnel::Personnel> actifs_;
    parametres::ParametresPointage settings_ = parametres::ParametresPointage::defaut();
    bool loading_ = true;
    int mois_ = 1;
    int annee_ = 2000;
    bool calendar_ = true;
    bool toggleChanged_ = false;
    std::optional<DateTime> selected_;
    QString search_;

    QVBoxLayout* root_ = nullptr;
    QWidget* appBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* sidebarList_ = nullptr;
};

}  // namespace tavrin::pointage
