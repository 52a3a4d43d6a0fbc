#pragma once

namespace tavrin::catalogue {

// The catalogue's screens open one another (the catalogue its article sheet
// and set menus, the article form its variant form and category dialog); each
// lives with its own screen, and the application installs the links once.
void installCatalogueFormOpeners();

}  // namespace tavrin::catalogue
