#pragma once

#include <functional>

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::home {
struct FigureSources;
}

namespace tavrin::personnel {

// Plugs the staff figures (active staff, leaves in progress) into the home
// pages' sources, unless already set. Each load builds and loads its own
// staff and leave services over the database (the process-wide one by default).
void installStaffFigureSources(home::FigureSources& sources, std::function<IsarDatabaseService&()> database = {});

}  // namespace tavrin::personnel
