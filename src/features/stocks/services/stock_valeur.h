#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/catalogue/models/article_variante.h"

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

}  // namespace tavrin::stocks
