// A ten-line stock exit and a ten-line requisition reception on a server
// machine's store of 100 000 articles with their stock rows, each beside the
// same rows written again by hand in one raw SQLite transaction on the same
// file; and the stock indicators of every home load over 100 000 articles
// and 100 000 movements. Each write reports its median and 99th percentile.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_write_replay.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The fill loop and the modulo in selection share this count, so the article ids drawn exist in
// the store at whatever size echelle returns. It must stay above zero, since it is a divisor.
const int kStockBenchArticles = ::tavrin::banc::echelle<int>(100000);
constexpr int kStockBenchLignes = 10;

// Handed to StockService as its account lookup. It answers with a fixed admin user, so the runs
// need no login, and its id is the one the constructor opens a location session for.
std::optional<users::User> stockBenchAdmin() { return users::User{.id = "admin", .isAdmin = true}; }

// One temporary store with the services built on it. The services are constructed on a reference
// to db, which itself keeps pointers to prefs and changeLog, so the members are declared, and
// built, in that order of dependence.
struct StockBench {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<stocks::StockService> stock;

    // Each benchmark passes its own folder name, so no run reads the rows of another. The folder
    // is wiped first because an interrupted run never reaches the destructor and would leave its
    // store behind.
    StockBench(const char* name, int mouvements) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        compta->initialize();
        // The whole fill is a single write transaction: committing each of the articles, shelf
        // rows and movements on its own would make the set-up far longer than the runs.
        db->runInWriteTransaction([&] {
            // The shelf every exit and reception works at, in its active
            // warehouse, as a shop's is: goods enter only a stored location.
            db->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1", .actif = true});
            db->addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "W1", .code = "E1", .nom = "Rayon"});
            for (int i = 0; i < kStockBenchArticles; ++i) {
                catalogue::Article a;
                a.id = "a" + std::to_string(i);
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                // Prices run from 100 to 149 and start over every fifty articles.
                a.prixAchat = 100 + i % 50;
                a.stockMinimum = 5;
                a.stockActuel = 1000000;
                db->addArticle(a);
                // The shelf holds the same million units as the article's total, so the two
                // figures agree at the start, and exits of one unit a line cannot empty it over a
                // run.
                db->updateStockForEmplacement(a.id, "E1", 1000000);
            }
            // The two cycles are independent: i = 0, 3, 6 are entries and the others exits, while
            // every seventh movement is a draft. Movement 21 is thus a draft entry and 22 a
            // delivered exit. Dates go back one minute per movement, so 100 000 of them cover
            // about 69 days.
            for (int i = 0; i < mouvements; ++i) {
                stocks::MouvementStock m{.id = "m" + std::to_string(i),
                                         .type = i % 3 ? stocks::TypeMouvement::sortie : stocks::TypeMouvement::entree,
                                         .reference = "SOR-" + std::to_string(i),
                                         .date = DateTime::now() - std::chrono::minutes(i),
                                         .montantTotal = 100,
                                         .montantTTC = 118,
                                         .statut = i % 7 ? stocks::StatutDemande::livree : stocks::StatutDemande::brouillon};
                m.lignes.push_back({.articleId = "a" + std::to_string(i % kStockBenchArticles), .quantite = 1});
                db->addMouvementStock(m);
            }
        });
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(*db);
        session = std::make_unique<EmplacementSessionService>(*db);
        session->setEmplacementActif("admin", stocks::Emplacement{.id = "E1", .nom = "Rayon"});
        // The accounting service is passed as a raw pointer, so compta must outlive stock. It is
        // the one downstream service given here.
        stock = std::make_unique<stocks::StockService>(*db, *expressions, *session, stockBenchAdmin,
                                                       stocks::StockService::Aval{.comptabilite = compta.get()});
    }
    ~StockBench() {
        // Torn down in the reverse order of construction, because stock refers to the session, the
        // requisitions and the accounting, and all of them to db. The folder goes last, once the
        // store's files are closed.
        stock.reset();
        session.reset();
        expressions.reset();
        compta.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }

    // Ten articles spread over the catalogue instead of ten neighbours. For k = 3 and 100 000
    // articles they are a30, a1027, a2024 and so on up to a9003. At that size the ten are
    // distinct, which besoin relies on: its map of quantities is keyed by article.
    static std::vector<stocks::ArticleSelectionne> selection(int k) {
        std::vector<stocks::ArticleSelectionne> out;
        for (int l = 0; l < kStockBenchLignes; ++l) {
            const std::string id = "a" + std::to_string((k * kStockBenchLignes + l * 997) % kStockBenchArticles);
            out.push_back({.articleId = id, .nom = "Article", .code = "C", .prixAchat = 120, .stockDisponible = 10, .quantite = 1});
        }
        return out;
    }
    void sortie(int k) { stock->effectuerSortie(selection(k), std::nullopt, "Magasin", "Casse", std::nullopt); }

    // A requisition awaiting delivery of ten articles, and the quantities received.
    std::map<std::string, double> besoin(const std::string& id, int k) {
        expression_besoin::ExpressionBesoin e;
        e.id = id;
        e.numero = "EB-" + id;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::now();
        // receptionSurServeur refuses a requisition that is neither awaiting delivery nor partly
        // delivered, so this status has to be set before the requisition is stored.
        e.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
        // reception passes no location per line, so each line falls back on this one.
        e.emplacementId = "E1";
        std::map<std::string, double> recus;
        for (const auto& a : selection(k)) {
            e.lignes.push_back({.articleId = a.articleId, .articleCode = "C", .articleNom = "Article", .quantite = 5,
                                .prixUnitaire = 120});
            // The key is the article id, an underscore and the variant id, which is empty here:
            // a30 gives "a30_". The five units equal the quantity ordered, so the reception is
            // total.
            recus[a.articleId + "_"] = 5;
        }
        expressions->create(e);
        return recus;
    }
    // No next delivery date is given, which is accepted only because besoin's quantities leave
    // nothing to come. A partial set would be refused.
    void reception(const std::string& id, const std::map<std::string, double>& recus) {
        stock->enregistrerReceptionEB(recus, id, std::nullopt, false, {}, {}, std::nullopt);
    }
};

// Uses the steady clock, so a change of the system time during a run cannot distort a sample. The
// result is in milliseconds, with fractions.
double stockBenchMs(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Each duration is kept in ms because percentiles need the separate samples. k moves on at each
// turn, so successive exits touch other articles.
void BM_StockSortie10Lignes(benchmark::State& state) {
    StockBench bench("tavrin-bench-stock-sortie", 0);
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) ms.push_back(stockBenchMs([&] { bench.sortie(k++); }));
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_StockSortie10Lignes)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

// Runs one real exit through the service to capture its writes, then replays them by hand on a
// second connection to the same file. Only the replay is sampled.
void BM_StockSortie10LignesSqlBrut(benchmark::State& state) {
    StockBench bench("tavrin-bench-stock-sortie-brut", 0);
    const auto modele = banc::capturerEcritures(*bench.db, [&] { bench.sortie(1000000); });
    state.counters["lignes_ecrites"] = static_cast<double>(modele.etapes.size());
    SqliteConnection c(bench.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    // The setting belongs to the connection and must be made on this one. With FULL, SQLite syncs
    // to disk at commit, so the raw figure includes that cost.
    c.exec("PRAGMA synchronous=FULL");
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) ms.push_back(banc::rejouerEcritures(c, modele, k++));
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_StockSortie10LignesSqlBrut)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

void BM_StockReceptionEB10Lignes(benchmark::State& state) {
    StockBench bench("tavrin-bench-stock-reception", 0);
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        // A requisition received in full cannot be received again, so each turn needs a new one.
        // Its creation is kept out of the framework's time, and out of the samples, which cover
        // the reception alone.
        state.PauseTiming();
        const std::string id = "eb" + std::to_string(k);
        // The id above uses k before this increment, so turn 0 creates eb0 with the articles of
        // selection(0).
        const auto recus = bench.besoin(id, k++);
        state.ResumeTiming();
        ms.push_back(stockBenchMs([&] { bench.reception(id, recus); }));
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_StockReceptionEB10Lignes)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

void BM_StockReceptionEB10LignesSqlBrut(benchmark::State& state) {
    StockBench bench("tavrin-bench-stock-reception-brut", 0);
    // Created before the capture starts, so the model holds the writes of the reception and not
    // those of the requisition itself.
    const auto recus = bench.besoin("eb-modele", 1000000);
    const auto modele = banc::capturerEcritures(*bench.db, [&] { bench.reception("eb-modele", recus); });
    state.counters["lignes_ecrites"] = static_cast<double>(modele.etapes.size());
    SqliteConnection c(bench.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    c.exec("PRAGMA synchronous=FULL");
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) ms.push_back(banc::rejouerEcritures(c, modele, k++));
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_StockReceptionEB10LignesSqlBrut)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

void BM_StockGetStockStats(benchmark::State& state) {
    StockBench bench("tavrin-bench-stock-stats", kStockBenchArticles);
    // DoNotOptimize keeps the result alive, so the compiler cannot drop the call whose time is
    // measured.
    for (auto _ : state) benchmark::DoNotOptimize(bench.stock->getStockStats());
}
BENCHMARK(BM_StockGetStockStats)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin
