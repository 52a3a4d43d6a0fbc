/*
 * Refuses a sale or an order whose lines ask for more than a location can still give. Both public
 * checks end in verifierStocksDisponibles, which turns the lines into demands merged by key, sums
 * what open orders hold under the same keys, and compares each demand with its stock row less that
 * sum. Nothing is written or held, so the answer is true only for the data as read; a caller
 * needing it to last must keep the check and its own writes together.
 */
#include "features/ventes/services/stock_reservation_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "platform/number_format.h"

namespace tavrin::ventes {

// The source keeps a reference to the database, which must outlive it.
ParametresSource parametresStockes(IsarDatabaseService& db) {
    return [&db] { return db.getParametres(); };
}

StockReservationService& StockReservationService::instance() {
    static StockReservationService service(IsarDatabaseService::instance(),
                                           parametresStockes(IsarDatabaseService::instance()));
    return service;
}

void StockReservationService::verifierReservationPourCommande(const Commande& commande,
                                                              const std::optional<std::string>& commandeExclueId) {
    // An order whose state holds no stock passes unchecked.
    if (!commande.reserveStock()) return;
    verifierStocksDisponibles(commandeExclueId, commande.lignes);
}

void StockReservationService::verifierStocksDisponiblesPourVente(
    const Vente& vente, const std::optional<std::string>& commandeExclueId) {
    verifierStocksDisponibles(commandeExclueId, vente.lignes);
}

// An id that is not found is cached as an empty result too, so it is looked up once per check. The
// returned reference stays valid while the cache grows, since a std::map does not move its
// entries.
const std::optional<catalogue::Article>& StockReservationService::getArticle(const std::string& id,
                                                                             ArticleCache& cache) {
    auto it = cache.find(id);
    if (it == cache.end()) it = cache.emplace(id, db_.getArticleById(id)).first;
    return it->second;
}

const std::optional<catalogue::ArticleVariante>& StockReservationService::getVariante(const std::string& id,
                                                                                     VarianteCache& cache) {
    auto it = cache.find(id);
    if (it == cache.end()) it = cache.emplace(id, db_.getArticleVarianteById(id)).first;
    return it->second;
}

// Turns a line into a demand, or into nothing when it has a formula, names no location or is for a
// service. An article that is not found still counts as goods.
std::optional<StockReservationService::StockDemand> StockReservationService::buildDemandForLigne(
    const LigneVente& l, ArticleCache& articles, VarianteCache& variantes) {
    if (l.formuleId) return std::nullopt;
    if (!l.emplacementId || l.emplacementId->empty()) return std::nullopt;
    const std::string& emp = *l.emplacementId;
    if (const auto& a = getArticle(l.articleId, articles); a && a->typeArticle == catalogue::TypeArticle::service)
        return std::nullopt;
    StockDemand d{.cle = "", .articleId = l.articleId, .varianteId = std::nullopt, .emplacementId = emp,
                  .quantite = l.quantite, .articleNom = l.articleNom};
    if (!l.varianteId || l.varianteId->empty()) {
        d.cle = "article:" + l.articleId + ":" + emp;
        return d;
    }
    const auto& v = getVariante(*l.varianteId, variantes);
    // A variant that is not found is treated as tied to the article with a factor of 1, and so is
    // a share of 0 or less.
    if (!v || v->stockLieAuProduit) {
        // The variant draws on the article's own stock, by its share.
        const double facteur = v && v->pourcentageStock > 0 ? v->pourcentageStock : 1;
        // Uses the same key as the plain article, so both add up against one row. With a share of
        // 0.5, a quantity of 4 asks for 2; varianteId stays empty so that the article's row is
        // read later.
        d.cle = "article:" + l.articleId + ":" + emp;
        d.quantite = l.quantite * facteur;
        return d;
    }
    d.cle = "variante:" + *l.varianteId + ":" + emp;
    d.varianteId = l.varianteId;
    return d;
}

// Must build its keys through buildDemandForLigne like the demands themselves, or the two sides
// would not meet. The caches are shared with the caller to save repeated reads.
std::map<std::string, double> StockReservationService::buildReservedQuantities(
    ArticleCache& articles, VarianteCache& variantes, const std::optional<std::string>& exclu) {
    std::map<std::string, double> reserve;
    // Only orders that still hold stock are read, through the status index.
    for (const auto& c : db_.getCommandesOuvertes()) {
        if (exclu && c.id == *exclu) continue;
        if (!c.reserveStock()) continue;
        for (const auto& l : c.lignes)
            if (auto d = buildDemandForLigne(l, articles, variantes)) reserve[d->cle] += d->quantite;
    }
    return reserve;
}

void StockReservationService::verifierStocksDisponibles(const std::optional<std::string>& exclu,
                                                        const std::vector<LigneVente>& lignes) {
    const auto p = parametres_ ? parametres_() : std::nullopt;
    // Without settings, without stock management or with negative stock allowed, there is nothing
    // to refuse.
    if (!p || !p->stocks.gestionStocks || p->stocks.stocksNegatifs) return;

    ArticleCache articles;
    VarianteCache variantes;
    std::vector<StockDemand> demandes;  // insertion order, merged by key
    for (const auto& l : lignes) {
        auto d = buildDemandForLigne(l, articles, variantes);
        if (!d) continue;
        // A linear search keeps the demands in line order, so the first shortage reported follows
        // the order of the lines and bears the first line's name.
        auto it = std::find_if(demandes.begin(), demandes.end(), [&](const StockDemand& x) { return x.cle == d->cle; });
        if (it != demandes.end())
            *it = it->copyWith(it->quantite + d->quantite);
        else
            demandes.push_back(std::move(*d));
    }
    // Spares reading the open orders when no line draws on stock.
    if (demandes.empty()) return;

    const auto reserve = buildReservedQuantities(articles, variantes, exclu);
    for (const auto& d : demandes) {
        const auto row = d.varianteId ? db_.getStockEmplacementByVarianteAndEmplacement(*d.varianteId, d.emplacementId)
                                      : db_.getStockEmplacementByArticleAndEmplacement(d.articleId, d.emplacementId);
        // A location without a row counts as holding 0.
        const double stock = row ? row->quantite : 0;
        const auto r = reserve.find(d.cle);
        const double disponible = stock - (r == reserve.end() ? 0 : r->second);
        // The margin absorbs rounding in sums of doubles: with 6 available, 6.0001 passes and
        // 6.001 is refused. The first shortage ends the check.
        if (d.quantite > disponible + 0.0001)
            throw VenteRefusee("Stock insuffisant pour \"" + d.articleNom + "\" (disponible: " +
                               formatFixed(disponible, 2) + ", demandé: " + formatFixed(d.quantite, 2) + ")");
    }
}

}  // namespace tavrin::ventes
