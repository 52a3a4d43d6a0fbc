#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/catalogue/models/article_variante.h"
#include "features/parametres/models/parametres_modules.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::store {
class Store;
}

namespace tavrin::stocks {

// The variants holding their own stock, as the stock is valued: a variant's
// own goods at its own price, as the books take them.
struct VariantesStockPropre {
    // The purchase price of each variant with a price of its own.
    std::unordered_map<std::string, double> prix;
    // One own-stock variant's figure: its id, its own price (or 0), its quantity.
    struct Figure {
        std::string id;
        double prix = 0;
        double quantite = 0;
    };
    // By article, the own-stock variants' figures: what an article holds
    // beside its own figure.
    std::unordered_map<std::string, std::vector<Figure>> propres;
};

VariantesStockPropre variantesStockPropre(const std::vector<catalogue::ArticleVariante>& variantes);

// An article's row in an active warehouse: its variant, if any, and quantity.
using LigneValorisee = std::pair<std::optional<std::string>, double>;

struct StockValorise {
    double quantite = 0;
    double valeur = 0;
};

// What an article's rows in the warehouses not active hold (an inactive or
// removed warehouse): goods that count nowhere. Its own rows apart from each
// own-stock variant's. A row at a location no warehouse stored holds goods
// its figure counts, as goods held without a location.
struct HorsStock {
    double propre = 0;
    std::unordered_map<std::string, double> parVariante;
};

// One article's goods as the stock is valued, on every screen and in the
// books' check alike: with rows, those in the active warehouses (a
// variant's row at the variant's own price, when it has one), and what its
// figure (each own-stock variant's figure) holds beyond its rows, goods
// held without a location before any row arrived, or lacks below them,
// goods that left without a row to take them from; without any row, its own
// figure and its own-stock variants' figures, each variant at its own
// price. Every road moves a figure with its rows, so the goods are counted
// once, as the stock account took them in. prixArticle is the article's
// effective purchase price; horsStock, its rows elsewhere (none: null).
StockValorise valeurEnStock(const std::string& articleId, double stockActuel, double prixArticle,
                            const std::vector<LigneValorisee>* lignesActives, const VariantesStockPropre& variantes,
                            const HorsStock* horsStock = nullptr);

// A row outside the active warehouses added to what they hold.
void ajouterHorsStock(HorsStock& hors, const std::optional<std::string>& varianteId, double quantite);

// The price an article's goods are valued at: its own purchase price, else,
// where prices are kept per warehouse, the first positive purchase price of
// its warehouse rows (prixEntrepot), else 0.
double prixDeValorisation(double prixAchat, std::optional<double> prixEntrepot);

// Whether the point of sale's settings keep prices per warehouse.
bool prixParEntrepotDesModules(const std::optional<parametres::ParametresModules>& modules);
// The same, from the settings as stored.
bool prixParEntrepotStocke(store::Store& s);

// The price one unit of an article's own goods is valued at, as stored:
// prixDeValorisation of its purchase price (prixAchat) and, where prices are
// kept per warehouse, of its first warehouse price. Every road that values
// goods entering or leaving reads it, so that the stock screens and the
// books move by the same amount.
double prixArticleStocke(store::Store& s, bool prixParEntrepot, const std::string& articleId, double prixAchat);

// What values the goods as stored: the live locations of the active
// warehouses, those of the warehouses stored but not active (rows there
// count nowhere) and whether prices are kept per warehouse.
struct ValorisationStockee {
    std::set<std::string> lieuxActifs;
    std::set<std::string> lieuxInactifs;
    bool prixParEntrepot = false;
};
ValorisationStockee valorisationStockee(store::Store& s);

// One article's goods as stored, valued as valeurEnStock values them, at
// prixDeValorisation: the stock screens, the books' check and the entries a
// change of cost posts read the goods through it. An absent article holds
// none; a service holding stock rows (a drink sold by the glass) holds them.
StockValorise valeurStockee(store::Store& s, const ValorisationStockee& v, const std::string& articleId);

// One article's goods as the whole stock is valued.
struct ArticleValorise {
    std::string id;
    double stockMinimum = 0;
    StockValorise stock;
};

// Every article's goods, read through db on either machine and valued as
// valeurEnStock values them, each at prixDeValorisation of its purchase
// price and, where prices are kept per warehouse (prixParEntrepot), of the
// first positive purchase price of its warehouse rows, in stored order. The
// stock screens, the home's figures and the analytics read the whole
// stock's value through it, so that they show one figure.
std::vector<ArticleValorise> articlesValorises(IsarDatabaseService& db, bool prixParEntrepot);

// The sum of the articles' values.
double valeurDuStock(const std::vector<ArticleValorise>& articles);

}  // namespace tavrin::stocks
