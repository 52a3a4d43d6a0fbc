// The catalogue screen's work per change over 100 000 articles in 300
// categories and 40 families, with a stock figure for every article: the
// filtered and sorted list the views read after a keystroke, a change of
// sort, or a silent reload, and the search keys a load builds on the worker.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include "features/catalogue/screens/catalogue_filter.h"

namespace tavrin::catalogue {
namespace {

const int kCatBenchArticles = ::tavrin::banc::echelle<int>(100000);

const CatalogueLists& catBenchLists() {
    static const CatalogueLists lists = [] {
        CatalogueLists l;
        for (int f = 0; f < 40; ++f) l.familles.push_back(Famille{.id = "f" + std::to_string(f), .nom = "Famille " + std::to_string(f)});
        for (int c = 0; c < 300; ++c)
            l.categories.push_back(Categorie{.id = "c" + std::to_string(c), .familleId = "f" + std::to_string(c % 40),
                                             .nom = "Catégorie " + std::to_string(c)});
        const DateTime t = DateTime::local(2026, 1, 1);
        for (int i = 0; i < kCatBenchArticles; ++i) {
            // Names in no particular order, so that the sort has work to do.
            const int n = (i * 7919) % kCatBenchArticles;
            l.articles.push_back(Article{.id = "a" + std::to_string(i), .categorieId = "c" + std::to_string(i % 300),
                                         .code = "ART" + std::to_string(i), .nom = "Article équipé " + std::to_string(n),
                                         .prixAchat = 1, .prixVente = static_cast<double>(n % 997), .stockMinimum = 3,
                                         .createdAt = t.add(std::chrono::seconds(n))});
            l.stock.emplace(l.articles.back().id, static_cast<double>(n % 50) / 2);
        }
        for (const Article& a : l.articles) l.keys.push_back(searchKeysOf(a));
        return l;
    }();
    return lists;
}

void runCatFilter(benchmark::State& state, const CatalogueFilterState& s) {
    const CatalogueLists& l = catBenchLists();
    const DateTime now = DateTime::now();
    std::size_t shown = 0;
    for (auto _ : state) {
        auto rows = filterArticles(l, s, now);
        shown = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["shown"] = static_cast<double>(shown);
}

// Baseline: the default view, every article sorted by name (a silent reload's main-thread share).
void BM_CatalogueFilterDefaultByName(benchmark::State& state) { runCatFilter(state, {}); }
BENCHMARK(BM_CatalogueFilterDefaultByName)->Unit(benchmark::kMillisecond);

// One keystroke: the search text grows to "article équipé 12".
void BM_CatalogueFilterKeystroke(benchmark::State& state) {
    CatalogueFilterState s;
    s.searchQuery = "article équipé 12";
    runCatFilter(state, s);
}
BENCHMARK(BM_CatalogueFilterKeystroke)->Unit(benchmark::kMillisecond);

// A change of sort: by stock, descending.
void BM_CatalogueFilterSortByStock(benchmark::State& state) {
    CatalogueFilterState s;
    s.sortBy = CatalogueSort::stock;
    s.sortAscending = false;
    runCatFilter(state, s);
}
BENCHMARK(BM_CatalogueFilterSortByStock)->Unit(benchmark::kMillisecond);

// A family and the low-stock filter together.
void BM_CatalogueFilterFamilleStockBas(benchmark::State& state) {
    CatalogueFilterState s;
    s.selectedFamilleIds = {"f3", "f7"};
    s.filterStockBas = true;
    runCatFilter(state, s);
}
BENCHMARK(BM_CatalogueFilterFamilleStockBas)->Unit(benchmark::kMillisecond);

// The worker's share of a load: lower-casing the searched texts of every article.
void BM_CatalogueSearchKeysOfALoad(benchmark::State& state) {
    const CatalogueLists& l = catBenchLists();
    for (auto _ : state) {
        std::vector<ArticleSearchKeys> keys;
        keys.reserve(l.articles.size());
        for (const Article& a : l.articles) keys.push_back(searchKeysOf(a));
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_CatalogueSearchKeysOfALoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::catalogue
