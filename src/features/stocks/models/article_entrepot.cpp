/*
 * Converts an article's warehouse prices to a JSON object and back under the same nine keys.
 * Reading fills gaps with defaults, while writing puts down every key, with the optional update
 * date among them.
 */
#include "features/stocks/models/article_entrepot.h"

namespace tavrin::stocks {

Json ArticleEntrepot::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["articleId"] = articleId;
    j["entrepotId"] = entrepotId;
    j["prixAchat"] = json::value(prixAchat);
    j["prixVente"] = json::value(prixVente);
    j["tva"] = json::value(tva);
    j["unite"] = unite;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

ArticleEntrepot ArticleEntrepot::fromJson(const Json& j) {
    json::requireObject(j);
    // A document without tva reads as 20, whereas a record built in code without setting it holds
    // 0.
    return ArticleEntrepot{
        .id = json::stringOr(j, "id", ""),
        .articleId = json::stringOr(j, "articleId", ""),
        .entrepotId = json::stringOr(j, "entrepotId", ""),
        .prixAchat = json::doubleOr(j, "prixAchat", 0),
        .prixVente = json::doubleOr(j, "prixVente", 0),
        .tva = json::doubleOr(j, "tva", 20),
        .unite = json::stringOr(j, "unite", "piece"),
        .createdAt = json::dateTolerantOr(j, "createdAt", DateTime::now()),
        .updatedAt = json::optDateTolerant(j, "updatedAt"),
    };
}

}  // namespace tavrin::stocks
