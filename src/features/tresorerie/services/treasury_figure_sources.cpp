#include "features/tresorerie/services/treasury_figure_sources.h"

#include "features/home/screens/home_figures.h"
#include "features/tresorerie/services/tresorerie_service.h"

namespace tavrin::tresorerie {

void installTreasuryFigureSources(home::FigureSources& sources, std::function<TresorerieService&()> service) {
    if (!service) service = []() -> TresorerieService& { return TresorerieService::instance(); };
    if (!sources.treasuryStats)
        sources.treasuryStats = [service] {
            Json out = Json::object();
            for (const auto& [cle, valeur] : service().getTresorerieStats()) out[cle] = valeur;
            return out;
        };
    sources.dashboardInitializers.push_back([service] { service().initialize(); });
}

}  // namespace tavrin::tresorerie
