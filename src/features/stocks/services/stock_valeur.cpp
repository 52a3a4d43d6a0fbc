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

StockValorise valeurEnStock(const std::string& articleId, double stockActuel, double prixArticle,
                            const std::vector<LigneValorisee>* lignesActives, const VariantesStockPropre& variantes) {
    StockValorise out;
    if (lignesActives) {
        for (const auto& [varianteId, q] : *lignesActives) {
            out.quantite += q;
            out.valeur += prixArticle * q;
            if (varianteId)
                if (const auto p = variantes.prix.find(*varianteId); p != variantes.prix.end())
                    out.valeur += (p->second - prixArticle) * q;
        }
        return out;
    }
    out.quantite = stockActuel;
    const auto propres = variantes.propres.find(articleId);
    if (propres != variantes.propres.end())
        for (const auto& [p, q] : propres->second) out.quantite += q;
    out.valeur = prixArticle * out.quantite;
    if (propres != variantes.propres.end())
        for (const auto& [p, q] : propres->second)
            if (p > 0) out.valeur += (p - prixArticle) * q;
    return out;
}

}  // namespace tavrin::stocks
