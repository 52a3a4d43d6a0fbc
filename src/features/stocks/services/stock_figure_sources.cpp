/*
 * Fills the home pages' empty stock sources with calls to the stock service, leaving those already
 * set alone, so a caller can put its own in first.
 */
#include "features/stocks/services/stock_figure_sources.h"

#include "features/home/screens/home_figures.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::stocks {

void installStockFigureSources(home::FigureSources& sources, std::function<StockService&()> service) {
    // Without a supplier, the shared instance is looked up when a figure is loaded, not at
    // installation.
    if (!service) service = []() -> StockService& { return StockService::instance(); };
    // Each source keeps its own copy of the supplier, so it stays usable after this function
    // returns.
    if (!sources.stockStats) sources.stockStats = [service] { return service().getStockStats(); };
    if (!sources.lowStockArticles) sources.lowStockArticles = [service] { return service().getArticlesStockBas(); };
    if (!sources.outOfStockArticles)
        sources.outOfStockArticles = [service] { return service().getArticlesEnRupture(); };
    if (!sources.stockMovementStats)
        sources.stockMovementStats = [service](const DateTime& debut, const DateTime& fin) {
            return service().getMouvementStatsByPeriod(debut, fin);
        };
}

}  // namespace tavrin::stocks
