/*
 * Turns articles, variants and stock rows into what the counter can list, search and sort.
 * collectStockIds picks the ids that need a stock figure, sommerStocks and buildStockMapByTarget
 * file rows under a variant or article id, and appliquerStocks writes totals back. PosArticleIndex
 * holds positions in the article vector, so filtrerArticles and ordreParPrix must receive the
 * vector that rebuild saw, in the same order. Since appliquerStocks can remove articles, an index
 * built before it no longer fits.
 */
#include "features/ventes/screens/pos_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "platform/json.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::ventes::pos {

namespace {
// Packs the local calendar date into one int that sorts by date: 7 March 2024 gives 20240307. The
// time of day drops out.
int posJourLocal(const DateTime& d) {
    const DateTime l = d.toLocal();
    return l.year() * 10000 + l.month() * 100 + l.day();
}
}  // namespace

// Both bounds are inclusive whole local days, and a missing bound leaves that side open. An
// article whose period ends today stays active until local midnight, whatever hour the end date
// carries.
bool isArticleInActivePeriod(const catalogue::Article& a, const DateTime& now) {
    if (!a.periodeActiviteDebut && !a.periodeActiviteFin) return true;
    const int today = posJourLocal(now);
    if (a.periodeActiviteDebut && today < posJourLocal(*a.periodeActiviteDebut)) return false;
    if (a.periodeActiviteFin && today > posJourLocal(*a.periodeActiviteFin)) return false;
    return true;
}

VariantesParArticle indexVariantesByArticle(const std::vector<catalogue::ArticleVariante>& variantes) {
    VariantesParArticle out;
    for (const auto& v : variantes) out[v.articleId].push_back(v);
    return out;
}

std::unordered_set<std::string> collectStockIds(const std::vector<catalogue::Article>& articles,
                                                const VariantesParArticle& variantes) {
    std::unordered_set<std::string> ids;
    for (const auto& a : articles) {
        if (a.typeArticle == catalogue::TypeArticle::service) continue;
        if (a.variantes.empty()) {
            ids.insert(a.id);
            continue;
        }
        auto it = variantes.find(a.id);
        // The indexed variants take precedence; the list carried by the article serves only when
        // the index has none for it.
        const auto& candidates = (it != variantes.end() && !it->second.empty()) ? it->second : a.variantes;
        bool lie = false, propre = false;
        for (const auto& v : candidates) {
            if (!v.actif) continue;
            if (v.stockLieAuProduit) {
                lie = true;
            } else {
                propre = true;
                ids.insert(v.id);
            }
        }
        // The article's own id is needed when an active variant draws on the product's stock, and
        // also when no active variant has its own. With one linked and one separate variant, both
        // the article id and the separate variant's id go in.
        if (lie || !propre) ids.insert(a.id);
    }
    return ids;
}

std::unordered_map<std::string, double> sommerStocks(const std::vector<stocks::StockEmplacement>& rows) {
    std::unordered_map<std::string, double> out;
    // A row with a variant counts for that variant alone, not for its article. Rows of 2 and 3 for
    // the same id in two places add up to 5.
    for (const auto& r : rows) out[r.varianteId ? *r.varianteId : r.articleId] += r.quantite;
    return out;
}

StockMap buildStockMapByTarget(const std::vector<stocks::Emplacement>& emplacements,
                               const std::unordered_set<std::string>& targets,
                               const std::map<std::string, std::vector<stocks::StockEmplacement>>& rowsByEmplacement) {
    StockMap map;
    if (targets.empty() || emplacements.empty()) return map;
    for (const auto& e : emplacements) {
        auto it = rowsByEmplacement.find(e.id);
        if (it == rowsByEmplacement.end()) continue;
        for (const auto& r : it->second) {
            const std::string& target = r.varianteId ? *r.varianteId : r.articleId;
            // Quantities stay separate per emplacement here, and a second row for the same target
            // and emplacement replaces the first instead of adding to it.
            if (targets.count(target)) map[target][e.id] = r.quantite;
        }
    }
    return map;
}

void appliquerStocks(std::vector<catalogue::Article>& articles, std::vector<catalogue::ArticleVariante>& variantes,
                     const std::unordered_map<std::string, double>& totaux) {
    std::vector<catalogue::Article> gardes;
    gardes.reserve(articles.size());
    for (auto& a : articles) {
        if (a.typeArticle == catalogue::TypeArticle::service) {
            gardes.push_back(std::move(a));
            continue;
        }
        auto it = totaux.find(a.id);
        // Goods without a total leave the list, whereas a total of 0 keeps them with zero stock.
        // Services skip this test and stay.
        if (it == totaux.end()) continue;
        a.stockActuel = it->second;
        gardes.push_back(std::move(a));
    }
    articles = std::move(gardes);
    for (auto& v : variantes) {
        // A variant linked to the product keeps its stockActuel as it was; the others fall to 0
        // when they have no total.
        if (v.stockLieAuProduit) continue;
        auto it = totaux.find(v.id);
        v.stockActuel = it == totaux.end() ? 0.0 : it->second;
    }
}


std::string PosSavedSearch::toJsonText() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["query"] = query;
    // A missing id is written as null, which fromJsonText reads back as no id.
    j["familleId"] = familleId ? Json(*familleId) : Json(nullptr);
    j["categorieId"] = categorieId ? Json(*categorieId) : Json(nullptr);
    return j.dump();
}

std::optional<PosSavedSearch> PosSavedSearch::fromJsonText(const std::string& text) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!j.is_object()) return std::nullopt;
    // The outer optional tells whether the field is acceptable, the inner one whether it has a
    // value. An absent or null familleId gives a filled outer and an empty inner; a number gives
    // an empty outer, which rejects the whole search.
    auto texte = [&](const char* key, bool requis) -> std::optional<std::optional<std::string>> {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) {
            if (requis) return std::nullopt;
            return std::optional<std::string>{};
        }
        if (!it->is_string()) return std::nullopt;
        return std::optional<std::string>{it->get<std::string>()};
    };
    const auto id = texte("id", true), name = texte("name", true), query = texte("query", false),
               famille = texte("familleId", false), categorie = texte("categorieId", false);
    if (!id || !name || !query || !famille || !categorie) return std::nullopt;
    return PosSavedSearch{.id = **id, .name = **name, .query = query->value_or(""), .familleId = *famille,
                          .categorieId = *categorie};
}

std::string savedSearchesKey(const std::optional<std::string>& userId) {
    return "pos_saved_searches_" + (userId ? *userId : std::string("default"));
}

std::string viewModeKey(const std::optional<std::string>& userId) {
    return "pos_view_mode_" + (userId ? *userId : std::string("default"));
}

// NaN and infinities are shown as zero.
std::string posQuantiteTexte(double quantite) { return formatInput(std::isfinite(quantite) ? quantite : 0.0, 3); }

std::string favorisKey(const std::optional<std::string>& userId) {
    return "pos_favoris_" + (userId ? *userId : std::string("default"));
}

void PosArticleIndex::rebuild(const std::vector<catalogue::Article>& articles,
                              const std::unordered_map<std::string, double>& quantitesVendues) {
    const std::size_t n = articles.size();
    keys_.clear();
    keys_.reserve(n);
    codes_.clear();
    codes_.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = articles[i];
        std::string k = text::toLower(a.nom);
        // The separator stops a search from matching across two fields: with name "ab" and code
        // "cd", typing "bc" finds nothing. The key's position in keys_ is the article's position.
        k += '\x1f';
        k += text::toLower(a.code);
        k += '\x1f';
        if (a.codeBarre) k += text::toLower(*a.codeBarre);
        k += '\x1f';
        if (a.codeProduit) k += text::toLower(*a.codeProduit);
        keys_.push_back(std::move(k));
        // The earlier article wins, whichever of its two codes matched.
        if (a.codeBarre) codes_.try_emplace(*a.codeBarre, static_cast<std::uint32_t>(i));
        codes_.try_emplace(a.code, static_cast<std::uint32_t>(i));
    }
    nom_.resize(n);
    std::iota(nom_.begin(), nom_.end(), 0u);
    // The name order comes first because the two other orders start as copies of it. Their stable
    // sorts then leave articles with equal sales or equal dates in name order.
    std::stable_sort(nom_.begin(), nom_.end(), [&](std::uint32_t x, std::uint32_t y) {
        return text::naturalCompare(articles[x].nom, articles[y].nom) < 0;
    });
    // Sales are copied by position once, so the comparisons below need no map lookup; an article
    // without sales counts as 0.
    std::vector<double> vendu(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = quantitesVendues.find(articles[i].id);
        if (it != quantitesVendues.end()) vendu[i] = it->second;
    }
    populaires_ = nom_;
    std::stable_sort(populaires_.begin(), populaires_.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return vendu[x] > vendu[y]; });
    recents_ = nom_;
    std::stable_sort(recents_.begin(), recents_.end(), [&](std::uint32_t x, std::uint32_t y) {
        return articles[x].createdAt.isAfter(articles[y].createdAt);
    });
}

const std::vector<std::uint32_t>& PosArticleIndex::ordre(Ordre o) const {
    switch (o) {
    case Ordre::populaires: return populaires_;
    case Ordre::recents: return recents_;
    case Ordre::nom: return nom_;
    }
    return nom_;
}

// Codes match exactly, case included, unlike the lowercased text search. The result is a position
// in the articles given to rebuild.
std::optional<std::size_t> PosArticleIndex::parCode(std::string_view code) const {
    auto it = codes_.find(std::string(code));
    if (it == codes_.end()) return std::nullopt;
    return it->second;
}

// The result keeps the sequence of ordre, so filtering never needs a new sort. All conditions must
// hold together, and rupture is called only when a stock filter is set, after the other tests have
// passed.
std::vector<std::uint32_t> filtrerArticles(const std::vector<catalogue::Article>& articles,
                                           const PosArticleIndex& index, const std::vector<std::uint32_t>& ordre,
                                           const PosFiltre& filtre,
                                           const std::function<bool(const catalogue::Article&)>& rupture) {
    const std::string needle = text::toLower(filtre.texte);
    std::vector<std::uint32_t> out;
    // Without text or category filters nearly everything may pass, so the full size is reserved;
    // otherwise a small start avoids a large allocation on each search.
    out.reserve(needle.empty() && !filtre.categorieId && !filtre.categoriesFamille ? ordre.size() : 256);
    for (std::uint32_t i : ordre) {
        const auto& a = articles[i];
        if (filtre.categorieId && a.categorieId != *filtre.categorieId) continue;
        if (filtre.categoriesFamille && !filtre.categoriesFamille->count(a.categorieId)) continue;
        if (!needle.empty() && index.key(i).find(needle) == std::string::npos) continue;
        // The rupture filter keeps articles for which rupture(a) is true; any other filter but
        // tous keeps those for which it is false.
        if (filtre.stock != PosFiltre::Stock::tous && rupture(a) != (filtre.stock == PosFiltre::Stock::rupture))
            continue;
        out.push_back(i);
    }
    return out;
}

std::vector<std::uint32_t> ordreParPrix(const std::vector<catalogue::Article>& articles, const PosArticleIndex& index,
                                        const std::function<double(const catalogue::Article&)>& prix) {
    // Each price is computed once, not at every comparison. Starting from a copy of the name
    // order, the stable sort keeps equal prices in name order: prices 3, 1, 3 in name order come
    // out as second, first, third. prix must not return NaN, which would break the ordering the
    // sort relies on.
    std::vector<double> p(articles.size());
    for (std::size_t i = 0; i < articles.size(); ++i) p[i] = prix(articles[i]);
    auto out = index.ordre(PosArticleIndex::Ordre::nom);
    std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) { return p[a] < p[b]; });
    return out;
}

}  // namespace tavrin::ventes::pos
