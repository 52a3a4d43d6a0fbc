// Validating a three-line sale (walk-in cash, then a client's) on a server
// machine's store of 100 000 articles with their stock rows, beside the same
// rows written by hand in one raw SQLite transaction of prepared statements.
// Each reports the median and the 99th percentile of its iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
#include "platform/sqlite.h"

namespace tavrin {
namespace {

constexpr int kValidationBenchArticles = 100000;

void rapporterCentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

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

void BM_ValiderVente(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-validation";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        comptabilite::ComptabiliteService compta(db);
        compta.initialize();
        users::UserService users(users::UserService::Options{.database = &db});
        users.setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        facturation::FacturationService fs({.database = &db, .compta = &compta, .users = &users});
        fs.initialize();
        db.runInWriteTransaction([&] {
            for (int i = 0; i < kValidationBenchArticles; ++i) {
                catalogue::Article a;
                a.id = "a" + std::to_string(i);
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                a.pointsFidelite = 1;
                db.addArticle(a);
                db.updateStockForEmplacement(a.id, "E1", 1000000);
            }
            clients::Client c;
            c.id = "cli-1";
            c.code = "CLI_0001";
            c.nom = "Client";
            db.addClientModel(c);
        });
        EmplacementSessionService session(db);
        ventes::StockReservationService reservation(db, ventes::parametresStockes(db));
        ventes::VentesService ventes(db, ventes::parametresStockes(db), session, reservation);
        ventes.setServicesAval({&fs, &compta, nullptr});
        ventes.setActingUser([] { return std::optional(users::User{.id = "admin", .isAdmin = true}); });
        std::vector<double> ms;
        int k = 0;
        for (auto _ : state) {
            const auto v = venteDeBanc(k++);
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ventes.validerVente(v, std::nullopt, "admin", "Caissier"));
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        rapporterCentiles(state, ms);
        db.switchToClientMode();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ValiderVente)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ValiderVenteSqlBrut(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-validation-brut";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        SqliteConnection c((dir / "brut.sqlite").string(), SqliteConnection::Mode::readWrite);
        c.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE vente(id TEXT PRIMARY KEY, doc TEXT);"
               "CREATE TABLE stock(article TEXT, emplacement TEXT, quantite REAL, PRIMARY KEY(article, emplacement));"
               "CREATE TABLE evenement(id INTEGER PRIMARY KEY, collection TEXT, doc TEXT, op TEXT);"
               "CREATE TABLE client(id TEXT PRIMARY KEY, solde REAL, total REAL, commandes INTEGER, points INTEGER);"
               "CREATE TABLE mouvement(id TEXT PRIMARY KEY, client TEXT, montant REAL, doc TEXT);"
               "CREATE TABLE ecriture(id TEXT PRIMARY KEY, vente TEXT, doc TEXT);"
               "CREATE TABLE compteur(nom TEXT PRIMARY KEY, valeur INTEGER);"
               "CREATE TABLE facture(id TEXT PRIMARY KEY, origine TEXT, doc TEXT);"
               "CREATE TABLE reglement(id TEXT PRIMARY KEY, facture TEXT, doc TEXT);"
               "CREATE INDEX facture_origine ON facture(origine);");
        c.exec("BEGIN");
        for (int i = 0; i < kValidationBenchArticles; ++i)
            c.execute("INSERT INTO stock VALUES(?, 'E1', 1000000)", {SqlValue(std::string("a") + std::to_string(i))});
        c.exec("INSERT INTO client VALUES('cli-1', 0, 0, 0, 0); INSERT INTO compteur VALUES('TKT', 0), ('VT', 0), "
               "('FAC', 0), ('REG', 0); COMMIT");
        std::vector<double> ms;
        int k = 0;
        for (auto _ : state) {
            const auto v = venteDeBanc(k++);
            const std::string doc = json::dumpCompact(v.toJson());
            const auto t0 = std::chrono::steady_clock::now();
            c.executeCached("BEGIN IMMEDIATE");
            for (const char* compteur : {"TKT", "VT", "FAC", "REG"})
                c.execute("UPDATE compteur SET valeur = valeur + 1 WHERE nom = ?", {SqlValue(std::string(compteur))});
            c.execute("INSERT INTO vente VALUES(?, ?)", {SqlValue(v.id), SqlValue(doc)});
            c.execute("INSERT INTO evenement(collection, doc, op) VALUES('ventes', ?, 'insert')", {SqlValue(v.id)});
            for (const auto& l : v.lignes) {
                c.execute("UPDATE stock SET quantite = quantite - ? WHERE article = ? AND emplacement = 'E1'",
                          {SqlValue(l.quantite), SqlValue(l.articleId)});
                c.execute("INSERT INTO evenement(collection, doc, op) VALUES('stock', ?, 'update')",
                          {SqlValue(l.articleId)});
            }
            if (v.clientId) {
                c.execute("UPDATE client SET total = total + 3540, commandes = commandes + 1, points = points + 3 "
                          "WHERE id = 'cli-1'");
                for (const char* sens : {"d", "c"}) {
                    c.execute("INSERT INTO mouvement VALUES(?, 'cli-1', 3540, ?)",
                              {SqlValue(v.id + sens), SqlValue(doc)});
                    c.execute("INSERT INTO evenement(collection, doc, op) VALUES('mouvements', ?, 'insert')",
                              {SqlValue(v.id + sens)});
                }
            }
            c.execute("INSERT INTO ecriture VALUES(?, ?, ?)", {SqlValue("e" + v.id), SqlValue(v.id), SqlValue(doc)});
            c.execute("INSERT INTO facture VALUES(?, ?, ?)", {SqlValue("f" + v.id), SqlValue(v.id), SqlValue(doc)});
            c.execute("INSERT INTO reglement VALUES(?, ?, ?)", {SqlValue("r" + v.id), SqlValue("f" + v.id), SqlValue(doc)});
            c.execute("INSERT INTO evenement(collection, doc, op) VALUES('factures', ?, 'insert')",
                      {SqlValue("f" + v.id)});
            c.executeCached("COMMIT");
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        rapporterCentiles(state, ms);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ValiderVenteSqlBrut)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace tavrin
