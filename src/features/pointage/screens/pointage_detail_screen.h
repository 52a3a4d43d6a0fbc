#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_pointage.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/pointage/models/pointage.h"
#include "features/pointage/models/pointage_resume.h"
#include "features/pointage/screens/pointage_screen.h"

class QStackedWidget;

namespace tavrin::personnel {
class DepartmentService;
}

namespace tavrin::pointage {

// A complete record: not absent, arrival and departure, and in four-punch
// mode both break punches.
bool pointageEstComplet(const Pointage& p, const parametres::ParametresPointage& s);
// The arrival's day at the planned start minus the arrival, never negative.
Duration pointageAvance(const Pointage& p, const parametres::ParametresPointage& s);

// One staff member's time-clock month: identity and planned hours, four
// month cards, punctuality and charts, then the month's records. It only
// reads; a month change recomputes from the records in memory.
class PointageDetailScreen : public QWidget {
    Q_OBJECT
public:
    PointageDetailScreen(personnel::Personnel personnel, int mois, int annee, PointageScreenServices services = {},
                         QWidget* parent = nullptr);
    ~PointageDetailScreen() override;

    void loadData();
    void nextMonth();
    void previousMonth();

    bool loading() const { return loading_; }
    int shownMonth() const { return mois_; }
    int shownYear() const { return annee_; }
    const std::vector<Pointage>& monthRecords() const { return records_; }
    const PointageResume& resume() const { return resume_; }
    const parametres::ParametresPointage& settings() const { return settings_; }

private:
    void refreshData();
    void rebuild();
    QWidget* buildPersonnelHeader();
    QWidget* buildMonthSelector();
    QWidget* buildSummaryStats();
    QWidget* buildPointagesList();
    QWidget* buildPointageListItem(const Pointage& p);

    personnel::Personnel personnel_;
    PointageScreenServices services_;
    // Shared with the load in flight, which may outlive the screen.
    std::shared_ptr<PointageService> service_;
    std::shared_ptr<personnel::DepartmentService> departments_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;

    int mois_;
    int annee_;
    bool loading_ = true;
    std::vector<Pointage> records_;
    PointageResume resume_{};
    std::optional<personnel::Department> department_;
    parametres::ParametresPointage settings_ = parametres::ParametresPointage::defaut();

    QStackedWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace tavrin::pointage
