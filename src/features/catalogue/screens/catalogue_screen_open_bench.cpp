// The catalogue screen offscreen over a real database file of 100 000
// articles in 300 categories and 40 families, with 100 000 stock rows in
// the working warehouse: opening it until its first page of cards is
// painted, a keystroke in the search field until the first page is painted
// again, and a change of view to the kanban and back.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/repository/data_repository.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/screens/catalogue_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "platform/preferences.h"

namespace tavrin::catalogue {
namespace {

QApplication& catOpenBenchApp() {
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

struct CatOpenBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_bench_catalogue_screen";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepositoryCore> core;
    std::unique_ptr<DataRepository> repository;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<JournalOperationService> journal;
    PostedValueNotifier<int> refresh{0};

    CatOpenBenchFile() {
        catOpenBenchApp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        store::Store& db = service->isar();
        const DateTime t = DateTime::now();
        const stocks::Emplacement bar{.id = "e0", .entrepotId = "w1", .code = "E0", .nom = "Bar", .createdAt = t};
        db.writeTxn([&] {
            auto familles = db.collection<FamilleIsar>();
            for (int i = 0; i < 40; ++i)
                familles.put(FamilleIsar::fromDomain(Famille{.id = "f" + std::to_string(i), .code = "F",
                                                             .nom = "Famille " + std::to_string(i), .createdAt = t, .updatedAt = t}));
            auto categories = db.collection<CategorieIsar>();
            for (int i = 0; i < 300; ++i)
                categories.put(CategorieIsar::fromDomain(Categorie{
                    .id = "c" + std::to_string(i), .familleId = "f" + std::to_string(i % 40), .code = "C",
                    .nom = "Categorie " + std::to_string(i), .couleur = "0xFF0F7B0F", .createdAt = t, .updatedAt = t}));
            auto articles = db.collection<ArticleIsar>();
            for (int i = 0; i < 100000; ++i)
                articles.put(ArticleIsar::fromDomain(Article{
                    .id = "a" + std::to_string(i), .categorieId = "c" + std::to_string(i % 300),
                    .code = "ART" + std::to_string(i), .nom = "Article " + std::to_string((i * 7919) % 100000),
                    .prixAchat = 1, .prixVente = 2, .createdAt = t, .updatedAt = t}));
            auto emplacements = db.collection<EmplacementIsar>();
            for (int e = 0; e < 5; ++e) {
                stocks::Emplacement emp = bar;
                emp.id = "e" + std::to_string(e);
                emp.code = emp.id;
                emplacements.put(EmplacementIsar::fromDomain(emp));
            }
            auto stock = db.collection<StockEmplacementIsar>();
            for (int i = 0; i < 100000; ++i) {
                const std::string a = "a" + std::to_string(i), e = "e" + std::to_string(i % 5);
                stock.put(StockEmplacementIsar::fromDomain(stocks::StockEmplacement{
                    .id = stocks::StockEmplacement::buildId(a, e), .articleId = a, .emplacementId = e,
                    .quantite = static_cast<double>(i % 40), .createdAt = t}));
            }
        });
        core = std::make_unique<DataRepositoryCore>(DataRepositoryCore::Options{.database = service.get()});
        repository = std::make_unique<DataRepository>(*core, channels);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "u", .username = "admin", .isAdmin = true});
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{.database = service.get()});
        settings->makeCurrent(parametres::ParametresModules::defaut());
        session = std::make_unique<EmplacementSessionService>(*service);
        session->setEmplacementActif("u", bar);
        journal = std::make_unique<JournalOperationService>(dir / "journal.json");
    }
    ~CatOpenBenchFile() {
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
    CatalogueScreenServices services() {
        return {.database = service.get(), .repository = repository.get(), .channels = &channels, .users = users.get(),
                .journal = journal.get(), .session = session.get(), .parametres = settings.get(), .preferences = prefs.get(),
                .refreshCounter = &refresh};
    }
};

CatOpenBenchFile& catOpenBenchFile() {
    static CatOpenBenchFile file;
    return file;
}

void catOpenSettle() {
    ventes::LatestLoad::waitForTests();
    QCoreApplication::processEvents();
}

// Opened and past its entrance animations, as a user finds it.
void catOpenSettleShown() {
    catOpenSettle();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    catOpenSettle();
}

void catPaintFirstPage(CatalogueScreen& s) {
    if (auto* grid = s.findChild<QListView*>("gridView")) grid->viewport()->repaint();
}

// Until the first page of cards is painted: the name index's first page,
// while the whole list still loads on the worker.
void BM_CatalogueScreenOpenToFirstPage(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    for (auto _ : state) {
        auto screen = std::make_unique<CatalogueScreen>(f.services());
        screen->resize(1280, 800);
        screen->show();
        while (screen->filteredRows().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        catPaintFirstPage(*screen);
        benchmark::DoNotOptimize(screen->filteredRows().size());
        state.PauseTiming();
        catOpenSettle();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueScreenOpenToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Baseline: until the whole list is in and its first page painted.
void BM_CatalogueScreenOpenToWholeList(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    for (auto _ : state) {
        auto screen = std::make_unique<CatalogueScreen>(f.services());
        screen->resize(1280, 800);
        screen->show();
        catOpenSettle();
        catPaintFirstPage(*screen);
        benchmark::DoNotOptimize(screen->filteredRows().size());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueScreenOpenToWholeList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CatalogueScreenKeystrokeToFirstPage(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    CatalogueScreen screen(f.services());
    screen.resize(1280, 800);
    screen.show();
    catOpenSettleShown();
    const QStringList texts{"a", "ar", "art", "arti", "artic", "articl", "article", "article ", "article 1", "article 12"};
    int i = 0;
    for (auto _ : state) {
        screen.setSearchText(texts[i++ % texts.size()]);
        catPaintFirstPage(screen);
    }
}
BENCHMARK(BM_CatalogueScreenKeystrokeToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void catPaintShownView(CatalogueScreen& s);

void BM_CatalogueScreenToKanbanAndBack(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    CatalogueScreen screen(f.services());
    screen.resize(1280, 800);
    screen.show();
    catOpenSettleShown();
    for (auto _ : state) {
        screen.setViewMode(CatalogueViewMode::kanban);
        catPaintShownView(screen);
        screen.setViewMode(CatalogueViewMode::grid);
        catPaintFirstPage(screen);
    }
}
BENCHMARK(BM_CatalogueScreenToKanbanAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void catPaintShownView(CatalogueScreen& s) {
    for (auto* view : s.findChildren<QListView*>())
        if (view->isVisible()) view->viewport()->repaint();
}

// A change of sort (by stock, one way then the other) until the view in
// use is painted again: the grid, the list, or the kanban rebuilt.
void BM_CatalogueScreenSortChange(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    CatalogueScreen screen(f.services());
    screen.resize(1280, 800);
    screen.show();
    catOpenSettleShown();
    screen.setViewMode(static_cast<CatalogueViewMode>(state.range(0)));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen.chooseSort(CatalogueSort::stock);
        catPaintShownView(screen);
    }
}
BENCHMARK(BM_CatalogueScreenSortChange)->ArgName("view")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavrin::catalogue
