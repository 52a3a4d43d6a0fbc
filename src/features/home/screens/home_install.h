#pragma once

namespace tavrin::home {

// Installs the module home and the dashboard home as the pages the shells
// show when no module is open, and plugs in the figure sources that exist
// (the sales statistics). Called once at start-up by the application entry.
void installHomeViews();

}  // namespace tavrin::home
