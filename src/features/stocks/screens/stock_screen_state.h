#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/stocks/services/stock_valeur.h"
#include "platform/sqlite.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// One article's stock over the location rows of the active warehouses.
struct StockArticle {
    double quantite = 0;          // every row, its variants' included
    std::optional<double> seuil;  // from the last row carrying a threshold
    // By warehouse, and the article's own rows (no variant's) by location:
    // what an exit can take. In the order first met; an article holds few.
    std::vector<std::pair<std::string, double>> parEntrepot;
    std::vector<std::pair<std::string, double>> parEmplacement;
    // Its own-stock variants' rows by variant: valued at their own price.
    std::vector<std::pair<std::string, double>> parVariante;
    bool operator==(const StockArticle&) const = default;
};

// What one load of the stock screen reads: the catalogue, the active
// warehouses, and each article's stock summed over the location rows of
// those warehouses (the rows of its variants add to the article's own).
struct StockScreenData {
    std::vector<catalogue::Famille> familles;
    std::vector<catalogue::Categorie> categories;
    std::vector<catalogue::Article> articles;
    std::unordered_map<std::string, double> minMap;
    std::vector<Entrepot> entrepots;
    // Only articles with at least one row: one look-up per row fills it.
    std::unordered_map<std::string, StockArticle> stock;
    // The variants holding their own stock: their goods are valued at their
    // own price, as the books take them.
    VariantesStockPropre variantes;
    // By article, what its rows in the warehouses stored but not active
    // hold: they count nowhere, yet a figure holds goods without a location
    // only beyond them too. Only articles with such rows.
    std::unordered_map<std::string, HorsStock> horsStock;
    // Where prices are kept per warehouse, each article's first positive
    // warehouse purchase price: what its goods are valued at without a
    // price of its own.
    std::unordered_map<std::string, double> prixEntrepot;
    // Beside each article: its lower-cased name (UTF-16, the sort key), code and barcode.
    std::vector<QString> nomLower, codeLower, codeBarreLower;
};

// One warehouse's rows added to the articles' stock. A later row carrying a
// threshold replaces an earlier one.
void addStockRows(StockScreenData& data, const std::string& entrepotId,
                  const std::vector<StockEmplacement>& rows);
// What an exit of the article can take: its row at the location the exit
// takes from, else (no location) its largest row, as the exit subtracts there.
double stockSortie(const StockScreenData& data, const std::string& articleId,
                   const std::optional<std::string>& emplacementId);
// Fills the lower-cased search and sort keys, once per load.
void indexArticles(StockScreenData& data);

// Every served article with only what the screen shows: identity, category,
// type, code, barcode, name, unit, prices, stock figures, picture and the
// active mark. Variants, price entries, accounts and the audit fields stay
// empty: the article sheet it opens reads the article whole. The whole
// articles on a client machine.
std::vector<catalogue::Article> articlesApercu(IsarDatabaseService& db);

// One read per active warehouse, grouped in memory.
StockScreenData loadStockScreenData(IsarDatabaseService& db);
// Frees a replaced load on the screens' worker pool: a catalogue's articles,
// keys and maps take a noticeable time to free, which the main thread would
// otherwise wait for on every reload.
void releaseStockScreenData(StockScreenData&& data);
// The statement that load runs for the stock rows: the live rows at the
// given locations, by article; its values are added to params.
std::string stockScreenRowsQuery(const std::vector<std::string>& emplacementIds, std::vector<SqlValue>& params);

// The dashboard figures by their keys ("total", "low", "out", "value",
// "valAchat", "valVente", "marge", "margePercent").
using StockStats = std::map<std::string, double>;
StockStats emptyStockStats();
// None for an empty catalogue: the previous figures stay.
std::optional<StockStats> computeStockStats(const StockScreenData& data);

// The available quantity (0 without rows) and the alert threshold.
double stockQ(const StockScreenData& data, const std::string& articleId);
double stockS(const StockScreenData& data, const std::string& articleId);

struct StockFilters {
    std::optional<std::string> familleId;
    std::optional<std::string> categorieId;
    std::string search;  // as typed: neither trimmed nor lower-cased
    bool lowStock = false;
    bool outOfStock = false;
    bool sortAsc = true;
    bool gestionFamilles = true;
    bool operator==(const StockFilters&) const = default;
};

// The categories the filters offer.
std::vector<const catalogue::Categorie*> filteredCategories(const StockScreenData& data, const StockFilters& f);
// The goods shown, sorted by lower-cased name compared code unit by code unit.
std::vector<const catalogue::Article*> filteredArticles(const StockScreenData& data, const StockFilters& f);

// One chip of an article's stock in one warehouse: "nom: quantity".
struct WarehouseChip {
    QString text;
    bool pointVente = false;  // a point of sale reads blue, any other warehouse green
    bool operator==(const WarehouseChip&) const = default;
};
// The chips of a card or row: none with a single active warehouse; one per
// active warehouse holding the article above 0, in warehouse order, the
// quantity truncated. Rows and board cards show them for goods only.
std::vector<WarehouseChip> warehouseChips(const StockScreenData& data, const catalogue::Article& a, bool goodsOnly);

// The dashboard's family shares: family name to number of articles (goods
// and services), names in the order first met, "Autre" for an article whose
// category or family is unknown; empty while family management is off.
std::vector<std::pair<QString, int>> articlesParFamille(const StockScreenData& data, bool gestionFamilles);
// The six sale-price bands, always in order, each bound in the upper band.
std::vector<std::pair<QString, int>> articlesParPrix(const StockScreenData& data);

// One column of the board: a family and its shown articles in their order,
// with how many are out of stock (q <= 0) and low (0 < q <= threshold).
struct KanbanColumn {
    const catalogue::Famille* famille = nullptr;
    std::vector<const catalogue::Article*> articles;
    int out = 0;
    int low = 0;
};
// The families, in their order, that hold at least one of the shown articles
// through its category; an article whose category or family is unknown is on
// no column. None while family management is off.
std::vector<KanbanColumn> kanbanColumns(const StockScreenData& data, const std::vector<const catalogue::Article*>& shown,
                                        bool gestionFamilles);

// "1.5M", "1000K", else the amount format without a symbol.
QString fmtNum(double v);
// Rounded to a whole number with the last three digits set apart by a
// blank: "1234 568" for 1 234 567,8.
QString fmtFull(double v);
// Truncated to a whole number: -0.7 gives "0".
QString fmtN(double v);

}  // namespace tavrin::stocks
