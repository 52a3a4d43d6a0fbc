// The set-menu article selector over a large catalogue: 100 000 articles, of
// which 10 000 carry two active variants each (20 000 variants).
// - opened, from the loaded lists to its first rows painted offscreen;
// - each keystroke of a search re-filtered and repainted, beside Qt's stock
//   filter proxy over the same names and codes (filtering only).
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <chrono>

#include "features/catalogue/screens/formule_article_selector.h"
#include "bench_kit.h"

namespace tavrin::catalogue {
namespace {

// Sizes both the generated catalogue and the string list of the proxy baseline. It passes through
// echelle, so the loops read this constant instead of repeating the figure.
const int kFsbArticles = ::tavrin::banc::echelle<int>(100000);

struct FsbData {
    std::vector<Article> articles;
    std::vector<ArticleVariante> variantes;
    FsbData() {
        articles.reserve(kFsbArticles);
        for (int i = 0; i < kFsbArticles; ++i) {
            const std::string n = std::to_string(i);
            // For i = 100 this gives id "a100", code "ART100", name "Produit 100 Gamme 3" and type
            // service, then the variants "av100_0" (Petit) and "av100_1" (Grand).
            articles.push_back(Article{.id = "a" + n, .code = "ART" + n, .nom = "Produit " + n + " Gamme " + std::to_string(i % 97),
                                       .typeArticle = i % 5 == 0 ? TypeArticle::service : TypeArticle::bien});
            if (i % 10 == 0)
                for (int v = 0; v < 2; ++v)
                    variantes.push_back(ArticleVariante{.id = "av" + n + "_" + std::to_string(v), .articleId = "a" + n,
                                                        .varianteId = "v" + std::to_string(v),
                                                        .varianteNom = v ? "Grand" : "Petit", .prixVente = 1000});
        }
        // The order is textual, not numeric: "Produit 10 ..." comes before "Produit 2 ...".
        std::sort(articles.begin(), articles.end(), [](const Article& a, const Article& b) { return a.nom < b.nom; });
    }
};

// Built on the first call and then shared. Each benchmark calls it before its timed loop, so
// generating and sorting stay out of the figures.
const FsbData& fsbData() {
    static const FsbData d;
    return d;
}

// Draws into an image of the widget's size, so no window has to be shown. DoNotOptimize keeps the
// pixels from being treated as unused; allocating the image counts in the measured time.
void fsbPaint(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_FormuleSelecteurOuverture(benchmark::State& state) {
    banc::applicationBanc();
    const auto& d = fsbData();
    const std::vector<std::string> existing{"a1", "a2"};
    for (auto _ : state) {
        // The dialog is local to the iteration, so its destruction is timed along with its
        // construction and first paint.
        FormuleArticleSelectorDialog dialog(d.articles, existing, d.variantes);
        fsbPaint(dialog);
        benchmark::DoNotOptimize(dialog.model()->rowCount());
    }
    // One more dialog, built after the loop, only to report the row count.
    state.counters["lignes"] = double(FormuleArticleSelectorDialog(d.articles, existing, d.variantes).model()->rowCount());
}
BENCHMARK(BM_FormuleSelecteurOuverture)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

// Twelve characters, so twelve keystrokes. The first eight, "produit " included, match every
// generated name.
const QString kFsbMot = "produit 1234";

void BM_FormuleSelecteurFrappe(benchmark::State& state) {
    banc::applicationBanc();
    const auto& d = fsbData();
    FormuleArticleSelectorDialog dialog(d.articles, {}, d.variantes);
    double pire = 0;
    for (auto _ : state) {
        for (int k = 1; k <= kFsbMot.size(); ++k) {
            // Each keystroke has its own clock for the worst case; the time the library reports is
            // for the whole word.
            const auto debut = std::chrono::steady_clock::now();
            dialog.setSearch(kFsbMot.left(k));
            fsbPaint(dialog);
            pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        }
        // Puts the full list back for the next iteration. This counts in the iteration's time but
        // not in pire_frappe_ms.
        dialog.setSearch(QString());
    }
    state.counters["frappes"] = double(kFsbMot.size());
    state.counters["pire_frappe_ms"] = pire;
}
BENCHMARK(BM_FormuleSelecteurFrappe)->Unit(benchmark::kMillisecond);

// Baseline: Qt's filter proxy over the same "name code" texts, no painting.
void BM_FormuleSelecteurFiltreProxyQt(benchmark::State& state) {
    banc::applicationBanc();
    QStringList texts;
    texts.reserve(kFsbArticles);
    for (const auto& a : fsbData().articles) texts << QString::fromStdString(a.nom + " " + a.code);
    QStringListModel source(texts);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    // The typed word is in lower case while the names start with "Produit".
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    double pire = 0;
    for (auto _ : state) {
        for (int k = 1; k <= kFsbMot.size(); ++k) {
            const auto debut = std::chrono::steady_clock::now();
            proxy.setFilterFixedString(kFsbMot.left(k));
            // The proxy builds its row mapping on demand, so asking for the count makes sure the
            // filtering falls inside the measured time.
            benchmark::DoNotOptimize(proxy.rowCount());
            pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        }
        proxy.setFilterFixedString(QString());
    }
    state.counters["frappes"] = double(kFsbMot.size());
    state.counters["pire_frappe_ms"] = pire;
}
BENCHMARK(BM_FormuleSelecteurFiltreProxyQt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::catalogue
