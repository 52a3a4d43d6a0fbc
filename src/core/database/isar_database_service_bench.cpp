// The local database service against raw SQLite on the same file:
// - a validated five-line sale (the sale, five stock deltas, the stock
//   movement and the sale's accounting entry, with their change events) in
//   one transaction, on a file holding 100 000 articles; raw SQLite writes
//   the same rows and events with prepared statements in one transaction;
// - opening a file of 100 000 articles (the cold start);
// - the cloud sync's reads: the export of a 100 000-row collection and the
//   rows changed since an instant (1 000 of 100 000).
// Each sale round runs both sides alternately and reports p50/p99 for each
// and the ratio of the means.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "platform/ids.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The count passes through banc::echelle, so 100 000 is the argument given here and the loop below
// runs for whatever that call returns.
const int kServiceBenchArticles = ::tavrin::banc::echelle<int>(100000);
// Shared by both sides and by the seeding: the sale lines name articles a0 to a4, and stock rows
// are created for those same five.
constexpr int kServiceBenchLines = 5;
// The stock row ids are built from this location in the seeding, in the service sale and in the
// raw sale, so all three must use the same constant to reach the same rows.
constexpr const char* kServiceBenchEmplacement = "EMP";

// Owns a temporary directory and the service opened on it. The service receives plain pointers to
// prefs and changeLog, so it is declared after them: members are destroyed in reverse order, and
// the service goes first.
struct ServiceBenchFile {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;

    explicit ServiceBenchFile(const char* name, bool fresh = true)
        : dir(std::filesystem::temp_directory_path() / name) {
        // A run that was cut short leaves its directory behind under the same name; clearing it
        // keeps old rows from colliding with the ids generated again here.
        if (fresh) std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        open();
    }
    // Builds a new service on the same directory. The assignment destroys the previous object once
    // the new one is constructed and before initialize runs, so a timed call to open includes that
    // destruction.
    void open() {
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
    }
    // The service object survives this call; it goes when open replaces it or when the fixture is
    // destroyed.
    void close() { service->switchToClientMode(); }
    // The service leaves the database before the directory is deleted, so no files are removed
    // under an open service.
    ~ServiceBenchFile() {
        close();
        std::filesystem::remove_all(dir);
    }
};

// Fills the file through the store's collections, not the service's own add methods, and in a
// single transaction, so 100 000 rows do not cost 100 000 commits.
void serviceBenchFillArticles(store::Store& db) {
    const DateTime t = DateTime::now();
    db.writeTxn([&] {
        auto articles = db.collection<ArticleIsar>();
        for (int i = 0; i < kServiceBenchArticles; ++i) {
            auto row = ArticleIsar::fromDomain(catalogue::Article{
                .id = "a" + std::to_string(i), .categorieId = "c", .code = "ART" + std::to_string(i),
                .nom = "Article " + std::to_string(i), .prixAchat = 1, .prixVente = 2, .createdAt = t, .updatedAt = t});
            articles.put(row);
        }
        auto stock = db.collection<StockEmplacementIsar>();
        // Only the articles that the sales use get a stock row. The quantity is far above what is
        // taken: 500 rounds with two sales of 1 unit each remove 1 000 per article.
        for (int i = 0; i < kServiceBenchLines; ++i) {
            const std::string a = "a" + std::to_string(i);
            auto row = StockEmplacementIsar::fromDomain(stocks::StockEmplacement{
                .id = stocks::StockEmplacement::buildId(a, kServiceBenchEmplacement), .articleId = a,
                .emplacementId = kServiceBenchEmplacement, .quantite = 1e9, .createdAt = t, .updatedAt = t});
            stock.put(row);
        }
    });
}

// Everything is derived from the id, so distinct ids give distinct rows: "s7" gives the reference
// "V-s7" and the lines "s7-0" to "s7-4". The total is 5 lines x 1 unit x 2 = 10, the amount used
// in the accounting entry.
ventes::Vente serviceBenchVente(const std::string& id) {
    ventes::Vente v{.id = id, .reference = "V-" + id, .date = DateTime::now(), .createdAt = DateTime::now()};
    for (int i = 0; i < kServiceBenchLines; ++i)
        v.lignes.push_back(ventes::LigneVente{.id = id + "-" + std::to_string(i), .articleId = "a" + std::to_string(i),
                                              .quantite = 1, .prixUnitaireHT = 2});
    return v;
}

// The id comes from the sale's id, and the dates are copied from the sale, so both sides write a
// movement of the same shape.
stocks::MouvementStock serviceBenchMouvement(const ventes::Vente& v) {
    return stocks::MouvementStock{.id = "m-" + v.id, .type = stocks::TypeMouvement::sortie, .date = v.date,
                                  .venteId = v.id, .createdAt = v.createdAt};
}

// Balanced at 10 debit and 10 credit. The entry number is the same for each sale; the rows differ
// by their id, "e-" plus the sale's id.
comptabilite::Ecriture serviceBenchEcriture(const ventes::Vente& v) {
    return comptabilite::Ecriture{
        .id = "e-" + v.id, .numero = "VT-2026-00001", .journalId = "j-vt", .journalCode = "VT", .date = v.date,
        .libelle = "Vente " + v.reference,
        .lignes = {comptabilite::LigneEcriture{.id = "l1", .compteId = "571", .debit = 10},
                   comptabilite::LigneEcriture{.id = "l2", .compteId = "701", .credit = 10}}};
}

// Raw SQLite: prepared statements on the service's own writer connection
// (same file, schema, indexes and durability), no store and no service.
template <class Row>
std::string serviceBenchInsertSql() {
    // The columns follow the order of the schema's properties, and serviceBenchRawInsert binds its
    // values by walking the same list. The two loops must stay in step. Two properties give two
    // quoted names and "?, ?".
    const auto& s = Row::schema();
    std::string cols, marks;
    for (const auto& p : s.properties()) {
        cols += (cols.empty() ? "" : ", ") + quoteIdentifier(p->name());
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + quoteIdentifier(s.name()) + " (" + cols + ") VALUES (" + marks + ")";
}

// The conversion of the row to SQL values is part of the measured raw time. The statement is reset
// after its step because SQLite refuses new bindings on a statement that has been stepped and not
// reset.
template <class Row>
void serviceBenchRawInsert(SqliteConnection& c, const std::string& sql, const Row& row) {
    std::vector<SqlValue> values;
    for (const auto& p : Row::schema().properties()) values.push_back(p->get(row));
    auto& st = c.prepare(sql);
    st.bindAll(values);
    st.step();
    st.reset();
}

// Holds the SQL texts and one device id for the whole run, so building them stays outside the
// measured sales.
struct ServiceBenchRaw {
    std::string venteSql = serviceBenchInsertSql<VenteIsar>();
    std::string mouvementSql = serviceBenchInsertSql<MouvementStockIsar>();
    std::string ecritureSql = serviceBenchInsertSql<EcritureIsar>();
    std::string eventSql = serviceBenchInsertSql<SyncEvent>();
    // The delta is added inside the UPDATE, so the raw side never reads the stock first. The
    // parameters are bound in this order: delta, time in microseconds, business id.
    std::string stockSql = "UPDATE \"StockEmplacementIsar\" SET \"quantite\" = \"quantite\" + ?, \"updatedAt\" = ?, "
                           "\"syncPending\" = 1 WHERE \"businessId\" = ?";
    std::string device = uuidV4();

    void event(SqliteConnection& c, const char* collection, const std::string& id, std::string_view op,
               const Json& payload) {
        serviceBenchRawInsert(c, eventSql, SyncEvent::create(collection, id, op, payload, device, DateTime::now()));
    }
    // Writes what serviceBenchSale writes, in the same order: sale, stock deltas, movement, entry,
    // each followed by its event. A change to one side has to be made in the other, or the ratio
    // compares different work.
    void sale(store::Store& db, const ventes::Vente& v) {
        db.writeTxn([&] {
            db.withWriteConnection([&](SqliteConnection& c) {
                serviceBenchRawInsert(c, venteSql, VenteIsar::fromDomain(v));
                event(c, "ventes", v.id, SyncEvent::kInsert, v.toJson());
                for (const auto& l : v.lignes) {
                    const auto id = stocks::StockEmplacement::buildId(l.articleId, kServiceBenchEmplacement);
                    // One instant serves both the row, as microseconds, and the event, as ISO
                    // text, so the two agree.
                    const DateTime t = MongoSyncService::now();
                    auto& st = c.prepare(stockSql);
                    st.bindAll({-l.quantite, t.microsecondsSinceEpoch(), id});
                    st.step();
                    st.reset();
                    // The event carries the change and not the resulting total: a line of 1 unit
                    // gives an "inc" of -1 on quantite.
                    event(c, "stock_emplacements", id, SyncEvent::kDelta,
                          Json{{"inc", {{"quantite", -l.quantite}}}, {"set", {{"updatedAt", t.toIso8601String()}}}});
                }
                const auto m = serviceBenchMouvement(v);
                serviceBenchRawInsert(c, mouvementSql, MouvementStockIsar::fromDomain(m));
                event(c, "mouvements_stock", m.id, SyncEvent::kInsert, m.toJson());
                const auto e = serviceBenchEcriture(v);
                serviceBenchRawInsert(c, ecritureSql, EcritureIsar::fromDomain(e));
                event(c, "ecritures", e.id, SyncEvent::kInsert, e.toJson());
            });
        });
    }
};

// The outer transaction groups the eight service calls (one sale, five stock updates, one
// movement, one entry) so that they are committed together, as on the raw side.
void serviceBenchSale(IsarDatabaseService& s, const ventes::Vente& v) {
    s.isar().writeTxn([&] {
        s.addVente(v);
        for (const auto& l : v.lignes) s.updateStockForEmplacement(l.articleId, kServiceBenchEmplacement, -l.quantite);
        s.addMouvementStock(serviceBenchMouvement(v));
        s.addEcriture(serviceBenchEcriture(v));
    });
}

// Takes the samples by value because it sorts them. With 500 samples, p 99 gives index 500 * 99 /
// 100 = 495 and p 50 gives 250; the min keeps p 100 inside the vector.
double serviceBenchPercentile(std::vector<double> ms, int p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * p / 100)];
}

// Uses the steady clock, which is not moved by changes to the system time, and returns fractional
// milliseconds.
template <class F>
double serviceBenchTime(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The time reported by the library covers both sides of a round together with the building of the
// sales; the counters set at the end separate the two.
void BM_SaleValidationServiceVsRaw(benchmark::State& state) {
    ServiceBenchFile file("tavrin-bench-sale");
    serviceBenchFillArticles(file.service->isar());
    ServiceBenchRaw raw;
    std::vector<double> serviceMs, rawMs;
    std::int64_t n = 0;
    for (auto _ : state) {
        // The prefixes "s" and "r" keep the ids of the two sides apart in the shared tables, and n
        // keeps the rounds apart. Both sales are built before the clocks start.
        const auto a = serviceBenchVente("s" + std::to_string(n));
        const auto b = serviceBenchVente("r" + std::to_string(n));
        ++n;
        serviceMs.push_back(serviceBenchTime([&] { serviceBenchSale(*file.service, a); }));
        rawMs.push_back(serviceBenchTime([&] { raw.sale(file.service->isar(), b); }));
    }
    auto mean = [](const std::vector<double>& v) {
        double t = 0;
        for (double x : v) t += x;
        return v.empty() ? 0 : t / double(v.size());
    };
    state.counters["service_p50_ms"] = serviceBenchPercentile(serviceMs, 50);
    state.counters["service_p99_ms"] = serviceBenchPercentile(serviceMs, 99);
    state.counters["raw_p50_ms"] = serviceBenchPercentile(rawMs, 50);
    state.counters["raw_p99_ms"] = serviceBenchPercentile(rawMs, 99);
    // Above 1 the service is the slower side: means of 3 ms and 2 ms give 1.5. A raw mean of 0
    // reports 0 instead of dividing by it.
    state.counters["ratio"] = mean(rawMs) > 0 ? mean(serviceMs) / mean(rawMs) : 0;
}
BENCHMARK(BM_SaleValidationServiceVsRaw)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(500));

void BM_InitializeWith100kArticles(benchmark::State& state) {
    ServiceBenchFile file("tavrin-bench-open");
    serviceBenchFillArticles(file.service->isar());
    // The loop must start from a closed service, since each round times an open and then closes
    // with the timer paused.
    file.close();
    for (auto _ : state) {
        file.open();
        state.PauseTiming();
        file.close();
        state.ResumeTiming();
    }
    // The last round left the service closed; opening it again gives the fixture's destructor an
    // open service to close.
    file.open();
}
BENCHMARK(BM_InitializeWith100kArticles)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// 100 000 sales, 1 000 of them written again at the end.
struct ServiceBenchSyncFile : ServiceBenchFile {
    // The instant that separates the first writing of the sales from the second; the changed-since
    // benchmark passes it to the service.
    DateTime since;
    ServiceBenchSyncFile() : ServiceBenchFile("tavrin-bench-sync") {
        auto& s = *service;
        s.isar().writeTxn([&] {
            for (int i = 0; i < ::tavrin::banc::echelle(100000); ++i) s.addVente(ventes::Vente{.id = "v" + std::to_string(i), .reference = "R"});
        });
        // The limit is set 1 ms ahead of the clock and the loop spins until the clock reaches it.
        // The first batch therefore ends before the limit and the second starts at or after it, so
        // no row falls on the wrong side.
        since = MongoSyncService::now() + std::chrono::milliseconds(1);
        while (MongoSyncService::now() < since) {
        }
        s.isar().writeTxn([&] {
            // Every hundredth sale is written again: v0, v100, up to v99900, which is still inside
            // the 100 000 ids created above.
            for (int i = 0; i < ::tavrin::banc::echelle(1000); ++i)
                s.updateVente(ventes::Vente{.id = "v" + std::to_string(i * 100), .reference = "R2"});
        });
    }
};

// The sales are created before the loop and are not timed. The counter shows how many documents
// the last export returned, which confirms the size of the work.
void BM_ExportOf100kDocuments(benchmark::State& state) {
    ServiceBenchSyncFile file;
    std::size_t n = 0;
    for (auto _ : state) n = file.service->getAllDocumentsAsJsonList("ventes").size();
    state.counters["documents"] = double(n);
}
BENCHMARK(BM_ExportOf100kDocuments)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The counter tells how many rows the last read matched, to be compared with the number written
// again in the fixture.
void BM_ChangedSince1000Of100k(benchmark::State& state) {
    ServiceBenchSyncFile file;
    std::size_t n = 0;
    for (auto _ : state) n = file.service->getDocumentsChangedSince("ventes", file.since).size();
    state.counters["documents"] = double(n);
}
BENCHMARK(BM_ChangedSince1000Of100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

}  // namespace
}  // namespace tavrin
