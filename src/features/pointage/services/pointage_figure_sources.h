#pragma once

#include <functional>

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::home {
struct FigureSources;
}

namespace tavrin::pointage {

// Plugs the day's time-clock figures ("presents", "absents", "enRetard")
// into the home pages' sources, unless already set. Each load reads the
// records around that one day, never every record.
void installTimeClockFigureSources(home::FigureSources& sources, std::function<IsarDatabaseService&()> database = {});

}  // namespace tavrin::pointage
