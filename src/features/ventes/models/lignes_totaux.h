#pragma once

#include <cstdint>
#include <vector>

#include "features/ventes/models/ligne_vente.h"

namespace tavrin::ventes {

// Money as the till counts it: to the unit amounts are shown in (whole
// francs, or hundredths while the decimals are shown), halves away from zero.
// A price, a line, a discount, a VAT amount, a payment and the change each
// go through it once, so that what a screen or a ticket shows adds up and is
// what the drawer and the books hold.
double arrondiMontant(double montant);

// The sums over a sale's or an order's lines: their amounts before the global
// discount, their VAT, and their articles counted as nombreArticlesDe does.
double lignesMontantHT(const std::vector<LigneVente>& lignes);
double lignesMontantTVA(const std::vector<LigneVente>& lignes);
std::int64_t lignesNombreArticles(const std::vector<LigneVente>& lignes);

}  // namespace tavrin::ventes
