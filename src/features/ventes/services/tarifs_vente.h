#pragma once

// Sale prices: promotions, dated and group prices, warehouse prices and
// the re-pricing of a cart, resolved synchronously from memory. The counter
// shows them and the server machine checks a sale's lines against them.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/promotion.h"
#include "features/clients/models/client.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"

namespace tavrin::ventes::pos {

using PromotionsMap = std::unordered_map<std::string, catalogue::Promotion>;

// The price after a promotion, never below 0: a fixed amount larger than the
// price makes the article free, not a refund.
double prixApresPromotion(double base, const catalogue::Promotion& p);

// The sale's payer group, else the client's payer group, else its own group.
std::optional<std::string> groupeTarif(const Vente* vente, const clients::Client* client);

// The promotion of each given article for group G: restricted promotions only
// for their groups; of two, the strictly cheaper on the catalogue price.
PromotionsMap buildPromotionsMap(const std::vector<catalogue::Promotion>& actives,
                                 const std::vector<catalogue::Article>& articles,
                                 const std::optional<std::string>& groupe);

class PosTarifs {
public:
    // The per-warehouse price of an article at the working warehouse, when
    // that pricing is on and such a row exists (0 or less counts as none).
    using PrixEntrepot = std::function<std::optional<double>(const std::string& articleId)>;

    PosTarifs() = default;
    PosTarifs(const PromotionsMap* promotions, PrixEntrepot prixEntrepot)
        : promotions_(promotions), prixEntrepot_(std::move(prixEntrepot)) {}

    double prixBase(const catalogue::Article& a) const;
    double resoudrePrixAvecGroupe(const catalogue::Article& a, const std::optional<std::string>& groupe,
                                  const DateTime& now) const;
    static double resoudrePrixVariante(const catalogue::ArticleVariante& v, const std::optional<std::string>& groupe);
    bool estEnPromotion(const catalogue::Article& a, const std::optional<std::string>& groupe,
                        const DateTime& now) const;

    // Every article line priced again for the group. A line whose article is
    // gone, whose variant cannot be read, or whose price resolves to 0 (typed
    // at the price prompt) keeps its price.
    std::vector<LigneVente> reprixer(const std::vector<LigneVente>& lignes, const std::optional<std::string>& groupe,
                                     const std::unordered_map<std::string, const catalogue::Article*>& articles,
                                     const std::function<std::optional<catalogue::ArticleVariante>(const std::string&)>&
                                         variante,
                                     const DateTime& now) const;

private:
    const PromotionsMap* promotions_ = nullptr;
    PrixEntrepot prixEntrepot_;
};

// Appends to each article's price list an undated entry per group price of
// the article whose group the list does not already name.
std::vector<catalogue::Article> enrichirPrixGroupes(std::vector<catalogue::Article> articles,
                                                     const std::vector<catalogue::ArticleGroupePrix>& groupes);

// A price entry is valid at now when dated and now lies within its bounds, included.
bool prixValide(const catalogue::Prix& p, const DateTime& now);

}  // namespace tavrin::ventes::pos
