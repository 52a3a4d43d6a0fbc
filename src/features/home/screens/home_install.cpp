/*
 * Connects the home screens to the process-wide services. installHomeViews fills the shared figure
 * sources and registers the two view factories; each factory, when called, builds a screen on a
 * context from processHomeContext. That context points to the same figure sources, so what is
 * installed here is what the screens read.
 */
#include "features/home/screens/home_install.h"

#include <QThreadPool>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_http.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/home/screens/dashboard_home_screen.h"
#include "features/home/screens/home_figures.h"
#include "features/home/screens/home_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/personnel/services/staff_figure_sources.h"
#include "features/pointage/services/pointage_figure_sources.h"
#include "features/stocks/services/stock_figure_sources.h"
#include "features/tresorerie/services/treasury_figure_sources.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/plugins/plugins.h"

namespace tavrin::home {

// Apart from the worker, the context holds plain pointers to objects it does not own. The worker
// wraps the task with LanBackgroundScope::carried on the calling thread, before the pool takes it,
// so what the wrapper captures comes from the caller and not from the pool's thread.
HomeContext processHomeContext() {
    return HomeContext{
        .database = &IsarDatabaseService::instance(),
        .users = &users::UserService::instance(),
        .parametres = &parametres::ParametresService::instance(),
        .preferences = &plugins::preferences(),
        .terminology = &AppTerminologyService::instance(),
        .screens = &ModuleScreenRegistry::instance(),
        .sources = &figureSources(),
        .refreshCounter = &DataRepositoryFeed::instance().refreshCounter(),
        .worker = [](std::function<void()> work) { QThreadPool::globalInstance()->start(LanBackgroundScope::carried(std::move(work))); },
    };
}

void installHomeViews() {
    FigureSources& sources = figureSources();
    // A source already set is kept, so one plugged in earlier wins. The service is looked up when
    // the figure is asked for, not at installation.
    if (!sources.salesStats) sources.salesStats = [] { return ventes::VentesService::instance().getStats(); };
    if (!sources.activePromotions)
        sources.activePromotions = [] {
            return static_cast<std::int64_t>(catalogue::PromotionService::instance().getPromotionsActives().size());
        };
    stocks::installStockFigureSources(sources);
    personnel::installStaffFigureSources(sources);
    pointage::installTimeClockFigureSources(sources);
    tresorerie::installTreasuryFigureSources(sources);
    if (!sources.supplierStats) sources.supplierStats = [] { return fournisseurs::FournisseurService::instance().getStats(); };
    // A list and not a single slot: this initializer joins those already there, and facturation is
    // not initialized until it is run.
    sources.dashboardInitializers.push_back([] { facturation::FacturationService::instance().initialize(); });
    // The lambdas capture nothing and build a new context for each screen.
    setHomeViewFactories(
        [](const HomeScreenInputs& inputs, QWidget* parent) -> HomeView* {
            return new HomeScreen(inputs, processHomeContext(), parent);
        },
        [](const DashboardHomeInputs& inputs, QWidget* parent) -> DashboardHomeView* {
            return new DashboardHomeScreen(inputs, processHomeContext(), parent);
        });
}

}  // namespace tavrin::home
