#pragma once

#include <functional>

namespace tavrin::home {
struct FigureSources;
}

namespace tavrin::stocks {

class StockService;

// Plugs the stock service's figures into the home pages' sources (each one
// left as it is when already set). The service is reached at each load.
void installStockFigureSources(home::FigureSources& sources, std::function<StockService&()> service = {});

}  // namespace tavrin::stocks
