#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "features/home/widgets/erp_navigation.h"
#include "features/home/widgets/erp_shell_common.h"
#include "platform/subscription.h"

class QKeyEvent;
class QVariantAnimation;
class QStackedLayout;

namespace tavrin {
class PageStack;
}

namespace tavrin::home {

class ErpSidebar;
class ErpTopbar;
class HomeView;
class DashboardHomeView;

// Lies over the whole shell while a LAN client cannot reach its server and
// takes every pointer event.
class BlockingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit BlockingOverlay(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A progress circle on the page background, until the shell's first load ends.
class ErpLoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit ErpLoadingScreen(QWidget* parent = nullptr);
};

// The desktop main layout: the side bar on the left; on the right the top
// bar over the home, or the one open module in a page stack of its own. It
// owns the Esc key (through one application-wide filter), the logout, the
// quick-access list, the settings with their way back, and on a LAN client
// the server ping with the blocking layer.
class ErpShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 230;
    static constexpr int kCollapsedWidth = 62;
    static constexpr std::chrono::seconds kPingPeriod{10};

    explicit ErpShell(ShellOptions options = {}, QWidget* parent = nullptr);
    ~ErpShell() override;

    // --- navigation ---------------------------------------------------------------
    std::vector<SideCategory> filteredSideCategories() const;
    std::vector<ModuleItem> quickAccessItems() const;
    // Opens a module screen (the shell takes it) under a title.
    void switchTo(QWidget* screen, const QString& title);
    // The same by screen name; nothing when the screen is not registered.
    void switchToScreen(const std::string& screenId, const QString& title);
    void goHome();
    void openParametres();
    void openSyncParams();
    void toggleQuickAccess(const std::string& code);
    void logout();
    // The Esc rules; true when the event was used.
    bool handleKey(QKeyEvent* event);
    static bool hasEditableTextFocus();

    // --- what is shown ------------------------------------------------------------
    bool loaded() const { return loaded_; }
    bool sidebarExpanded() const { return sidebarExpanded_; }
    bool homeSidebarExpanded() const { return homeSidebarExpanded_; }
    QWidget* currentModule() const { return currentModule_; }
    const std::string& currentScreenId() const { return currentScreenId_; }
    const QString& currentTitle() const { return currentTitle_; }
    int contentVersion() const { return contentVersion_; }
    const QString& searchQuery() const { return searchQuery_; }
    const QuickAccessCodes& quickAccessCodes() const { return quickAccess_; }
    const ModuleLabelMap& moduleLabels() const { return moduleLabels_; }
    PageStack* moduleNavigator() const;
    ErpSidebar* sidebar() const { return sidebar_; }
    ErpTopbar* topbar() const { return topbar_; }
    BlockingOverlay* blockingOverlay() const { return overlay_; }
    bool isClientMode() const { return context_.isClientMode(); }
    bool showUtilisateurs() const;
    bool showAudit() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void loadAvatar();
    void loadModuleLabels();
    void startPing();
    void ping();
    void refresh();
    void rebuildContent();
    void updateHomeInputs();
    void restoreModuleBody(const std::string& screenId, const QString& title);
    void openSettingsWith(std::optional<QString> section, bool withModuleCode);
    void updateOverlay();
    QString layoutName() const;
    QString companyName() const;
    bool isDashboardHome() const;
    bool rootCanGoBack(PageStack* root) const;

    ShellContext context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<std::atomic<bool>> pingInFlight_ = std::make_shared<std::atomic<bool>>(false);

    bool sidebarExpanded_ = false;
    bool homeSidebarExpanded_ = false;
    bool lastTablet_ = false;
    QString logoPath_;
    // The signed-in user's staff photo, for the top bar and the dashboard.
    std::optional<std::string> avatar_;
    bool loaded_ = false;
    QuickAccessCodes quickAccess_;
    ModuleLabelMap moduleLabels_;
    QPointer<QWidget> currentModule_;
    std::string currentScreenId_;
    QString currentTitle_ = QStringLiteral("Accueil");
    int contentVersion_ = 0;
    QString searchQuery_;

    QStackedLayout* stack_ = nullptr;
    ErpLoadingScreen* loading_ = nullptr;
    QWidget* main_ = nullptr;
    QWidget* sidebarColumn_ = nullptr;
    QVariantAnimation* sidebarAnimation_ = nullptr;
    ErpSidebar* sidebar_ = nullptr;
    ErpTopbar* topbar_ = nullptr;
    ShellContentArea* content_ = nullptr;
    QPointer<PageStack> moduleNavigator_;
    QPointer<HomeView> homeView_;
    QPointer<DashboardHomeView> dashboardView_;
    BlockingOverlay* overlay_ = nullptr;
    QPointer<QWidget> pendingModule_;

    Subscription pingTimer_;
    Subscription connectionWatch_;
    Subscription decimalsWatch_;
};

}  // namespace tavrin::home
