#pragma once

namespace tavrin::catalogue {

// The module the catalogue's rights (families, categories, articles,
// promotions, price grids) are granted under.
inline constexpr const char* kModuleCatalogue = "catalogue";

}  // namespace tavrin::catalogue
