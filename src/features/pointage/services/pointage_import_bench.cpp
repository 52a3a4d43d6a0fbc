// The badge import on the server machine: 5 000 summary lines for 200 staff
// members, half of them merging into stored records, against raw SQLite
// writes of what the import must store (synchronous=FULL both). Then a month
// of a large installation: loading 65 000 records, and the month's calendar
// figures with 50 monthly summaries.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/pointage/services/pointage_import_operation.h"
#include "features/pointage/services/pointage_service.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::pointage {
namespace {

// Owns a scratch folder under the system's temp directory for one scope. It is wiped before use,
// so files left by an interrupted run cannot enter the next one. Declare it before the objects
// that keep files in it: locals are destroyed in reverse order, so the folder then goes last.
struct PointageBenchFolder {
    std::filesystem::path dir;
    explicit PointageBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~PointageBenchFolder() { std::filesystem::remove_all(dir); }
};

constexpr int kPointageBenchStaff = 200;
const int kPointageBenchDays = ::tavrin::banc::facteur(25);  // 200 x 25 = 5 000 lines

// The lines run day by day, all members within each day, so line i is for day i / 200 + 1 and
// member i % 200 + 1. The benchmarks rely on this order when they store "the first half": of 5 000
// lines, the first 2 500 are days 1 to 12 in full and members 1 to 100 of day 13.
std::vector<PointageImportLine> pointageBenchLines() {
    std::vector<PointageImportLine> lines;
    for (int d = 1; d <= kPointageBenchDays; ++d)
        for (int s = 1; s <= kPointageBenchStaff; ++s) {
            personnel::Personnel p;
            p.id = s;
            PointageImportLine l;
            l.codeBarre = std::to_string(s);
            l.date = DateTime::local(2025, 3, d);
            // The remainders spread the minutes without ever putting the departure before the
            // arrival: member 31 arrives at 8:01 and leaves at 17:31.
            l.arrivee = DateTime::local(2025, 3, d, 8, s % 30);
            l.depart = DateTime::local(2025, 3, d, 17, s % 45);
            // The member must be set on every line: the benchmarks below read personnel->id
            // without checking that it is there.
            l.personnel = p;
            lines.push_back(std::move(l));
        }
    return lines;
}

// Stores one record per member and day, under ids counting up from 1, in a single transaction so
// that the filling costs one commit and not one per record.
void pointageBenchFill(IsarDatabaseService& db, int days, int staff) {
    db.isar().writeTxn([&] {
        std::int64_t id = 0;
        for (int d = 0; d < days; ++d)
            for (int s = 1; s <= staff; ++s) {
                Pointage p;
                p.id = ++id;
                p.personnelId = s;
                // The day number runs far past 31 and relies on the date carrying into later
                // months and years. With 1 300 days the records go from 1 January 2022 to 23 July
                // 2025, so March 2024, which the calendar benchmarks ask for, is filled.
                p.date = DateTime::local(2022, 1, 1 + d);
                p.heureArrivee = DateTime::local(2022, 1, 1 + d, 8, s % 20);
                p.heureDepart = DateTime::local(2022, 1, 1 + d, 17, 0);
                db.addPointage(p);
            }
    });
}

// The import throws before it reads anything if its actor may not import, so the benchmark needs
// one that passes this check.
users::User pointageBenchAdmin() {
    users::User u;
    u.id = "bench";
    u.isAdmin = true;
    return u;
}

// Every iteration imports into a database built anew, since a second import into the same one
// would find all the days stored and only merge. At 5 000 lines in lots of 250, the first 10 lots
// merge and the last 10 insert. The timed call also covers loading the staff and the stored
// records, which importer does before its first lot.
void BM_ImportBadgeuse(benchmark::State& state) {
    const auto lines = pointageBenchLines();
    for (auto _ : state) {
        state.PauseTiming();
        PointageBenchFolder folder("tavrin-bench-badgeuse");
        Preferences prefs(folder.dir / "preferences.json");
        // The database receives pointers to the preferences and the change log, so both are
        // declared before it and outlive it.
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        db.isar().writeTxn([&] {
            for (int s = 1; s <= kPointageBenchStaff; ++s) {
                personnel::Personnel p;
                p.id = s;
                p.nom = "N";
                p.prenom = "P";
                p.email = "n@site.test";
                p.statut = "Actif";
                db.addPersonnel(p);
            }
            // The first half of the member-days already have their record.
            std::int64_t id = 0;
            // Line i gets record i + 1 with the same member and the same date, which is the pair
            // the import looks records up by. Only the arrival is stored, so the merge has a
            // departure to fill in.
            for (std::size_t i = 0; i < lines.size() / 2; ++i) {
                Pointage p;
                p.id = ++id;
                p.personnelId = lines[i].personnel->id;
                p.date = lines[i].date;
                p.heureArrivee = lines[i].arrivee;
                db.addPointage(p);
            }
        });
        state.ResumeTiming();
        const auto r = PointageImportOperation(db).importer(lines, pointageBenchAdmin());
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        db.switchToClientMode();
        state.ResumeTiming();
    }
    state.counters["lignes"] = static_cast<double>(lines.size());
}
// The fixed iteration count keeps the library from searching for one itself. That search goes by
// the timed part alone and would repeat the untimed set-up with it.
BENCHMARK(BM_ImportBadgeuse)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// What the import must write, by hand in raw SQLite: the same lots of 250
// lines, each lot one transaction (as the import commits them), the first
// half of the member-days stored beforehand. Per line: the record inserted
// or updated in place, its row stamp, and its change event (a fresh
// identifier and the record's JSON text, as the cloud mirror and the LAN
// bridge read them), with the indexes the real tables carry; one revision
// counter raised per lot.
void BM_ImportBadgeuseRawSqlite(benchmark::State& state) {
    const auto lines = pointageBenchLines();
    // This one bound decides three things per line below, which must agree: update or insert, the
    // estModifie flag, and the operation named in the change event.
    const std::size_t stored = lines.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        PointageBenchFolder folder("tavrin-bench-badgeuse-raw");
        SqliteConnection c((folder.dir / "raw.db").string(), SqliteConnection::Mode::readWrite);
        // With a write-ahead log and synchronous=FULL, SQLite syncs the log at each commit. The
        // number of transactions therefore weighs on the result: 5 000 lines in lots of 250 make
        // 20 commits.
        c.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        // The UNIQUE columns bring an index of their own beside the named ones. An insert into p
        // thus maintains the table and four indexes, and one into ev the table and three.
        c.exec("CREATE TABLE p (id INTEGER PRIMARY KEY, businessId INTEGER UNIQUE, date INTEGER, estAbsent INTEGER, "
               "estModifie INTEGER, arrivee INTEGER, depart INTEGER, retourPause INTEGER, sortiePause INTEGER, "
               "motif TEXT, note TEXT, pause INTEGER, personnelId INTEGER); CREATE INDEX p_date ON p(date); "
               "CREATE INDEX p_absent ON p(estAbsent); CREATE INDEX p_personnel ON p(personnelId);"
               "CREATE TABLE stamps (tbl TEXT NOT NULL, key INTEGER NOT NULL, modifiedAt INTEGER, changedAt INTEGER, "
               "version INTEGER, PRIMARY KEY (tbl, key)) WITHOUT ROWID;"
               "CREATE TABLE ev (id INTEGER PRIMARY KEY, collection TEXT, createdAt INTEGER, deviceId TEXT, "
               "documentId TEXT, eventId TEXT UNIQUE, operation TEXT, payload TEXT, seqId INTEGER, synced INTEGER);"
               "CREATE INDEX ev_seq ON ev(seqId); CREATE INDEX ev_synced ON ev(synced, createdAt);"
               "CREATE TABLE rev (name TEXT PRIMARY KEY, revision INTEGER NOT NULL) WITHOUT ROWID;"
               "INSERT INTO rev VALUES ('p', 0);");
        // The stored half goes in and is committed while the clock is stopped, so neither its rows
        // nor its sync are measured.
        c.exec("BEGIN");
        for (std::size_t i = 0; i < stored; ++i)
            c.execute("INSERT INTO p (businessId, date, personnelId, arrivee, pause) VALUES (?, ?, ?, ?, 60)",
                      {static_cast<std::int64_t>(i + 1), lines[i].date.microsecondsSinceEpoch(), lines[i].personnel->id,
                       lines[i].arrivee->microsecondsSinceEpoch()});
        c.exec("COMMIT");
        const std::string deviceId = uuidV4();
        state.ResumeTiming();
        // Kept in step with the counter row in rev, which also starts at 0, so that the stamps can
        // carry the revision without reading it back: all rows of the first lot get 1, those of
        // the second get 2.
        std::int64_t revision = 0;
        for (std::size_t start = 0; start < lines.size(); start += PointageImportOperation::kLot) {
            const std::size_t end = std::min(lines.size(), start + PointageImportOperation::kLot);
            c.exec("BEGIN");
            c.execute("UPDATE rev SET revision = revision + 1 WHERE name = 'p'");
            ++revision;
            for (std::size_t i = start; i < end; ++i) {
                const auto& l = lines[i];
                Pointage p;
                // Must follow the numbering of the stored rows above, i + 1, or the UPDATE would
                // match no row.
                p.id = static_cast<std::int64_t>(i + 1);
                p.personnelId = l.personnel->id;
                p.date = l.date;
                p.heureArrivee = l.arrivee;
                p.heureDepart = l.depart;
                p.note = "Import badgeuse";
                p.estModifie = i < stored;
                // One list of twelve values serves both statements below, so its order must be
                // that of the INSERT's columns and of ?1 to ?12 in the UPDATE. The three default
                // values stand for retourPause, sortiePause and motif, which a badge line does not
                // give.
                const std::vector<SqlValue> row{p.id, p.date.microsecondsSinceEpoch(), std::int64_t{0},
                                                std::int64_t{p.estModifie}, p.heureArrivee->microsecondsSinceEpoch(),
                                                p.heureDepart->microsecondsSinceEpoch(), SqlValue{}, SqlValue{}, SqlValue{},
                                                *p.note, p.pauseMinutes, p.personnelId};
                if (i < stored)
                    c.execute("UPDATE p SET businessId = ?1, date = ?2, estAbsent = ?3, estModifie = ?4, arrivee = ?5, "
                              "depart = ?6, retourPause = ?7, sortiePause = ?8, motif = ?9, note = ?10, pause = ?11, "
                              "personnelId = ?12 WHERE businessId = ?1",
                              row);
                else
                    c.execute("INSERT INTO p (businessId, date, estAbsent, estModifie, arrivee, depart, retourPause, "
                              "sortiePause, motif, note, pause, personnelId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              row);
                const std::int64_t now = DateTime::now().microsecondsSinceEpoch();
                // The time is bound once and used twice (?2), so modifiedAt and changedAt are
                // equal here, and the event below carries the same instant as createdAt.
                c.execute("INSERT INTO stamps VALUES ('p', ?1, ?2, ?2, ?3) ON CONFLICT (tbl, key) DO UPDATE SET "
                          "modifiedAt = excluded.modifiedAt, changedAt = excluded.changedAt, version = excluded.version",
                          {p.id, now, revision});
                // Drawing the event identifier and turning the record into JSON text happen inside
                // the timed part on purpose of comparison: the import's own events need both for
                // each line.
                c.execute("INSERT INTO ev (collection, createdAt, deviceId, documentId, eventId, operation, payload, "
                          "seqId, synced) VALUES ('pointages', ?, ?, ?, ?, ?, ?, NULL, 0)",
                          {now, deviceId, std::to_string(p.id), uuidV4(), std::string(i < stored ? "update" : "insert"),
                           json::dumpCompact(p.toJson())});
            }
            c.exec("COMMIT");
        }
    }
    state.counters["lignes"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ImportBadgeuseRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The former baseline, kept to compare with earlier runs: the rows alone, in
// one transaction, no stamps, no events.
void BM_ImportBadgeuseRawRowsOnly(benchmark::State& state) {
    const auto lines = pointageBenchLines();
    for (auto _ : state) {
        state.PauseTiming();
        PointageBenchFolder folder("tavrin-bench-badgeuse-raw-rows");
        SqliteConnection c((folder.dir / "raw.db").string(), SqliteConnection::Mode::readWrite);
        c.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        c.exec("CREATE TABLE p (id INTEGER PRIMARY KEY, businessId INTEGER UNIQUE, personnelId INTEGER, date INTEGER, "
               "arrivee INTEGER, depart INTEGER, note TEXT); CREATE INDEX p_date ON p(date); "
               "CREATE INDEX p_personnel ON p(personnelId);");
        state.ResumeTiming();
        c.exec("BEGIN");
        std::int64_t id = 0;
        // Nothing is stored beforehand here, so every line is a plain insert, and the single
        // commit below means one log sync for the whole run.
        for (const auto& l : lines)
            c.execute("INSERT INTO p (businessId, personnelId, date, arrivee, depart, note) VALUES (?, ?, ?, ?, ?, ?)",
                      {++id, l.personnel->id, l.date.microsecondsSinceEpoch(), l.arrivee->microsecondsSinceEpoch(),
                       l.depart->microsecondsSinceEpoch(), std::string("Import badgeuse")});
        c.exec("COMMIT");
    }
    state.counters["lignes"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ImportBadgeuseRawRowsOnly)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// 65 000 records: 50 staff members over 1 300 days.
const int kPointageBenchMonthDays = ::tavrin::banc::facteur(1300);
constexpr int kPointageBenchMonthStaff = 50;

// A filled database shared by the two calendar benchmarks. The member order matters: the folder
// comes first because the others take its path, and the database last because it points at the
// preferences and the change log. The destructor's body runs before any member is destroyed, so
// the database leaves server mode while its folder still exists.
struct PointageBenchMonth {
    PointageBenchFolder folder{"tavrin-bench-pointage-mois"};
    Preferences prefs{folder.dir / "preferences.json"};
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog}};
    PointageBenchMonth() {
        db.initialize(true, false);
        pointageBenchFill(db, kPointageBenchMonthDays, kPointageBenchMonthStaff);
    }
    ~PointageBenchMonth() { db.switchToClientMode(); }
};

// Measures the load. The service is made anew in each iteration so that no records are left in it
// from the one before; the database is filled once, before the loop, off the clock.
void BM_PointageCalendrierChargement(benchmark::State& state) {
    PointageBenchMonth month;
    for (auto _ : state) {
        PointageService s({}, month.db);
        s.loadPointages();
        benchmark::DoNotOptimize(s.getStatistiquesMois(3, 2024));
    }
    state.counters["pointages"] = kPointageBenchMonthDays * kPointageBenchMonthStaff;
}
BENCHMARK(BM_PointageCalendrierChargement)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// Measures the figures alone: the records are loaded once before the loop. One iteration makes 82
// calls: one for the month, 31 for its days and 50 for the members. At full size March 2024 holds
// 31 x 50 = 1 550 of the 65 000 records.
void BM_PointageCalendrierMois(benchmark::State& state) {
    PointageBenchMonth month;
    PointageService s({}, month.db);
    s.loadPointages();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.getStatistiquesMois(3, 2024));
        for (int day = 1; day <= 31; ++day) benchmark::DoNotOptimize(s.getStatistiquesJour(DateTime::local(2024, 3, day)));
        for (int staff = 1; staff <= kPointageBenchMonthStaff; ++staff) benchmark::DoNotOptimize(s.getResumeMensuel(staff, 3, 2024));
    }
}
// No iteration count is fixed, so the library may run the whole function several times while it
// looks for one, and each run fills the database again.
BENCHMARK(BM_PointageCalendrierMois)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::pointage
