#pragma once

#include <optional>
#include <string>

#include "features/stocks/models/stock_emplacement.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::stocks {

// An article (or one of its variants) placed in a location with its first
// quantity: a client machine has the server machine make the row, once for
// the key of the user's action.
inline constexpr const char* kOpAjouterArticleEmplacement = "stocks.ajouterArticleEmplacement";

inline constexpr const char* kArticleDejaDansEmplacement = "Cet article est déjà dans cet emplacement";

// What the user asked: the row is built where it is stored, from the stored
// article, variant and location.
struct AjoutArticleEmplacement {
    std::string articleId;
    std::optional<std::string> varianteId;
    std::string emplacementId;
    double quantite = 0;
    std::optional<double> seuilAlerte;

    // The row's id, as every look-up builds it.
    std::string ligneId() const;
    Json toJson() const;
    // Throws StockRefusee for a request no form could make (ids missing or
    // too long, a quantity or threshold negative or beyond reason).
    static AjoutArticleEmplacement fromJson(const Json& j);
};

// Makes the row in one write, here on the machine holding the database, else
// by the server's operation under this thread's action key (a press again
// after a lost answer meets the row the first one made). Refused with
// StockRefusee when the location, the article or the variant is gone, or
// the row already exists (another machine placed it meanwhile). Answers the
// row as stored.
StockEmplacement ajouterArticleEmplacement(IsarDatabaseService& db, const AjoutArticleEmplacement& ajout);

void registerAjoutArticleEmplacementLanOperation(LanOperationRegistry& registry);

}  // namespace tavrin::stocks
