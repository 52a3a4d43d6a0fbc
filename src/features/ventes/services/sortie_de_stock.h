// What a sale takes out of the stock rows. Its destocking, its entry's cost
// of goods and their mirrors at a cancellation all ask here, so that the
// stock account never moves for goods the rows did not give up.
#pragma once

#include <optional>

#include "features/catalogue/models/article.h"
#include "features/parametres/models/parametres_generaux.h"

namespace tavrin::ventes {

// Without stock management no goods leave the rows; settings never stored
// manage the stock, as the defaults do.
inline bool stocksGeres(const std::optional<parametres::ParametresGeneraux>& p) {
    return !p || p->stocks.gestionStocks;
}

// A service holds no stock; an article deleted since the sale still moves
// as goods.
inline bool sortDuStock(const std::optional<catalogue::Article>& article) {
    return !article || article->typeArticle != catalogue::TypeArticle::service;
}

}  // namespace tavrin::ventes
