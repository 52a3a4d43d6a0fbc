#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/models/vente.h"

namespace tavrin {

class IsarDatabaseService;

namespace ventes {

// The settings currently loaded, or none before they are.
using ParametresSource = std::function<std::optional<parametres::ParametresGeneraux>()>;
// Reads the stored settings at each call.
ParametresSource parametresStockes(IsarDatabaseService& db);

// A refusal of the sales services; its message is shown to the user as is.
class VenteRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the stock of a location covers a set of lines once the quantities
// that the other open orders hold there are set aside. It only reads.
class StockReservationService {
public:
    StockReservationService(IsarDatabaseService& db, ParametresSource parametres)
        : db_(db), parametres_(std::move(parametres)) {}
    static StockReservationService& instance();

    // Checks the order's lines when it holds stock; its own stored copy
    // (commandeExclueId) is not counted as reserved.
    void verifierReservationPourCommande(const Commande& commande, const std::optional<std::string>& commandeExclueId);
    // Checks the sale's lines whatever its state, leaving out the order it settles.
    void verifierStocksDisponiblesPourVente(const Vente& vente, const std::optional<std::string>& commandeExclueId);

    // One quantity wanted under one reservation key.
    struct StockDemand {
        std::string cle;
        std::string articleId;
        std::optional<std::string> varianteId;
        std::string emplacementId;
        double quantite = 0;
        std::string articleNom;

        StockDemand copyWith(double q) const {
            StockDemand d = *this;
            d.quantite = q;
            return d;
        }
    };

private:
    using ArticleCache = std::map<std::string, std::optional<catalogue::Article>>;
    using VarianteCache = std::map<std::string, std::optional<catalogue::ArticleVariante>>;

    void verifierStocksDisponibles(const std::optional<std::string>& exclu, const std::vector<LigneVente>& lignes);
    std::optional<StockDemand> buildDemandForLigne(const LigneVente& l, ArticleCache& articles,
                                                   VarianteCache& variantes);
    std::map<std::string, double> buildReservedQuantities(ArticleCache& articles, VarianteCache& variantes,
                                                          const std::optional<std::string>& exclu);
    const std::optional<catalogue::Article>& getArticle(const std::string& id, ArticleCache& cache);
    const std::optional<catalogue::ArticleVariante>& getVariante(const std::string& id, VarianteCache& cache);

    IsarDatabaseService& db_;
    ParametresSource parametres_;
};

}  // namespace ventes
}  // namespace tavrin
