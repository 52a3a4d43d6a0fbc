/*
 * Supplies the home pages with treasury totals through callbacks that look the service up when
 * they run, not at installation. Figures already provided by someone else are kept, while the
 * start-up step is appended on every call.
 */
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
    if (!sources.treasuryPeriod)
        sources.treasuryPeriod = [service](const DateTime& debut, const DateTime& fin) {
            // The shop's own moves (a transfer, the owner's float, a closing
            // putting the takings into their accounts): neither in nor out.
            double entrees = 0, sorties = 0;
            std::int64_t n = 0;
            for (const auto& o : service().getOperationsRecentes(debut, fin)) {
                // Drafts and cancelled operations are left out too. With validated moves of 5000
                // in and 2000 out plus an internal 9000, the result is entrees 5000, sorties 2000,
                // operations 2.
                if (o.statut != StatutOperation::validee || TresorerieService::estMouvementInterne(o)) continue;
                (o.type == TypeOperation::entree ? entrees : sorties) += o.montant;
                ++n;
            }
            return Json{{"entrees", entrees}, {"sorties", sorties}, {"operations", n}};
        };
    sources.dashboardInitializers.push_back([service] { service().initialize(); });
}

}  // namespace tavrin::tresorerie
