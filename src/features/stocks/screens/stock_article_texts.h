#pragma once

#include <QString>

#include "features/catalogue/models/article.h"
#include "features/stocks/screens/stock_screen_state.h"

namespace tavrin::stocks {

// Columns and card shape (width to height) of the article grid for the width
// the view has: more columns as it widens, flatter cards once three fit.
struct StockGridShape {
    int columns = 2;
    double aspect = 1.15;
};
StockGridShape stockGridShape(int width);

// A grid card narrower than this shows its compact form.
inline constexpr int kStockCompactCardWidth = 200;

// The name of the article's category, or an empty text when none matches.
QString stockCategoryName(const StockScreenData& data, const catalogue::Article& a);

// What a grid card shows. Compact: the sale price under the name, no code,
// category or stock value. Regular: the code, the category in capitals, and
// the stock value at purchase price when there is one.
struct StockCardTexts {
    QString name;
    QString code;      // regular only
    QString price;     // compact only: sale price and currency
    QString category;  // regular only: capitals, "SANS CATEGORIE" when none
    QString quantity;  // whole stock
    QString status;    // "Rupture", "Stock bas", "En stock"
    QString value;     // regular only, empty when q x purchase price is not above 0
};
StockCardTexts stockCardTexts(const StockScreenData& data, const catalogue::Article& a, double q, double s,
                              bool compact);

// What a list row shows after the picture: the name, the code and the
// category chip ("—" when none); at the right the sale price, "Achat: " and
// the purchase price, and the badge ("Service", else the whole stock and
// " en stock", "0 en stock" included).
struct StockRowTexts {
    QString name;
    QString code;
    QString category;
    QString price;
    QString purchase;
    QString badge;
    bool service = false;
};
StockRowTexts stockRowTexts(const StockScreenData& data, const catalogue::Article& a, double q);

}  // namespace tavrin::stocks
