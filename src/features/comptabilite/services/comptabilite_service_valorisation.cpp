// One valuation of the goods: the stock account holds what the goods in
// stock are worth at their stored cost, as the stock screens value them.
// Goods entering or leaving at another price, and a change of the stored
// cost of goods held, post their difference against the change in stocks.
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/stock_valeur.h"

namespace tavrin::comptabilite {

namespace {

double auCentime(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::optional<double> ComptabiliteService::coutAuStock(const std::string& articleId,
                                                       const std::optional<std::string>& varianteId) {
    const auto a = articleId.empty() ? std::nullopt : db_.getArticleById(articleId);
    // Goods the catalogue does not hold are worth nothing on the stock
    // screens, and goods stored at no cost are worth that cost: the stock
    // account takes them so, whatever they were bought at.
    if (!a) return articleId.empty() ? std::nullopt : std::optional<double>(0);
    // The article's price as the stock screens take it: where prices are
    // kept per warehouse, one without its own is worth its warehouse price.
    double prix = std::isfinite(a->prixAchat) && a->prixAchat > 0 ? a->prixAchat : 0;
    if (!(prix > 0) && db_.hasDatabase())
        prix = stocks::prixArticleStocke(db_.isar(), stocks::prixParEntrepotStocke(db_.isar()), a->id, prix);
    if (varianteId && !varianteId->empty())
        if (const auto v = db_.getArticleVarianteById(*varianteId)) {
            const double cout = v->coutUnitaire(prix);
            return std::isfinite(cout) && cout > 0 ? cout : 0;
        }
    if (a->typeArticle == catalogue::TypeArticle::service) return std::nullopt;
    return prix;
}

double ComptabiliteService::valeurAuStock(const stocks::LigneMouvement& l, double quantite, double prixLigne) {
    const auto cout = coutAuStock(l.articleId, l.varianteId);
    return auCentime(quantite * cout.value_or(prixLigne));
}

double ComptabiliteService::genererEcartDeValorisation(const std::string& id, const DateTime& date,
                                                       const std::string& libelle, double ecart) {
    const std::string ecritureId = "ecr_val_" + id;
    ecart = auCentime(ecart);
    if (!std::isfinite(ecart) || std::abs(ecart) < 0.01 || db_.getEcritureById(ecritureId)) return 0;
    assurerLivres();
    const auto variation = getCompteVariationStocks();
    if (!variation) throw std::runtime_error("Compte de variation des stocks introuvable");
    const Journal journal = journalOuEchec("OD", "Journal OD introuvable");
    const Compte stock = compteStockOuCree();
    const double m = std::abs(ecart);
    posterEcritureSysteme(ecritureId, journal, date, libelle,
                          ecart > 0 ? std::vector{ligneEcriture(stock, libelle, m, 0), ligneEcriture(*variation, libelle, 0, m)}
                                    : std::vector{ligneEcriture(*variation, libelle, m, 0), ligneEcriture(stock, libelle, 0, m)});
    return ecart;
}

}  // namespace tavrin::comptabilite
