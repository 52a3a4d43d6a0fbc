#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "features/home/widgets/erp_navigation.h"
#include "features/home/widgets/erp_shell_common.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {
class PageStack;
class SyncedImageWidget;
}  // namespace tavrin

namespace tavrin::home {

class ErpBottomNav;
struct BottomNavItem;
class HomeView;

// One entry of the narrow shell's drawer, for the user shown now.
struct DrawerEntry {
    QString section;  // "" for the entries above the sections
    QString label;
    std::string icon;
    std::string screenId;  // empty: an action of the shell (home, settings)
    QString title;
    std::string code;
};

// The main layout on a window narrower than 1024 px: an app bar at home, a
// drawer with the modules the user may open, the body (the home or one
// module in a page stack of its own) and the bottom bar.
class ErpShellMobile : public QWidget {
    Q_OBJECT
public:
    explicit ErpShellMobile(ShellOptions options = {}, QWidget* parent = nullptr);
    ~ErpShellMobile() override;

    // The drawer's entries for a user, in order, with only registered screens.
    static std::vector<DrawerEntry> drawerEntries(const std::optional<users::User>& user,
                                                  const ModuleScreenRegistry& registry);

    void switchTo(QWidget* screen, const QString& title, const std::string& code);
    void switchToScreen(const std::string& screenId, const QString& title, const std::string& code);
    void goHome();
    void openParametres();
    void onBottomNavTap(const BottomNavItem& item);
    void logout();
    void openDrawer();
    void closeDrawer();
    void setSearchOpen(bool open);

    bool drawerOpen() const;
    QWidget* drawer() const { return drawer_; }
    ErpBottomNav* bottomNav() const { return bottomNav_; }
    QWidget* appBar() const { return appBar_; }
    QLineEdit* searchField() const { return searchField_; }
    QWidget* currentModule() const { return currentModule_; }
    const std::string& currentScreenId() const { return currentScreenId_; }
    const QString& currentTitle() const { return currentTitle_; }
    const std::string& currentNavCode() const { return currentNavCode_; }
    int contentVersion() const { return contentVersion_; }
    bool searchOpen() const { return searchOpen_; }
    const QString& searchQuery() const { return searchQuery_; }
    const QuickAccessCodes& quickAccessCodes() const { return quickAccess_; }
    PageStack* moduleNavigator() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildAppBar();
    void refreshAppBar();
    void rebuildDrawer();
    void rebuildBody();
    void updateHomeInputs();
    void placeDrawer();
    void runDrawerEntry(const DrawerEntry& entry);
    void ping();

    ShellContext context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<std::atomic<bool>> pingInFlight_ = std::make_shared<std::atomic<bool>>(false);

    bool clientMode_ = false;
    QString logoPath_;
    // The signed-in user's staff photo, for the drawer's header.
    std::optional<std::string> avatar_;
    bool searchOpen_ = false;
    QString searchQuery_;
    QPointer<QWidget> currentModule_;
    std::string currentScreenId_;
    QString currentTitle_ = QStringLiteral("Accueil");
    int contentVersion_ = 0;
    std::string currentNavCode_ = "home";
    QuickAccessCodes quickAccess_{std::vector<std::string>{}};

    QWidget* appBar_ = nullptr;
    QWidget* normalBar_ = nullptr;
    QWidget* searchBar_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* logo_ = nullptr;
    SyncedImageWidget* logoImage_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QPushButton* searchClear_ = nullptr;
    ShellContentArea* body_ = nullptr;
    ErpBottomNav* bottomNav_ = nullptr;
    QWidget* scrim_ = nullptr;
    QWidget* drawer_ = nullptr;
    QVBoxLayout* drawerLayout_ = nullptr;
    QPointer<PageStack> moduleNavigator_;
    QPointer<HomeView> homeView_;

    Subscription pingTimer_;
    Subscription decimalsWatch_;
};

}  // namespace tavrin::home
