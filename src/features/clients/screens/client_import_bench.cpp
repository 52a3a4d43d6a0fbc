// The client import of 100 000 rows from CSV and from XLSX, run on a worker
// as the directory runs it while a main loop drains its progress reports
// (the longest the loop waited for one drain is reported), beside the file
// reading alone; and the export of 100 000 clients beside the shared
// workbook writer given the same cells ready-made.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/clients/screens/client_export.h"
#include "features/clients/screens/client_import.h"
#include "platform/csv.h"
#include "platform/dispatcher.h"
#include "platform/preferences.h"
#include "platform/spreadsheet.h"

namespace tavrin {
namespace {

// Times client import and export on generated data and reports rows per second for the imports,
// plus the longest turn of the main loop. One lazily built CibFiles holds the same rows as CSV and
// XLSX, shared by the two import benchmarks and lending its folder to the exports. Each timed
// import gets a fresh CibDatabase and runs on a worker thread, while the benchmark thread drains a
// ManualDispatcher that the progress callback posts to. The baselines take the same inputs but
// leave out building and storing, so the difference shows what those steps cost.
const int kCibRows = ::tavrin::banc::echelle<int>(100000);

// db receives raw pointers to prefs and changeLog, so both are declared before it and outlive it.
struct CibDatabase {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    explicit CibDatabase(const std::string& name) : dir(std::filesystem::temp_directory_path() / name) {
        // Whatever an interrupted run left in this fixed folder is removed, so each import starts
        // from an empty database.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
    }
    ~CibDatabase() {
        // The destructor body runs before the members are destroyed, so the database is released
        // by hand here; otherwise its folder would be deleted while the service still exists.
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

struct CibFiles {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_client_import_bench_files";
    std::filesystem::path csvPath = dir / "clients.csv";
    std::filesystem::path xlsxPath = dir / "clients.xlsx";
    std::vector<std::string> headers{"Nom", "Grille tarifaire", "Remise", "Points", "Actif", "SMS"};
    CibFiles() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        csv::Rows rows{headers};
        xlsx::SheetToWrite sheet{.name = "Clients"};
        sheet.rows.push_back({headers.begin(), headers.end()});
        for (int i = 0; i < kCibRows; ++i) {
            // Values repeat by remainder: row 27 is "Client 27", "Grille 7", "12", "27", "oui",
            // "1". The twenty group names all come up in the first twenty rows and later rows
            // reuse them.
            csv::Row r{"Client " + std::to_string(i), "Grille " + std::to_string(i % 20), std::to_string(i % 15),
                       std::to_string(i % 500), i % 7 ? "oui" : "non", i % 2 ? "1" : "0"};
            // The sheet copies the cells first, since r is moved into the CSV rows just below and
            // its content can't be relied on after that.
            sheet.rows.push_back({r.begin(), r.end()});
            rows.push_back(std::move(r));
        }
        csv::writeFile(csvPath, rows, ';', true);
        xlsx::writeFile(xlsxPath, {sheet});
    }
    ~CibFiles() { std::filesystem::remove_all(dir); }
    // Maps the headers as the dialog's model proposes them, with no custom fields, then turns the
    // names into column positions.
    clients::ClientImportColumns columns() const {
        const auto fields = clients::buildClientImportFields({});
        return clients::clientImportColumns(ImportColumnMappingModel(fields, headers).mapping(), headers);
    }
};

CibFiles& cibFiles() {
    // Built on the first call and kept until the process ends, when its destructor deletes the
    // folder. Callers ask for it before their timed loop so that writing the files isn't measured.
    static CibFiles f;
    return f;
}

void BM_ClientImport(benchmark::State& state) {
    const bool xlsx = state.range(0) == 1;
    auto& files = cibFiles();
    const auto columns = files.columns();
    double longestDrainWaitMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CibDatabase base("tavrin_client_import_bench_db");
        auto main = std::make_shared<ManualDispatcher>();
        state.ResumeTiming();
        std::atomic<bool> done{false};
        // A plain variable is enough: the worker writes it before setting done, and it is read
        // only after join.
        std::size_t imported = 0;
        std::thread worker([&] {
            const auto r = clients::runClientImport(*base.db, {}, columns, xlsx ? files.xlsxPath : files.csvPath,
                                                    [&](const std::string&, double) { main->post([] {}); });
            imported = r.imported;
            done = true;
        });
        // The main loop: how long one turn of it waits on the import's reports.
        while (!done) {
            const auto t0 = std::chrono::steady_clock::now();
            main->drain();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            longestDrainWaitMs = std::max(longestDrainWaitMs, ms);
            // The pause keeps the loop from spinning and lies outside the measured span.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        main->drain();
        // A run that dropped rows would still show a good rate, so the count must match.
        if (imported != std::size_t(kCibRows)) state.SkipWithError("rows lost");
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kCibRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_longest_turn_ms"] = longestDrainWaitMs;
}
// The work is on another thread, whose CPU time the default clock of the benchmark thread would
// miss, hence real time. Arg 0 is CSV, 1 is XLSX.
BENCHMARK(BM_ClientImport)->ArgName("xlsx")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(1))->UseRealTime();

// Baseline: reading and cutting the same file into rows, nothing built or written.
void BM_ClientImportReadingAlone(benchmark::State& state) {
    const bool xlsx = state.range(0) == 1;
    auto& files = cibFiles();
    const auto columns = files.columns();
    for (auto _ : state) {
        const auto rows = xlsx ? clients::parseClientExcelFromPath(columns, files.xlsxPath)
                               : clients::parseClientCsvFromPath(columns, files.csvPath);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kCibRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientImportReadingAlone)->ArgName("xlsx")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(1));

std::vector<clients::Client> cibClients() {
    std::vector<clients::Client> out;
    out.reserve(kCibRows);
    const DateTime t = DateTime::now();
    for (int i = 0; i < kCibRows; ++i) {
        // Codes start at 1 while ids start at 0: the first client is c0 with number 1.
        clients::Client c{.id = "c" + std::to_string(i), .code = clients::Client::codeDeNumero(i + 1),
                          .nom = "Client " + std::to_string(i), .totalAchats = 1234.5 + i, .pointsFidelite = i % 500,
                          .groupeId = "g" + std::to_string(i % 20), .createdAt = t, .updatedAt = t};
        c.champsPersonnalises.set("telephones", clients::MapChamps{{"Mobile", "+228 90 " + std::to_string(i)}});
        c.champsPersonnalises.set("emails", clients::MapChamps{{"Pro", "c" + std::to_string(i) + "@ex.tg"}});
        out.push_back(std::move(c));
    }
    return out;
}

void BM_ClientExport(benchmark::State& state) {
    const auto list = cibClients();
    std::vector<clients::Groupe> groupes;
    for (int g = 0; g < 20; ++g) groupes.push_back({.id = "g" + std::to_string(g), .nom = "Grille " + std::to_string(g)});
    const auto path = cibFiles().dir / "export.xlsx";
    for (auto _ : state) clients::writeClientExport(path, list, groupes, MontantFormat{.decimals = 2});
}
BENCHMARK(BM_ClientExport)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(2));

// Baseline: the shared writer given the same sheet already built.
void BM_ClientExportWriterAlone(benchmark::State& state) {
    const auto list = cibClients();
    std::vector<clients::Groupe> groupes;
    for (int g = 0; g < 20; ++g) groupes.push_back({.id = "g" + std::to_string(g), .nom = "Grille " + std::to_string(g)});
    // Built before the loop, so only the writing is timed.
    const auto sheet = clients::buildClientExportSheet(list, groupes, MontantFormat{.decimals = 2});
    const auto path = cibFiles().dir / "export_writer.xlsx";
    for (auto _ : state) xlsx::writeFile(path, {sheet});
}
BENCHMARK(BM_ClientExportWriterAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(2));

}  // namespace
}  // namespace tavrin
