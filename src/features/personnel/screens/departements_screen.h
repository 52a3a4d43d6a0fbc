/*
 * Declares the department page and the state shared by its loads and its drawing. loadData
 * refreshes the services and staff_, then the private builders recreate both tabs from them, and
 * the dialogs lead back to loadData.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/screens/personnel_list_screen.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabWidget;

namespace tavrin {
class RefreshFollower;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class DepartmentDialog;
class DepartmentService;
struct DepartmentNode;

// The organisation page: the departments as a list and as a chart by
// parent, their counts, and the create, change and delete dialogs.
class DepartementsScreen : public QWidget {
    Q_OBJECT
public:
    // Opens a department's page; the screen reloads once that page is gone.
    using DetailOpener = std::function<QWidget*(QWidget* from, const Department&)>;

    explicit DepartementsScreen(PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~DepartementsScreen() override;

    // With silent set, the current content stays visible during the load instead of the waiting
    // page.
    void loadData(bool silent = false);
    DepartmentDialog* showCreateDialog();
    DepartmentDialog* showEditDialog(const Department& d);
    QWidget* deleteDepartment(const Department& d);
    QWidget* openDetail(const Department& d);
    // Until an opener is set, openDetail returns null.
    void setDetailOpener(DetailOpener open) { detail_ = std::move(open); }

    DepartmentService& service() const { return *departments_; }
    // The reference stays valid with the screen, but the next load replaces the contents.
    const std::vector<Personnel>& staff() const { return staff_; }
    bool loading() const { return loading_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    void redraw();
    void buildList();
    void buildChart();
    QWidget* buildNode(const DepartmentNode& node);
    QWidget* buildChartCard(const Department& d);
    std::vector<Personnel> employees(const Department& d) const;
    std::optional<Personnel> responsable(const Department& d) const;

    // Must stay declared before the two services: members are built in this order, and both take
    // their database from it.
    PersonnelScreenServices services_;
    // Shared because the dialogs' save functions hold it too.
    std::shared_ptr<DepartmentService> departments_;
    std::shared_ptr<PersonnelService> personnel_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;
    DetailOpener detail_;
    // Starts true, so the first redraw shows the waiting page.
    bool loading_ = true;
    std::vector<Personnel> staff_;

    QStackedWidget* page_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* actifs_ = nullptr;
    QLabel* employes_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QScrollArea* list_ = nullptr;
    QScrollArea* chart_ = nullptr;
};

}  // namespace tavrin::personnel
