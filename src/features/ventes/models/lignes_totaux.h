#pragma once

#include <cstdint>
#include <vector>

#include "features/ventes/models/ligne_vente.h"

namespace tavrin::ventes {

// The sums over a sale's or an order's lines: their amounts before the global
// discount, their VAT, and their articles counted as nombreArticlesDe does.
double lignesMontantHT(const std::vector<LigneVente>& lignes);
double lignesMontantTVA(const std::vector<LigneVente>& lignes);
std::int64_t lignesNombreArticles(const std::vector<LigneVente>& lignes);

}  // namespace tavrin::ventes
