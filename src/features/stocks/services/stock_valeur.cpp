#include "features/stocks/services/stock_valeur.h"

#include <cmath>

namespace tavrin::stocks {

VariantesStockPropre variantesStockPropre(const std::vector<catalogue::ArticleVariante>& variantes) {
    VariantesStockPropre out;
    for (const auto& v : variantes) {
        if (v.stockLieAuProduit) continue;
        const bool prixPropre = std::isfinite(v.prixAchat) && v.prixAchat > 0;
        if (prixPropre) out.prix[v.id] = v.prixAchat;
        if (std::isfinite(v.stockActuel) && v.stockActuel != 0)
            out.propres[v.articleId].emplace_back(prixPropre ? v.prixAchat : 0, v.stockActuel);
    }
    return out;
}

}  // namespace tavrin::stocks
