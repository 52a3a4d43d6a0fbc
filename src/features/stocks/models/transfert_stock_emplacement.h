#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/json.h"

namespace tavrin::stocks {

// One move of a transfer: quantity from a stock row to the same article's
// (or variant's) row at another location.
struct TransfertStockEmplacement {
    std::string sourceId;                  // the source row's id
    std::string emplacementDestinationId;  // the destination location
    std::optional<double> quantite;        // none: all the source holds
    bool supprimerSourceVide = false;      // an emptied source row goes
    bool reprendreSeuil = false;           // a created destination takes the source's alert threshold

    Json toJson() const;
    static TransfertStockEmplacement fromJson(const Json& j);
};

// A quantity in a message a French user reads: its shortest exact decimals
// behind a comma, "2,0", "1,5", "12,25".
std::string quantiteFr(double q);

// A transfer refused as a whole, nothing written: a source row missing
// (disponible none) or holding less than asked.
class TransfertStockRefuse : public std::runtime_error {
public:
    TransfertStockRefuse(std::string rowId, std::optional<double> disponible, double demande);
    const std::string& stockEmplacementId() const { return rowId_; }
    const std::optional<double>& disponible() const { return disponible_; }
    double demande() const { return demande_; }

private:
    std::string rowId_;
    std::optional<double> disponible_;
    double demande_ = 0;
};

}  // namespace tavrin::stocks
