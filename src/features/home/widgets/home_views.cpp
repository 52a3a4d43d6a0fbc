/*
 * Holds one pair of factory functions and creates the home and dashboard views through them.
 * setHomeViewFactories replaces both together; until a factory is set, its create function returns
 * nullptr, which callers must handle.
 */
#include "features/home/widgets/home_views.h"

#include <utility>

namespace tavrin::home {

namespace {

struct HomeViewFactories {
    HomeViewFactory home;
    DashboardHomeViewFactory dashboard;
};

// Built on first use, so it is ready whenever a caller first needs it.
HomeViewFactories& installedHomeViews() {
    static HomeViewFactories factories;
    return factories;
}

}  // namespace

void setHomeViewFactories(HomeViewFactory home, DashboardHomeViewFactory dashboard) {
    installedHomeViews() = {std::move(home), std::move(dashboard)};
}

HomeView* createHomeView(const HomeScreenInputs& inputs, QWidget* parent) {
    const auto& factory = installedHomeViews().home;
    return factory ? factory(inputs, parent) : nullptr;
}

DashboardHomeView* createDashboardHomeView(const DashboardHomeInputs& inputs, QWidget* parent) {
    const auto& factory = installedHomeViews().dashboard;
    return factory ? factory(inputs, parent) : nullptr;
}

}  // namespace tavrin::home
