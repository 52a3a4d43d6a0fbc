// A month's payroll on the server machine: 200 active staff members over
// 50 000 stored time-clock records, each payslip stored with its change event
// in its own transaction after one draw of the month's identifiers, against
// raw SQLite doing the same draw and 200 checked inserts with their event
// rows (synchronous=FULL both, same indexes).
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/personnel/services/paie_service.h"
#include "features/pointage/services/pointage_service.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

// Also the expected number of payslips per round: a month that creates fewer ends its benchmark
// with an error. The raw SQLite variant repeats it as the literal 200 in its UPDATE, so the two
// change together.
constexpr int kPaieBenchStaff = 200;
const int kPaieBenchDays = ::tavrin::banc::facteur(250);  // 200 x 250 = 50 000 records, January to September 2025

// A scratch folder for one benchmark. The removal before creation clears what an interrupted run
// may have left, since leftover payslips would make a month look already done.
struct PaieBenchFolder {
    std::filesystem::path dir;
    explicit PaieBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~PaieBenchFolder() { std::filesystem::remove_all(dir); }
};

// Member order matters: prefs needs the folder's path, and db receives pointers to prefs and
// changeLog. Destruction runs in reverse, so db goes before what it points to and the folder is
// deleted last.
struct PaieBenchServer {
    PaieBenchFolder folder{"tavrin-bench-paie"};
    Preferences prefs{folder.dir / "preferences.json"};
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog}};
    std::vector<Personnel> staff;
    PaieBenchServer() {
        db.initialize(true, false);
        // One transaction holds all the seeding, so set-up does not commit once per record.
        db.isar().writeTxn([&] {
            for (int s = 1; s <= kPaieBenchStaff; ++s) {
                Personnel p;
                p.id = s;
                p.nom = "N" + std::to_string(s);
                p.prenom = "P";
                p.email = "n@site.test";
                p.statut = "Actif";
                // From 151 000 for member 1 to 350 000 for member 200. The raw SQLite variant uses
                // the same formula.
                p.salaireBase = 150000 + 1000 * s;
                db.addPersonnel(p);
                staff.push_back(p);
            }
            std::int64_t id = 0;
            for (int d = 0; d < kPaieBenchDays; ++d) {
                const DateTime day = DateTime::local(2025, 1, 1).add(std::chrono::hours(24 * d));
                for (int s = 1; s <= kPaieBenchStaff; ++s) {
                    pointage::Pointage p;
                    p.id = ++id;
                    p.personnelId = s;
                    p.date = day;
                    // Absences are spread evenly and repeatably: member 1 is absent at d = 16,
                    // which is 17 January, then every 17 days after that.
                    if ((s + d) % 17 == 0) {
                        p.estAbsent = true;
                    } else {
                        // Arrivals fall between 8:00 and 8:19 and departures between 17:00 and
                        // 18:29, so both ends of the day vary without any random source.
                        p.heureArrivee = day.add(std::chrono::minutes(8 * 60 + s % 20));
                        p.heureDepart = day.add(std::chrono::minutes(17 * 60 + (s + d) % 90));
                    }
                    db.addPointage(p);
                }
            }
        });
    }
    // The body runs before the members are destroyed, so the database leaves server mode while its
    // folder, preferences and change log still exist.
    ~PaieBenchServer() { db.switchToClientMode(); }
};

// The generation alone, the screen's lists already loaded; then the same
// with the screen's four loads before it.
void BM_GenererFichesPaieDuMois(benchmark::State& state) {
    PaieBenchServer server;
    // Loaded once, outside the timed loop: the time-clock records never change during the rounds.
    pointage::PointageService pointages({}, server.db);
    pointages.loadPointages();
    // Each round takes a new month. Running February twice would find the 200 payslips already
    // there, count them as ignored and create none. Three rounds use months 2, 3 and 4.
    int mois = 2;
    for (auto _ : state) {
        // The service is rebuilt and its payslips reloaded inside the timed loop, so each round
        // also reads the 200 payslips left by every round before it.
        PaieService paie({}, server.db);
        paie.loadFichesPaie();
        const auto fait = genererFichesDuMois(paie, server.staff, mois++, 2025, pointages, {});
        if (fait.creees != kPaieBenchStaff) state.SkipWithError("payslips missing");
    }
    state.counters["fiches"] = kPaieBenchStaff;
}
BENCHMARK(BM_GenererFichesPaieDuMois)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

void BM_GenererFichesPaieDuMoisAvecChargement(benchmark::State& state) {
    PaieBenchServer server;
    int mois = 2;
    for (auto _ : state) {
        // Fresh services each round, so the payslip and time-clock lists are read again from the
        // database and not reused. Staff and leaves are the other two loads; no leave is seeded,
        // so that list is empty.
        PaieService paie({}, server.db);
        pointage::PointageService pointages({}, server.db);
        paie.loadFichesPaie();
        pointages.loadPointages();
        const auto actifs = personnelPayable(server.db.getPersonnels());
        const auto fait = genererFichesDuMois(paie, actifs, mois++, 2025, pointages, server.db.getConges());
        if (fait.creees != kPaieBenchStaff) state.SkipWithError("payslips missing");
    }
    // The number of stored time-clock records each round loads, not the number of payslips made.
    state.counters["pointages"] = kPaieBenchStaff * kPaieBenchDays;
}
BENCHMARK(BM_GenererFichesPaieDuMoisAvecChargement)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// One transaction drawing the month's 200 ids, then 200 transactions each
// checking the member's month on the indexes and inserting the payslip row
// and its event row.
void BM_GenererFichesPaieRawSqlite(benchmark::State& state) {
    // Declared before the connection, so the connection closes before the folder is removed.
    PaieBenchFolder folder("tavrin-bench-paie-raw");
    SqliteConnection c((folder.dir / "raw.db").string(), SqliteConnection::Mode::readWrite);
    c.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    c.exec("CREATE TABLE f (id INTEGER PRIMARY KEY, businessId INTEGER UNIQUE, personnelId INTEGER, mois INTEGER, "
           "annee INTEGER, statut TEXT, body TEXT); CREATE INDEX f_p ON f(personnelId); CREATE INDEX f_m ON f(mois);"
           " CREATE INDEX f_a ON f(annee); CREATE INDEX f_s ON f(statut);"
           " CREATE TABLE e (id INTEGER PRIMARY KEY, collection TEXT, documentId TEXT, operation TEXT, payload TEXT);"
           " CREATE TABLE seq (k TEXT PRIMARY KEY, v INTEGER); INSERT INTO seq VALUES ('ID_fiches_paie', 0);");
    int mois = 2;
    for (auto _ : state) {
        c.exec("BEGIN IMMEDIATE");
        // Only the cost of the draw is reproduced: the new value is not read back, and the insert
        // below works out its own identifiers, 1 to 200 for month 2 and 201 to 400 for month 3.
        c.exec("UPDATE seq SET v = v + 200 WHERE k = 'ID_fiches_paie'");
        c.exec("COMMIT");
        for (int s = 1; s <= kPaieBenchStaff; ++s) {
            Personnel p;
            p.id = s;
            p.salaireBase = 150000 + 1000 * s;
            // An empty time-clock summary and no leaves: the calculation and the JSON text are
            // timed here too, but no time-clock record is read.
            FichePaie f = PaieService::genererFichePaie(p, mois, 2025, {}, {});
            c.exec("BEGIN IMMEDIATE");
            // The result is dropped. The month is new in each round, so the lookup finds nothing
            // and only its cost counts.
            c.execute("SELECT id FROM f WHERE personnelId = ? AND mois = ? AND annee = ? LIMIT 1",
                      {std::int64_t{s}, std::int64_t{mois}, std::int64_t{2025}});
            const std::string body = f.toJson().dump();
            c.execute("INSERT INTO f (businessId, personnelId, mois, annee, statut, body) VALUES (?, ?, ?, ?, ?, ?)",
                      {std::int64_t{(mois - 2) * kPaieBenchStaff + s}, std::int64_t{s}, std::int64_t{mois},
                       std::int64_t{2025}, std::string("brouillon"), body});
            c.execute("INSERT INTO e (collection, documentId, operation, payload) VALUES (?, ?, ?, ?)",
                      {std::string("fiches_paie"), std::to_string(s), std::string("insert"), body});
            c.exec("COMMIT");
        }
        ++mois;
    }
    state.counters["fiches"] = kPaieBenchStaff;
}
BENCHMARK(BM_GenererFichesPaieRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin::personnel
