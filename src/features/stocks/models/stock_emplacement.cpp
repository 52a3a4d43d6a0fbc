/*
 * Converts the quantity held at one location to and from JSON and makes updated copies of it; the
 * identifier is carried as given, neither built nor checked here.
 */
#include "features/stocks/models/stock_emplacement.h"

namespace tavrin::stocks {

Json StockEmplacement::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["articleId"] = articleId;
    j["varianteId"] = json::value(varianteId);
    j["emplacementId"] = emplacementId;
    j["quantite"] = json::value(quantite);
    j["seuilAlerte"] = json::value(seuilAlerte);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

StockEmplacement StockEmplacement::fromJson(const Json& j) {
    json::requireObject(j);
    return StockEmplacement{
        .id = json::stringOr(j, "id", ""),
        .articleId = json::stringOr(j, "articleId", ""),
        .varianteId = json::optString(j, "varianteId"),
        .emplacementId = json::stringOr(j, "emplacementId", ""),
        .quantite = json::doubleOr(j, "quantite", 0),
        .seuilAlerte = json::optDouble(j, "seuilAlerte"),
        .createdAt = json::dateTolerantOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

// Works on a full copy, so the receiver is unchanged and the other fields, createdAt included,
// carry over. The new quantity replaces the old one and is not added to it: passing 5 for a stock
// of 12 gives 5.
StockEmplacement StockEmplacement::copyWith(double newQuantite, const DateTime& newUpdatedAt) const {
    StockEmplacement s = *this;
    s.quantite = newQuantite;
    s.updatedAt = newUpdatedAt;
    return s;
}

}  // namespace tavrin::stocks
