#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "features/personnel/models/conge.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/personnel_competence.h"
#include "features/personnel/screens/personnel_list_screen.h"
#include "features/pointage/models/pointage.h"

class QStackedWidget;
class QTabWidget;

namespace tavrin::pointage {
class PointageService;
}

namespace tavrin::personnel {

class CongeService;
class DepartmentService;
class PersonnelService;

// The file of one staff member: header with quick figures, then six tabs
// (information, education, hours, leave, this month's time clock, skills).
// It shows the record it was opened with, whatever a later edit stores.
class PersonnelDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonnelDetailScreen(Personnel personnel, PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~PersonnelDetailScreen() override;

    void loadData(bool silent = false);
    // The staff form on the record, opened without waiting.
    QWidget* editPersonnel();

    bool loading() const { return loading_; }
    bool mayEdit() const { return mayEdit_; }
    QTabWidget* tabs() const { return tabs_; }
    const Personnel& personnel() const { return personnel_; }

    // "lun. 03/03": the French weekday abbreviation from a fixed table, not
    // from locale data, then dd/MM.
    static QString jourCourt(const DateTime& d);

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildInformationsTab();
    QWidget* buildFormationTab();
    QWidget* buildHorairesTab();
    QWidget* buildCongesTab();
    QWidget* buildPointagesTab();
    QWidget* buildCompetencesTab();

    Personnel personnel_;
    PersonnelScreenServices services_;
    std::shared_ptr<PersonnelService> personnelService_;
    std::shared_ptr<DepartmentService> departmentService_;
    std::shared_ptr<CongeService> congeService_;
    std::shared_ptr<pointage::PointageService> pointageService_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;

    bool loading_ = true;
    bool mayEdit_ = false;
    std::optional<Department> department_;
    std::vector<Conge> conges_;
    std::vector<pointage::Pointage> pointages_;
    std::vector<PersonnelCompetence> competences_;

    QStackedWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

}  // namespace tavrin::personnel
