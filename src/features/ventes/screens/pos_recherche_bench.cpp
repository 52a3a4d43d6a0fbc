// One keystroke at the counter over 100 000 articles: from the search text to
// the article view's model holding the filtered, ordered list, on the default
// tab (best sellers) and on the price tab, typing a name word and a barcode.
// The search keys and the orders are made once, as a load makes them.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/ventes/screens/pos_articles_model.h"
#include "features/ventes/screens/pos_catalogue.h"

namespace tavrin::ventes::pos {
namespace {

struct PosBancCatalogue {
    std::vector<catalogue::Article> articles;
    std::unordered_map<std::string, double> vendus;
    PosArticleIndex index;
    std::vector<std::uint32_t> parPrix;

    PosBancCatalogue() {
        const int kArticles = ::tavrin::banc::echelle<int>(100000);
        articles.reserve(kArticles);
        for (int i = 0; i < kArticles; ++i) {
            const std::string n = std::to_string(i);
            catalogue::Article a;
            a.id = "a" + n;
            a.code = "ART" + n;
            a.codeBarre = "61" + std::string(11 - std::min<std::size_t>(11, n.size()), '0') + n;
            a.nom = "Produit " + n + " Gamme " + std::to_string(i % 97);
            a.categorieId = "cat" + std::to_string(i % 200);
            a.prixVente = 100 + (i * 37) % 50000;
            a.createdAt = DateTime::fromMillisecondsSinceEpoch(1700000000000LL + i * 1000LL, true);
            articles.push_back(std::move(a));
            if (i % 7 == 0) vendus["a" + n] = i % 53;
        }
        index.rebuild(articles, vendus);
        parPrix = ordreParPrix(articles, index, [](const catalogue::Article& a) { return a.prixVente; });
    }
};

PosBancCatalogue& posBancCatalogue() {
    static PosBancCatalogue c;
    return c;
}

void posFrappes(benchmark::State& state, const std::string& mot, bool prix) {
    auto& c = posBancCatalogue();
    PosArticlesModel model;
    const auto& ordre = prix ? c.parPrix : c.index.ordre(PosArticleIndex::Ordre::populaires);
    auto rupture = [](const catalogue::Article&) { return false; };
    std::size_t lignes = 0;
    double pire = 0;
    for (auto _ : state) {
        // Each keystroke of the word, one after the other.
        for (std::size_t k = 1; k <= mot.size(); ++k) {
            const auto debut = std::chrono::steady_clock::now();
            PosFiltre f{.texte = mot.substr(0, k)};
            model.setSource(&c.articles, filtrerArticles(c.articles, c.index, ordre, f, rupture));
            lignes += static_cast<std::size_t>(model.rowCount());
            pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        }
    }
    benchmark::DoNotOptimize(lignes);
    // Time per iteration over the word's length: the mean keystroke; and the slowest one.
    state.counters["frappes"] = static_cast<double>(mot.size());
    state.counters["pire_frappe_ms"] = pire;
}

void BM_PosRecherche(benchmark::State& state) {
    const bool prix = state.range(0) == 1;
    const bool codeBarre = state.range(1) == 1;
    posFrappes(state, codeBarre ? "6100000012345" : "produit 1234", prix);
    state.SetLabel(std::string(prix ? "onglet prix" : "onglet favoris") + (codeBarre ? ", code-barres" : ", mot"));
}
BENCHMARK(BM_PosRecherche)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::ventes::pos
