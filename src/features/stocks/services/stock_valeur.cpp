/*
 * Values an article's goods by one rule, valeurEnStock, fed from two sides: valeurStockee reads
 * one article from the store, articlesValorises reads the whole stock through the database
 * service. Both sort the location rows into those of active warehouses and those elsewhere, gather
 * the own-stock variants with variantesStockPropre and settle the article's price through
 * prixDeValorisation. Whether prices are kept per warehouse reaches valeurStockee inside the
 * ValorisationStockee built beforehand, while articlesValorises takes it from its caller. The last
 * decoded answer to that question is the only state kept between calls.
 */
#include "features/stocks/services/stock_valeur.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/store/store.h"
#include "core/database/store/collection_tenue.h"

namespace tavrin::stocks {

// A variant whose stock is tied to the product gets neither a price nor a figure here. One with
// its own stock but no price of its own gets a figure at price 0, which valeurEnStock reads as
// "use the article's price".
VariantesStockPropre variantesStockPropre(const std::vector<catalogue::ArticleVariante>& variantes) {
    VariantesStockPropre out;
    for (const auto& v : variantes) {
        if (v.stockLieAuProduit) continue;
        // The finite test is there for infinity, which the comparison with zero would let through
        // and which would swamp every sum it entered.
        const bool prixPropre = std::isfinite(v.prixAchat) && v.prixAchat > 0;
        if (prixPropre) out.prix[v.id] = v.prixAchat;
        // At zero too: rows may hold what its figure no longer does.
        if (std::isfinite(v.stockActuel))
            out.propres[v.articleId].push_back({.id = v.id, .prix = prixPropre ? v.prixAchat : 0, .quantite = v.stockActuel});
    }
    return out;
}

// Counts the active rows first, then adds what each figure holds beyond its rows. Figure 10 at
// price 5 with 6 in own rows, and a variant at price 8 with figure 4 and 3 in rows: the rows give
// 6 × 5 + 3 × 8 = 54, the differences 4 × 5 + 1 × 8 = 28, so 14 units worth 82.
StockValorise valeurEnStock(const std::string& articleId, double stockActuel, double prixArticle,
                            const std::vector<LigneValorisee>* lignesActives, const VariantesStockPropre& variantes,
                            const HorsStock* horsStock) {
    StockValorise out;
    const auto propres = variantes.propres.find(articleId);
    // A negative quantity is allowed and lowers both totals; a price of 0 or less falls back to
    // the article's.
    const auto ajouter = [&](double q, double prix) {
        out.quantite += q;
        out.valeur += (prix > 0 ? prix : prixArticle) * q;
    };
    // Rows elsewhere alone do not take this shortcut: their goods must first be deducted from the
    // figures.
    if (!lignesActives && !horsStock) {
        ajouter(stockActuel, prixArticle);
        if (propres != variantes.propres.end())
            for (const auto& v : propres->second) ajouter(v.quantite, v.prix);
        return out;
    }
    // What the rows hold, wherever they lie: the article's own, each variant's.
    double enLignes = horsStock ? horsStock->propre : 0;
    std::unordered_map<std::string, double> enLignesDe;
    // Starting from the rows elsewhere keeps their goods out of the difference below. With a
    // figure of 10, 6 in active rows and 3 elsewhere, the result is 6 + (10 - 9) = 7. The map is a
    // copy, so adding the active rows leaves the caller's untouched.
    if (horsStock) enLignesDe = horsStock->parVariante;
    if (lignesActives)
        for (const auto& [varianteId, q] : *lignesActives) {
            const auto p = varianteId ? variantes.prix.find(*varianteId) : variantes.prix.end();
            ajouter(q, p != variantes.prix.end() ? p->second : prixArticle);
            if (varianteId && !varianteId->empty()) enLignesDe[*varianteId] += q;
            else enLignes += q;
        }
    // Beyond its rows, a figure holds goods kept without a location; below
    // them, goods that left without naming their location (an exit that
    // found no row to take them from), or a row below zero at a location no
    // warehouse stored: the figure moved with each of them, and so did the
    // stock account, so the difference counts either way.
    constexpr double kTolerance = 1e-9;
    // Decimal sums rarely land exactly: rows of 0.1 and 0.2 against a figure of 0.3 leave about
    // -5.6e-17, which the tolerance drops. A real shortfall, figure 4 against rows of 6, takes 2
    // units back off.
    if (const double sansLieu = stockActuel - enLignes; std::abs(sansLieu) > kTolerance) ajouter(sansLieu, prixArticle);
    if (propres != variantes.propres.end())
        for (const auto& v : propres->second) {
            // A variant without rows has nothing deducted and counts its whole figure. One at zero
            // with a row of 2 adds -2 here, cancelling what the row added above.
            const auto l = enLignesDe.find(v.id);
            if (const double sansLieu = v.quantite - (l == enLignesDe.end() ? 0 : l->second);
                std::abs(sansLieu) > kTolerance)
                ajouter(sansLieu, v.prix);
        }
    return out;
}

// An absent id and an empty one both mean the article's own goods, the same split valeurEnStock
// makes for the active rows; the two must agree, since their sums are added together.
void ajouterHorsStock(HorsStock& hors, const std::optional<std::string>& varianteId, double quantite) {
    if (varianteId && !varianteId->empty()) hors.parVariante[*varianteId] += quantite;
    else hors.propre += quantite;
}

// The result is finite and never negative: 0 with a warehouse price of 12 gives 12, -3 with none
// gives 0.
double prixDeValorisation(double prixAchat, std::optional<double> prixEntrepot) {
    if (std::isfinite(prixAchat) && prixAchat > 0) return prixAchat;
    return prixEntrepot && std::isfinite(*prixEntrepot) && *prixEntrepot > 0 ? *prixEntrepot : 0;
}

// The first module with the matching id decides; a missing key or a value that is not a boolean
// reads as false.
bool prixParEntrepotDesModules(const std::optional<parametres::ParametresModules>& modules) {
    if (modules)
        for (const auto& m : modules->modules)
            if (m.id == "pos") {
                const Json* actif = json::find(m.parametresSpecifiques, "gestionPrixEntrepot");
                return actif && actif->is_boolean() && actif->get<bool>();
            }
    return false;
}

bool prixParEntrepotStocke(store::Store& s) {
    if (!store::tenue<ParametresIsar>(s)) return false;
    const auto row = s.collection<ParametresIsar>()
                         .query()
                         .where(ParametresIsar::businessIdEqualTo(ParametresIsar::kParametresModules))
                         .findFirst();
    if (!row) return false;
    // The module settings are a large document, and the goods are valued at
    // every commit that moves them while the books are checked: the answer
    // for the last text read is kept, the text compared instead of decoded.
    static std::mutex dernierMutex;
    // One answer for the whole process, whichever store is passed: it depends on the text alone,
    // so an equal text gives an equal answer.
    static std::optional<std::pair<std::string, bool>> dernier;
    {
        // The lock is released before decoding, so two threads may decode the same text at once;
        // they reach the same answer and the later one overwrites the earlier.
        std::lock_guard lock(dernierMutex);
        if (dernier && dernier->first == row->parametresJson) return dernier->second;
    }
    bool actif = false;
    // Settings that cannot be decoded count as false, and that answer is kept too, so the same
    // text is not decoded again.
    try {
        actif = prixParEntrepotDesModules(row->toParametresModules());
    } catch (...) {
        actif = false;
    }
    std::lock_guard lock(dernierMutex);
    dernier.emplace(row->parametresJson, actif);
    return actif;
}

double prixArticleStocke(store::Store& s, bool prixParEntrepot, const std::string& articleId, double prixAchat) {
    std::optional<double> prixEntrepot;
    // Written as a negation so that a NaN price also goes on to the warehouse prices. The scan is
    // spared when the article has a positive price.
    if (prixParEntrepot && !(prixAchat > 0) && store::tenue<ArticleEntrepotIsar>(s))
        // In stored order, as the stock's figures take them.
        for (const auto& r : s.collection<ArticleEntrepotIsar>().findAll())
            if (r.articleId == articleId && r.prixAchat > 0) {
                prixEntrepot = r.prixAchat;
                break;
            }
    return prixDeValorisation(prixAchat, prixEntrepot);
}

ValorisationStockee valorisationStockee(store::Store& s) {
    ValorisationStockee v;
    v.prixParEntrepot = prixParEntrepotStocke(s);
    // With both sets empty, valeurStockee ignores the location rows and values the figures alone.
    if (!store::tenue<EntrepotIsar>(s) || !store::tenue<EmplacementIsar>(s)) return v;
    std::set<std::string> entrepots, inactifs;
    // A warehouse awaiting deletion is filed with the inactive ones even if still marked active.
    for (const auto& e : s.collection<EntrepotIsar>().findAll())
        (e.actif && !e.deletePending ? entrepots : inactifs).insert(e.businessId);
    for (const auto& l : s.collection<EmplacementIsar>().findAll()) {
        // A location awaiting deletion in an active warehouse also lands among the inactive. One
        // whose warehouse is in neither set is left out of both, so its rows are skipped and its
        // goods count through the figure.
        if (!l.deletePending && entrepots.contains(l.entrepotId)) v.lieuxActifs.insert(l.businessId);
        else if (entrepots.contains(l.entrepotId) || inactifs.contains(l.entrepotId)) v.lieuxInactifs.insert(l.businessId);
    }
    return v;
}

StockValorise valeurStockee(store::Store& s, const ValorisationStockee& v, const std::string& articleId) {
    if (!store::tenue<ArticleIsar>(s)) return {};
    const auto a = s.collection<ArticleIsar>().query().where(ArticleIsar::businessIdEqualTo(articleId)).findFirst();
    if (!a || a->deletePending) return {};
    std::vector<catalogue::ArticleVariante> variantes;
    if (store::tenue<ArticleVarianteIsar>(s))
        for (const auto& x :
             s.collection<ArticleVarianteIsar>().query().where(ArticleVarianteIsar::articleIdEqualTo(articleId)).findAll())
            if (!x.deletePending) variantes.push_back(x.toDomain());
    std::vector<LigneValorisee> lignes;
    HorsStock hors;
    bool horsDuStock = false;
    if (store::tenue<StockEmplacementIsar>(s))
        for (const auto& l : s.collection<StockEmplacementIsar>()
                                 .query()
                                 .where(StockEmplacementIsar::articleIdEqualTo(articleId))
                                 .findAll()) {
            if (l.deletePending) continue;
            if (v.lieuxActifs.contains(l.emplacementId)) {
                lignes.emplace_back(l.varianteId, l.quantite);
            } else if (v.lieuxInactifs.contains(l.emplacementId)) {
                horsDuStock = true;
                ajouterHorsStock(hors, l.varianteId, l.quantite);
            }
        }
    // An empty list must be passed as null, which is how valeurEnStock tells an article without
    // rows. The rows elsewhere are passed as soon as one was met, whatever its quantity.
    return valeurEnStock(articleId, a->stockActuel, prixArticleStocke(s, v.prixParEntrepot, articleId, a->prixAchat),
                         lignes.empty() ? nullptr : &lignes, variantesStockPropre(variantes),
                         horsDuStock ? &hors : nullptr);
}

namespace {

// try_emplace keeps the first positive price met for an article and ignores later ones, as the
// break in prixArticleStocke does.
std::map<std::string, double> prixEntrepotDesArticles(IsarDatabaseService& db) {
    std::map<std::string, double> prix;
    for (const auto& row : db.getArticleEntrepots())
        if (row.prixAchat > 0) prix.try_emplace(row.articleId, row.prixAchat);
    return prix;
}

}  // namespace

// Reads each collection up front and joins them in memory by article id, so no query is made per
// article.
std::vector<ArticleValorise> articlesValorises(IsarDatabaseService& db, bool prixParEntrepot) {
    const auto articles = db.getArticlesStockFigures();
    const auto prixEntrepot = prixParEntrepot ? std::optional(prixEntrepotDesArticles(db)) : std::nullopt;
    const auto variantes = variantesStockPropre(db.getArticleVariantes());
    // The rows over the active warehouses and what the figures hold beyond
    // all their rows: rows elsewhere count nowhere, yet they are rows.
    std::unordered_map<std::string, std::vector<LigneValorisee>> lignes;
    std::unordered_map<std::string, HorsStock> hors;
    for (const auto& e : db.getEntrepots())
        for (const auto& r : db.getStocksEmplacementByEntrepot(e.id)) {
            if (e.actif) lignes[r.articleId].emplace_back(r.varianteId, r.quantite);
            else ajouterHorsStock(hors[r.articleId], r.varianteId, r.quantite);
        }
    std::vector<ArticleValorise> out;
    out.reserve(articles.size());
    for (const auto& a : articles) {
        const auto l = lignes.find(a.id);
        const auto h = hors.find(a.id);
        // Without warehouse prices this iterator is a placeholder; the next statement tests
        // prixEntrepot before comparing it, and that order must stay.
        const auto p = prixEntrepot ? prixEntrepot->find(a.id) : std::map<std::string, double>::const_iterator{};
        const double prix = prixDeValorisation(
            a.prixAchat, prixEntrepot && p != prixEntrepot->end() ? std::optional(p->second) : std::nullopt);
        out.push_back({.id = a.id, .stockMinimum = a.stockMinimum,
                       .stock = valeurEnStock(a.id, a.stockActuel, prix, l == lignes.end() ? nullptr : &l->second,
                                              variantes, h == hors.end() ? nullptr : &h->second)});
    }
    return out;
}

double valeurDuStock(const std::vector<ArticleValorise>& articles) {
    double v = 0;
    for (const auto& a : articles) v += a.stock.valeur;
    return v;
}

}  // namespace tavrin::stocks
