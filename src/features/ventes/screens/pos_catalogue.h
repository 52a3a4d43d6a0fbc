#pragma once

// The counter's article data: the rules a load and a reload both apply, the
// stock map, the natural order of names, the saved searches and the search
// index the article zone filters through. No widget here, so that the rules
// are tested and measured without a screen.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/article_variante.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/ventes/services/tarifs_vente.h"
#include "platform/date_time.h"

namespace tavrin::ventes::pos {

// Stock target (article id, or id of a variant holding its own stock) to
// location id to quantity.
using StockMap = std::unordered_map<std::string, std::map<std::string, double>>;
using VariantesParArticle = std::unordered_map<std::string, std::vector<catalogue::ArticleVariante>>;

// Activity period by local calendar day, both bounds included.
bool isArticleInActivePeriod(const catalogue::Article& article, const DateTime& now);

VariantesParArticle indexVariantesByArticle(const std::vector<catalogue::ArticleVariante>& variantes);

// The ids whose stock is followed per location.
std::unordered_set<std::string> collectStockIds(const std::vector<catalogue::Article>& articles,
                                                const VariantesParArticle& variantes);

// The stock rows summed by their variant id, else their article id.
std::unordered_map<std::string, double> sommerStocks(const std::vector<stocks::StockEmplacement>& rows);

// The stock map of the targets over the locations, in location order (a later
// row for the same pair replaces the earlier one).
StockMap buildStockMapByTarget(const std::vector<stocks::Emplacement>& emplacements,
                               const std::unordered_set<std::string>& targets,
                               const std::map<std::string, std::vector<stocks::StockEmplacement>>& rowsByEmplacement);

// With a working location: goods without a product-level total are dropped,
// the others take their total; variants with their own stock take theirs (0
// without). Services and shared-stock variants are left as they are.
void appliquerStocks(std::vector<catalogue::Article>& articles, std::vector<catalogue::ArticleVariante>& variantes,
                     const std::unordered_map<std::string, double>& totaux);

struct PosSavedSearch {
    std::string id;
    std::string name;
    std::string query;
    std::optional<std::string> familleId;
    std::optional<std::string> categorieId;

    // The five keys, an absent filter as null.
    std::string toJsonText() const;
    // None when the text is not a JSON object with text "id" and "name", or a
    // present key has the wrong type.
    static std::optional<PosSavedSearch> fromJsonText(const std::string& text);
    bool operator==(const PosSavedSearch&) const = default;
};
std::string savedSearchesKey(const std::optional<std::string>& userId);
// The preference holding the view (grid, list or kanban) the user chose last.
std::string viewModeKey(const std::optional<std::string>& userId);
// Where the day's Favoris order is kept between the counter's visits.
std::string favorisKey(const std::optional<std::string>& userId);
// A stock or a quantity as the counter shows it on every machine: rounded
// once to the thousandth, then the French way ("98,5", "1 250", "3").
std::string posQuantiteTexte(double quantite);

// The article zone's orders and search keys, computed once per load so that a
// keystroke only walks a ready order and tests a substring.
class PosArticleIndex {
public:
    enum class Ordre { populaires, recents, nom };

    void rebuild(const std::vector<catalogue::Article>& articles,
                 const std::unordered_map<std::string, double>& quantitesVendues);
    std::size_t size() const { return keys_.size(); }
    // The lower-cased name, code, barcode and product code, joined.
    const std::string& key(std::size_t i) const { return keys_[i]; }
    const std::vector<std::uint32_t>& ordre(Ordre o) const;
    // The first article (list order) whose barcode or code is exactly code.
    std::optional<std::size_t> parCode(std::string_view code) const;

private:
    std::vector<std::string> keys_;
    std::vector<std::uint32_t> populaires_, recents_, nom_;
    std::unordered_map<std::string, std::uint32_t> codes_;
};

// What the article zone narrows the articles down to.
struct PosFiltre {
    std::string texte;  // as typed: lower-cased, not trimmed
    std::optional<std::string> categorieId;
    // With a family filter, the categories of that family.
    std::optional<std::unordered_set<std::string>> categoriesFamille;
    enum class Stock { tous, enStock, rupture } stock = Stock::tous;
};

// The articles of ordre that pass the filter, in that order. rupture is asked
// only on the stock tabs.
std::vector<std::uint32_t> filtrerArticles(const std::vector<catalogue::Article>& articles,
                                           const PosArticleIndex& index, const std::vector<std::uint32_t>& ordre,
                                           const PosFiltre& filtre,
                                           const std::function<bool(const catalogue::Article&)>& rupture);

// The name order re-sorted by price, lowest first (ties by name).
std::vector<std::uint32_t> ordreParPrix(const std::vector<catalogue::Article>& articles, const PosArticleIndex& index,
                                        const std::function<double(const catalogue::Article&)>& prix);

}  // namespace tavrin::ventes::pos
