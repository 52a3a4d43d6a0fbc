#pragma once

namespace tavrin::home {
struct FigureSources;
}

namespace tavrin::stocks {

// Plugs the stock service's figures into the home pages' sources (each one
// left as it is when already set).
void installStockFigureSources(home::FigureSources& sources);

}  // namespace tavrin::stocks
