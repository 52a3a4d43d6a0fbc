// Opening the article form on a large catalogue: a hundred thousand articles
// and two hundred thousand per-warehouse prices, until every load of the form
// is applied; beside it the full read of the per-warehouse prices the
// opening reloads, the largest of its reads.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/image_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin::catalogue {
namespace {

// Members are built in declaration order, and this setup relies on it: the directory is ready
// before the preferences and the database open in it, and prefs and changeLog exist before the
// service takes their addresses.
struct ArticleFormBenchShop {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-article-form";
    // Done in a member initialiser because the constructor body would come too late: prefs and
    // service are built before it runs. The call matters here, not the value stored.
    bool cleared = [this] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return true;
    }();
    Preferences prefs{dir / "preferences.json"};
    SyncChangeLogService changeLog;
    IsarDatabaseService service{{.directory = dir, .preferences = &prefs, .changeLog = &changeLog}};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};

    ArticleFormBenchShop(std::int64_t articles, std::int64_t prix) {
        service.initialize(true, true);
        const DateTime t = DateTime::utc(2026, 3, 1);
        store::Store& db = service.isar();
        // One transaction holds the whole setup, which spares a commit per row.
        db.writeTxn([&] {
            auto col = db.collection<ArticleIsar>();
            for (std::int64_t i = 0; i < articles; ++i) {
                Article a{.id = "a" + std::to_string(i), .categorieId = "cat1", .code = "PDT" + std::to_string(i),
                          .nom = "Article " + std::to_string(i), .prixAchat = 100, .prixVente = 150,
                          .createdAt = t, .updatedAt = t, .createdBy = "u", .createdByName = "U"};
                auto row = ArticleIsar::fromDomain(a);
                col.put(row);
            }
            auto pe = db.collection<ArticleEntrepotIsar>();
            for (std::int64_t i = 0; i < prix; ++i) {
                stocks::ArticleEntrepot p;
                // Remainder and quotient give distinct pairs of article and warehouse: with 100000
                // articles, price 100042 belongs to article a42 in warehouse W1. The article count
                // must not be zero when prices are asked for.
                p.articleId = "a" + std::to_string(i % articles);
                p.entrepotId = "W" + std::to_string(i / articles);
                // The id is derived from the two ids above, so both must be set first.
                p.id = stocks::ArticleEntrepot::buildId(p.articleId, p.entrepotId);
                p.prixVente = 200;
                p.createdAt = t;
                auto row = ArticleEntrepotIsar::fromDomain(p);
                pe.put(row);
            }
        });
    }
    ~ArticleFormBenchShop() {
        // Members are destroyed only after this body, so the service is still alive here. It is
        // switched over before the directory it works in is deleted.
        service.switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

void BM_ArticleFormOpening(benchmark::State& state) {
    // Qt needs an application object before the first QWidget is made, so this call comes ahead of
    // the form.
    banc::applicationBanc();
    ArticleFormBenchShop shop(state.range(0), state.range(1));
    parametres::ParametresService parametres({.database = &shop.service, .connection = &shop.connection});
    parametres.chargerParametres();
    users::UserService users({.database = &shop.service});
    stocks::EntrepotService entrepots(shop.service);
    stocks::EmplacementService emplacements(shop.service);
    stocks::ArticleEntrepotService prix(shop.service);
    comptabilite::ComptabiliteService compta(shop.service);
    EmplacementSessionService session(shop.service);
    ImageSyncService images({.preferences = &shop.prefs, .connection = &shop.connection, .documentsDirectory = shop.dir});
    PostedValueNotifier<int> refresh{0};
    banc::AttenteDesEcrans attente;
    // Read once, outside the timed loop. Ids start at a0, so a42 exists from 43 articles upwards;
    // with fewer, the form would open to create and the figure would measure something else.
    const auto article = shop.service.getArticleById("a42");
    for (auto _ : state) {
        ArticleFormScreen screen(article, std::nullopt,
                                 {.db = &shop.service, .users = &users, .parametres = &parametres,
                                  .entrepots = &entrepots, .emplacements = &emplacements, .session = &session,
                                  .prixEntrepot = &prix, .compta = &compta, .images = &images,
                                  .refreshCounter = &refresh});
        screen.resize(1280, 800);
        screen.show();
        // The loads run on a worker; without this wait the loop would time little more than
        // building and showing the widget.
        ArticleFormScreen::waitForTests();
        benchmark::DoNotOptimize(screen.etat());
    }
}

void BM_ArticleFormPerWarehousePricesRead(benchmark::State& state) {
    ArticleFormBenchShop shop(state.range(0), state.range(1));
    for (auto _ : state) {
        // The vector is built and freed in each pass, so both costs are part of the figure.
        auto rows = shop.service.getArticleEntrepots();
        benchmark::DoNotOptimize(rows);
    }
}

// The first argument is the number of articles, the second the number of prices. The iteration
// count is fixed because the library would otherwise call the function several times to find one,
// filling the database anew each time.
BENCHMARK(BM_ArticleFormOpening)->Args({::tavrin::banc::echelle<std::int64_t>(100000), ::tavrin::banc::echelle<std::int64_t>(200000)})->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));
BENCHMARK(BM_ArticleFormPerWarehousePricesRead)->Args({::tavrin::banc::echelle<std::int64_t>(100000), ::tavrin::banc::echelle<std::int64_t>(200000)})->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

}  // namespace
}  // namespace tavrin::catalogue
