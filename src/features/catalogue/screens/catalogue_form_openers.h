#pragma once

namespace tavrin::catalogue {

// The article form opens the variant form and the category dialog, which
// live with their own screens; the application installs the link once.
void installCatalogueFormOpeners();

}  // namespace tavrin::catalogue
