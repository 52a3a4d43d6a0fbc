#pragma once

#include <functional>

namespace tavrin::home {
struct FigureSources;
}

namespace tavrin::tresorerie {

class TresorerieService;

// Plugs the treasury's figures into the home pages' sources (left as it is
// when already set) and its initializer into the dashboards' start. The
// service is reached at each load.
void installTreasuryFigureSources(home::FigureSources& sources, std::function<TresorerieService&()> service = {});

}  // namespace tavrin::tresorerie
