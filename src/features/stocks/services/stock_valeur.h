#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/catalogue/models/article_variante.h"
#include "features/parametres/models/parametres_modules.h"

namespace tavrin::store {
class Store;
}

namespace tavrin::stocks {

// The variants holding their own stock, as the stock is valued: a variant's
// own goods at its own price, as the books take them.
struct VariantesStockPropre {
    // The purchase price of each variant with a price of its own.
    std::unordered_map<std::string, double> prix;
    // By article, the own-stock variants' figures (price or 0, quantity):
    // what an article without any row holds beside its own figure.
    std::unordered_map<std::string, std::vector<std::pair<double, double>>> propres;
};

VariantesStockPropre variantesStockPropre(const std::vector<catalogue::ArticleVariante>& variantes);

// An article's row in an active warehouse: its variant, if any, and quantity.
using LigneValorisee = std::pair<std::optional<std::string>, double>;

struct StockValorise {
    double quantite = 0;
    double valeur = 0;
};

// One article's goods as the stock is valued, on every screen and in the
// books' check alike: with rows in the active warehouses, their quantities
// (a variant's row at the variant's own price, when it has one); without
// any, its own figure and its own-stock variants' figures, each variant at
// its own price. prixArticle is the article's effective purchase price.
StockValorise valeurEnStock(const std::string& articleId, double stockActuel, double prixArticle,
                            const std::vector<LigneValorisee>* lignesActives, const VariantesStockPropre& variantes);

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
// warehouses (rows elsewhere count nowhere) and whether prices are kept per
// warehouse.
struct ValorisationStockee {
    std::set<std::string> lieuxActifs;
    bool prixParEntrepot = false;
};
ValorisationStockee valorisationStockee(store::Store& s);

// One article's goods as stored, valued as valeurEnStock values them, at
// prixDeValorisation: the stock screens, the books' check and the entries a
// change of cost posts read the goods through it. An absent article holds
// none; a service holding stock rows (a drink sold by the glass) holds them.
StockValorise valeurStockee(store::Store& s, const ValorisationStockee& v, const std::string& articleId);

}  // namespace tavrin::stocks
