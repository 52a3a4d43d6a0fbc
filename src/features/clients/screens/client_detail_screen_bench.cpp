// The client file offscreen on the server machine, over a real database file
// of 100 000 sales (2 000 of them the client's), 20 000 invoices (200) and
// 10 000 quotes (100): opening it until its first tab is drawn. Beside it,
// in the same run, the same three reads of the client's records by a scan of
// each whole collection, the way they were read before the client indexes.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QEventLoop>

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/sync_change_log_service.h"
#include "features/clients/screens/client_detail_info_tab.h"
#include "features/clients/screens/client_detail_screen.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin::clients {
namespace {

// Passed through echelle, so the three sizes are not plain literals at run time. The seeding loops
// and the check on the loaded sales both read these constants, which keeps them in step when a
// size changes.
const int kCdbVentes = ::tavrin::banc::echelle<int>(100000);
const int kCdbFactures = ::tavrin::banc::echelle<int>(20000);
const int kCdbDevis = ::tavrin::banc::echelle<int>(10000);
// Records go to clients by index modulo 50: i = 0, 50, 100 and so on belong to "c0". Out of 100
// 000 records that is 2 000, and out of 20 000 it is 400.
constexpr int kCdbClients = 50;  // the client of the file is "c0": one record in fifty

// Holds the seeded database and the services over it for the whole run. They are linked by raw
// pointers, so a member that is pointed to has to be built before, and released after, the ones
// that use it.
struct CdbFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_bench_client_detail";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepositoryCore> core;
    std::unique_ptr<DataRepository> repository;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<crm::CrmActivityService> stockage;
    std::unique_ptr<crm::ActiviteService> activites;
    std::unique_ptr<facturation::FacturationService> facturation;
    std::unique_ptr<devis::DevisService> devis;
    // Handed to the screen as its refresh counter. Nothing in the fixture posts a new value, so an
    // iteration measures the load made at opening and not a reload.
    PostedValueNotifier<int> refresh{0};
    Client client;

    CdbFile() {
        banc::applicationBanc();
        // Clears what an interrupted run may have left, since the destructor would not have run
        // then. Old records would add to the seeded ones and change the counts. A missing
        // directory is not an error for remove_all.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        const DateTime t0 = DateTime::local(2026, 1, 1, 8);
        auto clientId = [](int i) { return "c" + std::to_string(i % kCdbClients); };
        // The whole seed is written inside a single write transaction, before the repository and
        // the services below are created over the database.
        db->runInWriteTransaction([&] {
            for (int c = 0; c < kCdbClients; ++c)
                db->addClientModel({.id = "c" + std::to_string(c), .code = "CLI" + std::to_string(100000 + c),
                                    .nom = "Client " + std::to_string(c), .createdAt = t0, .updatedAt = t0});
            // A sale comes to 2 x 1500 + 2500 = 5500 before tax. With i % 3, index 0 is validee
            // while 1 and 2 are payee. As 50 is no multiple of 3, c0 receives both states: i = 0,
            // 50, 100 give remainders 0, 2, 1.
            for (int i = 0; i < kCdbVentes; ++i)
                db->addVente({.id = "v" + std::to_string(i),
                              .reference = "TKT" + std::to_string(i),
                              .clientId = clientId(i),
                              .date = t0 + std::chrono::minutes(i),
                              .lignes = {ventes::LigneVente{.id = "l1", .articleNom = "Riz", .quantite = 2, .prixUnitaireHT = 1500},
                                         ventes::LigneVente{.id = "l2", .articleNom = "Huile", .quantite = 1, .prixUnitaireHT = 2500}},
                              .statut = i % 3 ? ventes::StatutVente::payee : ventes::StatutVente::validee});
            for (int i = 0; i < kCdbFactures; ++i) {
                facturation::Facture f;
                f.id = "f" + std::to_string(i);
                f.numero = "FAC-" + std::to_string(i);
                f.clientId = clientId(i);
                f.dateFacture = t0 + std::chrono::minutes(i);
                f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = 10000}};
                db->addFacture(f);
            }
            for (int i = 0; i < kCdbDevis; ++i) {
                devis::Devis d{.id = "d" + std::to_string(i), .numero = "DEV-" + std::to_string(i), .clientId = clientId(i),
                               .dateDevis = t0 + std::chrono::minutes(i)};
                d.lignes = {devis::LigneDevis{.id = "l", .quantite = 1, .prixUnitaireHT = 5000}};
                db->addDevis(d);
            }
        });
        core = std::make_unique<DataRepositoryCore>(DataRepositoryCore::Options{.database = db.get()});
        repository = std::make_unique<DataRepository>(*core, channels);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = db.get()});
        // The services take their user from here, so an administrator is signed in before any
        // screen is opened.
        users->setCurrentUser(users::User{.id = "u1", .firstName = "Awa", .lastName = "Diop", .isAdmin = true});
        stockage = std::make_unique<crm::CrmActivityService>(crm::CrmActivityService::Options{.database = db.get()});
        activites = std::make_unique<crm::ActiviteService>(crm::ActiviteService::Options{.storage = stockage.get()});
        facturation = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = db.get(), .users = users.get()});
        devis = std::make_unique<devis::DevisService>(devis::DevisService::Options{.database = db.get(), .facturation = facturation.get()});
        // The optional is dereferenced without a test: the seeding loop starts at c = 0, so "c0"
        // exists as long as there is at least one client.
        client = *db->getClientModelById("c0");
    }
    // Pending loads are waited for first, because a worker may still be reading through the
    // services. The services then go in reverse order of creation, and the database is released
    // before its directory is deleted.
    ~CdbFile() {
        ventes::LatestLoad::waitForTests();
        devis.reset();
        facturation.reset();
        activites.reset();
        stockage.reset();
        users.reset();
        repository.reset();
        core.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    ClientDetailServices services() {
        return {.clients = {.repository = repository.get(), .database = db.get(), .users = users.get(), .refreshCounter = &refresh},
                .repository = repository.get(),
                .activites = activites.get(),
                .facturation = facturation.get(),
                .devis = devis.get()};
    }
};

// A function-local static: the first benchmark to run pays for the seeding and the others reuse
// the same file. Each benchmark calls it ahead of its timed loop, so seeding is never part of a
// measure.
CdbFile& cdbFile() {
    static CdbFile f;
    return f;
}

// From the screen's creation until its first tab is loaded and painted.
void BM_ClientDetailOpenToFirstTab(benchmark::State& state) {
    auto& f = cdbFile();
    banc::AttenteDesEcrans attente;
    for (auto _ : state) {
        auto screen = std::make_unique<ClientDetailScreen>(f.client, std::vector<ChampPersonnalise>{}, f.services());
        screen->resize(1280, 800);
        screen->show();
        while (screen->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // repaint() paints before it returns, where update() would only queue the painting. That
        // puts the drawing of the first tab inside the timed part.
        screen->infoTab()->repaint();
        // The check and the teardown are left out of the time. The screen is destroyed, its load
        // is waited for and posted events are drained, so that nothing from one iteration runs
        // inside the next one's timing.
        state.PauseTiming();
        if (screen->data().ventes.size() != static_cast<std::size_t>(kCdbVentes / kCdbClients)) state.SkipWithError("wrong sales");
        screen.reset();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Wall-clock time is what counts here: the load runs on a worker, and the processor time of the
// main thread, which mostly waits for events, would leave that work out.
BENCHMARK(BM_ClientDetailOpenToFirstTab)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// Baseline: the client's sales, invoices and quotes read by a scan of each
// whole collection, filtered in memory, as before the client indexes.
void BM_ClientDetailReadsByScan(benchmark::State& state) {
    auto& f = cdbFile();
    for (auto _ : state) {
        std::size_t n = 0;
        // The comparison adds 1 for a record of the client and 0 for another, so n ends as the
        // number of matching records over the three collections.
        for (const auto& v : f.db->getVentes()) n += v.clientId == f.client.id;
        for (const auto& x : f.db->getAllFactures()) n += x.clientId == f.client.id;
        for (const auto& d : f.db->getDevis()) n += d.clientId == f.client.id;
        // Keeps the count observable; without it the compiler would be free to drop work whose
        // result is never used.
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ClientDetailReadsByScan)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3))->UseRealTime();

// The same three reads through the client indexes, as the file makes them.
void BM_ClientDetailReadsByIndex(benchmark::State& state) {
    auto& f = cdbFile();
    for (auto _ : state) {
        // Sales are asked of the repository, while invoices and quotes are asked of their own
        // services. The lists are built in full, and only their sizes are added up.
        std::size_t n = f.repository->getVentesByClient(f.client.id).size();
        n += f.facturation->getFacturesByClient(f.client.id).size();
        n += f.devis->getDevisByClient(f.client.id).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ClientDetailReadsByIndex)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

}  // namespace
}  // namespace tavrin::clients
