// The promotion desk's reads and lists at catalogue scale:
// - the promotions in force among 10 000 stored (one in ten in force), read
//   through the indexed query, beside the whole list read and filtered in
//   memory on the same file;
// - the article tick list of the promotion form and of the price-grid
//   dialog over 100 000 articles: each keystroke of a search re-filtered,
//   beside Qt's stock filter proxy over the same names and codes; and the
//   first rows painted once the articles are loaded.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/screens/article_check_list.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin::catalogue {
namespace {

const int kPromoBenchPromotions = ::tavrin::banc::echelle<int>(10000);
const int kPromoBenchArticles = ::tavrin::banc::echelle<int>(100000);

struct PromoBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_promo_bench";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;

    PromoBenchFile() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        const DateTime now = DateTime::now();
        for (int i = 0; i < kPromoBenchPromotions; ++i) {
            // One in ten runs now; the others ended or are to come.
            const bool enCours = i % 10 == 0;
            const DateTime debut = enCours ? now - std::chrono::hours(24)
                                           : (i % 2 ? now + std::chrono::hours(24 + i) : now - std::chrono::hours(48 + i));
            Promotion p{.id = "promo-" + std::to_string(i), .nom = "Promo " + std::to_string(i), .dateDebut = debut,
                        .dateFin = debut + std::chrono::hours(enCours ? 240 : 12), .valeurRemise = 10,
                        .articleIds = {"a" + std::to_string(i)}, .createdAt = now, .updatedAt = now};
            service->savePromotion(p);
        }
    }
    ~PromoBenchFile() {
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

PromoBenchFile& promoBenchFile() {
    static PromoBenchFile f;
    return f;
}

void BM_PromotionsActivesIndexees(benchmark::State& state) {
    auto& f = promoBenchFile();
    std::size_t n = 0;
    for (auto _ : state) n = f.service->getPromotionsActives().size();
    state.counters["en_vigueur"] = double(n);
}
BENCHMARK(BM_PromotionsActivesIndexees)->Unit(benchmark::kMillisecond);

// Baseline: every promotion read, then filtered in memory.
void BM_PromotionsActivesLectureComplete(benchmark::State& state) {
    auto& f = promoBenchFile();
    std::size_t n = 0;
    for (auto _ : state) {
        const DateTime now = DateTime::now();
        auto all = f.service->getPromotions();
        std::erase_if(all, [&](const Promotion& p) { return !p.actif || now < p.dateDebut || p.dateFin < now; });
        n = all.size();
    }
    state.counters["en_vigueur"] = double(n);
}
BENCHMARK(BM_PromotionsActivesLectureComplete)->Unit(benchmark::kMillisecond);

const std::vector<Article>& promoBenchArticles() {
    static const std::vector<Article> articles = [] {
        std::vector<Article> out;
        out.reserve(kPromoBenchArticles);
        for (int i = 0; i < kPromoBenchArticles; ++i) {
            const std::string n = std::to_string(i);
            out.push_back(Article{.id = "a" + n, .categorieId = "cat" + std::to_string(i % 200), .code = "ART" + n,
                                  .nom = "Produit " + n + " Gamme " + std::to_string(i % 97), .prixVente = 500});
        }
        return out;
    }();
    return articles;
}

const QString kPromoBenchMot = "produit 1234";

void BM_ArticleCheckListFrappe(benchmark::State& state) {
    banc::applicationBanc();
    ArticleCheckModel model;
    model.setArticles(promoBenchArticles());
    double pire = 0;
    for (auto _ : state) {
        for (int k = 1; k <= kPromoBenchMot.size(); ++k) {
            const auto debut = std::chrono::steady_clock::now();
            model.setFilter({}, kPromoBenchMot.left(k));
            pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        }
    }
    state.counters["frappes"] = double(kPromoBenchMot.size());
    state.counters["pire_frappe_ms"] = pire;
}
BENCHMARK(BM_ArticleCheckListFrappe)->Unit(benchmark::kMillisecond);

// Baseline: Qt's filter proxy over the same "name code" texts.
void BM_ArticleFiltreProxyQt(benchmark::State& state) {
    banc::applicationBanc();
    QStringList texts;
    texts.reserve(kPromoBenchArticles);
    for (const auto& a : promoBenchArticles()) texts << QString::fromStdString(a.nom + " " + a.code);
    QStringListModel source(texts);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    double pire = 0;
    for (auto _ : state) {
        for (int k = 1; k <= kPromoBenchMot.size(); ++k) {
            const auto debut = std::chrono::steady_clock::now();
            proxy.setFilterFixedString(kPromoBenchMot.left(k));
            benchmark::DoNotOptimize(proxy.rowCount());
            pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        }
    }
    state.counters["frappes"] = double(kPromoBenchMot.size());
    state.counters["pire_frappe_ms"] = pire;
}
BENCHMARK(BM_ArticleFiltreProxyQt)->Unit(benchmark::kMillisecond);

// The load's own work on its worker: the lower-cased names and codes.
void BM_ArticleCheckListPreparation(benchmark::State& state) {
    banc::applicationBanc();
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = promoBenchArticles();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ArticleCheckSource::prepare(std::move(copy)));
    }
}
BENCHMARK(BM_ArticleCheckListPreparation)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

// From the loaded articles handed to the list to its first rows painted.
void BM_ArticleCheckListPremiereImage(benchmark::State& state) {
    banc::applicationBanc();
    const auto source = ArticleCheckSource::prepare(promoBenchArticles());
    for (auto _ : state) {
        ArticleCheckList list;
        list.resize(560, 400);
        list.articles()->setChecked([](const std::string&) { return false; });
        list.articles()->setSource(source);
        QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
        list.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ArticleCheckListPremiereImage)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin::catalogue
