// Importing a 10 000-row prospect workbook on the server machine: the file
// read and turned into prospects, then stored in one transaction (the
// dialog does both on a worker). The baseline reads the same workbook
// without storing it, so the store's share shows beside it.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/services/sync_change_log_service.h"
#include "features/crm/services/prospect_import.h"
#include "features/crm/services/prospect_service.h"
#include "platform/preferences.h"
#include "platform/spreadsheet.h"

namespace tavrin {
namespace {

// A working folder that starts empty, even when an earlier run stopped before its destructor, and
// is removed with its contents at the end of the scope.
struct ProspectBenchFolder {
    std::filesystem::path dir;
    explicit ProspectBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ProspectBenchFolder() { std::filesystem::remove_all(dir); }
};

// Writes a header and then rows of fourteen cells in the importer's column order. Two header cells
// are enough because the importer skips that row. The phone, value and score are number cells, the
// others text; i % 101 keeps the score within 0 to 100, so row 101 starts again at 0.
std::filesystem::path prospectBenchWorkbook(const std::filesystem::path& dir, int rows) {
    xlsx::SheetToWrite sheet{.name = "Prospects"};
    sheet.rows.push_back({std::string("Prénom*"), std::string("Nom*")});
    for (int i = 0; i < rows; ++i)
        sheet.rows.push_back({std::string("Prénom ") + std::to_string(i), std::string("Nom ") + std::to_string(i % 997),
                              std::string("Entreprise ") + std::to_string(i % 311),
                              std::string("p") + std::to_string(i) + "@exemple.sn", 690000000.0 + i,
                              std::string(i % 3 ? "Chaud" : "Tiède"), std::string("Web"), std::string("Rue ") + std::to_string(i),
                              std::string("Dakar"), std::string("Sénégal"), std::string("Commerce"), 1500.5 + i,
                              static_cast<double>(i % 101), std::string("Notes")});
    const auto path = dir / "prospects.xlsx";
    xlsx::writeFile(path, {sheet});
    return path;
}

void BM_ProspectImportWorkbook(benchmark::State& state) {
    // The second argument chooses the variant: nonzero reads and stores, zero only reads.
    const bool store = state.range(1) != 0;
    // Declared before the preferences and the database, so it is destroyed after them and the
    // folder goes last.
    ProspectBenchFolder folder("tavrin-bench-prospect-import");
    const auto workbook = prospectBenchWorkbook(folder.dir, static_cast<int>(state.range(0)));
    Preferences prefs(folder.dir / "preferences.json");
    SyncChangeLogService changeLog;
    IsarDatabaseService db({.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog});
    db.initialize(true, false);
    crm::ProspectService service({.database = &db, .currentUser = [] { return users::User{.isAdmin = true}; }});
    std::int64_t rows = 0;
    for (auto _ : state) {
        // The workbook is read from disk again in each round, so opening and parsing it are part
        // of the time in both variants.
        const auto lus = crm::prospectsFromSheets(xlsx::read(workbook), [&] { return service.generateNewId(); },
                                                  DateTime::now());
        if (store) service.storeProspects(lus);
        rows += static_cast<std::int64_t>(lus.size());
        state.PauseTiming();
        // Storing first reads the prospects already there to compare identifiers, so rows left
        // from one round would make the next slower. Emptying the collection gives each round the
        // same start, and the paused timer keeps this work out of the result.
        if (store) db.isar().collection<ProspectIsar>().clear();
        state.ResumeTiming();
    }
    // The rows of all rounds are summed and divided by the elapsed time, which UseRealTime makes
    // wall-clock time.
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    db.switchToClientMode();
}
// Read and store (the import), and the same workbook read alone.
BENCHMARK(BM_ProspectImportWorkbook)
    ->Args({::tavrin::banc::echelle<std::int64_t>(10000), ::tavrin::banc::echelle<std::int64_t>(1)})
    ->Args({::tavrin::banc::echelle<std::int64_t>(10000), ::tavrin::banc::echelle<std::int64_t>(0)})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
