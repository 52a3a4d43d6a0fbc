#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/services/personnel_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QGridLayout;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class LumoTextField;
class RefreshFollower;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class DepartmentService;

// What the staff screens run on; a null member is the process-wide one.
struct PersonnelScreenServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    JournalOperationService* journal = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's

    IsarDatabaseService& db() const;
    users::UserService& userService() const;
    JournalOperationService& journalService() const;
    // The rights and account deactivation of the staff writes, over userService().
    PersonnelService::Accounts accounts() const;
};

enum class PersonnelViewMode { grid, list, kanban };

// The directory's three filters; the search text is not one of them.
struct PersonnelFilters {
    std::optional<std::string> statut{};
    std::optional<std::int64_t> departementId{};
    std::optional<std::string> poste{};
    // Status or department set, or a position set and not empty.
    bool active() const { return statut || departementId || (poste && !poste->empty()); }
};

// The search (the staff service's own), then the status (exact), the
// department, and the position (contained, case folded).
std::vector<Personnel> personnelFiltered(const PersonnelService& service, const std::string& search,
                                         const PersonnelFilters& filters);
// 3 columns from 1200 px, 2 from 700, else 1.
int personnelGridColumns(int width);

// One board column: the members of one department id (none: without a
// department), with the department when it is loaded.
struct PersonnelBoardColumn {
    std::optional<std::int64_t> departementId;
    std::optional<Department> department;
    std::vector<Personnel> members;
};
// By department id increasing, the members without one last.
std::vector<PersonnelBoardColumn> personnelBoardColumns(const std::vector<Personnel>& shown,
                                                        const std::vector<Department>& departments);
// The distinct positions, sorted by character code.
std::vector<std::string> personnelPostes(const std::vector<Personnel>& all);

// The staff directory: search and three filters, the counts, the members as
// cards, rows or department columns, and the add, edit, open and delete
// actions the user's rights allow.
class PersonnelScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonnelScreen(PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~PersonnelScreen() override;

    void loadData(bool silent = false);
    void setSearch(const QString& text);
    void setStatusFilter(std::optional<std::string> statut);
    void setDepartmentFilter(std::optional<std::int64_t> id);
    void setPosteFilter(std::optional<std::string> poste);
    void clearFilters();
    void setViewMode(PersonnelViewMode mode);

    // The add and edit forms (opened without waiting), the file, and the
    // deletion with its confirmation (opened without waiting).
    QWidget* showAddDialog();
    QWidget* showEditDialog(const Personnel& p);
    QWidget* viewPersonnel(const Personnel& p);
    QWidget* deletePersonnel(std::int64_t id);

    const std::vector<Personnel>& shown() const { return shown_; }
    const std::vector<Department>& departments() const { return departments_; }
    PersonnelService& service() const { return *personnel_; }
    PersonnelViewMode viewMode() const { return viewMode_; }
    bool loading() const { return loading_; }
    bool mayCreate() const { return mayCreate_; }
    bool mayEdit() const { return mayEdit_; }
    bool mayDelete() const { return mayDelete_; }
    int gridColumns() const { return gridColumns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPermissions();
    // The staff form over the directory, opened without waiting.
    QWidget* openForm(std::optional<Personnel> p, PersonnelSaveAction onSave);
    void applyFilters();
    void redraw();
    void redrawTerms();
    void fillFilterLists();
    void rebuildViews();
    void buildGridView();
    void buildListView();
    void buildKanbanView();
    void placeFab();
    void fitGrid();
    std::optional<Department> getDepartment(const std::optional<std::int64_t>& id) const;

    PersonnelScreenServices services_;
    std::shared_ptr<PersonnelService> personnel_;
    std::shared_ptr<DepartmentService> departementsService_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;
    Subscription terminology_;

    bool loading_ = true;
    PersonnelViewMode viewMode_ = PersonnelViewMode::grid;
    bool mayCreate_ = false;
    bool mayEdit_ = false;
    bool mayDelete_ = false;
    std::string search_;
    PersonnelFilters filters_;
    std::vector<Personnel> shown_;
    std::vector<Department> departments_;
    int gridColumns_ = 0;
    bool fillingLists_ = false;

    QLabel* title_ = nullptr;
    QToolButton* clearAction_ = nullptr;
    QStackedWidget* page_ = nullptr;  // progress, or the directory
    LumoTextField* searchField_ = nullptr;
    QComboBox* statusBox_ = nullptr;
    QComboBox* departmentBox_ = nullptr;
    QComboBox* posteBox_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* actifs_ = nullptr;
    QLabel* inactifs_ = nullptr;
    QLabel* results_ = nullptr;
    std::vector<QToolButton*> modeButtons_;
    QStackedWidget* body_ = nullptr;  // empty state, grid, list, board
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyClear_ = nullptr;
    QScrollArea* gridArea_ = nullptr;
    QScrollArea* listArea_ = nullptr;
    QScrollArea* boardArea_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace tavrin::personnel
