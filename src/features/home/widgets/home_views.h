#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::home {

// Opens a module's screen in the shell's content area under a title.
using NavigateAction = std::function<void(QWidget* screen, const QString& title)>;

// What a shell hands the module home page at every rebuild.
struct HomeScreenInputs {
    QString searchQuery;                       // the top bar's module search, as typed
    NavigateAction navigate;
    std::vector<std::string> quickAccessCodes;  // pinned modules, in pinning order
    std::function<void(const std::string& moduleCode)> toggleQuickAccess;
    QString layout = QStringLiteral("classique");  // "classique", "compact" or "dashboard"
};

// What the desktop shell hands the dashboard home page at every rebuild.
struct DashboardHomeInputs {
    NavigateAction navigate;
    QString logoPath;
    QString companyName;
    std::optional<std::string> userId;
    std::optional<std::string> avatar;  // the staff photo name
    QString initials = QStringLiteral("U");
    QString firstName;
    QString groupName;
    std::function<void()> logout;
    std::function<void()> openParametres;
    // Empty when the user may not manage users: the dashboard then offers no users entry.
    std::function<void()> openUtilisateurs;
};

// The two home pages the shells show when no module is open. The shells
// only know these interfaces; the home feature installs the pages that
// implement them once at start-up, so the shells build without it.
class HomeView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setInputs(const HomeScreenInputs& inputs) = 0;
};

class DashboardHomeView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setInputs(const DashboardHomeInputs& inputs) = 0;
};

using HomeViewFactory = std::function<HomeView*(const HomeScreenInputs&, QWidget* parent)>;
using DashboardHomeViewFactory = std::function<DashboardHomeView*(const DashboardHomeInputs&, QWidget* parent)>;

void setHomeViewFactories(HomeViewFactory home, DashboardHomeViewFactory dashboard);
// Null while no home page is installed: the shell's home area then stays empty.
HomeView* createHomeView(const HomeScreenInputs& inputs, QWidget* parent);
DashboardHomeView* createDashboardHomeView(const DashboardHomeInputs& inputs, QWidget* parent);

}  // namespace tavrin::home
