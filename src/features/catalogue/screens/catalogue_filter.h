#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "platform/date_time.h"

namespace tavrin::catalogue {

// The catalogue screen's choices, in the order their index is read.
enum class CatalogueViewMode { grid, list, kanban };
enum class CatalogueSort { nom, prix, stock, date };
enum class FilterPeriodeActivite { enCours, passee, aVenir, definie };

// What narrows and orders the catalogue's article list. Unset filters do not
// filter; the two selections keep the order in which ids were chosen.
struct CatalogueFilterState {
    std::string searchQuery;  // as typed: neither trimmed nor folded
    std::vector<std::string> selectedFamilleIds;
    std::vector<std::string> selectedCategorieIds;
    std::optional<bool> filterActif;
    bool filterStockBas = false;
    std::optional<bool> filterAVariantes;
    std::optional<TypeArticle> filterTypeArticle;
    std::optional<bool> filterZoneImpression;
    std::optional<bool> filterGenerePass;
    std::optional<FilterPeriodeActivite> filterPeriodeActivite;
    CatalogueSort sortBy = CatalogueSort::nom;
    bool sortAscending = true;

    // Every filter off and both selections emptied; the search text stays.
    void clearFilters();
    bool hasFilters() const;
};

// The lower-case texts a search compares, worked out once per load.
struct ArticleSearchKeys {
    std::string nom, code, codeBarre, codeProduit;
};
ArticleSearchKeys searchKeysOf(const Article& a);

// Every article in ascending order of one sort key (stable: equal keys in
// load order), with which neighbours share their key, so that the descending
// order follows in one pass without sorting again.
struct CatalogueSortOrder {
    std::vector<std::uint32_t> ascending;
    std::vector<std::uint8_t> tiedWithPrevious;  // ascending[k] has the key of ascending[k - 1]
};

// One load of the catalogue: the lists, the working warehouse's stock per
// article and the search keys beside the articles (same positions).
struct CatalogueLists {
    std::vector<Famille> familles;
    std::vector<Categorie> categories;
    std::vector<Article> articles;
    std::vector<ArticleSearchKeys> keys;
    std::unordered_map<std::string, double> stock;       // article id -> quantity in the warehouse
    std::unordered_map<std::string, double> prixEntrepot;  // article id -> that warehouse's sale price
    std::optional<std::string> emplacementNom;
    // Worked out with the load, off the main thread (see prepare()); empty:
    // not worked out, the readers fall back on sorting and looking up.
    std::array<CatalogueSortOrder, 4> orders;       // by CatalogueSort
    std::vector<std::int32_t> categoriePositions;   // per article: its category's position, -1 for none
    // Only a first page of the articles by name; the whole list follows.
    bool partial = false;
    std::int64_t totalArticles = 0;  // of a partial load: how many the catalogue holds

    // The search keys, the four orders and the category positions.
    void prepare();
    double stockOf(const std::string& articleId) const;
    bool isStockBas(const Article& a) const { return stockOf(a.id) <= a.stockMinimum; }
};

// The positions in lists.articles of the articles to show, filtered then
// sorted (stable: equal keys keep the load order). `now` is local time.
std::vector<std::uint32_t> filterArticles(const CatalogueLists& lists, const CatalogueFilterState& state,
                                          const DateTime& now);
// Every article in the order of a sort (stable). Filtering this order gives
// the same list as filterArticles, without sorting again: the screen keeps
// one per load and sort, so a keystroke only filters.
std::vector<std::uint32_t> sortedOrder(const CatalogueLists& lists, CatalogueSort sortBy, bool ascending);
std::vector<std::uint32_t> filterInOrder(const CatalogueLists& lists, const CatalogueFilterState& state,
                                         const DateTime& now, const std::vector<std::uint32_t>& order);

// The tags shown under the search field, with what removing each clears.
struct FilterTag {
    enum class Kind { actif, stockBas, aVariantes, type, zone, pass, periode, famille, categorie };
    QString label;
    Kind kind;
    std::string id{};  // family or category id
};
std::vector<FilterTag> filterTags(const CatalogueFilterState& state, const std::vector<Famille>& familles,
                                  const std::vector<Categorie>& categories);
void removeTag(CatalogueFilterState& state, const FilterTag& tag);
QString periodeLabel(FilterPeriodeActivite p);

// Selecting or leaving a family in the drop-down: the categories of the
// families no longer selected leave the selection too.
void toggleFamille(CatalogueFilterState& state, const std::string& familleId, const std::vector<Categorie>& categories);
void toggleId(std::vector<std::string>& ids, const std::string& id);

// A favourite search of this machine, stored as JSON text.
struct SavedSearch {
    std::string id;
    std::string name;
    std::string searchQuery;
    std::vector<std::string> familleIds;
    std::vector<std::string> categorieIds;
    std::optional<bool> filterActif;
    bool filterStockBas = false;
    std::optional<bool> filterAVariantes;
    std::optional<TypeArticle> filterTypeArticle;
    std::optional<bool> filterZoneImpression;
    std::optional<bool> filterGenerePass;

    std::string toJsonText() const;
    // None for a text that is no JSON object or whose fields have the wrong kinds.
    static std::optional<SavedSearch> fromJsonText(const std::string& text);
    static SavedSearch of(const CatalogueFilterState& state, std::string id, std::string name);
    // Copies the stored fields into the state; the period, sort and view stay.
    void applyTo(CatalogueFilterState& state) const;
};
inline constexpr const char* kSavedSearchesKey = "catalogue_saved_searches";
// The view chosen last on this machine ("grille", "liste" or "chart"), over
// the module's default layout.
inline constexpr const char* kViewModeKey = "catalogue_view_mode";
std::vector<SavedSearch> readSavedSearches(const std::vector<std::string>& texts);
std::vector<std::string> writeSavedSearches(const std::vector<SavedSearch>& searches);

// Columns of the card grid for the width it has.
int catalogueGridColumns(int width);
// A category colour written as an integer literal ("0xFFD83B01"); blank or
// unreadable ("#...") gives the default blue.
QColor catalogueHexToColor(const std::optional<std::string>& couleur);
// The palette entry a category without colour gets from its position.
const char* cataloguePaletteColour(std::size_t position);
// "grille", "liste", "chart"; anything else is the grid.
CatalogueViewMode viewModeFromDisposition(const std::string& disposition);
std::string dispositionFromViewMode(CatalogueViewMode mode);

}  // namespace tavrin::catalogue
