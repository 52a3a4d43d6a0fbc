/*
 * Turns an article and its stock figures into the ready-made strings that a grid card or a list
 * row displays, and picks the grid's column count and card shape from the available width. Both
 * text builders look the category up through stockCategoryName and put in their own placeholder
 * when it comes back empty.
 */
#include "features/stocks/screens/stock_article_texts.h"

#include "core/currency/app_constants.h"
#include "features/stocks/screens/stock_screen.h"

namespace tavrin::stocks {

namespace {
QString satCurrency() { return QString::fromStdString(AppConstants::currencySymbol); }
}  // namespace

StockGridShape stockGridShape(int width) {
    StockGridShape shape;
    // Thresholds are tested from the widest down, so a width of 1000 misses 1200, meets 950 and
    // gives 4 columns.
    shape.columns = width >= 1200 ? 5 : width >= 950 ? 4 : width >= 650 ? 3 : 2;
    shape.aspect = width >= 650 ? 1.15 : width >= 400 ? 0.92 : 0.8;
    return shape;
}

QString stockCategoryName(const StockScreenData& data, const catalogue::Article& a) {
    for (const auto& c : data.categories)
        if (c.id == a.categorieId) return QString::fromStdString(c.nom);
    return {};
}

StockCardTexts stockCardTexts(const StockScreenData& data, const catalogue::Article& a, double q, double s,
                              bool compact) {
    StockCardTexts t;
    t.name = QString::fromStdString(a.nom);
    t.quantity = fmtN(q);
    t.status = stockStatusText(stockStatus(q, s));
    if (compact) {
        t.price = fmtN(a.prixVente) + " " + satCurrency();
        return t;
    }
    t.code = QString::fromStdString(a.code);
    const QString category = stockCategoryName(data, a);
    t.category = (category.isEmpty() ? QString("Sans categorie") : category).toUpper();
    // With q at 3 and a purchase price of 400 the value is 1200; a zero or negative product leaves
    // the field empty.
    const double value = q * a.prixAchat;
    if (value > 0) t.value = fmtN(value) + " " + satCurrency();
    return t;
}

StockRowTexts stockRowTexts(const StockScreenData& data, const catalogue::Article& a, double q) {
    StockRowTexts t;
    t.name = QString::fromStdString(a.nom);
    t.code = QString::fromStdString(a.code);
    const QString category = stockCategoryName(data, a);
    t.category = category.isEmpty() ? QString::fromUtf8("—") : category;
    t.price = fmtNum(a.prixVente) + " " + satCurrency();
    t.purchase = "Achat: " + fmtNum(a.prixAchat) + " " + satCurrency();
    t.service = a.typeArticle == catalogue::TypeArticle::service;
    t.badge = t.service ? QString("Service") : fmtN(q) + " en stock";
    return t;
}

}  // namespace tavrin::stocks
