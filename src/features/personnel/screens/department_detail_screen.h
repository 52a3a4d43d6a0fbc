#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/poste.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/personnel_list_screen.h"

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin::personnel {

class PosteDialog;

// The page of one department: its members filtered by position, the
// department's positions with their dialogs, and a new member through the
// staff form. Every load shows the indicator.
class DepartmentDetailScreen : public QWidget {
    Q_OBJECT
public:
    // The filter value of the members without a position of the department.
    static constexpr std::int64_t kSansPoste = -1;

    explicit DepartmentDetailScreen(Department department, PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~DepartmentDetailScreen() override;

    void loadData();
    // none: all members; kSansPoste; else a position's id.
    void setFilter(std::optional<std::int64_t> filter);
    void setCardsView(bool on);

    // The flows, opened without waiting; each returns its dialog.
    PosteDialog* showAddPosteDialog();
    PosteDialog* showEditPosteDialog(const Poste& poste);
    QWidget* deletePoste(const Poste& poste);
    QWidget* showAddPersonnelDialog();
    // The member's file, pushed over this page; the page reloads once it is gone.
    QWidget* viewPersonnel(const Personnel& p);

    // The record the add-member flow hands to the staff form.
    Personnel preparedMember() const;

    const Department& department() const { return department_; }
    const std::optional<std::int64_t>& filter() const { return filter_; }
    bool cardsView() const { return cardsView_; }
    bool loading() const { return loading_; }
    bool mayCreate() const { return mayCreate_; }
    const std::vector<Poste>& postes() const { return postes_; }
    DepartmentService& service() const { return *departments_; }
    std::vector<Personnel> members() const;
    std::vector<Personnel> membersWithoutPoste() const;
    std::vector<Personnel> filteredMembers() const;
    QString filterLabel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFab();
    void redraw();
    void buildSidebar();
    void buildMembers();
    QWidget* buildPosteItem(const Poste& poste);
    QWidget* buildMemberCard(const Personnel& p);
    QWidget* buildCompactCard(const Personnel& p);
    std::optional<Personnel> manager() const;

    Department department_;
    PersonnelScreenServices services_;
    std::shared_ptr<DepartmentService> departments_;
    std::shared_ptr<PersonnelService> personnel_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;

    bool loading_ = true;
    bool cardsView_ = false;
    bool mayCreate_ = false;
    std::optional<std::int64_t> filter_;
    std::vector<Personnel> staff_;
    std::vector<Poste> postes_;

    QStackedWidget* page_ = nullptr;
    QScrollArea* sidebar_ = nullptr;
    QLabel* filterLabel_ = nullptr;
    QLabel* filteredCount_ = nullptr;
    QToolButton* listButton_ = nullptr;
    QToolButton* cardsButton_ = nullptr;
    QScrollArea* membersArea_ = nullptr;
    QWidget* fab_ = nullptr;
};

// The organisation page's opener of a department's page, over the same services.
DepartementsScreen::DetailOpener departmentDetailOpener(PersonnelScreenServices services);

}  // namespace tavrin::personnel
