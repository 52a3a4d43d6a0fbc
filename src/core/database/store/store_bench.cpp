// The collection store beside raw SQLite on the same file layout, rows and
// pragmas, in one executable, so that every run prints what the store costs
// over hand-written SQLite: real sales (two lines and one payment each) for
// writes, scans and look-ups, 100k articles for the searches.
//
// Each entry runs the same work on both sides, several rounds, alternating,
// and reports the fastest round of each (milliseconds) and store / raw. The
// raw side prepares its statements once, binds and steps them with the C API,
// and turns values into records with the same column codecs, since the
// stored JSON form is fixed: the ratio is the store's own overhead.
#include <benchmark/benchmark.h>

#include "bench_essai.h"
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/database/store/store.h"

namespace tavrin::store {
namespace {

using BenchClock = std::chrono::steady_clock;

// The double representation keeps the fraction, so 250 microseconds come out as 0.25 instead of
// being cut to 0.
double benchMs(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Returns milliseconds. The std::function call and whatever the lambda destroys before it returns
// fall inside the measure, on both sides alike.
double benchTime(const std::function<void()>& fn) {
    auto t0 = BenchClock::now();
    fn();
    return benchMs(BenchClock::now() - t0);
}

// Deletes before it returns, so the caller starts from an empty database. SQLite would otherwise
// find the tables, or a write-ahead log, of an earlier round. The same name gives the same path:
// close every connection on it before calling this again.
std::filesystem::path benchPath(const std::string& name) {
    auto path = std::filesystem::temp_directory_path() / ("tavrin-bench-" + name + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix);
    return path;
}

// --- rows ----------------------------------------------------------------------

std::string benchUuid(std::int64_t i, int salt) {
    char buf[40];
    // The text depends on i and salt alone, so a look-up can rebuild the id of a row without
    // having kept it. The salt separates the ids that one row carries in its different columns.
    std::snprintf(buf, sizeof buf, "%08llx-%04x-4%03x-a%03x-%012llx", static_cast<unsigned long long>(i * 2654435761u),
                  salt & 0xffff, static_cast<unsigned>(i % 4096), static_cast<unsigned>(salt % 4096),
                  static_cast<unsigned long long>(i * 40503 + salt));
    return buf;
}

// The two lines of a sale differ on purpose: n = 0 has a variant and no discount, n = 1 has a null
// variant and a discount of 5, so the codecs meet both a present and an absent optional. Article
// ids repeat every 5000 sales.
LigneVenteEmbedded benchLine(std::int64_t i, int n) {
    return LigneVenteEmbedded{
        .id = benchUuid(i, 100 + n),
        .articleId = benchUuid(i % 5000, 7),
        .varianteId = n == 0 ? std::optional<std::string>(benchUuid(i % 300, 8)) : std::nullopt,
        .articleCode = "ART-" + std::to_string(10000 + i % 5000),
        .articleNom = n == 0 ? "Coca-Cola bouteille verre 33 cl consigne" : "Croissant pur beurre à l'ancienne",
        .quantite = double(1 + n),
        .prixUnitaireHT = 1.25 + double(i % 17),
        .tva = 20,
        .remise = n == 1 ? 5.0 : 0.0,
        .prixAchat = 0.55 + double(i % 7),
        .emplacementId = benchUuid(1, 11),
        .emplacementNom = "Réserve",
    };
}

// A pure function of i, so every round and both sides write identical rows. Dates advance by 61
// seconds per sale: sale 2 is 122 seconds after sale 0. The salt 1 of businessId is the one the
// look-up benchmark uses to rebuild its keys.
VenteIsar benchSale(std::int64_t i) {
    const DateTime at = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + i * 61'000'000, true);
    return VenteIsar{
        .businessId = benchUuid(i, 1),
        .reference = "V-2024-" + std::to_string(100000 + i),
        .clientId = benchUuid(i % 800, 2),
        .clientNom = "Établissements Dupont",
        .date = at,
        .lignes = {benchLine(i, 0), benchLine(i, 1)},
        .remiseGlobale = 0,
        .statut = ventes::StatutVente::payee,
        .paiements = {PaiementEmbedded{.id = benchUuid(i, 3), .type = ventes::TypePaiement::cb,
                                       .montant = 42.5, .reference = "CB-" + std::to_string(880000 + i), .date = at,
                                       .nomMode = "Carte bancaire sans contact"}},
        .pointsFideliteGagnes = i % 40,
        .notes = "Livraison le mardi matin",
        .emplacementId = benchUuid(1, 11),
        .emplacementNom = "Magasin centre-ville",
        .createdBy = benchUuid(12, 4),
        .createdByName = "Marie-Claire Dubois",
        .createdAt = at,
        .validatedBy = benchUuid(12, 4),
        .validatedByName = "Marie-Claire Dubois",
        .validatedAt = at,
        .updatedAt = at,
        .mouvementDestockageId = benchUuid(i, 5),
    };
}

// The search benchmarks depend on these words: each entry of kBenchPrefixes must start at least
// one of them, or the prefix search reports an error. Accented words make part of the names
// multi-byte UTF-8.
const char* const kBenchWords[] = {
    "Coca-Cola", "Cocotte", "Coco râpée", "Café moulu", "Crème fraîche", "Éponge", "Écrou", "Ampoule", "Biscuit",
    "Bière", "Chocolat", "Citron", "Dentifrice", "Eau minérale", "Farine", "Fromage", "Gâteau", "Huile d'olive",
    "Jus d'orange", "Ketchup", "Lait", "Moutarde", "Nouilles", "Œufs", "Pain", "Pâtes", "Poivre", "Riz",
    "Savon", "Sel", "Sucre", "Thé vert", "Tomates", "Vinaigre", "Yaourt", "Zeste", "Straße-Grill", "ÉLAN",
};
const char* const kBenchBrands[] = {"Maison", "Bio Nature", "Le Terroir", "Premium", "Éco+", "Du Chef", "Famille"};

ArticleIsar benchArticle(std::int64_t i) {
    const std::size_t nw = std::size(kBenchWords), nb = std::size(kBenchBrands);
    ArticleIsar a;
    a.businessId = benchUuid(i, 20);
    a.categorieId = benchUuid(i % 40, 21);
    a.code = "A" + std::to_string(100000 + i);
    a.codeBarre = std::to_string(3'000'000'000'000 + i * 7);
    // The word changes with each article, the brand once per pass over the 38 words, and the
    // number keeps names distinct. For i = 40: 40 % 38 = 2 and 40 / 38 = 1, which gives "Coco
    // râpée Bio Nature 40".
    a.nom = std::string(kBenchWords[static_cast<std::size_t>(i) % nw]) + " " +
            kBenchBrands[static_cast<std::size_t>(i / static_cast<std::int64_t>(nw)) % nb] + " " + std::to_string(i);
    a.description = "Article de démonstration numéro " + std::to_string(i);
    a.prixAchat = 1 + double(i % 13);
    a.prixVente = 2 + double(i % 29);
    a.tva = 20;
    a.unite = "pièce";
    a.stockActuel = double(i % 100);
    a.createdAt = a.updatedAt = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000 + i * 1'000'000, true);
    a.createdBy = benchUuid(12, 4);
    a.createdByName = "Marie-Claire Dubois";
    a.prixJson = {R"({"prix":2.5,"quantiteMin":1})"};
    return a;
}

// --- raw SQLite ------------------------------------------------------------------

class RawDb {
public:
    // NOMUTEX leaves out SQLite's own locking, so a connection must not be used by two threads at
    // once. The WAL mode is recorded in the file, while synchronous and temp_store hold for this
    // connection and are set at each open.
    RawDb(const std::filesystem::path& path, bool fullSync) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("raw open");
        exec("PRAGMA journal_mode=WAL");
        exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        exec("PRAGMA temp_store=MEMORY");
    }
    // Statements go first: sqlite3_close_v2 postpones the real close while one is still alive, and
    // the file would stay open when the next round deletes it.
    ~RawDb() {
        for (auto* s : stmts_) sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases it, since the exception text is
            // built afterwards.
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("raw: " + m + " in " + sql);
        }
    }
    // The returned statement belongs to this object, which finalizes it in the destructor. Callers
    // reset it but must not finalize it or use it after the RawDb is gone. PERSISTENT tells SQLite
    // that the statement will be kept and reused many times.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("raw prepare: ") + sqlite3_errmsg(db_));
        stmts_.push_back(s);
        return s;
    }
    // SQLITE_STATIC makes SQLite read the text in place without copying it, so v must stay alive
    // and unchanged until the statement has been stepped. Parameters are numbered from 1.
    static void bind(sqlite3_stmt* s, int i, const SqlValue& v) {
        if (auto n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(s, i, *n);
        else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(s, i, *d);
        else if (auto t = std::get_if<std::string>(&v)) sqlite3_bind_text(s, i, t->data(), int(t->size()), SQLITE_STATIC);
        else sqlite3_bind_null(s, i);
    }
    static SqlValue column(sqlite3_stmt* s, int i) {
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(s, i));
        case SQLITE_FLOAT: return sqlite3_column_double(s, i);
        case SQLITE_NULL: return std::monostate{};
        default:
            // The text is copied because SQLite's pointer is no longer valid after the next step
            // or reset. Taking the length from sqlite3_column_bytes keeps any zero byte inside the
            // value.
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                               std::size_t(sqlite3_column_bytes(s, i)));
        }
    }
    void done(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        // Reset comes before the check, so the statement can be run again even after an error; the
        // saved rc decides, and sqlite3_errmsg still describes the failure. Bindings survive a
        // reset, which is why each insert binds every parameter anew.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(std::string("raw: ") + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> stmts_;
};

// The store's table and indexes, written by hand: a case-insensitive text
// index is SQLite's NOCASE one, the closest built-in.
template <class T>
void rawCreate(RawDb& db, const CollectionSchema<T>& s) {
    // The key is written here by hand and the other columns follow in the order of s.columns().
    // The insert, the select, rawEncode and rawRead all work by position, so they rely on that
    // order matching s.properties().
    std::string ddl = "CREATE TABLE " + quoteIdentifier(s.name()) + " (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& c : s.columns())
        ddl += ", " + quoteIdentifier(c.name) +
               (c.type == ColumnType::text ? " TEXT" : c.type == ColumnType::real ? " REAL" : " INTEGER");
    db.exec(ddl + ")");
    // Indexes are created while the table is still empty, so the timed inserts pay for keeping
    // them up to date.
    for (const auto& c : s.columns()) {
        if (!c.index.exists()) continue;
        // NOCASE applies to text alone. On a unique index it also makes two values that differ
        // just in ASCII case, such as "ab" and "AB", count as duplicates.
        bool nocase = c.type == ColumnType::text && !c.index.caseSensitive;
        db.exec(std::string("CREATE ") + (c.index.unique ? "UNIQUE " : "") + "INDEX " +
                quoteIdentifier("raw_" + s.name() + "_" + c.name) + " ON " + quoteIdentifier(s.name()) + " (" +
                quoteIdentifier(c.name) + (nocase ? " COLLATE NOCASE" : "") + ")");
    }
}

// The id is left out, so SQLite assigns it. For columns a and b of a table T the result is INSERT
// INTO "T" ("a", "b") VALUES (?, ?).
template <class T>
std::string rawInsertSql(const CollectionSchema<T>& s) {
    std::string names, marks;
    for (const auto& c : s.columns()) {
        names += (names.empty() ? "" : ", ") + quoteIdentifier(c.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + quoteIdentifier(s.name()) + " (" + names + ") VALUES (" + marks + ")";
}

template <class T>
std::string rawSelectSql(const CollectionSchema<T>& s) {
    // The key comes first, which puts property i in result column i + 1, where rawRead looks for
    // it.
    std::string out = "SELECT \"id\"";
    for (const auto& c : s.columns()) out += ", " + quoteIdentifier(c.name);
    return out + " FROM " + quoteIdentifier(s.name());
}

// Gives one value per property, in schema order, ready for rawInsert to bind by position.
template <class T>
std::vector<SqlValue> rawEncode(const CollectionSchema<T>& s, const T& obj) {
    std::vector<SqlValue> v;
    v.reserve(s.properties().size());
    for (const auto& p : s.properties()) v.push_back(p->get(obj));
    return v;
}

// T appears in no parameter, so the compiler can't deduce it and callers name it, as in
// rawInsert<VenteIsar>. The values may be a temporary: it lives until the end of the calling
// statement, by which time done has stepped the insert.
template <class T>
void rawInsert(RawDb& db, sqlite3_stmt* st, const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) RawDb::bind(st, int(i + 1), values[i]);
    db.done(st);
}

// Reads the current row and does not step: the last sqlite3_step on st must have returned
// SQLITE_ROW, and st must come from rawSelectSql for the same schema.
template <class T>
T rawRead(const CollectionSchema<T>& s, sqlite3_stmt* st) {
    T obj{};
    s.setKey(obj, sqlite3_column_int64(st, 0));
    const auto& props = s.properties();
    for (std::size_t i = 0; i < props.size(); ++i) props[i]->set(obj, RawDb::column(st, int(i + 1)));
    return obj;
}

// --- reporting -------------------------------------------------------------------

struct BenchPair {
    // The start value is larger than any real time, so the first keep replaces it. Each side keeps
    // its own minimum, possibly from different rounds: (10, 5) then (8, 6) leaves 8 and 5, a ratio
    // of 1.6.
    double store = 1e300, raw = 1e300;
    void keep(double s, double r) {
        store = std::min(store, s);
        raw = std::min(raw, r);
    }
};

// With perItems left at 0 the per-item counters are omitted, which also avoids a division by zero.
// Otherwise milliseconds become microseconds per item: 50 ms over 10000 items is 50 * 1000 / 10000
// = 5.
void benchReport(benchmark::State& state, const BenchPair& p, double perItems = 0) {
    state.counters["store_ms"] = p.store;
    state.counters["raw_ms"] = p.raw;
    state.counters["ratio"] = p.store / p.raw;
    if (perItems > 0) {
        state.counters["store_us_each"] = p.store * 1000 / perItems;
        state.counters["raw_us_each"] = p.raw * 1000 / perItems;
    }
    char label[96];
    std::snprintf(label, sizeof label, "store/raw = %.2fx", p.store / p.raw);
    state.SetLabel(label);
}

// Each call wipes the file of that name first, so a store opened earlier under the same name must
// be closed by then.
std::shared_ptr<Store> benchStore(const std::string& name, std::vector<const SchemaBase*> schemas) {
    return Store::open(benchPath(name), std::move(schemas));
}

const int kBenchSales = ::tavrin::banc::echelle<int>(10000);

// Average text per sale over the first 100 sales, to put the times in proportion. Numbers and
// nulls add nothing, nor do the key and the indexes.
double benchRowBytes() {
    double bytes = 0;
    for (int i = 0; i < 100; ++i)
        for (const auto& v : rawEncode(VenteIsar::schema(), benchSale(i)))
            if (auto t = std::get_if<std::string>(&v)) bytes += double(t->size());
    return bytes / 100;
}

// --- sales -----------------------------------------------------------------------

// 10k sales in one write transaction. raw_prebuilt_ms: raw with the column
// values made before the clock starts (SQLite alone); raw_ms encodes them in
// its loop, as the store must.
void BM_SalesPutInOneTransaction(benchmark::State& state) {
    const auto& s = VenteIsar::schema();
    std::vector<VenteIsar> sales;
    // The rows are built once, before the loop, so that generating them counts for neither side.
    for (int i = 0; i < kBenchSales; ++i) sales.push_back(benchSale(i));
    std::vector<std::vector<SqlValue>> prebuilt;
    for (const auto& v : sales) prebuilt.push_back(rawEncode(s, v));
    BenchPair p;
    double prebuiltMs = 1e300;
    for (auto _ : state) {
        double ts = 0, tr = 0, tp = 0;
        {
            auto st = benchStore("put-batch", {&s});
            auto col = st->collection<VenteIsar>();
            ts = benchTime([&] {
                st->writeTxn([&] {
                    // Each put gets a copy of its own, so sales is the same in every round
                    // whatever put does to the object. The copying is part of the store's time.
                    for (auto v : sales) col.put(v);
                });
            });
            st->close();
        }
        // Pass 0 encodes inside the clock, pass 1 binds the values made beforehand. Each pass has
        // its own RawDb, destroyed at the end of the body, so benchPath can delete the file for
        // the next one.
        for (int pass = 0; pass < 2; ++pass) {
            RawDb db(benchPath("put-batch-raw"), true);
            rawCreate(db, s);
            auto ins = db.prepare(rawInsertSql(s));
            double t = benchTime([&] {
                // IMMEDIATE takes the write lock at once rather than at the first insert. The
                // commit stays inside the clock, because that is where the log is synced.
                db.exec("BEGIN IMMEDIATE");
                if (pass == 0)
                    for (const auto& v : sales) rawInsert<VenteIsar>(db, ins, rawEncode(s, v));
                else
                    for (const auto& v : prebuilt) rawInsert<VenteIsar>(db, ins, v);
                db.exec("COMMIT");
            });
            (pass == 0 ? tr : tp) = t;
        }
        p.keep(ts, tr);
        prebuiltMs = std::min(prebuiltMs, tp);
        // The framework expects seconds, hence the division. It receives the store's time alone;
        // the raw side shows up in the counters.
        state.SetIterationTime(ts / 1000);
    }
    benchReport(state, p, kBenchSales);
    state.counters["raw_prebuilt_ms"] = prebuiltMs;
    state.counters["row_text_bytes"] = benchRowBytes();
}
// UseManualTime makes the framework report what SetIterationTime was given, leaving out the
// opening, table creation and closing done in the loop. The fixed iteration count is the number of
// rounds.
BENCHMARK(BM_SalesPutInOneTransaction)->Iterations(::tavrin::banc::tours(3))->UseManualTime()->Unit(benchmark::kMillisecond);

// Each put its own transaction, both sides synchronous=FULL: the commit's
// sync dominates, which is what a validated sale costs. raw_normal_ms: raw
// with synchronous=NORMAL, for the price of that durability.
void BM_SalesPutEachInItsTransaction(benchmark::State& state) {
    const auto& s = VenteIsar::schema();
    const int n = static_cast<int>(state.range(0));
    std::vector<VenteIsar> sales;
    for (int i = 0; i < n; ++i) sales.push_back(benchSale(i));
    BenchPair p;
    double normalMs = 1e300;
    for (auto _ : state) {
        double ts = 0, tr = 0, tn = 0;
        {
            auto st = benchStore("put-single", {&s});
            auto col = st->collection<VenteIsar>();
            ts = benchTime([&] {
                // No writeTxn surrounds the loop here, unlike in the batch benchmark: that is what
                // makes each put commit by itself.
                for (auto v : sales) col.put(v);
            });
            st->close();
        }
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 runs with synchronous=FULL and is the one compared with the store; pass 1
            // runs with NORMAL and feeds raw_normal_ms alone.
            RawDb db(benchPath("put-single-raw"), pass == 0);
            rawCreate(db, s);
            auto ins = db.prepare(rawInsertSql(s));
            // BEGIN and COMMIT are prepared too, so the timed loop parses no SQL. done resets each
            // statement after its step, which lets the same three serve every sale.
            auto begin = db.prepare("BEGIN IMMEDIATE");
            auto commit = db.prepare("COMMIT");
            double t = benchTime([&] {
                for (const auto& v : sales) {
                    db.done(begin);
                    rawInsert<VenteIsar>(db, ins, rawEncode(s, v));
                    db.done(commit);
                }
            });
            (pass == 0 ? tr : tn) = t;
        }
        p.keep(ts, tr);
        normalMs = std::min(normalMs, tn);
        state.SetIterationTime(ts / 1000);
    }
    benchReport(state, p, n);
    state.counters["raw_normal_ms"] = normalMs;
}
BENCHMARK(BM_SalesPutEachInItsTransaction)->Arg(::tavrin::banc::echelle<std::int64_t>(1000))->Iterations(::tavrin::banc::tours(4))->UseManualTime()->Unit(benchmark::kMillisecond);

// One file of 10k sales read by both sides.
struct BenchSalesFile {
    std::filesystem::path path;
    std::shared_ptr<Store> store;
    // A second connection on the store's own file: rawCreate is not called, and the raw queries
    // run on the table and indexes the store made.
    std::unique_ptr<RawDb> raw;
    BenchSalesFile() {
        store = benchStore("sales-read", {&VenteIsar::schema()});
        auto col = store->collection<VenteIsar>();
        // One transaction for the whole fill, as a commit per sale would make the set-up far
        // longer. None of this is timed.
        store->writeTxn([&] {
            for (int i = 0; i < kBenchSales; ++i) {
                auto v = benchSale(i);
                col.put(v);
            }
        });
        path = store->path();
        raw = std::make_unique<RawDb>(path, true);
    }
    ~BenchSalesFile() {
        // The raw connection is closed before the store. Left to the member destructors, it would
        // still be open on the file while store->close() runs.
        raw.reset();
        store->close();
    }
};

void BM_SalesFullScanIntoRecords(benchmark::State& state) {
    BenchSalesFile f;
    const auto& s = VenteIsar::schema();
    auto col = f.store->collection<VenteIsar>();
    // The id is the table's row key, so this order is the one in which rows are stored and needs
    // no sort.
    auto sel = f.raw->prepare(rawSelectSql(s) + " ORDER BY \"id\"");
    BenchPair p;
    for (auto _ : state) {
        std::size_t a = 0, b = 0;
        double ts = benchTime([&] { a = col.findAll().size(); });
        double tr = benchTime([&] {
            // The vector is local to the lambda, so building and freeing the records are both
            // timed, as they are for the temporary that findAll returns.
            std::vector<VenteIsar> out;
            while (sqlite3_step(sel) == SQLITE_ROW) out.push_back(rawRead(s, sel));
            sqlite3_reset(sel);
            b = out.size();
        });
        // A time means something just when both sides did the whole job, so a count other than
        // kBenchSales marks the run as failed.
        if (a != b || a != std::size_t(kBenchSales)) state.SkipWithError("scans differ");
        p.keep(ts, tr);
        state.SetIterationTime(ts / 1000);
    }
    benchReport(state, p, kBenchSales);
}
BENCHMARK(BM_SalesFullScanIntoRecords)->Iterations(::tavrin::banc::tours(5))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SalesLookupByBusinessId(benchmark::State& state) {
    BenchSalesFile f;
    const auto& s = VenteIsar::schema();
    auto col = f.store->collection<VenteIsar>();
    auto sel = f.raw->prepare(rawSelectSql(s) + " WHERE \"businessId\" = ?");
    const int kLookups = ::tavrin::banc::echelle<int>(1000);
    std::vector<std::string> ids;
    // The multiplier scatters the look-ups over the file instead of walking it in order, and the
    // modulo keeps every id among the stored sales. With 10000 sales, i = 1 asks for sale 7919 and
    // i = 2 for 15838 % 10000 = 5838.
    for (int i = 0; i < kLookups; ++i) ids.push_back(benchUuid((i * 7919) % kBenchSales, 1));
    BenchPair p;
    for (auto _ : state) {
        int a = 0, b = 0;
        double ts = benchTime([&] {
            for (const auto& id : ids) a += col.getBy("businessId", id) ? 1 : 0;
        });
        double tr = benchTime([&] {
            for (const auto& id : ids) {
                sqlite3_bind_text(sel, 1, id.data(), int(id.size()), SQLITE_STATIC);
                if (sqlite3_step(sel) == SQLITE_ROW) {
                    auto v = rawRead(s, sel);
                    // Comparing the decoded field proves that the right row was read and gives the
                    // decoding a visible use.
                    b += v.businessId == id ? 1 : 0;
                }
                // Needed before the next bind, which SQLite refuses on a statement that has been
                // stepped and not reset. It also ends the read, whether or not a row was found.
                sqlite3_reset(sel);
            }
        });
        if (a != kLookups || b != kLookups) state.SkipWithError("look-ups missed");
        p.keep(ts, tr);
        state.SetIterationTime(ts / 1000);
    }
    benchReport(state, p, kLookups);
}
BENCHMARK(BM_SalesLookupByBusinessId)->Iterations(::tavrin::banc::tours(5))->UseManualTime()->Unit(benchmark::kMillisecond);

// --- articles --------------------------------------------------------------------

const int kBenchArticles = ::tavrin::banc::echelle<int>(100000);

// Fills a fresh store and a fresh raw file with the rows, each in one
// transaction; returns their times.
BenchPair benchFillArticles(const std::vector<ArticleIsar>& rows, std::shared_ptr<Store>* keepStore,
                            std::unique_ptr<RawDb>* keepRaw) {
    const auto& s = ArticleIsar::schema();
    BenchPair p;
    auto store = benchStore("articles", {&s});
    auto col = store->collection<ArticleIsar>();
    // putAll works on a copy made before the clock starts, so rows stays as it was for the raw
    // side and for later rounds.
    std::vector<ArticleIsar> copy = rows;
    double ts = benchTime([&] { col.putAll(copy); });
    auto raw = std::make_unique<RawDb>(benchPath("articles-raw"), true);
    rawCreate(*raw, s);
    auto ins = raw->prepare(rawInsertSql(s));
    double tr = benchTime([&] {
        raw->exec("BEGIN IMMEDIATE");
        for (const auto& a : rows) rawInsert<ArticleIsar>(*raw, ins, rawEncode(s, a));
        raw->exec("COMMIT");
    });
    p.keep(ts, tr);
    if (keepStore) *keepStore = store;
    else store->close();
    if (keepRaw) *keepRaw = std::move(raw);
    return p;
}

std::vector<ArticleIsar> benchArticles() {
    std::vector<ArticleIsar> rows;
    for (int i = 0; i < kBenchArticles; ++i) rows.push_back(benchArticle(i));
    return rows;
}

// 100k articles searched by both sides.
struct BenchArticlesFile {
    std::shared_ptr<Store> store;
    std::unique_ptr<RawDb> raw;
    BenchArticlesFile() { benchFillArticles(benchArticles(), &store, &raw); }
    ~BenchArticlesFile() {
        raw.reset();
        store->close();
    }
    // Filled at the first call and then shared by both search benchmarks until the program ends.
    // It holds the files that BM_ArticlesFill100k recreates, so that benchmark has to run before
    // the first call, as the order of registration provides.
    static BenchArticlesFile& get() {
        static BenchArticlesFile f;
        return f;
    }
};

void BM_ArticlesFill100k(benchmark::State& state) {
    auto rows = benchArticles();
    BenchPair p;
    for (auto _ : state) {
        auto r = benchFillArticles(rows, nullptr, nullptr);
        p.keep(r.store, r.raw);
        state.SetIterationTime(r.store / 1000);
    }
    benchReport(state, p, kBenchArticles);
}
BENCHMARK(BM_ArticlesFill100k)->Iterations(::tavrin::banc::tours(3))->UseManualTime()->Unit(benchmark::kMillisecond);

// Takes v by value because it sorts it; v must not be empty. The index is q times the size,
// rounded down and capped at the last element: 800 values and q = 0.99 give index 792, while 5
// values give index 4, the largest.
double benchPercentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

// Per-query latencies of both sides (milliseconds): p50, p99 and their ratios.
void benchReportLatencies(benchmark::State& state, const std::vector<double>& ls, const std::vector<double>& lr) {
    state.counters["store_p50_ms"] = benchPercentile(ls, 0.5);
    state.counters["store_p99_ms"] = benchPercentile(ls, 0.99);
    state.counters["raw_p50_ms"] = benchPercentile(lr, 0.5);
    state.counters["raw_p99_ms"] = benchPercentile(lr, 0.99);
    state.counters["ratio_p50"] = benchPercentile(ls, 0.5) / benchPercentile(lr, 0.5);
    state.counters["ratio_p99"] = benchPercentile(ls, 0.99) / benchPercentile(lr, 0.99);
    char label[96];
    std::snprintf(label, sizeof label, "store/raw p50 = %.2fx, p99 = %.2fx", benchPercentile(ls, 0.5) / benchPercentile(lr, 0.5),
                  benchPercentile(ls, 0.99) / benchPercentile(lr, 0.99));
    state.SetLabel(label);
}

// ASCII prefixes, which NOCASE folds as the store does, so both sides find
// the same rows.
const char* const kBenchPrefixes[] = {"coc", "cr", "bi", "su", "co", "ch", "pa", "sa"};

// Search-as-you-type: the first 50 articles whose name starts with the text,
// by name ignoring case, as full records.
void BM_ArticlesPrefixSearch50(benchmark::State& state) {
    auto& f = BenchArticlesFile::get();
    const auto& s = ArticleIsar::schema();
    auto col = f.store->collection<ArticleIsar>();
    // Comparisons and order use the collation that rawCreate gives to case-insensitive text
    // indexes, a condition for SQLite to use such an index here. The id settles ties between equal
    // names, so the 50 rows are well defined.
    auto sel = f.raw->prepare(rawSelectSql(s) +
                              " WHERE \"nom\" >= ?1 COLLATE NOCASE AND \"nom\" < ?2 COLLATE NOCASE"
                              " ORDER BY \"nom\" COLLATE NOCASE, \"id\" LIMIT 50");
    std::vector<double> ls, lr;
    for (auto _ : state) {
        for (const char* prefix : kBenchPrefixes) {
            std::size_t a = 0, b = 0;
            ls.push_back(benchTime([&] {
                a = col.query().where(Filter::startsWith("nom", prefix, false)).sortBy("nom").limit(50).findAll().size();
            }));
            lr.push_back(benchTime([&] {
                // NOCASE folds ASCII only: the range's end is the prefix with its last byte raised.
                std::string lo = prefix, hi = prefix;
                // For "coc" the range runs from "coc" up to but not including "cod": "Coca-Cola"
                // and "Cocotte" fall inside, "Citron" before it. The prefix must not be empty,
                // since back() needs a last byte.
                hi.back() = char(hi.back() + 1);
                sqlite3_bind_text(sel, 1, lo.data(), int(lo.size()), SQLITE_STATIC);
                sqlite3_bind_text(sel, 2, hi.data(), int(hi.size()), SQLITE_STATIC);
                std::vector<ArticleIsar> out;
                while (sqlite3_step(sel) == SQLITE_ROW) out.push_back(rawRead(s, sel));
                sqlite3_reset(sel);
                b = out.size();
            }));
            // Both sides stop at 50 rows, so the check asks just that each found something; a
            // prefix without matches would time an empty search.
            if (a == 0 || b == 0) state.SkipWithError("a prefix found nothing");
        }
        // The framework's own time column shows the last prefix of the round; the percentiles take
        // in every prefix.
        state.SetIterationTime(ls.back() / 1000);
    }
    benchReportLatencies(state, ls, lr);
}
BENCHMARK(BM_ArticlesPrefixSearch50)->Iterations(::tavrin::banc::tours(100))->UseManualTime()->Unit(benchmark::kMillisecond);

// How many names contain the text, ignoring case.
void BM_ArticlesContainsCount(benchmark::State& state) {
    auto& f = BenchArticlesFile::get();
    auto col = f.store->collection<ArticleIsar>();
    // LIKE ignores case for ASCII letters by default, and the parts are plain ASCII without % or
    // _, so both sides look for the same literal text. The leading % rules out an index range, so
    // every name is examined.
    auto cnt = f.raw->prepare("SELECT COUNT(*) FROM \"ArticleIsar\" WHERE \"nom\" LIKE ?");
    // "ola" occurs in both "Coca-Cola" and "Chocolat", while "ux" occurs in no word or brand and
    // times a search that finds nothing. That is why the check below compares the counts and
    // accepts zero.
    const char* const parts[] = {"coc", "ola", "mai", "ch", "ux"};
    std::vector<double> ls, lr;
    for (auto _ : state) {
        for (const char* part : parts) {
            std::int64_t a = 0, b = 0;
            ls.push_back(benchTime([&] { a = col.query().where(Filter::contains("nom", part, false)).count(); }));
            lr.push_back(benchTime([&] {
                std::string pattern = std::string("%") + part + "%";
                // The pattern is bound without a copy, so it has to outlive the step; it does, as
                // the reset comes before the lambda ends.
                sqlite3_bind_text(cnt, 1, pattern.data(), int(pattern.size()), SQLITE_STATIC);
                if (sqlite3_step(cnt) == SQLITE_ROW) b = sqlite3_column_int64(cnt, 0);
                sqlite3_reset(cnt);
            }));
            if (a != b) state.SkipWithError("counts differ");
        }
        state.SetIterationTime(ls.back() / 1000);
    }
    benchReportLatencies(state, ls, lr);
}
BENCHMARK(BM_ArticlesContainsCount)->Iterations(::tavrin::banc::tours(10))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::store
