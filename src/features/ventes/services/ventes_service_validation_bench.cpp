// Validating a three-line sale (walk-in cash, then a client's) on a server
// machine's store of 100 000 articles with their stock rows, beside the same
// rows written by hand in one raw SQLite transaction of prepared statements
// on the same file. Each reports the median and the 99th percentile of its
// iterations.
#include <benchmark/benchmark.h>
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
            for (int i = 0; i < kValidationBenchArticles; ++i) {
                catalogue::Article a;
                a.id = "a" + std::to_string(i);
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                a.pointsFidelite = 1;
                db->addArticle(a);
                db->updateStockForEmplacement(a.id, "E1", 1000000);
            }
            clients::Client c;
            c.id = "cli-1";
            c.code = "CLI_0001";
            c.nom = "Client";
            db->addClientModel(c);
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
    rapporterCentiles(state, ms);
}
BENCHMARK(BM_ValiderVente)->Unit(benchmark::kMillisecond)->Iterations(200);

// One row write of a validation, as the store's connection saw it.
struct EcritureVue {
    int op = 0;  // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
    std::string table;
    std::int64_t key = 0;
};

void noterEcriture(void* out, int op, const char*, const char* table, sqlite3_int64 key) {
    static_cast<std::vector<EcritureVue>*>(out)->push_back({op, table, key});
}

// What one validation wrote, ready to be written again by hand: each row
// statement in the order the service ran it, with the row's stored values.
struct EcrituresRejouees {
    struct Etape {
        int op = 0;
        std::string table;
        std::int64_t key = 0;
        std::vector<SqlValue> values;  // every column but "id", in table order
        std::vector<bool> unique;      // the column is text under a unique index
        bool stamped = false;
        bool newRow = false;  // inserted earlier in the same validation
        std::string sql;
    };
    std::vector<Etape> etapes;
};

EcrituresRejouees capturerValidation(ValidationBench& bench, const ventes::Vente& v) {
    std::vector<EcritureVue> vues;
    bench.db->isar().withWriteConnection(
        [&](SqliteConnection& c) { sqlite3_update_hook(c.handle(), &noterEcriture, &vues); });
    bench.ventes->validerVente(v, std::nullopt, "admin", "Caissier");
    bench.db->isar().withWriteConnection([&](SqliteConnection& c) { sqlite3_update_hook(c.handle(), nullptr, nullptr); });

    std::map<std::string, const store::SchemaBase*> schemas;
    for (const auto* s : IsarDatabaseService::allSchemas()) schemas[s->name()] = s;
    EcrituresRejouees out;
    SqliteConnection c(bench.db->isar().path().string(), SqliteConnection::Mode::readOnly);
    std::set<std::pair<std::string, std::int64_t>> inserted;
    for (const auto& vue : vues) {
        EcrituresRejouees::Etape e{.op = vue.op, .table = vue.table, .key = vue.key};
        e.newRow = vue.op != SQLITE_INSERT && inserted.count({vue.table, vue.key});
        if (vue.op == SQLITE_INSERT) inserted.insert({vue.table, vue.key});
        const auto schema = schemas.find(vue.table);
        e.stamped = schema != schemas.end() && IsarDatabaseService::hasRowStamps(*schema->second);
        if (vue.op != SQLITE_DELETE) {
            auto& st = c.prepare("SELECT * FROM " + quoteIdentifier(vue.table) + " WHERE \"id\" = ?");
            st.bindAll({vue.key});
            if (!st.step()) {
                st.reset();
                continue;  // removed later in the same validation
            }
            std::string cols, marks, sets;
            for (int i = 1; i < st.columnCount(); ++i) {
                const std::string name = st.columnName(i);
                e.values.push_back(st.column(i));
                bool unique = false;
                if (schema != schemas.end())
                    for (const auto& col : schema->second->columns())
                        unique |= (col.name == name || col.folded == name) && col.index.unique &&
                                  col.type == store::ColumnType::text;
                e.unique.push_back(unique);
                const std::string q = quoteIdentifier(name), mark = "?" + std::to_string(i);
                cols += (cols.empty() ? "" : ", ") + q;
                marks += (marks.empty() ? "" : ", ") + mark;
                sets += (sets.empty() ? "" : ", ") + q + " = " + mark;
            }
            st.reset();
            const std::string keyMark = "?" + std::to_string(e.values.size() + 1);
            e.sql = vue.op == SQLITE_INSERT
                        ? "INSERT INTO " + quoteIdentifier(vue.table) + " (" + cols + ") VALUES (" + marks + ")"
                        : "UPDATE " + quoteIdentifier(vue.table) + " SET " + sets + " WHERE \"id\" = " + keyMark;
        } else {
            e.sql = "DELETE FROM " + quoteIdentifier(vue.table) + " WHERE \"id\" = ?1";
        }
        out.etapes.push_back(std::move(e));
    }
    return out;
}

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
    const EcrituresRejouees modeles[] = {capturerValidation(bench, venteDeBanc(1000000)),
                                         capturerValidation(bench, venteDeBanc(1000001))};
    state.counters["lignes_ecrites"] = static_cast<double>(modeles[0].etapes.size() + modeles[1].etapes.size()) / 2;
    SqliteConnection c(bench.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    c.exec("PRAGMA synchronous=FULL");
    const std::string stamp =
        "INSERT INTO \"_row_stamps\" (\"tbl\", \"key\", \"modifiedAt\", \"changedAt\", \"version\") "
        "VALUES (?1, ?2, ?3, ?3, (SELECT \"revision\" FROM \"_collection_revisions\" WHERE \"name\" = ?1)) "
        "ON CONFLICT (\"tbl\", \"key\") DO UPDATE SET \"modifiedAt\" = excluded.\"modifiedAt\", "
        "\"changedAt\" = excluded.\"changedAt\", \"version\" = excluded.\"version\"";
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) {
        const EcrituresRejouees& modele = modeles[k % 2];
        const std::string suffixe = "~" + std::to_string(k++);
        // The values are ready before the clock runs, as the service's rows are encoded by it.
        std::vector<std::vector<SqlValue>> valeurs;
        for (const auto& e : modele.etapes) {
            valeurs.push_back(e.values);
            for (std::size_t i = 0; i < e.unique.size(); ++i)
                if (auto* t = std::get_if<std::string>(&valeurs.back()[i]); t && e.unique[i] && (e.op == SQLITE_INSERT || e.newRow))
                    *t += suffixe;
        }
        const std::int64_t now = DateTime::now().microsecondsSinceEpoch();
        std::map<std::pair<std::string, std::int64_t>, std::int64_t> nouvellesCles;
        const auto t0 = std::chrono::steady_clock::now();
        c.executeCached("BEGIN IMMEDIATE");
        for (std::size_t n = 0; n < modele.etapes.size(); ++n) {
            const auto& e = modele.etapes[n];
            std::int64_t key = e.key;
            if (auto it = nouvellesCles.find({e.table, e.key}); it != nouvellesCles.end()) key = it->second;
            auto& st = c.prepare(e.sql);
            if (e.op == SQLITE_DELETE) {
                st.bind(1, key);
            } else {
                st.bindAllStatic(valeurs[n]);
                if (e.op == SQLITE_UPDATE) st.bind(static_cast<int>(valeurs[n].size() + 1), key);
            }
            while (st.step()) {
            }
            st.reset();
            if (e.op == SQLITE_INSERT) {
                key = sqlite3_last_insert_rowid(c.handle());
                nouvellesCles[{e.table, e.key}] = key;
            }
            if (e.stamped && e.op != SQLITE_DELETE) {
                auto& s = c.prepare(stamp);
                s.bindAll({e.table, key, now});
                while (s.step()) {
                }
                s.reset();
            }
        }
        c.executeCached("COMMIT");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    rapporterCentiles(state, ms);
}
BENCHMARK(BM_ValiderVenteSqlBrut)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace tavrin
