#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::expression_besoin {

// A refusal of the requisition rules, with the text the screens show.
class ExpressionBesoinRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kExpressionIntrouvable = "Expression de besoin non trouvée";
inline constexpr const char* kExpressionNonReceptionnable =
    "L'expression doit être en attente de livraison ou partiellement livrée";

// The purchase requisitions. Other modules create requisitions already
// awaiting delivery through create (a supply ordered rather than received).
class ExpressionBesoinService {
public:
    explicit ExpressionBesoinService(IsarDatabaseService& db) : db_(db) {}
    static ExpressionBesoinService& instance();

    // Stores the complete record as given: the caller sets its id, number,
    // status and lines; nothing is checked or numbered here.
    ExpressionBesoin create(const ExpressionBesoin& expression);

    std::optional<ExpressionBesoin> getById(const std::string& id);
    // Awaiting delivery or partly delivered, newest dateCreation first.
    std::vector<ExpressionBesoin> getEnAttenteLivraisonEtPartielles();

    // "BR-" + the UTC date of the application clock as yyyyMMdd + "-" + the
    // next number of the receipts' counter on 4 digits. The counter is drawn
    // in one step (on the server from a client machine), so that a deleted
    // receipt or two receptions at once never repeat a number.
    std::string generateNumeroBonReception();

    // Appends the receipt and stores the requisition delivered (totale) or
    // partly delivered with the next delivery date (partielle). The record is
    // the stored one, read inside the write: two receipts never erase each
    // other on the server machine. Refuses kExpressionIntrouvable or
    // kExpressionNonReceptionnable.
    ExpressionBesoin enregistrerReceptionTotale(const std::map<std::string, double>& articlesRecus,
                                                const std::string& expressionId, const std::string& mouvementStockId,
                                                const std::optional<std::string>& notes,
                                                const std::string& numeroBonReception);
    ExpressionBesoin enregistrerReceptionPartielle(const std::map<std::string, double>& articlesRecus,
                                                   const std::string& expressionId,
                                                   const std::string& mouvementStockId,
                                                   const std::optional<std::string>& notes,
                                                   const std::string& numeroBonReception,
                                                   const DateTime& prochaineLivraison);

private:
    ExpressionBesoin enregistrerReception(const std::map<std::string, double>& articlesRecus,
                                          const std::string& expressionId, const std::string& mouvementStockId,
                                          const std::optional<std::string>& notes,
                                          const std::string& numeroBonReception,
                                          const std::optional<DateTime>& prochaineLivraison);

    IsarDatabaseService& db_;
};

}  // namespace tavrin::expression_besoin
