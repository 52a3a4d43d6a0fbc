#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "features/personnel/screens/personnel_list_screen.h"

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {
class RefreshFollower;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class CongeService;
class DepartmentService;

// The staff module's home: a collapsible side bar with two figures and the
// module's pages (directory, leave, payroll, organisation), the selected one
// beside it, created anew at each selection.
class PersonnelHubScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRepertoire = 0;
    static constexpr int kConges = 1;
    static constexpr int kPaie = 2;
    static constexpr int kOrganisation = 3;

    explicit PersonnelHubScreen(PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~PersonnelHubScreen() override;

    void loadData(bool silent = false);
    void select(int index);
    void setExpanded(bool on);

    int selected() const { return selected_; }
    bool expanded() const { return expanded_; }
    bool loading() const { return loading_; }
    // The page shown, null while loading.
    QWidget* page() const { return page_; }
    std::vector<QPushButton*> navItems() const { return items_; }

private:
    void redraw();
    void showPage();

    PersonnelScreenServices services_;
    std::shared_ptr<PersonnelService> personnel_;
    std::shared_ptr<CongeService> conges_;
    std::shared_ptr<DepartmentService> departments_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;
    int selected_ = 0;
    bool expanded_ = true;
    bool loading_ = true;

    QFrame* sidebar_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* figures_ = nullptr;
    QLabel* employes_ = nullptr;
    QLabel* enConge_ = nullptr;
    std::vector<QPushButton*> items_;
    QToolButton* toggle_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace tavrin::personnel
