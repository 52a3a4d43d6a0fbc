/*
 * Implements a price map per client group and the article variant that contains it: partial
 * copies, JSON both ways and the cost of one unit. The map's constructor and its fromJson both add
 * prices through set, so a group has at most one entry and get can stop at the first match. A
 * variant nests the map in its own JSON, and a bad price in the map fails the reading of the
 * variant.
 */
#include "features/catalogue/models/article_variante.h"

#include <algorithm>

#include "core/services/mongo_sync_service.h"

namespace tavrin::catalogue {

// A group listed twice keeps its first place and takes its last price: B 1, A 2, B 3 gives B 3, A
// 2.
PrixParGroupe::PrixParGroupe(std::initializer_list<Entry> entries) {
    for (const auto& [groupeId, prix] : entries) set(groupeId, prix);
}

void PrixParGroupe::set(const std::string& groupeId, double prix) {
    // Searches from the front because entries are ordered by insertion, not by group; a sorted
    // lookup would not work on them.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == groupeId; });
    if (it != entries_.end()) {
        it->second = prix;
    } else {
        entries_.emplace_back(groupeId, prix);
    }
}

std::optional<double> PrixParGroupe::get(std::string_view groupeId) const {
    for (const auto& e : entries_)
        if (e.first == groupeId) return e.second;
    return std::nullopt;
}

Json PrixParGroupe::toJson() const {
    Json out = Json::object();
    for (const auto& [groupeId, prix] : entries_) out[groupeId] = json::value(prix);
    return out;
}

PrixParGroupe PrixParGroupe::fromJson(const Json& obj, std::string_view key) {
    PrixParGroupe out;
    const Json* map = json::detail::objectAt(obj, key);
    // A variant without this key simply has no group prices; that is not an error.
    if (map == nullptr) return out;
    for (auto it = map->begin(); it != map->end(); ++it) {
        // Whole numbers pass as well and are stored as doubles. The error is given the full path,
        // for example prixParGroupe.G1 when G1 holds text.
        if (!it->is_number())
            throw JsonReadError::expected(std::string(key) + "." + it.key(), "nombre attendu");
        out.set(it.key(), it->get<double>());
    }
    return out;
}

// id and articleId can be replaced so that the copy belongs to another article; varianteId stays,
// so it still applies the same shared variant.
ArticleVariante ArticleVariante::copyWith(const Changes& c) const {
    ArticleVariante out = *this;
    if (c.id) out.id = *c.id;
    if (c.articleId) out.articleId = *c.articleId;
    if (c.stockActuel) out.stockActuel = *c.stockActuel;
    if (c.createdAt) out.createdAt = *c.createdAt;
    if (c.updatedAt) out.updatedAt = *c.updatedAt;
    return out;
}

Json ArticleVariante::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["articleId"] = json::value(articleId);
    j["varianteId"] = json::value(varianteId);
    j["varianteNom"] = json::value(varianteNom);
    j["code"] = json::value(code);
    j["codeBarre"] = json::value(codeBarre);
    j["image"] = json::value(image);
    j["prixAchat"] = json::value(prixAchat);
    j["prixVente"] = json::value(prixVente);
    j["tva"] = json::value(tva);
    j["stockActuel"] = json::value(stockActuel);
    j["stockMinimum"] = json::value(stockMinimum);
    j["stockLieAuProduit"] = json::value(stockLieAuProduit);
    j["pourcentageStock"] = json::value(pourcentageStock);
    j["actif"] = json::value(actif);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    j["prixParGroupe"] = prixParGroupe.toJson();
    return j;
}

ArticleVariante ArticleVariante::fromJson(const Json& j) {
    json::requireObject(j);
    ArticleVariante v;
    v.id = json::stringOr(j, "id", "");
    v.articleId = json::stringOr(j, "articleId", "");
    v.varianteId = json::stringOr(j, "varianteId", "");
    v.varianteNom = json::optString(j, "varianteNom");
    v.code = json::optString(j, "code");
    v.codeBarre = json::optString(j, "codeBarre");
    v.image = json::optString(j, "image");
    v.prixAchat = json::doubleOr(j, "prixAchat", 0);
    v.prixVente = json::doubleOr(j, "prixVente", 0);
    v.tva = json::doubleOr(j, "tva", 0);
    v.stockActuel = json::doubleOr(j, "stockActuel", 0);
    v.stockMinimum = json::doubleOr(j, "stockMinimum", 0);
    v.stockLieAuProduit = json::boolOr(j, "stockLieAuProduit", false);
    // Without the key, a variant linked to the article's stock takes a whole unit of it, so 1 and
    // not 0 is the neutral value.
    v.pourcentageStock = json::doubleOr(j, "pourcentageStock", 1);
    v.actif = json::boolOr(j, "actif", true);
    auto createdAt = json::optDate(j, "createdAt");
    v.createdAt = createdAt ? *createdAt : DateTime::now();
    auto updatedAt = json::optDate(j, "updatedAt");
    v.updatedAt = updatedAt ? *updatedAt : MongoSyncService::now();
    v.prixParGroupe = PrixParGroupe::fromJson(j, "prixParGroupe");
    return v;
}

// With an article price of 10, a linked variant with a share of 0.5 costs 5, whatever its own
// purchase price; a share of 0 or less counts as the whole and gives 10. An unlinked variant
// bought at 4 costs 4, and one with a price of 0 costs 10, because 0 means no price of its own.
double ArticleVariante::coutUnitaire(double prixAchatArticle) const {
    if (stockLieAuProduit) return prixAchatArticle * (pourcentageStock > 0 ? pourcentageStock : 1);
    return prixAchat > 0 ? prixAchat : prixAchatArticle;
}

// Gives the three identifiers only, so variants that differ in price or stock can have the same
// text.
std::string ArticleVariante::toString() const {
    return "ArticleVariante(id: " + id + ", articleId: " + articleId + ", varianteId: " + varianteId + ")";
}

}  // namespace tavrin::catalogue
