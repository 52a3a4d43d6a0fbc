#pragma once

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/home/screens/home_context.h"
#include "features/home/screens/home_figures.h"
#include "features/home/screens/home_registry.h"
#include "features/home/widgets/dashboard_topbar.h"
#include "features/home/widgets/home_views.h"
#include "platform/subscription.h"

#include <QPropertyAnimation>
class QScrollArea;

namespace tavrin::home {

// The management dashboard of the desktop shell: a top bar with the module
// tabs, a greeting banner and the figures of the user's role.
class DashboardHomeScreen : public DashboardHomeView {
public:
    DashboardHomeScreen(const DashboardHomeInputs& inputs, HomeContext context, QWidget* parent = nullptr);
    ~DashboardHomeScreen() override;

    void setInputs(const DashboardHomeInputs& inputs) override;
    // A full load; a silent one (a data refresh) does not fade the body in.
    void reload(bool silent);

    bool isLoaded() const { return loaded_; }
    bool isAdmin() const { return isAdmin_; }
    const Figures& figures() const { return figures_; }
    const Grouped& grouped() const { return grouped_; }
    const std::string& selectedTab() const { return selectedTab_; }
    std::vector<DashTab> tabs() const;
    DashboardTopbar* topbar() const { return topbar_; }
    QScrollArea* body() const { return scroll_; }
    // The body's fade-in while it runs; null before it started and once done.
    QPropertyAnimation* fade() const { return fade_; }
    bool fadeStarted() const { return fadeStarted_; }

private:
    void afterInit(std::uint64_t gen, bool silent, bool initOk);
    void applyFigures(std::uint64_t gen, bool silent, Figures f);
    void fadeIn();
    void rebuildTop();
    void rebuildBody();
    void openModule(const ModuleItem& item);

    DashboardHomeInputs inputs_;
    HomeContext ctx_;
    Subscription refreshSub_;
    std::uint64_t generation_ = 0;

    bool isAdmin_ = false;
    bool hasPos_ = false;
    ModuleFlags flags_;
    bool loaded_ = false;
    Figures figures_;
    Grouped grouped_;
    std::string selectedTab_;

    DashboardTopbar* topbar_;
    QScrollArea* scroll_;
    QPointer<QPropertyAnimation> fade_;
    bool fadeStarted_ = false;
};

}  // namespace tavrin::home
