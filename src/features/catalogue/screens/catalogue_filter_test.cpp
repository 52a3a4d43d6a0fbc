/*
 * Checks the catalogue's filtering, sorting, tags, saved searches and display helpers with
 * GoogleTest. Each fixture test starts from a fresh small catalogue: add() puts in articles with
 * their search keys, and ids() runs filterArticles() and turns the returned positions into article
 * ids. Those comparisons are ordered, so the right articles in the wrong order fail. The
 * saved-search and look tests need no catalogue and use plain TEST.
 */
#include "features/catalogue/screens/catalogue_filter.h"

#include <gtest/gtest.h>

namespace tavrin::catalogue {
namespace {

// The code is the id behind a capital A, so a search on codes also exercises lower-casing.
Article catArticle(const std::string& id, const std::string& nom, const std::string& categorieId = "c1") {
    return Article{.id = id, .categorieId = categorieId, .code = "A" + id, .nom = nom};
}

class CatalogueFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        lists.familles = {Famille{.id = "f1", .nom = "Boissons"}, Famille{.id = "f2", .nom = "Plats"}};
        lists.categories = {Categorie{.id = "c1", .familleId = "f1", .nom = "Chaudes"},
                            Categorie{.id = "c2", .familleId = "f1", .nom = "Froides"},
                            Categorie{.id = "c3", .familleId = "f2", .nom = "Grillades"}};
    }
    // Keys and articles are matched by position, so both lists grow together. The keys are taken
    // before the article is moved from.
    void add(Article a) {
        lists.keys.push_back(searchKeysOf(a));
        lists.articles.push_back(std::move(a));
    }
    // The default time is fixed rather than read from the clock, so period results do not depend
    // on the day the tests run.
    std::vector<std::string> ids(const CatalogueFilterState& s, DateTime now = DateTime::local(2026, 12, 17, 12)) {
        std::vector<std::string> out;
        for (std::uint32_t i : filterArticles(lists, s, now)) out.push_back(lists.articles[i].id);
        return out;
    }
    CatalogueLists lists;
};

TEST_F(CatalogueFilterTest, SearchIsLowerCaseSubstringUntrimmedAndAccentSensitive) {
    add(catArticle("1", "CAFE noir"));
    add(catArticle("2", "Café crème"));
    Article bar = catArticle("3", "Thé");
    bar.codeBarre = "6001234";
    add(bar);
    add(catArticle("4", "Jus cafe"));
    // Expected ids are in name order. 600123 is found inside the bar code 6001234, and a4 through
    // the code A4 of article 4, whose name does not contain it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"cafe", {"1", "4"}},       // not "Café"
        {"café", {"2"}},            // non-ASCII lower-cased too
        {"CAFÉ", {"2"}},
        {"jus cafe ", {}},          // a trailing space is kept
        {"600123", {"3"}},          // bar code
        {"a4", {"4"}},              // code
        {"", {"1", "2", "4", "3"}}  // sorted by lower-case name
    };
    for (const auto& [q, expected] : cases) {
        CatalogueFilterState s;
        s.searchQuery = q;
        EXPECT_EQ(ids(s), expected) << q;
    }
}

TEST_F(CatalogueFilterTest, CategoriesOverrideFamiliesAndUnloadedCategoriesNeverPassAFamily) {
    add(catArticle("1", "a", "c1"));
    add(catArticle("2", "b", "c3"));
    // No loaded category has the id gone, so this article has no known family: a family filter
    // drops it, but selecting gone itself matches the article's own categorieId.
    add(catArticle("3", "c", "gone"));
    CatalogueFilterState s;
    s.selectedFamilleIds = {"f1"};
    EXPECT_EQ(ids(s), (std::vector<std::string>{"1"}));
    // c3 belongs to f2 while f1 is still selected. Requiring both would give nothing; getting
    // article 2 shows that the categories win.
    s.selectedCategorieIds = {"c3"};  // the family selection is no longer used
    EXPECT_EQ(ids(s), (std::vector<std::string>{"2"}));
    s.selectedCategorieIds = {"gone"};
    EXPECT_EQ(ids(s), (std::vector<std::string>{"3"}));
}

TEST_F(CatalogueFilterTest, PeriodAtItsExactEndIsNeitherCurrentNorPast) {
    const DateTime fin = DateTime::local(2026, 12, 17, 12);
    Article a = catArticle("fin", "a");
    a.periodeActiviteFin = fin;
    add(a);
    add(catArticle("sans", "b"));
    Article futur = catArticle("futur", "c");
    futur.periodeActiviteDebut = DateTime::local(2027, 1, 1);
    add(futur);
    // An article without dates counts as current but not as having a defined period; a start or an
    // end alone is enough for definie. The article ending exactly now appears under definie alone.
    const std::vector<std::pair<FilterPeriodeActivite, std::vector<std::string>>> cases = {
        {FilterPeriodeActivite::enCours, {"sans"}},
        {FilterPeriodeActivite::passee, {}},
        {FilterPeriodeActivite::aVenir, {"futur"}},
        {FilterPeriodeActivite::definie, {"fin", "futur"}}};
    for (const auto& [p, expected] : cases) {
        CatalogueFilterState s;
        s.filterPeriodeActivite = p;
        EXPECT_EQ(ids(s, fin), expected) << static_cast<int>(p);
    }
}

TEST_F(CatalogueFilterTest, StockFilterAndSortUseTheWarehouseStockAndSortsAreStable) {
    Article a = catArticle("a", "Zèbre");
    a.stockMinimum = 0;  // no stock row: 0, and 0 is low
    add(a);
    Article b = catArticle("b", "alpha");
    b.stockMinimum = 5;
    add(b);
    Article c = catArticle("c", "Beta");
    c.stockMinimum = 1;
    add(c);
    // Article a has no entry and counts as 0 against a minimum of 0, b has 5 against 5, and c has
    // 2.6 against 1, so c is the one not low.
    lists.stock = {{"b", 5.0}, {"c", 2.6}};
    CatalogueFilterState s;
    s.filterStockBas = true;
    EXPECT_EQ(ids(s), (std::vector<std::string>{"b", "a"}));  // equal to the minimum counts as low
    s.filterStockBas = false;
    s.sortBy = CatalogueSort::stock;
    EXPECT_EQ(ids(s), (std::vector<std::string>{"a", "c", "b"}));
    s.sortAscending = false;
    EXPECT_EQ(ids(s), (std::vector<std::string>{"b", "c", "a"}));
    // Equal prices keep the load order both ways.
    s.sortBy = CatalogueSort::prix;
    // No price was set on the three articles, so they tie, and the descending sort must not
    // reverse them.
    EXPECT_EQ(ids(s), (std::vector<std::string>{"a", "b", "c"}));
    s.sortAscending = true;
    EXPECT_EQ(ids(s), (std::vector<std::string>{"a", "b", "c"}));
    // Filtering the list sorted once gives the same rows as sorting the filtered ones.
    for (const CatalogueSort key : {CatalogueSort::nom, CatalogueSort::prix, CatalogueSort::stock, CatalogueSort::date})
        for (const bool asc : {true, false})
            for (const bool bas : {false, true}) {
                // Four keys, two directions and the stock filter on or off make 16 comparisons.
                CatalogueFilterState f;
                f.sortBy = key;
                f.sortAscending = asc;
                f.filterStockBas = bas;
                const DateTime now = DateTime::now();
                EXPECT_EQ(filterInOrder(lists, f, now, sortedOrder(lists, key, asc)), filterArticles(lists, f, now));
            }
}

TEST_F(CatalogueFilterTest, OrdersWorkedOutWithTheLoadMatchASortInBothDirections) {
    // Ties on every key, so that a descending order merely reversed would show.
    const DateTime t = DateTime::local(2026, 1, 1);
    // Bis and bis tie once lower-cased, which leaves name groups of 8 and 4. Prices repeat every
    // four articles, stocks every three and dates every two. Odd articles get the loaded category
    // c1, at position 0, and even ones an unknown id, which gives -1.
    for (int i = 0; i < 12; ++i) {
        Article a = catArticle(std::to_string(i), i % 3 == 0 ? "Bis" : i % 3 == 1 ? "apéro" : "bis", i % 2 ? "c1" : "gone");
        a.prixVente = i % 4;
        a.createdAt = t.add(std::chrono::seconds(i % 2));
        lists.stock[a.id] = static_cast<double>(i % 3);
        lists.articles.push_back(a);
    }
    // Copied before prepare(), so its orders are empty and sortedOrder() has to sort; that makes
    // it the reference for the prepared list. Its keys are filled by hand because the loop above
    // did not use add().
    CatalogueLists unprepared = lists;
    unprepared.keys.clear();
    for (const Article& a : unprepared.articles) unprepared.keys.push_back(searchKeysOf(a));
    lists.prepare();
    // By date, descending must give 1, 3, 5 up to 11, then 0, 2, 4 up to 10. Reversing the
    // ascending order would start at 11 instead.
    for (CatalogueSort sort : {CatalogueSort::nom, CatalogueSort::prix, CatalogueSort::stock, CatalogueSort::date})
        for (bool asc : {true, false})
            EXPECT_EQ(sortedOrder(lists, sort, asc), sortedOrder(unprepared, sort, asc))
                << static_cast<int>(sort) << (asc ? " asc" : " desc");
    EXPECT_EQ(lists.categoriePositions, (std::vector<std::int32_t>{-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}));
}

TEST_F(CatalogueFilterTest, TagsAndTheirRemoval) {
    CatalogueFilterState s;
    s.filterActif = false;
    s.filterAVariantes = false;  // filters, but has no tag
    s.filterTypeArticle = TypeArticle::service;
    s.filterPeriodeActivite = FilterPeriodeActivite::aVenir;
    s.selectedFamilleIds = {"f2", "nope", "f1"};
    s.selectedCategorieIds = {"c1"};
    std::vector<QString> labels;
    const auto tags = filterTags(s, lists.familles, lists.categories);
    for (const FilterTag& t : tags) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Inactif", "Service", QString::fromUtf8("Période à venir"), "Fam: Plats",
                                            "Fam: Boissons", "Cat: Chaudes"}));
    // Index 4 is the tag of f1, after three filter tags and the tag of f2, which was selected
    // first. The unknown nope has no tag but stays in the selection.
    removeTag(s, tags[4]);  // a family tag keeps the categories
    EXPECT_EQ(s.selectedFamilleIds, (std::vector<std::string>{"f2", "nope"}));
    EXPECT_EQ(s.selectedCategorieIds, (std::vector<std::string>{"c1"}));
    // Leaving a family in the drop-down drops its loaded categories, not unknown ids.
    s.selectedFamilleIds = {"f1"};
    s.selectedCategorieIds = {"c1", "zz"};
    toggleFamille(s, "f1", lists.categories);
    EXPECT_TRUE(s.selectedFamilleIds.empty());
    EXPECT_EQ(s.selectedCategorieIds, (std::vector<std::string>{"zz"}));
    // The state still holds the filters set at the start of the test as well as zz, so one call
    // has to clear them together.
    s.clearFilters();
    EXPECT_FALSE(s.hasFilters());
}

TEST(CatalogueSavedSearchTest, RoundTripAndUnreadableEntries) {
    CatalogueFilterState st;
    st.searchQuery = "café ";
    st.selectedFamilleIds = {"f2", "f1"};
    st.filterStockBas = true;
    st.filterTypeArticle = TypeArticle::service;
    const SavedSearch s = SavedSearch::of(st, "1700000000000", "Mes cafés");
    // Compares the exact text, so field order counts, as do null for an unset filter, the type
    // written as a word and accents left unescaped.
    EXPECT_EQ(s.toJsonText(),
              R"({"id":"1700000000000","name":"Mes cafés","searchQuery":"café ","familleIds":["f2","f1"],"categorieIds":[],)"
              R"("filterActif":null,"filterStockBas":true,"filterAVariantes":null,"filterTypeArticle":"service",)"
              R"("filterZoneImpression":null,"filterGenerePass":null})");
    // Two of the five texts are read: the first and the one with id 4. The others are not JSON,
    // lack a name, or hold text where filterActif needs a boolean. Id 4 also shows that absent
    // lists and a null filterStockBas are accepted.
    const auto read = readSavedSearches({s.toJsonText(), "not json", R"({"id":"2"})", R"({"id":"3","name":"x","filterActif":"yes"})",
                                         R"({"id":"4","name":"y","filterTypeArticle":"autre","filterStockBas":null})"});
    ASSERT_EQ(read.size(), 2u);
    CatalogueFilterState back;
    // Set beforehand to a period the favourite does not hold, so that a change made by applyTo()
    // would show.
    back.filterPeriodeActivite = FilterPeriodeActivite::passee;
    read[0].applyTo(back);
    EXPECT_EQ(back.searchQuery, "café ");
    EXPECT_EQ(back.selectedFamilleIds, st.selectedFamilleIds);
    EXPECT_EQ(back.filterTypeArticle, TypeArticle::service);
    EXPECT_EQ(back.filterPeriodeActivite, FilterPeriodeActivite::passee);  // not part of a favourite
    EXPECT_EQ(read[1].filterTypeArticle, TypeArticle::bien);               // an unknown type reads as a good
    EXPECT_FALSE(read[1].filterStockBas);
    EXPECT_FALSE(read[1].filterActif.has_value());
}

TEST(CatalogueLookTest, ColoursColumnsAndDisposition) {
    EXPECT_EQ(catalogueHexToColor(std::string("0xFFD83B01")).rgba(), 0xFFD83B01u);
    for (const char* bad : {"#FFD83B01", "rouge", ""}) EXPECT_EQ(catalogueHexToColor(std::string(bad)).rgba(), 0xFF006699u) << bad;
    EXPECT_EQ(catalogueHexToColor(std::nullopt).rgba(), 0xFF006699u);
    EXPECT_STREQ(cataloguePaletteColour(0), "0xFF006699");
    EXPECT_STREQ(cataloguePaletteColour(31), "0xFF0F7B0F");
    // Widths just below and exactly at 500, 800 and 1100, where the columns step from 2 to 3, 5
    // and 6.
    for (const auto& [w, cols] : std::vector<std::pair<int, int>>{{499, 2}, {500, 3}, {799, 3}, {800, 5}, {1099, 5}, {1100, 6}})
        EXPECT_EQ(catalogueGridColumns(w), cols) << w;
    EXPECT_EQ(viewModeFromDisposition("chart"), CatalogueViewMode::kanban);
    EXPECT_EQ(viewModeFromDisposition("liste"), CatalogueViewMode::list);
    EXPECT_EQ(viewModeFromDisposition(""), CatalogueViewMode::grid);
}

}  // namespace
}  // namespace tavrin::catalogue
