// Validating a three-line sale (walk-in cash, then a client's) on a server
// machine's store of 100 000 articles with their stock rows, beside the same
// rows written by hand in one raw SQLite transaction of prepared statements
// on the same file. Each reports the median and the 99th percentile of its
// iterations.
#include <benchmark/benchmark.h>

#include "bench_essai.h"
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/preferences.h"
#include "bench_kit.h"
#include "bench_write_replay.h"
#include "platform/sqlite.h"

namespace tavrin {
namespace {

const int kValidationBenchArticles = ::tavrin::banc::echelle<int>(100000);


ventes::Vente venteDeBanc(int k) {
    const std::string n = std::to_string(k);
    ventes::Vente v{.id = "v" + n, .reference = "BR-" + n, .date = DateTime::now(), .emplacementId = "E1"};
    for (int l = 0; l < 3; ++l)
        v.lignes.push_back({.id = "l" + n + "_" + std::to_string(l), .articleId = "a" + std::to_string((k * 3 + l) % kValidationBenchArticles),
                            .articleNom = "Article", .quantite = 1, .prixUnitaireHT = 1180, .tva = 18,
                            .emplacementId = "E1"});
    if (k % 2) v.clientId = "cli-1";
    v.paiements.push_back({.id = "p" + n, .type = ventes::TypePaiement::especes, .montant = 3540});
    return v;
}

// The server machine of both benchmarks: a store of 100 000 articles with
// their stock rows and one client, with the services a validation runs.
struct ValidationBench {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<ventes::StockReservationService> reservation;
    std::unique_ptr<ventes::VentesService> ventes;

    explicit ValidationBench(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        compta->initialize();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = db.get()});
        users->setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = db.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        db->runInWriteTransaction([&] {
            banc::semerArticlesEnStockEtClient(*db, kValidationBenchArticles,
                                               [](catalogue::Article& a) { a.pointsFidelite = 1; });
        });
        session = std::make_unique<EmplacementSessionService>(*db);
        reservation = std::make_unique<ventes::StockReservationService>(*db, ventes::parametresStockes(*db));
        ventes = std::make_unique<ventes::VentesService>(*db, ventes::parametresStockes(*db), *session, *reservation);
        ventes->setServicesAval({fs.get(), compta.get(), nullptr});
        ventes->setActingUser([] { return std::optional(users::User{.id = "admin", .isAdmin = true}); });
    }
    ~ValidationBench() {
        ventes.reset();
        reservation.reset();
        session.reset();
        fs.reset();
        users.reset();
        compta.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_ValiderVente(benchmark::State& state) {
    ValidationBench bench("tavrin-bench-validation");
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        const auto v = venteDeBanc(k++);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench.ventes->validerVente(v, std::nullopt, "admin", "Caissier"));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_ValiderVente)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

// The honest floor of a validation: the very rows a validation writes (the
// sale, its stock rows, client, account movements, accounting entry,
// invoice, payment, counters and change events, each with its stamp and
// the tables' own indexes and triggers), written again by hand in one raw
// SQLite transaction of prepared statements, with the store's pragmas
// (synchronous=FULL), on the same file. New rows get new keys and their
// unique texts a suffix; updated rows are written with the values they took.
void BM_ValiderVenteSqlBrut(benchmark::State& state) {
    ValidationBench bench("tavrin-bench-validation-brut");
    // A cash sale and a client's, the two kinds the service benchmark alternates.
    auto valider = [&](int k) {
        return banc::capturerEcritures(*bench.db, [&] {
            bench.ventes->validerVente(venteDeBanc(k), std::nullopt, "admin", "Caissier");
        });
    };
    const banc::EcrituresRejouees modeles[] = {valider(1000000), valider(1000001)};
    state.counters["lignes_ecrites"] = static_cast<double>(modeles[0].etapes.size() + modeles[1].etapes.size()) / 2;
    SqliteConnection c(bench.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    c.exec("PRAGMA synchronous=FULL");
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        const int n = k++;
        ms.push_back(banc::rejouerEcritures(c, modeles[n % 2], n));
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_ValiderVenteSqlBrut)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

}  // namespace
}  // namespace tavrin
