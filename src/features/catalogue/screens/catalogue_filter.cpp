/*
 * Turns the loaded catalogue into filtered and sorted lists of positions in
 * CatalogueLists::articles, so articles themselves are not copied. prepare() builds lowercase
 * search keys, then one ascending order per sort, and has to run again once articles, stock or
 * categories change. A list comes either from filterArticles, which filters and then sorts, or
 * from sortedOrder followed by filterInOrder; both leave equal keys in load order. The rest works
 * on the filter state: removable tags, toggled selections and saved searches as JSON, with small
 * mappings for grid width, colours and view modes.
 */
#include "features/catalogue/screens/catalogue_filter.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

constexpr QRgb kCatalogueDefaultColour = 0xFF006699;

// Kept as text in the form catalogueHexToColor parses, alpha digits first.
constexpr std::array<const char*, 30> kCataloguePalette = {
    "0xFF006699", "0xFF0F7B0F", "0xFFD83B01", "0xFFC42B1C", "0xFF9C27B0", "0xFF00838F", "0xFF7B1FA2", "0xFF0078D4",
    "0xFFED7014", "0xFF107C10", "0xFF004B50", "0xFF762C1B", "0xFFE81123", "0xFF8764B8", "0xFF0099BC", "0xFFF7630C",
    "0xFF7FBA00", "0xFFFF8C00", "0xFF0063B1", "0xFF515E6C", "0xFFCA0B1D", "0xFF0078D7", "0xFF3B3B3B", "0xFFFF00FF",
    "0xFF00CED1", "0xFFFF6347", "0xFF20B2AA", "0xFF4169E1", "0xFFDC143C", "0xFF32CD32"};

bool catalogueHas(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool catalogueContains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The start bound is inclusive and the end bound exclusive for enCours: with a start at 10:00 and
// an end at 12:00, 10:00 passes and 12:00 does not. A missing bound is open on that side.
bool passesPeriode(const Article& a, FilterPeriodeActivite p, const DateTime& now) {
    const auto& debut = a.periodeActiviteDebut;
    const auto& fin = a.periodeActiviteFin;
    switch (p) {
    case FilterPeriodeActivite::enCours:
        // An article with no dates at all counts as current, yet it fails the three other choices,
        // since each of those needs at least one bound.
        if (!debut && !fin) return true;
        return (!debut || !now.isBefore(*debut)) && (!fin || now.isBefore(*fin));
    case FilterPeriodeActivite::passee: return fin && now.isAfter(*fin);
    case FilterPeriodeActivite::aVenir: return debut && now.isBefore(*debut);
    case FilterPeriodeActivite::definie: return debut || fin;
    }
    // Reached only by a value outside the enum, which then filters nothing.
    return true;
}

// Optional flags of a stored favourite: null or absent is none, a boolean is
// itself, anything else makes the entry unreadable.
bool readOptionalBool(const Json& j, const char* key, std::optional<bool>& out) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// An absent or null list is a valid empty selection, while one element that is not a string
// rejects the whole list. On false, out may already hold the ids read so far, so the caller has to
// discard it.
bool readIdList(const Json& j, const char* key, std::vector<std::string>& out) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const Json& v : *it) {
        if (!v.is_string()) return false;
        const std::string id = v.get<std::string>();
        // Repeated ids are dropped and the first place kept. toggleId erases a single occurrence,
        // so a repeated id would stay selected after being switched off.
        if (!catalogueHas(out, id)) out.push_back(id);
    }
    return true;
}

// Unset is written as null, which readOptionalBool reads back as unset, so the three states
// survive a round trip.
Json optionalJson(const std::optional<bool>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// The search text and the sort are left as they are; only the fields hasFilters() looks at are
// reset.
void CatalogueFilterState::clearFilters() {
    filterActif.reset();
    filterStockBas = false;
    filterAVariantes.reset();
    filterTypeArticle.reset();
    filterZoneImpression.reset();
    filterGenerePass.reset();
    filterPeriodeActivite.reset();
    selectedFamilleIds.clear();
    selectedCategorieIds.clear();
}

// An optional counts as soon as it holds a value, so filterActif set to false is a filter too. The
// search text does not count.
bool CatalogueFilterState::hasFilters() const {
    return filterActif || filterStockBas || filterAVariantes || filterTypeArticle || filterZoneImpression ||
           filterGenerePass || filterPeriodeActivite || !selectedFamilleIds.empty() || !selectedCategorieIds.empty();
}

// Lowercased here once per article so that keepPassing only has to lowercase the query. A missing
// barcode or product code becomes an empty string, which a non-empty query cannot match.
ArticleSearchKeys searchKeysOf(const Article& a) {
    return {text::toLower(a.nom), text::toLower(a.code), a.codeBarre ? text::toLower(*a.codeBarre) : std::string(),
            a.codeProduit ? text::toLower(*a.codeProduit) : std::string()};
}

// An article with no stock entry counts as zero, both here and when sorting by stock.
double CatalogueLists::stockOf(const std::string& articleId) const {
    const auto it = stock.find(articleId);
    return it == stock.end() ? 0.0 : it->second;
}

namespace {

// Calls fn with the key reader of a sort, read once per article and never
// inside the comparisons.
template <class Fn>
void withSortKey(const CatalogueLists& lists, CatalogueSort sortBy, Fn fn) {
    const auto& arts = lists.articles;
    switch (sortBy) {
    // The key is a view into lists.keys, not a copy, so the keys must be filled beforehand and
    // stay unchanged while the sort runs.
    case CatalogueSort::nom: fn([&](std::uint32_t i) { return std::string_view(lists.keys[i].nom); }); break;
    case CatalogueSort::prix: fn([&](std::uint32_t i) { return arts[i].prixVente; }); break;
    case CatalogueSort::stock: fn([&](std::uint32_t i) { return lists.stockOf(arts[i].id); }); break;
    case CatalogueSort::date: fn([&](std::uint32_t i) { return arts[i].createdAt.microsecondsSinceEpoch(); }); break;
    }
}

// Pairs each position with its key, so the comparisons touch neither the articles nor the stock
// map.
template <class Key>
std::vector<std::pair<std::invoke_result_t<Key, std::uint32_t>, std::uint32_t>> sortedKeys(
    const std::vector<std::uint32_t>& positions, Key key, bool asc) {
    std::vector<std::pair<std::invoke_result_t<Key, std::uint32_t>, std::uint32_t>> keyed;
    keyed.reserve(positions.size());
    for (std::uint32_t i : positions) keyed.emplace_back(key(i), i);
    // Only the keys are compared, and descending swaps the operands instead of reversing the
    // result. Ties therefore keep the order of the input positions in both directions.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [asc](const auto& x, const auto& y) { return asc ? x.first < y.first : y.first < x.first; });
    return keyed;
}

// Reorders out in place. The sorted pairs are a separate copy, so overwriting out while reading
// them loses nothing.
void sortRows(const CatalogueLists& lists, std::vector<std::uint32_t>& out, CatalogueSort sortBy, bool asc) {
    withSortKey(lists, sortBy, [&](auto key) {
        const auto keyed = sortedKeys(out, key, asc);
        for (std::size_t k = 0; k < keyed.size(); ++k) out[k] = keyed[k].second;
    });
}

// The descending order from the ascending one: reversed, then each run of
// equal keys put back in load order.
std::vector<std::uint32_t> catalogueDescending(const CatalogueSortOrder& o) {
    // Example: keys 5, 5, 8 at positions 0, 1, 2 give ascending 0 1 2 with tie marks 0 1 0.
    // Reversing gives 2 1 0; the run holding 1 0 is then turned back, giving 2 0 1, the same as a
    // stable descending sort.
    const std::size_t n = o.ascending.size();
    std::vector<std::uint32_t> out(o.ascending.rbegin(), o.ascending.rend());
    // out[j] is ascending[n - 1 - j]; out[j] and out[j + 1] share a key when ascending[n - 1 - j] is tied.
    for (std::size_t j = 0; j < n;) {
        std::size_t e = j;
        while (e + 1 < n && o.tiedWithPrevious[n - 1 - e]) ++e;
        // The run is j to e inclusive, hence the extra 1 on the end iterator. A run of one is left
        // unchanged.
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(j), out.begin() + static_cast<std::ptrdiff_t>(e) + 1);
        j = e + 1;
    }
    return out;
}

// Returns the positions that pass every active filter, in the order they were given. It does no
// sorting, so the caller decides the order through positions.
template <class Positions>
std::vector<std::uint32_t> keepPassing(const CatalogueLists& lists, const CatalogueFilterState& s, const DateTime& now,
                                       const Positions& positions) {
    std::unordered_set<std::string> categoriesRetenues;
    const bool parCategorie = !s.selectedCategorieIds.empty();
    // Selected categories take precedence: families count only when no category is selected.
    const bool parFamille = !parCategorie && !s.selectedFamilleIds.empty();
    if (parCategorie) {
        categoriesRetenues.insert(s.selectedCategorieIds.begin(), s.selectedCategorieIds.end());
    } else if (parFamille) {
        // Articles carry a category but are not asked for a family here, so the families are
        // expanded into their category ids. If the selected families own no loaded category, the
        // set stays empty and no article passes.
        for (const Categorie& c : lists.categories)
            if (catalogueHas(s.selectedFamilleIds, c.familleId)) categoriesRetenues.insert(c.id);
    }
    const std::string q = text::toLower(s.searchQuery);
    std::vector<std::uint32_t> out;
    out.reserve(lists.articles.size());
    for (const std::uint32_t i : positions) {
        const Article& a = lists.articles[i];
        if ((parCategorie || parFamille) && !categoriesRetenues.count(a.categorieId)) continue;
        // lists.keys is read only when there is a query; it must then have one entry per article.
        // A match anywhere inside any one of the four keys is enough.
        if (!q.empty()) {
            const ArticleSearchKeys& k = lists.keys[i];
            if (!catalogueContains(k.nom, q) && !catalogueContains(k.code, q) && !catalogueContains(k.codeBarre, q) &&
                !catalogueContains(k.codeProduit, q))
                continue;
        }
        if (s.filterStockBas && !lists.isStockBas(a)) continue;
        if (s.filterActif && a.actif != *s.filterActif) continue;
        // The test is inverted because it compares emptiness: a filter of true skips articles
        // without variants, and false skips those that have some.
        if (s.filterAVariantes && a.variantes.empty() == *s.filterAVariantes) continue;
        if (s.filterTypeArticle && a.typeArticle != *s.filterTypeArticle) continue;
        if (s.filterZoneImpression && a.estDansZoneImpression != *s.filterZoneImpression) continue;
        if (s.filterGenerePass && a.generePass != *s.filterGenerePass) continue;
        if (s.filterPeriodeActivite && !passesPeriode(a, *s.filterPeriodeActivite, now)) continue;
        out.push_back(i);
    }
    return out;
}

// The positions 0..n-1 without building them.
struct CatalogueLoadOrder {
    std::uint32_t n;
    // Has just the three operators a range-based for loop uses. With n at 0, begin equals end and
    // the loop body does not run.
    struct It {
        std::uint32_t i;
        std::uint32_t operator*() const { return i; }
        It& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const It& o) const { return i != o.i; }
    };
    It begin() const { return {0}; }
    It end() const { return {n}; }
};

}  // namespace

// The search keys must come first, because the sort by name reads them through withSortKey.
// Everything stored here is indexed by position and goes stale if articles is reordered.
void CatalogueLists::prepare() {
    keys.clear();
    keys.reserve(articles.size());
    for (const Article& a : articles) keys.push_back(searchKeysOf(a));
    std::vector<std::uint32_t> all(articles.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    for (CatalogueSort sort : {CatalogueSort::nom, CatalogueSort::prix, CatalogueSort::stock, CatalogueSort::date})
        withSortKey(*this, sort, [&](auto key) {
            const auto keyed = sortedKeys(all, key, true);
            // The enum value is the index into orders, and sortedOrder finds its entry the same
            // way.
            CatalogueSortOrder& o = orders[static_cast<std::size_t>(sort)];
            o.ascending.resize(keyed.size());
            o.tiedWithPrevious.assign(keyed.size(), 0);
            for (std::size_t k = 0; k < keyed.size(); ++k) {
                o.ascending[k] = keyed[k].second;
                // The keys are already ascending, so "not less than the next" means equal. Prices
                // 5, 5, 8 give marks 0, 1, 0, which catalogueDescending uses to find the runs.
                if (k > 0 && !(keyed[k - 1].first < keyed[k].first)) o.tiedWithPrevious[k] = 1;
            }
        });
    std::unordered_map<std::string, std::int32_t> position;
    // emplace keeps the first entry, so if an id occurs twice the earlier category wins.
    for (std::size_t i = 0; i < categories.size(); ++i) position.emplace(categories[i].id, static_cast<std::int32_t>(i));
    categoriePositions.resize(articles.size());
    for (std::size_t i = 0; i < articles.size(); ++i) {
        const auto it = position.find(articles[i].categorieId);
        // -1 marks an article whose category is not in the loaded list.
        categoriePositions[i] = it == position.end() ? -1 : it->second;
    }
}

// Filters in load order and sorts only what is left, without using the prepared orders. Sorting by
// name, or having a query, still requires lists.keys.
std::vector<std::uint32_t> filterArticles(const CatalogueLists& lists, const CatalogueFilterState& s,
                                          const DateTime& now) {
    auto out = keepPassing(lists, s, now, CatalogueLoadOrder{static_cast<std::uint32_t>(lists.articles.size())});
    sortRows(lists, out, s.sortBy, s.sortAscending);
    return out;
}

// Gives all articles in the requested order, from the prepared one when its length fits and by
// sorting on the spot otherwise. Only the length is compared, so a changed price or stock value
// shows up only after prepare() has run again.
std::vector<std::uint32_t> sortedOrder(const CatalogueLists& lists, CatalogueSort sortBy, bool ascending) {
    const CatalogueSortOrder& ready = lists.orders[static_cast<std::size_t>(sortBy)];
    if (!lists.articles.empty() && ready.ascending.size() == lists.articles.size())
        return ascending ? ready.ascending : catalogueDescending(ready);
    std::vector<std::uint32_t> out(lists.articles.size());
    for (std::uint32_t i = 0; i < out.size(); ++i) out[i] = i;
    sortRows(lists, out, sortBy, ascending);
    return out;
}

// The sort fields of s are ignored, since order already decides. One result of sortedOrder can
// thus serve several filter states, as long as its positions are valid for these lists.
std::vector<std::uint32_t> filterInOrder(const CatalogueLists& lists, const CatalogueFilterState& s, const DateTime& now,
                                         const std::vector<std::uint32_t>& order) {
    return keepPassing(lists, s, now, order);
}

QString periodeLabel(FilterPeriodeActivite p) {
    switch (p) {
    case FilterPeriodeActivite::enCours: return QString::fromUtf8("Période en cours");
    case FilterPeriodeActivite::passee: return QString::fromUtf8("Période passée");
    case FilterPeriodeActivite::aVenir: return QString::fromUtf8("Période à venir");
    case FilterPeriodeActivite::definie: return QString::fromUtf8("Avec période définie");
    }
    return {};
}

std::vector<FilterTag> filterTags(const CatalogueFilterState& s, const std::vector<Famille>& familles,
                                  const std::vector<Categorie>& categories) {
    using K = FilterTag::Kind;
    std::vector<FilterTag> tags;
    if (s.filterActif) tags.push_back({*s.filterActif ? "Actif" : "Inactif", K::actif});
    if (s.filterStockBas) tags.push_back({"Stock faible", K::stockBas});
    // Comparing the optional with true leaves out both unset and false, whereas filterActif above
    // has a label for each value.
    if (s.filterAVariantes == true) tags.push_back({"Avec variantes", K::aVariantes});
    if (s.filterTypeArticle)
        tags.push_back({*s.filterTypeArticle == TypeArticle::service ? "Service" : "Bien", K::type});
    if (s.filterZoneImpression == true) tags.push_back({"Zone de traitement", K::zone});
    if (s.filterGenerePass == true) tags.push_back({QString::fromUtf8("Pass entrée"), K::pass});
    if (s.filterPeriodeActivite) tags.push_back({periodeLabel(*s.filterPeriodeActivite), K::periode});
    // An id with no loaded family gets no tag but stays selected. The id travels in the tag so
    // that removeTag knows which entry to drop.
    for (const std::string& id : s.selectedFamilleIds) {
        const auto it = std::find_if(familles.begin(), familles.end(), [&](const Famille& f) { return f.id == id; });
        if (it != familles.end()) tags.push_back({"Fam: " + QString::fromStdString(it->nom), K::famille, id});
    }
    for (const std::string& id : s.selectedCategorieIds) {
        const auto it =
            std::find_if(categories.begin(), categories.end(), [&](const Categorie& c) { return c.id == id; });
        if (it != categories.end()) tags.push_back({"Cat: " + QString::fromStdString(it->nom), K::categorie, id});
    }
    return tags;
}

void removeTag(CatalogueFilterState& s, const FilterTag& tag) {
    using K = FilterTag::Kind;
    // Used only for the family and category kinds; the other tags are identified by their kind
    // alone.
    const auto drop = [&](std::vector<std::string>& ids) { ids.erase(std::remove(ids.begin(), ids.end(), tag.id), ids.end()); };
    switch (tag.kind) {
    case K::actif: s.filterActif.reset(); break;
    case K::stockBas: s.filterStockBas = false; break;
    case K::aVariantes: s.filterAVariantes.reset(); break;
    case K::type: s.filterTypeArticle.reset(); break;
    case K::zone: s.filterZoneImpression.reset(); break;
    case K::pass: s.filterGenerePass.reset(); break;
    case K::periode: s.filterPeriodeActivite.reset(); break;
    case K::famille: drop(s.selectedFamilleIds); break;
    case K::categorie: drop(s.selectedCategorieIds); break;
    }
}

void toggleId(std::vector<std::string>& ids, const std::string& id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
    else ids.push_back(id);
}

// After the toggle, loaded categories outside the selected families are deselected. With families
// A and B selected, switching A off drops the categories of A and keeps those of B; switching off
// the last family drops every loaded category.
void toggleFamille(CatalogueFilterState& s, const std::string& familleId, const std::vector<Categorie>& categories) {
    toggleId(s.selectedFamilleIds, familleId);
    // Only loaded categories can be judged; ids of others stay selected.
    std::unordered_map<std::string, const Categorie*> byId;
    // The map points into categories, which outlives it within this call.
    for (const Categorie& c : categories) byId.emplace(c.id, &c);
    std::erase_if(s.selectedCategorieIds, [&](const std::string& id) {
        const auto it = byId.find(id);
        return it != byId.end() && !catalogueHas(s.selectedFamilleIds, it->second->familleId);
    });
}

// The keys written here must match those fromJsonText looks up. The period filter and the sort are
// not part of a saved search.
std::string SavedSearch::toJsonText() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["searchQuery"] = searchQuery;
    j["familleIds"] = familleIds;
    j["categorieIds"] = categorieIds;
    j["filterActif"] = optionalJson(filterActif);
    j["filterStockBas"] = filterStockBas;
    j["filterAVariantes"] = optionalJson(filterAVariantes);
    j["filterTypeArticle"] = filterTypeArticle ? Json(*filterTypeArticle == TypeArticle::service ? "service" : "bien")
                                               : Json(nullptr);
    j["filterZoneImpression"] = optionalJson(filterZoneImpression);
    j["filterGenerePass"] = optionalJson(filterGenerePass);
    return j.dump();
}

// All or nothing: id and name are required strings, the other fields may be absent or null, and a
// wrong type in most of them rejects the entry. The article type is more lenient.
std::optional<SavedSearch> SavedSearch::fromJsonText(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value, tested on the next line,
    // instead of throwing.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    SavedSearch s;
    const auto id = j.find("id");
    const auto name = j.find("name");
    if (id == j.end() || !id->is_string() || name == j.end() || !name->is_string()) return std::nullopt;
    s.id = id->get<std::string>();
    s.name = name->get<std::string>();
    if (const auto q = j.find("searchQuery"); q != j.end() && !q->is_null()) {
        if (!q->is_string()) return std::nullopt;
        s.searchQuery = q->get<std::string>();
    }
    // The field itself is a plain bool, so it is read through an optional and absence becomes
    // false.
    std::optional<bool> stockBas;
    if (!readIdList(j, "familleIds", s.familleIds) || !readIdList(j, "categorieIds", s.categorieIds) ||
        !readOptionalBool(j, "filterActif", s.filterActif) || !readOptionalBool(j, "filterStockBas", stockBas) ||
        !readOptionalBool(j, "filterAVariantes", s.filterAVariantes) ||
        !readOptionalBool(j, "filterZoneImpression", s.filterZoneImpression) ||
        !readOptionalBool(j, "filterGenerePass", s.filterGenerePass))
        return std::nullopt;
    s.filterStockBas = stockBas.value_or(false);
    // Any non-null value other than the string "service" is read as bien, even one that is not a
    // string.
    if (const auto t = j.find("filterTypeArticle"); t != j.end() && !t->is_null())
        s.filterTypeArticle = t->is_string() && t->get<std::string>() == "service" ? TypeArticle::service : TypeArticle::bien;
    return s;
}

// The values are matched to members by position, so this list must follow the declaration order of
// SavedSearch. Neighbouring fields of the same type could be swapped without a compile error.
SavedSearch SavedSearch::of(const CatalogueFilterState& st, std::string id, std::string name) {
    return {std::move(id),       std::move(name),         st.searchQuery,      st.selectedFamilleIds,
            st.selectedCategorieIds, st.filterActif,      st.filterStockBas,   st.filterAVariantes,
            st.filterTypeArticle, st.filterZoneImpression, st.filterGenerePass};
}

// Replaces the fields it carries, including with unset ones, rather than merging. The period
// filter and the sort of st keep their current values.
void SavedSearch::applyTo(CatalogueFilterState& st) const {
    st.searchQuery = searchQuery;
    st.selectedFamilleIds = familleIds;
    st.selectedCategorieIds = categorieIds;
    st.filterActif = filterActif;
    st.filterStockBas = filterStockBas;
    st.filterAVariantes = filterAVariantes;
    st.filterTypeArticle = filterTypeArticle;
    st.filterZoneImpression = filterZoneImpression;
    st.filterGenerePass = filterGenerePass;
}

// Unreadable entries are skipped, so the result can be shorter than texts and its indexes need not
// line up with them.
std::vector<SavedSearch> readSavedSearches(const std::vector<std::string>& texts) {
    std::vector<SavedSearch> out;
    for (const std::string& t : texts)
        if (auto s = SavedSearch::fromJsonText(t)) out.push_back(std::move(*s));
    return out;
}

std::vector<std::string> writeSavedSearches(const std::vector<SavedSearch>& searches) {
    std::vector<std::string> out;
    out.reserve(searches.size());
    for (const SavedSearch& s : searches) out.push_back(s.toJsonText());
    return out;
}

// Each limit belongs to the wider layout: 499 gives 2 columns, 500 gives 3, 800 gives 5 and 1100
// gives 6.
int catalogueGridColumns(int width) {
    if (width < 500) return 2;
    if (width < 800) return 3;
    if (width < 1100) return 5;
    return 6;
}

// Missing, empty or unparsable text gives the default colour. The text must include the alpha
// digits: "0xFF0078D4" is opaque, while "0x0078D4" has alpha 0.
QColor catalogueHexToColor(const std::optional<std::string>& couleur) {
    if (!couleur || couleur->empty()) return QColor::fromRgba(kCatalogueDefaultColour);
    bool ok = false;
    // Base 0 reads "0x..." as hexadecimal, as an integer literal is read.
    // not typed: a stored colour
    const qulonglong v = QString::fromStdString(*couleur).toULongLong(&ok, 0);
    if (!ok) return QColor::fromRgba(kCatalogueDefaultColour);
    // Keeps the low 32 bits, so extra leading digits are dropped: 0x1FF006699 becomes 0xFF006699.
    return QColor::fromRgba(static_cast<QRgb>(v & 0xFFFFFFFFu));
}

// The remainder makes the palette repeat, so any position is valid: 30 gives the first colour
// again and 31 the second.
const char* cataloguePaletteColour(std::size_t position) { return kCataloguePalette[position % kCataloguePalette.size()]; }

// Any text other than these two, including "grille" and an empty string, means the grid.
CatalogueViewMode viewModeFromDisposition(const std::string& d) {
    if (d == "liste") return CatalogueViewMode::list;
    if (d == "chart") return CatalogueViewMode::kanban;
    return CatalogueViewMode::grid;
}

std::string dispositionFromViewMode(CatalogueViewMode mode) {
    switch (mode) {
    case CatalogueViewMode::list: return "liste";
    case CatalogueViewMode::kanban: return "chart";
    // Shares the final return with values outside the enum, so the result is always a text that
    // viewModeFromDisposition maps back to a mode.
    case CatalogueViewMode::grid: break;
    }
    return "grille";
}

}  // namespace tavrin::catalogue
