#pragma once

#include <cstdint>
#include <vector>

#include "core/currency/montant.h"
#include "features/ventes/models/ligne_vente.h"

namespace tavrin::ventes {

// Money as the till counts it: to the unit amounts are shown in (whole
// francs, or hundredths while the decimals are shown), halves away from zero.
// A price, a line, a discount, a VAT amount, a payment and the change each
// go through it once, so that what a screen or a ticket shows adds up and is
// what the drawer and the books hold.
double arrondiMontant(double montant);

// The sums over a sale's or an order's lines: their amounts before the global
// discount, their VAT once the global discount is spread over them, and their
// articles counted as nombreArticlesDe does.
double lignesMontantHT(const std::vector<LigneVente>& lignes);
double lignesMontantTVA(const std::vector<LigneVente>& lignes, double remiseGlobale);

// The global discount of a sale or an order: the lines' sum times its rate,
// made once.
Montant remiseGlobaleDe(const std::vector<LigneVente>& lignes, double remiseGlobale);

// What a line of a sale or an order is sold for: its amount less its share of
// the global discount (the discount split over the lines in proportion to
// their amounts), the VAT that holds, and the rest without tax. The nets add
// up to the sale's total, each line's VAT and amount without tax to its net:
// the ticket, the invoice and the books all read these parts.
struct PartsLigne {
    Montant net;
    Montant tva;
    Montant ht;
};
std::vector<PartsLigne> partsDesLignes(const std::vector<LigneVente>& lignes, double remiseGlobale);
std::int64_t lignesNombreArticles(const std::vector<LigneVente>& lignes);

}  // namespace tavrin::ventes
