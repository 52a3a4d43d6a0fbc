// One silent load of the families and categories page (the three reads, the
// natural-order sort and the counts) on a file of 100 000 articles, 500
// categories and 50 families; beside it, the same three reads alone on the
// same file, so the page's own share shows.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/screens/gestion_familles_categories_screen.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The number stored is whatever echelle returns for 100000, while the category and family counts
// below are fixed.
const int kFamCatBenchArticles = ::tavrin::banc::echelle<int>(100000);
constexpr int kFamCatBenchCategories = 500;
constexpr int kFamCatBenchFamilles = 50;

// Owns the whole test database: the constructor fills it and the destructor deletes its directory.
// The service is declared last, so it is destroyed before the preferences and the change log that
// its options point to.
struct FamCatBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_bench_familles_categories";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;

    FamCatBenchFile() {
        // Clears what an interrupted run may have left behind, so the counts start from an empty
        // directory.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        store::Store& db = service->isar();
        const DateTime t = DateTime::now();
        db.writeTxn([&] {
            auto familles = db.collection<FamilleIsar>();
            // Names run against the ids: f0 is "Famille 50" and f49 is "Famille 1", so the
            // natural-order sort has real work to do.
            for (int i = 0; i < kFamCatBenchFamilles; ++i)
                familles.put(FamilleIsar::fromDomain(catalogue::Famille{
                    .id = "f" + std::to_string(i), .code = "F", .nom = "Famille " + std::to_string(kFamCatBenchFamilles - i),
                    .createdAt = t, .updatedAt = t}));
            auto categories = db.collection<CategorieIsar>();
            // The modulus is 55 for 50 families, so ids f50 to f54 match no family and 45 of the
            // 500 categories count as without one. The names are shuffled too: i = 1 gives 419 and
            // i = 2 gives 338, with no name repeated, since 7919 and 500 share no factor.
            for (int i = 0; i < kFamCatBenchCategories; ++i)
                categories.put(CategorieIsar::fromDomain(catalogue::Categorie{
                    .id = "c" + std::to_string(i), .familleId = "f" + std::to_string(i % (kFamCatBenchFamilles + 5)),
                    .code = "C", .nom = "Categorie " + std::to_string((i * 7919) % kFamCatBenchCategories),
                    .createdAt = t, .updatedAt = t}));
            auto articles = db.collection<ArticleIsar>();
            // Articles are dealt out in turn, so 100000 of them put 200 in each category.
            for (int i = 0; i < kFamCatBenchArticles; ++i)
                articles.put(ArticleIsar::fromDomain(catalogue::Article{
                    .id = "a" + std::to_string(i), .categorieId = "c" + std::to_string(i % kFamCatBenchCategories),
                    .code = "ART" + std::to_string(i), .nom = "Article " + std::to_string(i), .prixAchat = 1,
                    .prixVente = 2, .createdAt = t, .updatedAt = t}));
        });
    }
    ~FamCatBenchFile() {
        // Members are destroyed after this body, so the service object still exists here; the mode
        // switch comes before its directory is removed.
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

FamCatBenchFile& famCatBenchFile() {
    // Built on the first call and shared by both benchmarks, which fetch it before their loops so
    // that filling the file is not timed.
    static FamCatBenchFile file;
    return file;
}

void BM_FamillesCategoriesPageLoad(benchmark::State& state) {
    IsarDatabaseService& db = *famCatBenchFile().service;
    for (auto _ : state) {
        // Calls the page's own read step directly, so no widget is built or painted in the timing.
        auto lists = catalogue::GestionFamillesCategoriesScreen::readLists(db);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_FamillesCategoriesPageLoad)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

void BM_FamillesCategoriesThreeReadsAlone(benchmark::State& state) {
    IsarDatabaseService& db = *famCatBenchFile().service;
    for (auto _ : state) {
        auto f = db.getFamilles();
        auto c = db.getCategories();
        // Loads whole articles, whereas readLists takes its counts from
        // summaries::articlesByCategory, so the two timings do not differ by the sort and the
        // counts alone.
        auto a = db.getArticles();
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_FamillesCategoriesThreeReadsAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

}  // namespace
}  // namespace tavrin
