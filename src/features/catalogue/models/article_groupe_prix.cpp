/*
 * Turns the price of an article for a group into JSON and back. Writing puts out all eight keys,
 * while reading needs only two of them and fills in the others.
 */
#include "features/catalogue/models/article_groupe_prix.h"

namespace tavrin::catalogue {

Json ArticleGroupePrix::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["articleId"] = json::value(articleId);
    j["groupePrixId"] = json::value(groupePrixId);
    j["groupePrixNom"] = json::value(groupePrixNom);
    j["prixVente"] = json::value(prixVente);
    j["prixAchat"] = json::value(prixAchat);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

ArticleGroupePrix ArticleGroupePrix::fromJson(const Json& j) {
    json::requireObject(j);
    ArticleGroupePrix p;
    p.id = json::stringOr(j, "id", "");
    p.articleId = json::stringOr(j, "articleId", "");
    p.groupePrixId = json::requireString(j, "groupePrixId");
    p.groupePrixNom = json::stringOr(j, "groupePrixNom", "");
    p.prixVente = json::requireDouble(j, "prixVente");
    p.prixAchat = json::optDouble(j, "prixAchat");
    auto createdAt = json::optDate(j, "createdAt");
    // The present moment stands in for a missing date, so reading the same JSON twice may give
    // records that do not compare equal. A caller that compares records needs both dates in the
    // JSON.
    p.createdAt = createdAt ? *createdAt : DateTime::now();
    auto updatedAt = json::optDate(j, "updatedAt");
    p.updatedAt = updatedAt ? *updatedAt : DateTime::now();
    return p;
}

}  // namespace tavrin::catalogue
