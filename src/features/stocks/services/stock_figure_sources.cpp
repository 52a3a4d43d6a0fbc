#include "features/stocks/services/stock_figure_sources.h"

#include "features/home/screens/home_figures.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::stocks {

void installStockFigureSources(home::FigureSources& sources) {
    if (!sources.stockStats) sources.stockStats = [] { return StockService::instance().getStockStats(); };
    if (!sources.lowStockArticles)
        sources.lowStockArticles = [] { return StockService::instance().getArticlesStockBas(); };
    if (!sources.outOfStockArticles)
        sources.outOfStockArticles = [] { return StockService::instance().getArticlesEnRupture(); };
    if (!sources.stockMovementStats)
        sources.stockMovementStats = [](const DateTime& debut, const DateTime& fin) {
            return StockService::instance().getMouvementStatsByPeriod(debut, fin);
        };
}

}  // namespace tavrin::stocks
