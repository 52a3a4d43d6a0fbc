// The catalogue screen offscreen over a real database file of 100 000
// articles in 300 categories and 40 families, with 100 000 stock rows in
// the working warehouse: opening it until its first page of cards is
// painted, a keystroke in the search field until the first page is painted
// again, a change of view to the kanban and back, and how long the main
// thread is held at a time while a silent reload is applied.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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
#include "bench_kit.h"

namespace tavrin::catalogue {
namespace {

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
        banc::applicationBanc();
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
            for (int i = 0; i < ::tavrin::banc::echelle(100000); ++i)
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
            for (int i = 0; i < ::tavrin::banc::echelle(100000); ++i) {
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
    banc::AttenteDesEcrans attente;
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
BENCHMARK(BM_CatalogueScreenOpenToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// Baseline: until the whole list is in and its first page painted.
void BM_CatalogueScreenOpenToWholeList(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    banc::AttenteDesEcrans attente;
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
BENCHMARK(BM_CatalogueScreenOpenToWholeList)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3))->UseRealTime();

void BM_CatalogueScreenKeystrokeToFirstPage(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    banc::AttenteDesEcrans attente;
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
    banc::AttenteDesEcrans attente;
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
    banc::AttenteDesEcrans attente;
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

// A probe of the main thread: a 1 ms precise timer notes the longest gap
// between two of its ticks. The loop delivers a due timer on every turn, so
// a gap beyond the interval is the main thread held by something else
// (an event handled, a worker result applied, a paint).
class CatMainThreadProbe {
public:
    CatMainThreadProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_);
            lastNs_ = now;
        });
    }
    void start() {
        longestNs_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start();
    }
    // The longest gap between ticks, the last stretch up to now included.
    double stopMs() {
        timer_.stop();
        longestNs_ = std::max(longestNs_, clock_.nsecsElapsed() - lastNs_);
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

// A silent reload, as the refresh counter brings it, from the notification
// until the new list is applied and painted, and 100 ms of the loop after:
// the longest stretch the main thread is held at a time (slice_ms), the
// reload up to its paint (reload_ms), and the same probe over the idle loop
// for as long as the reload took (idle_slice_ms).
void BM_CatalogueSilentReloadLongestMainThreadSlice(benchmark::State& state) {
    CatOpenBenchFile& f = catOpenBenchFile();
    banc::AttenteDesEcrans attente;
    CatalogueScreen screen(f.services());
    screen.resize(1280, 800);
    screen.show();
    catOpenSettleShown();
    CatMainThreadProbe probe;
    double slice = 0, idle = 0, reload = 0;
    int n = 0;
    for (auto _ : state) {
        const Article* before = screen.lists().articles.data();
        QElapsedTimer t;
        t.start();
        probe.start();
        f.refresh.set(f.refresh.value() + 1);
        while (screen.lists().articles.data() == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The update the apply asked for paints the first page.
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // And whatever the apply left for the next turns of the loop.
        QEventLoop after;
        QTimer::singleShot(100, &after, &QEventLoop::quit);
        after.exec();
        const double s = probe.stopMs();
        state.PauseTiming();
        // Whatever the reload left (freeing on the worker) before the idle probe.
        catOpenSettle();
        probe.start();
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < static_cast<qint64>(ms)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double i = probe.stopMs();
        state.ResumeTiming();
        slice = std::max(slice, s);
        idle = std::max(idle, i);
        reload += ms;
        ++n;
    }
    state.counters["slice_ms"] = slice;
    state.counters["idle_slice_ms"] = idle;
    state.counters["reload_ms"] = n ? reload / n : 0;
    state.counters["articles"] = static_cast<double>(screen.lists().articles.size());
}
BENCHMARK(BM_CatalogueSilentReloadLongestMainThreadSlice)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

}  // namespace
}  // namespace tavrin::catalogue
