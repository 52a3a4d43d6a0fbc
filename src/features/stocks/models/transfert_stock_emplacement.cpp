/*
 * Converts a transfer order to and from JSON and words the French message of a refused transfer.
 * Both quantities in that message go through the same comma formatting.
 */
#include "features/stocks/models/transfert_stock_emplacement.h"

#include <algorithm>

#include "platform/number_format.h"

namespace tavrin::stocks {

std::string quantiteFr(double q) {
    std::string t = formatDouble(q);
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

namespace {

// No available quantity means the row was not found. With 2 held and 3.5 asked, the message ends
// "(disponible: 2,0, demandé: 3,5)".
std::string transfertMessage(const std::string& rowId, const std::optional<double>& disponible, double demande) {
    if (!disponible) return "Ligne de stock introuvable : " + rowId;
    return "Stock insuffisant pour " + rowId + " (disponible: " + quantiteFr(*disponible) +
           ", demandé: " + quantiteFr(demande) + ")";
}

}  // namespace

// The base class is initialised first, so the message is built before rowId is moved into its
// member.
TransfertStockRefuse::TransfertStockRefuse(std::string rowId, std::optional<double> disponible, double demande)
    : std::runtime_error(transfertMessage(rowId, disponible, demande)), rowId_(std::move(rowId)),
      disponible_(disponible), demande_(demande) {}

Json TransfertStockEmplacement::toJson() const {
    Json j{{"sourceId", sourceId},
           {"emplacementDestinationId", emplacementDestinationId},
           {"supprimerSourceVide", supprimerSourceVide},
           {"reprendreSeuil", reprendreSeuil}};
    // The key is written even without a quantity, as null.
    j["quantite"] = quantite ? Json(*quantite) : Json();
    return j;
}

TransfertStockEmplacement TransfertStockEmplacement::fromJson(const Json& j) {
    TransfertStockEmplacement t;
    t.sourceId = json::stringOr(j, "sourceId", "");
    t.emplacementDestinationId = json::stringOr(j, "emplacementDestinationId", "");
    // Text or null in this field leaves the quantity unset instead of throwing.
    if (const Json* q = json::find(j, "quantite"); q && q->is_number()) t.quantite = q->get<double>();
    t.supprimerSourceVide = j.value("supprimerSourceVide", false);
    t.reprendreSeuil = j.value("reprendreSeuil", false);
    return t;
}

}  // namespace tavrin::stocks
